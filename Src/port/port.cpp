#include "port.h"

#include <chrono>

Port::Port(QObject *parent)
    : QThread(parent)
{ }

Port::TransactionLock Port::lockTransactions()
{
    return TransactionLock(std::unique_lock<std::recursive_timed_mutex>(m_transactionMutex));
}

Port::TransactionLock Port::tryLockTransactions(int timeoutMs)
{
    return TransactionLock(std::unique_lock<std::recursive_timed_mutex>(
            m_transactionMutex, std::chrono::milliseconds(timeoutMs)));
}
