#ifndef TRANSACTIONMUTEX_H
#define TRANSACTIONMUTEX_H

// The lock behind a port's transactions: recursive, and handed over in the order in which
// the threads asked for it, so a thread that releases the port and takes it again at once
// (a bus job running block after block) never starves another that waits for a single
// frame (the GUI thread's console, dimming and identify blinking).

#include <condition_variable>
#include <mutex>
#include <thread>

class TransactionMutex
{
public:
    TransactionMutex() = default;
    TransactionMutex(const TransactionMutex &) = delete;
    TransactionMutex &operator=(const TransactionMutex &) = delete;

    // Blocks until every thread that asked earlier has had its turn and let go.
    void lock();
    // Takes the lock only when it is free and nobody waits for it; holding it already
    // counts as free.
    bool try_lock();
    void unlock();

    // Threads blocked in lock() right now.
    int waiting() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_depth = 0;
    // Tickets in arrival order: a thread holds the lock from the turn of its ticket.
    unsigned long long m_nextTicket = 0;
    unsigned long long m_turn = 0;
};

#endif // TRANSACTIONMUTEX_H
