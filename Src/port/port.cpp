#include "port.h"

Port::Port(QObject *parent)
    : QThread(parent)
{ }

Port::TransactionLock Port::lockTransactions()
{
    return TransactionLock(std::unique_lock<TransactionMutex>(m_transactionMutex));
}

Port::TransactionLock Port::tryLockTransactions()
{
    return TransactionLock(
            std::unique_lock<TransactionMutex>(m_transactionMutex, std::try_to_lock));
}
