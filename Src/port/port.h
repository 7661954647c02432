#ifndef PORT_H
#define PORT_H

// The abstract driver of a DALI bus adapter: a thread of its own that keeps the link to the
// adapter, carries one DALI transaction at a time for any caller and signals link changes.

#include "dali/frame.h"
#include "transactionmutex.h"

#include <QHash>
#include <QString>
#include <QThread>
#include <QVariant>

#include <functional>
#include <mutex>
#include <vector>

class Port : public QThread
{
    Q_OBJECT

public:
    // Link states, transaction results and transport failures. The values are compared as
    // plain integers by the layers above, so they never change.
    enum DevState {
        Ack = 3,
        Connected = 2,
        Disconnected = 1,
        Oper_OK = 0,
        OPEN_ERROR = -1,
        PORT_ERROR = -2,
        WRITE_ERROR = -3,
        READ_ERROR = -5,
        Error = -6,
        TransferError = -7,
        FrameError = -8,
        BusError = -9,
        CRCError = -10,
        AckTimeout = -11,
        NOT_FOUND_DEVICE = -12,
        UnknownError = -100,
    };
    Q_ENUM(DevState)

    // Holds the port for one caller thread: no transaction of another thread can start while
    // it lives. Transactions that depend on each other (DTR presets, ENABLE DEVICE TYPE and
    // its command, memory-bank reads that rely on DTR0 advancing) are run under one lock.
    // The lock is recursive, so Port::transfer works inside it, and fair: threads get the
    // port in the order in which they asked for it.
    class TransactionLock
    {
    public:
        TransactionLock(TransactionLock &&other) = default;
        TransactionLock &operator=(TransactionLock &&other) = default;
        bool ownsLock() const { return m_lock.owns_lock(); }
        void unlock() { m_lock.unlock(); }

    private:
        friend class Port;
        explicit TransactionLock(std::unique_lock<TransactionMutex> lock)
            : m_lock(std::move(lock))
        { }
        std::unique_lock<TransactionMutex> m_lock;
    };

    explicit Port(QObject *parent = nullptr);

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool setOption(int option, int value) = 0;
    virtual bool setOptions(int options) = 0;
    virtual QVariant deviceInfo(const QString &key) = 0;
    virtual QHash<QString, QVariant> deviceInfos() = 0;
    virtual DevState transfer(const Frame &request, Frame *reply, int unused) = 0;
    virtual bool isOpen() = 0;

    // Blocks until no other thread holds the port's transactions, then holds them.
    TransactionLock lockTransactions();

    // Bus work a job could not finish because the link or the bus went down (the frames
    // that end a unit's readiness to have its memory written, say), done before anything
    // else once the bus carries frames again: the next transfer that finds the link up runs
    // the pending repairs, in the order they were added, under its transaction lock. A
    // repair that throws stays pending, and that transfer fails with it.
    using Repair = std::function<void(Port &)>;
    void addRepair(Repair repair);

signals:
    void stateNotify(DevState errorCode);
    void frameNotify(Frame);
    void currentPortChanged(Port *port);

protected:
    // Takes the transaction lock only when it is free at once; the result tells. Lets the
    // port thread keep looking at its interruption while it waits.
    TransactionLock tryLockTransactions();
    // Runs the pending repairs; a transfer calls it once it holds the transaction lock and
    // the link is up, before its own request. The repairs' own transfers skip it.
    void runRepairs();

private:
    TransactionMutex m_transactionMutex;

    std::mutex m_repairMutex;
    std::vector<Repair> m_repairs;
    bool m_repairing = false; // only touched under the transaction lock
};

#endif // PORT_H
