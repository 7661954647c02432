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

int Port::addRepair(Repair repair)
{
    std::lock_guard<std::mutex> guard(m_repairMutex);
    const int id = m_nextRepairId++;
    m_repairs.emplace_back(id, std::move(repair));
    return id;
}

void Port::removeRepair(int id)
{
    std::lock_guard<std::mutex> guard(m_repairMutex);
    for (auto it = m_repairs.begin(); it != m_repairs.end(); ++it) {
        if (it->first == id) {
            m_repairs.erase(it);
            return;
        }
    }
}

void Port::runRepairs()
{
    if (m_repairing)
        return;
    for (;;) {
        std::pair<int, Repair> next;
        {
            std::lock_guard<std::mutex> guard(m_repairMutex);
            if (m_repairs.empty())
                return;
            next = m_repairs.front();
        }
        m_repairing = true;
        try {
            next.second(*this);
        } catch (...) {
            m_repairing = false;
            throw;
        }
        m_repairing = false;
        removeRepair(next.first);
    }
}
