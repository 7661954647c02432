/*
 * Each new thread draws the next ticket and waits until the turn counter reaches it with no
 * holder, so threads get the lock in arrival order. Letting go of the last level advances the turn
 * and wakes every waiter, but only the thread with the matching ticket goes on.
 */
#include "transactionmutex.h"

void TransactionMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    // A nested lock by the holder only deepens the count and draws no ticket, so it never waits
    // behind itself.
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return;
    }
    const unsigned long long ticket = m_nextTicket++;
    m_released.wait(guard, [&] { return m_depth == 0 && m_turn == ticket; });
    m_owner = self;
    m_depth = 1;
}

bool TransactionMutex::try_lock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_depth > 0) {
        if (m_owner != self)
            return false;
        ++m_depth;
        return true;
    }
    if (m_turn != m_nextTicket)
        return false; // free, but promised to a waiting thread
    // Draws the ticket equal to the turn, so the turn advance in unlock() stays in step with the
    // tickets.
    ++m_nextTicket;
    m_owner = self;
    m_depth = 1;
    return true;
}

void TransactionMutex::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_depth > 0)
            return;
        m_owner = std::thread::id();
        ++m_turn;
    }
    m_released.notify_all();
}

int TransactionMutex::waiting() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Every ticket handed out and not yet served, less the one of the holder.
    const unsigned long long pending = m_nextTicket - m_turn;
    return int(m_depth > 0 ? pending - 1 : pending);
}
