#ifndef MASTER_H
#define MASTER_H

// The bus master of one DALI bus adapter: it owns the adapter's port, the operation sets and
// the parameter loaders, keeps the table of the devices on the bus, and runs the long bus
// jobs (search, parameter load and save, memory-bank read and write) in a worker thread.

#include "operationlevel.h"
#include "searchoption.h"
#include "unitswrite.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/devicestore.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <cstdint>

class Device103OperInterface;
class DeviceDataLoader;
class DeviceOperInterface;
class Port;
class QThread;

class Master
    : public QObject
    , public DeviceStore
{
    Q_OBJECT

public:
    // How a job failed (signals_error).
    enum ErrorCode {
        LoaderError = 0,
        SaveError = 1,
        BankReadError = 2,
        BankWriteError = 3,
        BankParamError = 4, // bad bank arguments, or no port
        BankNotExist = 5,
        BankRangeError = 6,
        SceneLoadingError = 7,
        SceneSavingError = 8,
        // A save that did all else, but held back colours of a type the unit cannot show.
        ColourNotSentError = 9,
    };
    Q_ENUM(ErrorCode)

    using DeviceTable = QHash<int, QSharedPointer<DeviceData>>;

    // Devices of a class other than control gear are keyed at short address + 64.
    static constexpr int OtherClassKeyOffset = 64;
    static constexpr int ShortAddressCount = 64;

    // Makes the port of the type through the port registry and opens it. The master moves
    // itself to its worker thread, so it must have no parent.
    explicit Master(int portType, QObject *parent = nullptr);
    ~Master() override;

    // Registers the types the jobs carry in queued signals. The constructor calls it too.
    static void registerMetaTypes();

    // The device-table key of a device of the class at the short address.
    static int deviceKey(int deviceClass, int shortAddress);

    // The port, null when the port type had no creator. Take a strong reference per use.
    QWeakPointer<Port> port() const;
    // A copy of the device table: the search fills it in the worker thread meanwhile.
    DeviceTable devices() const;
    QSharedPointer<DeviceData> device(int key) const override;
    // The operation set of exactly this device class, or null.
    QWeakPointer<DeviceOperInterface> operInterface(int deviceClass) const;
    // The parameter loader of exactly this device class (1 control gear, 2 control
    // devices), or null.
    QWeakPointer<DeviceDataLoader> loader(int deviceClass) const;

    // Settings of the next request. Each request takes its own copy when it is made, so
    // setting them again never changes a request already waiting or running.
    void setSearchOption(int option);
    void setOperationLevel(int level);
    int operationLevel() const;

    // Job front-ends: they return at once; the job follows in the worker thread and reports
    // through the finish signals or signals_error.
    void startSearch();
    // Loads the operation level's parameters of the device from the bus. An address below
    // 0 means the device's own short address.
    void load(const QSharedPointer<DeviceData> &data, int way, int address);
    // Writes them, addressed as load.
    void save(const QSharedPointer<DeviceData> &data, int way, int address);
    // Appends the values read to data, which must live until the job has ended: each the
    // byte the unit holds at its location (0xFFFF where none came), once the unit has shown
    // they came from the bank and locations asked. everyLocation: a number made of the bytes
    // (an OEM identity) is read, so every location must answer, asked again where it did
    // not; the job fails otherwise.
    void readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                  int length, QList<uint16_t> *data, bool everyLocation = false);
    void writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                   int shortAddress, int num, int offset, const QList<uint16_t> &data);
    // Asks the running job to stop at its next checkpoint and waits for the worker thread
    // to end. Requests that were still waiting are dropped. A job that the stop broke off
    // counts as failed, but reports nothing (the user ended it): no finish signal, no
    // error, and the records of a group's units forget what it may not have carried.
    void stop();
    // A job is waiting or running: a timed refresh skips its tick. A job's finish or error
    // signal is emitted before this turns false, so a receiver that finds the master idle
    // and then requests a job has already been posted every end of the jobs before it.
    bool isBusy() const;

    // The device table. Safe from the GUI thread and the worker alike.
    QSharedPointer<DeviceData> createDevice(int deviceClass, int address) override;
    // Drops the device's entry, if the entry under its address is this device.
    void removeDevice(const QSharedPointer<DeviceData> &device);
    // Gives the device a new short address on the bus and in the table; 64 and above
    // delete its short address and then its entry (kept when the delete fails). Refused when
    // another device holds the new address, in the table or on the bus (the address is asked
    // first). Synchronous in the caller's thread.
    bool setShortAddress(const QWeakPointer<DeviceData> &device, int newAddress);
    int nextFreeAddress(int deviceClass) const;
    // A search has run on this bus: the control gear the table holds that was not read from
    // the bus did not answer it.
    bool hasSearched() const;
    // A write addressed to a unit, a group or all units: the records of the units it
    // addresses follow it (UnitsWrite::applyTo). Safe from any thread.
    void recordUnitsWrite(int way, int address, const UnitsWrite &write, bool confirmed);
    QList<int> freeAddresses(int deviceClass) const;

    // The units a stopped re-addressing left without a short address: it deletes every
    // address first, so a stop part-way leaves units the next search for new units must
    // address. Counted from the units that answered before the deletion; atLeast when some
    // could not be counted (several on one address, units without an address before). A
    // search that runs to its end tells the same of its discovery in its last line.
    struct SearchShortfall
    {
        int unitsWithoutAddress = 0;
        bool atLeast = false;
        // How many units are without an address and how to address them.
        QString text() const;
    };
    // What the last search left so, once: the record is cleared by taking it.
    SearchShortfall takeSearchShortfall();

signals:
    void signals_startSearch();
    void signals_stopSearch();
    void signals_searchProgress(int totalStep, int resStep, int total, int res, QString hint);
    void signals_foundDevice(int shortAddress);
    void signals_searchFinish();
    void signals_loader(QSharedPointer<DeviceData> data);
    void signals_loaderFinish();
    void signals_save(QSharedPointer<DeviceData> data);
    void signals_saveFinish();
    void signals_readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                          int length, QList<uint16_t> *data, bool everyLocation);
    void signals_readBankFinish();
    void signals_writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                           int shortAddress, int num, int offset, QList<uint16_t> data);
    void signals_writeBankFinish();
    void signals_error(ErrorCode errorCode);
    // Told before signals_error of a write job: a bank of the units at the way and address
    // that the job began and could not finish (they may hold it partly written), a
    // parameter the unit did not take (it stays typed), and a colour not sent because the
    // unit cannot show its colour type (it keeps its own).
    void signals_bankPartlyWritten(int way, int address, int bank);
    void signals_notTaken(QString key);
    void signals_colourNotSent(QString key);

private slots:
    // The jobs, run in the worker thread.
    void m_startSearch(); // master_search.cpp
    void m_loader(QWeakPointer<DeviceData> data);
    void m_save(QSharedPointer<DeviceData> data);
    void m_readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                    int length, QList<uint16_t> *data, bool everyLocation);
    void m_writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                     int shortAddress, int num, int offset, QList<uint16_t> data);

private:
    enum class JobKind { Search, Load, Save, ReadBank, WriteBank };

    // What a request was made with, copied when it was made.
    struct JobRequest
    {
        JobKind kind = JobKind::Load;
        int searchOption = 0;
        int level = QueryDeviceTypes;
        int way = DALI_Instruction::ShortAddress;
        int address = -1;
    };

    // Marks a job as running while it lives and hands it the copy of its request.
    class RunningJob
    {
    public:
        RunningJob(Master *master, JobKind kind);
        ~RunningJob();
        RunningJob(const RunningJob &) = delete;
        RunningJob &operator=(const RunningJob &) = delete;
        const JobRequest &request() const { return m_request; }
        // The worker was asked to stop before this job began: it must not run at all.
        bool cancelled() const { return m_cancelled; }

    private:
        Master *m_master;
        JobRequest m_request;
        bool m_cancelled = false;
    };

    void enqueue(JobKind kind, int way = DALI_Instruction::ShortAddress, int address = -1);
    void enqueueTargeted(JobKind kind, const QSharedPointer<DeviceData> &data, int way,
                         int address);
    void startWorker();
    Device103OperInterface *quiescentOperations() const;
    // Runs a load or save on the loader of the device's class; false when it failed.
    bool runLoader(JobKind kind, const JobRequest &request, const QSharedPointer<DeviceData> &data);
    int nextFreeAddressLocked(int deviceClass) const;
    // After a search: a unit found again at its address, with the identity of the record
    // held there before, gets that record back with the answers the search read from it; a
    // unit that answered there but could not be read keeps it as it was, unless the address
    // is one the search handed out (it may belong to another unit now). Units the search
    // reset keep only the name they were given.
    void keepRecordsOfUnitsFoundAgain(const DeviceTable &before, bool unitsReset,
                                      const QSet<int> &handedOut);
    // Tells what the write jobs run since the last call left undone (the signals above);
    // called before a write job's error, and with report false to start afresh.
    void reportWritesLeftUndone(bool report);

    QSharedPointer<Port> m_port;
    QHash<int, QSharedPointer<DeviceDataLoader>> m_loaders;
    QHash<int, QSharedPointer<DeviceOperInterface>> m_operInterfaces;

    mutable QMutex m_devicesMutex;
    DeviceTable m_devices;
    bool m_searched = false;

    QThread *m_workerThread = nullptr;
    // Where the master was made; devices the worker creates are handed to it.
    QThread *m_homeThread = nullptr;

    mutable QMutex m_requestMutex;
    int m_searchOption = 0;
    int m_operationLevel = QueryDeviceTypes;
    int m_targetWay = DALI_Instruction::ShortAddress;
    int m_targetAddress = -1;
    QQueue<JobRequest> m_requests;
    bool m_jobRunning = false;
    SearchShortfall m_searchShortfall;
};

Q_DECLARE_METATYPE(QList<uint16_t> *)

#endif // MASTER_H
