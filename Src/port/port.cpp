/*
 * Holds the transaction lock and the pending repairs that every concrete port shares. Repairs can
 * be queued from any thread and are run by a transfer that holds the lock.
 */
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

void Port::addRepair(Repair repair)
{
    std::lock_guard<std::mutex> guard(m_repairMutex);
    m_repairs.push_back(std::move(repair));
}

void Port::runRepairs()
{
    // A repair's own transfers come back here; the flag makes them skip the queue instead of
    // running it again inside itself.
    if (m_repairing)
        return;
    for (;;) {
        Repair next;
        {
            std::lock_guard<std::mutex> guard(m_repairMutex);
            if (m_repairs.empty())
                return;
            // The repair is copied and stays queued while it runs, so a throw leaves it pending
            // and only success erases it; the mutex is not held across the call, so repairs can
            // still be added meanwhile.
            next = m_repairs.front();
        }
        m_repairing = true;
        try {
            next(*this);
        } catch (...) {
            m_repairing = false;
            throw;
        }
        m_repairing = false;
        std::lock_guard<std::mutex> guard(m_repairMutex);
        m_repairs.erase(m_repairs.begin());
    }
}
