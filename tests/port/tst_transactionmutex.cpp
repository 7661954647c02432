// The port's transaction lock: recursive in one thread, exclusive between threads, and
// handed over in the order in which the threads asked for it.

#include "port/transactionmutex.h"

#include <QtTest>

#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int WaitMs = 10000;

// Waits until `count` threads are blocked in the lock.
bool waitForWaiters(const TransactionMutex &mutex, int count)
{
    QElapsedTimer timer;
    timer.start();
    while (mutex.waiting() != count) {
        if (timer.elapsed() > WaitMs)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

class tst_TransactionMutex : public QObject
{
    Q_OBJECT

private slots:
    void nestedHoldsInOneThread();
    void waitersGetTheLockInTheOrderTheyAsked();
    void releasingAndRetakingLetsTheWaiterInFirst();
};

void tst_TransactionMutex::nestedHoldsInOneThread()
{
    TransactionMutex mutex;
    mutex.lock();
    QVERIFY(mutex.try_lock());
    mutex.lock();
    auto otherTakes = [&mutex] {
        bool taken = false;
        std::thread other([&] {
            taken = mutex.try_lock();
            if (taken)
                mutex.unlock();
        });
        other.join();
        return taken;
    };
    mutex.unlock();
    mutex.unlock();
    QVERIFY(!otherTakes()); // still held once
    mutex.unlock();
    QVERIFY(otherTakes());
    QCOMPARE(mutex.waiting(), 0);
}

void tst_TransactionMutex::waitersGetTheLockInTheOrderTheyAsked()
{
    TransactionMutex mutex;
    std::mutex orderMutex;
    std::vector<int> order;
    auto waiter = [&](int id) {
        std::lock_guard<TransactionMutex> hold(mutex);
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(id);
    };

    mutex.lock();
    std::vector<std::thread> threads;
    for (int id = 1; id <= 4; ++id) {
        threads.emplace_back(waiter, id);
        QVERIFY(waitForWaiters(mutex, id));
    }
    mutex.unlock();
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(order, (std::vector<int> {1, 2, 3, 4}));
    QCOMPARE(mutex.waiting(), 0);
}

void tst_TransactionMutex::releasingAndRetakingLetsTheWaiterInFirst()
{
    // A job that lets go between two blocks and goes on at once must not keep out a thread
    // that waits for a single frame.
    TransactionMutex mutex;
    std::mutex orderMutex;
    std::vector<int> order;
    constexpr int Job = 0;
    constexpr int Single = 1;

    mutex.lock();
    std::thread single([&] {
        std::lock_guard<TransactionMutex> hold(mutex);
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(Single);
    });
    QVERIFY(waitForWaiters(mutex, 1));
    mutex.unlock();
    mutex.lock();
    {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(Job);
    }
    mutex.unlock();
    single.join();
    QCOMPARE(order, (std::vector<int> {Single, Job}));
}

QTEST_GUILESS_MAIN(tst_TransactionMutex)
#include "tst_transactionmutex.moc"
