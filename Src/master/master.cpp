#include "master.h"

#include "device102dataloader.h"
#include "device102operinterface.h"
#include "device103dataloader.h"
#include "device103operinterface.h"
#include "device206dataloader.h"
#include "device207dataloader.h"
#include "device208dataloader.h"
#include "device250dataloader.h"
#include "device251dataloader.h"
#include "device252dataloader.h"
#include "device253dataloader.h"
#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/paramvalue.h"
#include "data/unitidentity.h"
#include "port/port.h"
#include "port/portregistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <exception>

namespace {

const char ErrorCodeTypeName[] = "ErrorCode";
const char BankDataTypeName[] = "QList<uint16_t>";
const char BankDataPointerTypeName[] = "QList<uint16_t>*";
const char ParamClassTypeName[] = "DeviceData::ParamClass";
const char AddressingWayTypeName[] = "DALI_Instruction::AddressingWay";
const char NamePattern[] = "A%1";

constexpr int GroupsPerByte = 8;
constexpr int GroupCount = 16;

// The bit that marks a virtual device class; its parameters are served as its base class.
constexpr int VirtualClassBit = 0x100;

// Keeps control devices quiet for the life of a job: START QUIESCENT MODE now, STOP
// QUIESCENT MODE on every way out, so no device stays deaf for its 15 minutes. Both are
// best effort: a failed frame must not change the job's result.
class QuiescentScope
{
public:
    QuiescentScope(Device103OperInterface *operations, int address)
        : m_operations(operations)
        , m_address(address)
    {
        if (m_operations)
            m_operations->startQuiescentMode(m_address);
    }
    ~QuiescentScope()
    {
        if (m_operations)
            m_operations->stopQuiescentMode(m_address);
    }
    QuiescentScope(const QuiescentScope &) = delete;
    QuiescentScope &operator=(const QuiescentScope &) = delete;

private:
    Device103OperInterface *m_operations;
    int m_address;
};

// The user asked the running job to stop (Master::stop). A job that broke off for it is no
// more done than a failed one, but the user needs no message for it: it ends without a
// report, and what it left undone is handled as after a failure.
bool stopRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// The bank jobs' error for a result of the operation sets.
Master::ErrorCode bankError(int result, Master::ErrorCode otherwise)
{
    switch (result) {
    case DeviceOperInterface::BankBadArguments:
        return Master::BankParamError;
    case DeviceOperInterface::BankMissing:
        return Master::BankNotExist;
    case DeviceOperInterface::BankOutOfRange:
        return Master::BankRangeError;
    default:
        return otherwise;
    }
}

} // namespace

Master::RunningJob::RunningJob(Master *master, JobKind kind)
    : m_master(master)
{
    QMutexLocker locker(&m_master->m_requestMutex);
    if (!m_master->m_requests.isEmpty() && m_master->m_requests.head().kind == kind) {
        m_request = m_master->m_requests.dequeue();
    } else {
        // Not made through a front-end: the current settings are all there is.
        m_request.kind = kind;
        m_request.searchOption = m_master->m_searchOption;
        m_request.level = m_master->m_operationLevel;
        m_request.way = m_master->m_targetWay;
        m_request.address = m_master->m_targetAddress;
    }
    m_master->m_jobRunning = true;
    // Requests queued behind a stopped job may still be delivered before the worker's
    // event loop ends; the stop covers them too.
    m_cancelled = QThread::currentThread()->isInterruptionRequested();
}

Master::RunningJob::~RunningJob()
{
    QMutexLocker locker(&m_master->m_requestMutex);
    m_master->m_jobRunning = false;
}

Master::Master(int portType, QObject *parent)
    : QObject(parent)
    , m_workerThread(new QThread)
    , m_homeThread(QThread::currentThread())
{
    registerMetaTypes();

    if (Port *created = PortRegistry::instance().create(portType)) {
        m_port = QSharedPointer<Port>(created);
        m_port->open();
    } else {
        qWarning() << "Master: no port of type" << portType;
    }

    m_operInterfaces.insert(DeviceData::Class102,
                            QSharedPointer<DeviceOperInterface>(new Device102OperInterface(this)));
    m_operInterfaces.insert(DeviceData::Class103,
                            QSharedPointer<DeviceOperInterface>(new Device103OperInterface(this)));

    const QSharedPointer<DeviceDataLoader> gearLoader(new Device102DataLoader(this));
    m_loaders.insert(DeviceData::Class102, gearLoader);
    gearLoader->setSubLoader(DT6Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device206DataLoader(this)));
    gearLoader->setSubLoader(DT7Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device207DataLoader(this)));
    gearLoader->setSubLoader(DT8Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device208DataLoader(this)));
    gearLoader->setSubLoader(Part250Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device250DataLoader(this)));
    gearLoader->setSubLoader(Part251Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device251DataLoader(this)));
    gearLoader->setSubLoader(Part252Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device252DataLoader(this)));
    gearLoader->setSubLoader(Part253Parameters,
                             QSharedPointer<DeviceDataLoader>(new Device253DataLoader(this)));
    m_loaders.insert(DeviceData::Class103,
                     QSharedPointer<DeviceDataLoader>(new Device103DataLoader(this)));

    connect(this, &Master::signals_loader, this, &Master::m_loader);
    connect(this, &Master::signals_startSearch, this, &Master::m_startSearch);
    connect(this, &Master::signals_save, this, &Master::m_save);
    connect(this, &Master::signals_readBank, this, &Master::m_readBank);
    connect(this, &Master::signals_writeBank, this, &Master::m_writeBank);

    m_operationLevel = QueryDeviceTypes;
    if (parent)
        qWarning() << "Master: a master with a parent cannot run its jobs in its own thread";
    else
        moveToThread(m_workerThread);
}

Master::~Master()
{
    // A running job runs to its end; nothing is interrupted.
    m_workerThread->quit();
    if (QThread::currentThread() != m_workerThread)
        m_workerThread->wait();
    m_loaders.clear();
    m_operInterfaces.clear();
    if (m_port)
        m_port->close();
    if (QThread::currentThread() != m_workerThread)
        delete m_workerThread;
    else
        m_workerThread->deleteLater();
    m_workerThread = nullptr;
    {
        QMutexLocker locker(&m_devicesMutex);
        m_devices.clear();
    }
    m_port.reset();
}

void Master::registerMetaTypes()
{
    DeviceData::registerMetaTypes();
    qRegisterMetaType<Master::ErrorCode>(ErrorCodeTypeName);
    qRegisterMetaType<QList<uint16_t>>(BankDataTypeName);
    qRegisterMetaType<QList<uint16_t> *>(BankDataPointerTypeName);
    qRegisterMetaType<DeviceData::ParamClass>(ParamClassTypeName);
    qRegisterMetaType<DALI_Instruction::AddressingWay>(AddressingWayTypeName);
}

int Master::deviceKey(int deviceClass, int shortAddress)
{
    return deviceClass == DeviceData::Class102 ? shortAddress : shortAddress + OtherClassKeyOffset;
}

QWeakPointer<Port> Master::port() const
{
    return m_port.toWeakRef();
}

Master::DeviceTable Master::devices() const
{
    QMutexLocker locker(&m_devicesMutex);
    return m_devices;
}

QSharedPointer<DeviceData> Master::device(int key) const
{
    QMutexLocker locker(&m_devicesMutex);
    return m_devices.value(key);
}

QWeakPointer<DeviceOperInterface> Master::operInterface(int deviceClass) const
{
    return m_operInterfaces.value(deviceClass).toWeakRef();
}

QWeakPointer<DeviceDataLoader> Master::loader(int deviceClass) const
{
    return m_loaders.value(deviceClass).toWeakRef();
}

void Master::setSearchOption(int option)
{
    QMutexLocker locker(&m_requestMutex);
    m_searchOption = option;
}

void Master::setOperationLevel(int level)
{
    QMutexLocker locker(&m_requestMutex);
    m_operationLevel = level;
}

int Master::operationLevel() const
{
    QMutexLocker locker(&m_requestMutex);
    return m_operationLevel;
}

void Master::enqueue(JobKind kind, int way, int address)
{
    QMutexLocker locker(&m_requestMutex);
    JobRequest request;
    request.kind = kind;
    request.searchOption = m_searchOption;
    request.level = m_operationLevel;
    request.way = way;
    request.address = address;
    m_requests.enqueue(request);
}

void Master::enqueueTargeted(JobKind kind, const QSharedPointer<DeviceData> &data, int way,
                             int address)
{
    if (address < 0 && data) {
        way = DALI_Instruction::ShortAddress;
        address = data->address();
    }
    {
        QMutexLocker locker(&m_requestMutex);
        m_targetWay = way;
        m_targetAddress = address;
    }
    enqueue(kind, way, address);
}

void Master::startWorker()
{
    if (!m_workerThread->isRunning())
        m_workerThread->start(QThread::InheritPriority);
}

void Master::startSearch()
{
    enqueue(JobKind::Search);
    startWorker();
    emit signals_startSearch();
}

void Master::load(const QSharedPointer<DeviceData> &data, int way, int address)
{
    enqueueTargeted(JobKind::Load, data, way, address);
    startWorker();
    emit signals_loader(data);
}

void Master::save(const QSharedPointer<DeviceData> &data, int way, int address)
{
    enqueueTargeted(JobKind::Save, data, way, address);
    startWorker();
    emit signals_save(data);
}

void Master::readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                      int length, QList<uint16_t> *data, bool everyLocation)
{
    enqueue(JobKind::ReadBank, DALI_Instruction::ShortAddress, shortAddress);
    startWorker();
    emit signals_readBank(devClass, shortAddress, num, offset, length, data, everyLocation);
}

void Master::writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                       int shortAddress, int num, int offset, const QList<uint16_t> &data)
{
    enqueue(JobKind::WriteBank, way, shortAddress);
    startWorker();
    emit signals_writeBank(devClass, way, shortAddress, num, offset, data);
}

void Master::stop()
{
    m_workerThread->requestInterruption();
    m_workerThread->quit();
    if (QThread::currentThread() == m_workerThread)
        return;
    m_workerThread->wait();
    // Stopping ends the work: a request still waiting would otherwise run whenever the
    // next one restarts the thread, long after whoever made it stopped caring.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    QMutexLocker locker(&m_requestMutex);
    m_requests.clear();
}

bool Master::isBusy() const
{
    QMutexLocker locker(&m_requestMutex);
    return m_jobRunning || !m_requests.isEmpty();
}

Device103OperInterface *Master::quiescentOperations() const
{
    return dynamic_cast<Device103OperInterface *>(
            m_operInterfaces.value(DeviceData::Class103).data());
}

bool Master::runLoader(JobKind kind, const JobRequest &request,
                       const QSharedPointer<DeviceData> &data)
{
    const QuiescentScope quiet(quiescentOperations(), data->address());
    const QSharedPointer<DeviceDataLoader> loader
            = m_loaders.value(data->deviceClass() & ~VirtualClassBit);
    if (!loader)
        return false;
    const auto way = DALI_Instruction::AddressingWay(request.way);
    const auto level = OperationLevel(request.level);
    if (kind == JobKind::Save && way == DALI_Instruction::ShortAddress) {
        // Settings meant for a unit that is not there would be frames into the void,
        // reported as written.
        const QSharedPointer<DeviceOperInterface> operations
                = m_operInterfaces.value(data->deviceClass() & ~VirtualClassBit);
        if (!operations || !operations->queryPresent(request.address)) {
            qWarning() << "Master: no unit answers at short address" << request.address;
            return false;
        }
    }
    try {
        return kind == JobKind::Load ? loader->loadFromDevice(way, request.address, data, level)
                                     : loader->saveToDevice(way, request.address, data, level);
    } catch (Port::DevState failure) {
        qWarning() << "Master: job ended by" << failure;
    } catch (const std::exception &e) {
        qWarning() << "Master: job ended by" << e.what();
    }
    return false;
}

void Master::m_loader(QWeakPointer<DeviceData> data)
{
    const RunningJob job(this, JobKind::Load);
    if (job.cancelled())
        return;
    const QSharedPointer<DeviceData> device = data.toStrongRef();
    if (device && runLoader(JobKind::Load, job.request(), device))
        emit signals_loaderFinish();
    else if (!stopRequested())
        emit signals_error(LoaderError);
}

void Master::m_save(QSharedPointer<DeviceData> data)
{
    const RunningJob job(this, JobKind::Save);
    if (job.cancelled())
        return;
    reportWritesLeftUndone(false);
    LoaderBus::takePartsLeftUnwritten();
    const bool saved = data && runLoader(JobKind::Save, job.request(), data);
    const QStringList heldBack = LoaderBus::takeColoursNotSent();
    const bool stopped = !saved && stopRequested();
    // Stopped between its IEC 62386-102 writes and the device types' writes.
    const bool partsLeft = LoaderBus::takePartsLeftUnwritten() && stopped;
    // A group's or folder's set is written to units that each have a record of their own.
    if (data && data->deviceClass() == DeviceData::ClassVirtual102) {
        UnitsWrite write = UnitsWrite::sentAt(*data, job.request().level);
        for (const QString &key : heldBack)
            write.values.remove(key);
        // A save stopped part-way is not saved: the records forget what it may not have
        // carried, and keep what went out before the stop.
        const UnitsWrite notSent = partsLeft ? write.takeDeviceTypeValues() : UnitsWrite();
        recordUnitsWrite(job.request().way, job.request().address, write, saved || partsLeft);
        recordUnitsWrite(job.request().way, job.request().address, notSent, false);
    }
    if (saved && heldBack.isEmpty()) {
        emit signals_saveFinish();
        return;
    }
    if (stopped) {
        // The user ended the job and needs no report of it.
        reportWritesLeftUndone(false);
        return;
    }
    reportWritesLeftUndone(true);
    for (const QString &key : heldBack)
        emit signals_colourNotSent(key);
    // A colour held back is no fault of the bus: the rest went out as it should.
    emit signals_error(saved ? ColourNotSentError : SaveError);
}

void Master::recordUnitsWrite(int way, int address, const UnitsWrite &write, bool confirmed)
{
    if (write.isEmpty())
        return;
    const DeviceTable table = devices();
    for (const QSharedPointer<DeviceData> &unit : table) {
        if (!unit || unit->deviceClass() != DeviceData::Class102)
            continue;
        bool addressed = false;
        switch (way) {
        case DALI_Instruction::ShortAddress:
            addressed = unit->address() == address;
            break;
        case DALI_Instruction::GroupAddress: {
            const bool high = address >= GroupsPerByte;
            int members = 0;
            addressed = address >= 0 && address < GroupCount
                    && ParamValue::toInt(unit->value(QLatin1String(high ? ParamKey::Group8To15
                                                                        : ParamKey::Group0To7)),
                                         &members)
                    && (members >> (address % GroupsPerByte)) & 1;
            break;
        }
        case DALI_Instruction::Broadcast:
            addressed = true;
            break;
        default:
            // Units without a short address have no record.
            break;
        }
        if (addressed)
            write.applyTo(*unit, confirmed);
    }
}

void Master::m_readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                        int length, QList<uint16_t> *data, bool everyLocation)
{
    const RunningJob job(this, JobKind::ReadBank);
    if (job.cancelled())
        return;
    const QuiescentScope quiet(quiescentOperations(), shortAddress);
    const QSharedPointer<DeviceOperInterface> operations = m_operInterfaces.value(devClass);
    if (!operations) {
        emit signals_error(BankReadError);
        return;
    }
    const int result = everyLocation
            ? operations->readMemoryBankInFull(shortAddress, num, offset, length, data)
            : operations->readMemoryBank(shortAddress, num, offset, length, data);
    if (result == DeviceOperInterface::BankOk)
        emit signals_readBankFinish();
    else if (!stopRequested())
        emit signals_error(bankError(result, BankReadError));
}

void Master::m_writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                         int shortAddress, int num, int offset, QList<uint16_t> data)
{
    const RunningJob job(this, JobKind::WriteBank);
    if (job.cancelled())
        return;
    const QuiescentScope quiet(quiescentOperations(), shortAddress);
    const QSharedPointer<DeviceOperInterface> operations = m_operInterfaces.value(devClass);
    if (!operations) {
        emit signals_error(BankWriteError);
        return;
    }
    reportWritesLeftUndone(false);
    const int result = operations->writeMemoryBank(way, shortAddress, num, offset, data);
    if (result == DeviceOperInterface::BankOk) {
        emit signals_writeBankFinish();
    } else {
        reportWritesLeftUndone(true);
        emit signals_error(bankError(result, BankWriteError));
    }
}

void Master::reportWritesLeftUndone(bool report)
{
    const QList<LoaderBus::UnfinishedWrite> unfinished = LoaderBus::takeUnfinishedWrites();
    const QStringList notTaken = LoaderBus::takeNotTaken();
    if (!report) {
        LoaderBus::takeColoursNotSent();
        return;
    }
    for (const LoaderBus::UnfinishedWrite &write : unfinished) {
        for (const int bank : write.banks)
            emit signals_bankPartlyWritten(write.way, write.address, bank);
    }
    for (const QString &key : notTaken)
        emit signals_notTaken(key);
}

void Master::keepRecordsOfUnitsFoundAgain(const DeviceTable &before, bool unitsReset,
                                          const QSet<int> &handedOut)
{
    QMutexLocker locker(&m_devicesMutex);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        const QSharedPointer<DeviceData> found = it.value();
        const QSharedPointer<DeviceData> held = before.value(it.key());
        if (!found || !held || held == found || held->deviceClass() != found->deviceClass())
            continue;
        if (!found->isFromBus()) {
            // A unit answered at the address but could not be read. Where the search gave
            // nobody the address, nothing says it is not the unit the record was kept for, so
            // the record stays as it was (the search's last line names the address); after a
            // reset only the name is still true. Where it may have given the address to
            // another unit, the record held there belongs to whoever had it before.
            if (found->deviceClass() == DeviceData::Class102 && handedOut.contains(it.key()))
                continue;
            if (unitsReset)
                found->setName(held->name());
            else
                it.value() = held;
            continue;
        }
        if (UnitIdentity::compare(held->params(), found->params()) != UnitIdentity::SameUnit)
            continue;
        if (unitsReset) {
            // The reset took the settings held for the unit off it: the record holds what
            // the search read of the unit as the reset left it, under the name it was given.
            found->setName(held->name());
            continue;
        }
        // A query the unit left unanswered told nothing: the value held stays.
        QVariantHash answered = found->params();
        for (auto value = answered.begin(); value != answered.end();) {
            if (value->isValid())
                ++value;
            else
                value = answered.erase(value);
        }
        held->setParams(answered);
        held->setFromBus(true);
        it.value() = held;
    }
}

bool Master::hasSearched() const
{
    QMutexLocker locker(&m_devicesMutex);
    return m_searched;
}

int Master::nextFreeAddressLocked(int deviceClass) const
{
    for (int address = 0; address < ShortAddressCount; ++address) {
        if (!m_devices.contains(deviceKey(deviceClass, address)))
            return address;
    }
    return -1;
}

int Master::nextFreeAddress(int deviceClass) const
{
    QMutexLocker locker(&m_devicesMutex);
    return nextFreeAddressLocked(deviceClass);
}

QList<int> Master::freeAddresses(int deviceClass) const
{
    QMutexLocker locker(&m_devicesMutex);
    QList<int> free;
    for (int address = 0; address < ShortAddressCount; ++address) {
        if (!m_devices.contains(deviceKey(deviceClass, address)))
            free.append(address);
    }
    return free;
}

QSharedPointer<DeviceData> Master::createDevice(int deviceClass, int address)
{
    if (address >= ShortAddressCount)
        return {};
    QMutexLocker locker(&m_devicesMutex);
    if (address < 0) {
        address = nextFreeAddressLocked(deviceClass);
        if (address < 0)
            return {};
    }
    const int key = deviceKey(deviceClass, address);
    if (m_devices.contains(key))
        return {};
    QSharedPointer<DeviceData> device(new DeviceData(deviceClass, key));
    // The GUI owns the devices, whichever thread found them.
    if (device->thread() != m_homeThread)
        device->moveToThread(m_homeThread);
    m_devices.insert(key, device);
    return device;
}

void Master::removeDevice(const QSharedPointer<DeviceData> &device)
{
    if (!device)
        return;
    QMutexLocker locker(&m_devicesMutex);
    const int key = device->address();
    if (m_devices.value(key) == device)
        m_devices.remove(key);
}

bool Master::setShortAddress(const QWeakPointer<DeviceData> &device, int newAddress)
{
    const QSharedPointer<DeviceData> data = device.toStrongRef();
    if (!data || newAddress < 0)
        return false;
    const int oldAddress = data->address();
    const QSharedPointer<DeviceOperInterface> operations
            = m_operInterfaces.value(data->deviceClass());
    if (!operations)
        return false;

    if (newAddress >= ShortAddressCount) {
        // The entry goes only once the unit has let go of its address: a device whose delete
        // failed is still on the bus under it.
        if (!operations->setShortAddress(DeviceOperInterface::NoShortAddress, oldAddress))
            return false;
        removeDevice(data);
        return true;
    }

    {
        // Two units on one address could never be told apart again.
        QMutexLocker locker(&m_devicesMutex);
        const QSharedPointer<DeviceData> holder = m_devices.value(newAddress);
        if (holder && holder != data)
            return false;
    }
    {
        // The table knows only what was found or loaded: the bus has the last word. No other
        // thread's frames may come between the question and the change.
        const QSharedPointer<Port> port = m_port;
        if (!port)
            return false;
        const Port::TransactionLock lock = port->lockTransactions();
        if (newAddress != oldAddress && operations->addressMayBeTaken(newAddress))
            return false;
        if (!operations->setShortAddress(newAddress, oldAddress))
            return false;
    }

    QMutexLocker locker(&m_devicesMutex);
    if (m_devices.value(oldAddress) == data)
        m_devices.remove(oldAddress);
    m_devices.insert(newAddress, data);
    data->setAddress(newAddress);
    data->setName(QString::fromLatin1(NamePattern).arg(newAddress));
    return true;
}
