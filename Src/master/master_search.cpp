// The device search: finds the control gear on the bus, addresses the units without a short
// address by the random-address binary search, and enters every unit in the device table.

#include "master.h"

#include "bustransfer.h"
#include "devicedataloader.h"
#include "deviceoperinterface.h"

#include "port/port.h"

#include <QThread>

#include <utility>

namespace {

const char StartQuiescentName[] = "START QUIESCENT MODE";
const char StopQuiescentName[] = "STOP QUIESCENT MODE";
const char DapcName[] = "DAPC";

constexpr int ScanSize = Master::ShortAddressCount;
constexpr int MaxDiscoveryRounds = Master::ShortAddressCount;
// Rounds in which no unaddressed unit answered before the discovery gives up.
constexpr int MaxMissedRounds = 3;
// Loads of a freshly addressed unit before it is left unread.
constexpr int MaxLoadTries = 3;
// What the search passes as the reserved argument of the search steps.
constexpr int NoReserved = 0;
// Reset mask of every unit found: unit, memory banks, groups and scenes.
constexpr int FoundUnitReset = DeviceOperInterface::ResetUnit
        | DeviceOperInterface::ResetMemoryBanks | DeviceOperInterface::RemoveFromGroups
        | DeviceOperInterface::RemoveFromScenes;
constexpr int LampsOffLevel = 0;
// Units take up to this long to draw their random address after RANDOMISE, and to settle
// before a binary search.
constexpr unsigned long RandomiseSettleMs = 500;
constexpr unsigned long SearchSettleMs = 500;

// Ends the job at a stop checkpoint.
struct SearchStopped
{ };

// One run of the search job in the worker thread: the scan of the short addresses, then the
// discovery of the units without one, reporting through the master's signals.
class BusSearch
{
public:
    BusSearch(Master *master, int option, QSharedPointer<Port> port,
              QSharedPointer<DeviceOperInterface> operations,
              QSharedPointer<DeviceDataLoader> loader)
        : m_master(master)
        , m_option(option)
        , m_mode(option & SearchModeMask)
        , m_port(std::move(port))
        , m_operations(std::move(operations))
        , m_loader(std::move(loader))
    {
        m_totalStep = (option & BaseStep) ? 1 : 0;
        if (m_mode == ExtendedSearch)
            ++m_totalStep;
    }

    void run();

private:
    void scan();
    void discover();
    void addressUnit(int address);
    bool loadFoundUnit(int address, const QSharedPointer<DeviceData> &device);
    void checkpoint() const;
    void endAfterAbort();
    void sendQuiescent(const char *name);
    void progress(int total, int res, const QString &hint);
    bool option(int bit) const { return m_option & bit; }

    Master *m_master;
    const int m_option;
    const int m_mode;
    QSharedPointer<Port> m_port;
    QSharedPointer<DeviceOperInterface> m_operations;
    QSharedPointer<DeviceDataLoader> m_loader;
    int m_totalStep = 0;
    int m_resStep = 0;
    // Units are in the initialisation state until TERMINATE: an aborted discovery ends it.
    bool m_discovering = false;
};

void BusSearch::run()
{
    try {
        if (!m_port)
            throw Port::NOT_FOUND_DEVICE;
        sendQuiescent(StartQuiescentName);
        progress(0, 0, Master::tr("正在查找设备..."));
        if (option(IdentifyDevices))
            BusTransfer::send102(*m_port, QLatin1String(DapcName), DALI_Instruction::Broadcast, 0,
                                 LampsOffLevel, 0);
        // Modes beyond the known ones search only: they never change an address.
        if (m_mode != ReassignAllAddresses)
            scan();
        if (m_mode == ExtendedSearch || m_mode == ReassignAllAddresses)
            discover();
        sendQuiescent(StopQuiescentName);
    } catch (const SearchStopped &) {
        endAfterAbort();
        return;
    } catch (Port::DevState failure) {
        endAfterAbort();
        m_resStep = m_totalStep;
        progress(ScanSize, ScanSize,
                 Master::tr("DALI总线错误(%1),请检查DALI总线后重试!").arg(int(failure)));
        emit m_master->signals_searchFinish();
        return;
    }
    m_resStep = m_totalStep;
    progress(ScanSize, ScanSize, Master::tr("查找结束!"));
    emit m_master->signals_searchFinish();
}

void BusSearch::scan()
{
    for (int address = 0; address < ScanSize; ++address) {
        checkpoint();
        if (!m_operations->queryPresent(address))
            continue;
        progress(ScanSize, address, Master::tr("正在扫描地址(64/%1)...").arg(address));
        const QSharedPointer<DeviceData> device
                = m_master->createDevice(DeviceData::Class102, address);
        if (!device) {
            progress(0, 0, Master::tr("无法读取当前设备参数!"));
            continue;
        }
        if (option(ResetDevices))
            m_operations->reset(address, FoundUnitReset);
        if (option(IdentifyDevices))
            m_operations->dapc(address);
        if (loadFoundUnit(address, device))
            emit m_master->signals_foundDevice(address);
        else
            progress(0, 0, Master::tr("无法读取当前设备参数!"));
    }
    m_resStep = 1;
}

void BusSearch::discover()
{
    m_discovering = true;
    if (m_mode == ReassignAllAddresses)
        m_operations->setShortAddress(DeviceOperInterface::NoShortAddress,
                                      DeviceOperInterface::AllUnits);
    progress(ScanSize, 0, Master::tr("正在发现设备..."));
    m_operations->initialise(DeviceOperInterface::UnaddressedUnits);
    m_operations->randomise();
    QThread::msleep(RandomiseSettleMs);

    int missed = 0;
    for (int round = 0; round < MaxDiscoveryRounds && missed < MaxMissedRounds; ++round) {
        checkpoint();
        if (!m_operations->queryPresent(DeviceOperInterface::UnaddressedUnits)) {
            ++missed;
            continue;
        }
        const int address = m_master->nextFreeAddress(DeviceData::Class102);
        if (address < 0) {
            progress(0, 0, Master::tr("设备数量超限"));
            break;
        }
        progress(ScanSize, round, Master::tr("正在发现设备(64/%1)...").arg(round));
        if (m_operations->assignShortAddress(address, NoReserved) != 0)
            break;
        addressUnit(address);
    }
    m_operations->terminate();
    m_discovering = false;
}

// Enters a unit that has just been given its short address.
void BusSearch::addressUnit(int address)
{
    if (option(IdentifyDevices))
        m_operations->dapc(address);
    if (option(ResetDevices))
        m_operations->reset(address, FoundUnitReset);
    for (int attempt = 1; attempt <= MaxLoadTries; ++attempt) {
        const QSharedPointer<DeviceData> device
                = m_master->createDevice(DeviceData::Class102, address);
        if (!device) {
            progress(0, 0, Master::tr("无法读取当前设备参数!"));
            return;
        }
        if (loadFoundUnit(address, device)) {
            emit m_master->signals_foundDevice(address);
            return;
        }
        progress(0, 0, Master::tr("无法读取当前设备参数!"));
        // The unit keeps its new address on the bus whatever happens: after the last try
        // its record stays, so that the address is never handed out twice.
        if (attempt < MaxLoadTries)
            m_master->removeDevice(device);
    }
}

bool BusSearch::loadFoundUnit(int address, const QSharedPointer<DeviceData> &device)
{
    return m_loader
            && m_loader->loadFromDevice(DALI_Instruction::ShortAddress, address, device,
                                        QueryDeviceTypes);
}

void BusSearch::checkpoint() const
{
    if (QThread::currentThread()->isInterruptionRequested())
        throw SearchStopped();
}

// A stopped or failed search still lets the bus go: units left in the initialisation state
// would keep answering the next search's frames for 15 minutes, and quiet control devices
// would send no events. Best effort: the bus may be what failed.
void BusSearch::endAfterAbort()
{
    if (m_discovering)
        m_operations->terminate();
    m_discovering = false;
    if (!m_port)
        return;
    try {
        sendQuiescent(StopQuiescentName);
    } catch (Port::DevState) { }
}

void BusSearch::sendQuiescent(const char *name)
{
    BusTransfer::send103(*m_port, QLatin1String(name), DALI_Instruction::Broadcast, 0, 0,
                         Frame::SendTwice);
}

void BusSearch::progress(int total, int res, const QString &hint)
{
    emit m_master->signals_searchProgress(m_totalStep, m_resStep, total, res, hint);
}

} // namespace

void Master::m_startSearch()
{
    const RunningJob job(this, JobKind::Search);
    if (job.cancelled())
        return;
    DeviceTable before;
    {
        QMutexLocker locker(&m_devicesMutex);
        before.swap(m_devices);
        m_searched = true;
    }
    BusSearch search(this, job.request().searchOption, m_port,
                     m_operInterfaces.value(DeviceData::Class102),
                     m_loaders.value(DeviceData::Class102));
    search.run();
    keepRecordsOfUnitsFoundAgain(before, job.request().searchOption & ResetDevices);
}

int DeviceOperInterface::assignShortAddress(int shortAddress, int reserved)
{
    const auto finish = [this, reserved](int result) {
        searchStep(AfterSearchHook, 0, reserved);
        return result;
    };
    static constexpr int ByteSteps[] = {SearchAddressHigh, SearchAddressMiddle, SearchAddressLow};
    constexpr int AllBits = 0xFF;

    int result = searchStep(PrepareSearchHook, 0, reserved);
    if (result != 0)
        return finish(result);
    result = searchStep(BeforeSearchHook, 0, reserved);
    if (result != 0)
        return finish(result);
    QThread::msleep(SearchSettleMs);

    for (const int step : ByteSteps) {
        result = searchStep(step, AllBits, reserved);
        if (result != 0)
            return finish(result);
    }
    // Nobody at or below the highest address: no unit takes part.
    if (searchStep(CompareStep, 0, reserved) <= 0)
        return finish(-1);

    // From the high byte down, each bit stays cleared while some unit still answers at or
    // below the search address; the search address ends on the lowest random address.
    for (const int step : ByteSteps) {
        int value = AllBits;
        bool lastSaidNo = false;
        for (int bit = 0x80; bit != 0; bit >>= 1) {
            value &= ~bit;
            result = searchStep(step, value, reserved);
            if (result != 0)
                return finish(result);
            const int compare = searchStep(CompareStep, 0, reserved);
            if (compare < 0)
                return finish(compare);
            lastSaidNo = compare == 0;
            if (lastSaidNo)
                value |= bit;
        }
        // The register still holds the value with bit 0 cleared.
        if (lastSaidNo) {
            result = searchStep(step, value, reserved);
            if (result < 0)
                return finish(result);
        }
    }
    return finish(searchStep(ProgramShortAddress, shortAddress, reserved));
}
