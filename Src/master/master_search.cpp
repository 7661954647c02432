// The device search: finds the control gear on the bus, addresses the units without a short
// address by the random-address binary search, and enters every unit in the device table.

#include "master.h"

#include "bustransfer.h"
#include "devicedataloader.h"
#include "deviceoperinterface.h"

#include "port/port.h"

#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

const char StartQuiescentName[] = "START QUIESCENT MODE";
const char StopQuiescentName[] = "STOP QUIESCENT MODE";
const char DapcName[] = "DAPC";
const char PresentName[] = "QUERY CONTROL GEAR PRESENT";
const char SetShortAddressName[] = "SET SHORT ADDRESS (DTR0)";
const char InitialiseName[] = "INITIALISE (device)";
const char TerminateName[] = "TERMINATE";
const char RandomiseName[] = "RANDOMISE";
const char AddressNamePattern[] = "A%1";
const char AddressListSeparator[] = "、";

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
// DTR0 value of SET SHORT ADDRESS that deletes the address, and the INITIALISE data byte
// that selects the units without a short address.
constexpr int DeleteAddressByte = 0xFF;
constexpr int InitialiseUnaddressedByte = 0xFF;
// Several units answering one query count as at least this many.
constexpr int SeveralUnits = 2;
// Asks of a presence query whose answer may have been lost or garbled on the wire.
constexpr int PresenceAsks = 3;

// What the bus said to a presence query. A question that did not reach the bus is none of
// these: it is thrown, and ends the search.
enum class Presence { Nobody, One, Several };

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

    // Runs the search; returns what a stop left without a short address.
    Master::SearchShortfall run();
    // The short addresses whose holder the search may have changed: every one once it has
    // deleted them all, else those it tried to give a unit.
    QSet<int> addressesHandedOut() const;

private:
    void scan();
    void countAddressedUnits();
    void deleteAllAddresses();
    void discover();
    int freeAddressOnBus();
    bool addressUnit(int address);
    bool readFoundUnit(int address);
    void rollCall();
    int withdrawnWithoutAddress() const;
    Presence askPresent(int address);
    Presence askPresentAgain(int address, bool answerExpected,
                             Presence firstAnswer = Presence::Nobody);
    Presence settlePresence(int address, Presence firstAnswer);
    void send(const char *name, int way, int address, int param, int flags, int dtr0 = 0);
    QString endText() const;
    Master::SearchShortfall shortfall(Presence unaddressed) const;
    Master::SearchShortfall shortfallAfterStop();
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
    // The search has begun asking the bus: a failure from now on leaves its list incomplete.
    bool m_started = false;
    // Re-addressing: the units counted before the deletion, and whether every short
    // address has been deleted; units given an address since, or found holding one at the
    // end.
    int m_unitsBefore = 0;
    bool m_countIsLowerBound = false;
    bool m_addressesDeleted = false;
    int m_unitsAddressed = 0;
    // Short addresses that answered although no unit of the list holds them, and those
    // answered by several units at once.
    QSet<int> m_heldOnBus;
    QSet<int> m_doubled;
    // The random addresses at which the discovery found the units it gave an address: a
    // unit that did not take its WITHDRAW is found there again.
    QSet<quint32> m_addressedAt;
    // The short addresses the discovery tried to give a unit.
    QSet<int> m_handedOut;
    // Units the discovery withdrew without an address, the short addresses it had tried
    // for them (one that missed the frame taking the address back keeps it), and how many
    // of those addresses a unit still held at the end.
    int m_withdrawnUnaddressed = 0;
    QSet<int> m_triedForWithdrawn;
    int m_foundOnTriedAddresses = 0;
    // Short addresses a unit answered on whose device types or identity could not be read.
    QList<int> m_unread;
    // What the discovery, run to its end, left without a short address, and how many units
    // counted before a re-addressing it did not find again (at least that many when the
    // count was a lower bound).
    Master::SearchShortfall m_leftWithoutAddress;
    int m_notFoundAgain = 0;
};

Master::SearchShortfall BusSearch::run()
{
    try {
        if (!m_port)
            throw Port::NOT_FOUND_DEVICE;
        sendQuiescent(StartQuiescentName);
        m_started = true;
        progress(0, 0, Master::tr("正在查找设备..."));
        if (option(IdentifyDevices))
            send(DapcName, DALI_Instruction::Broadcast, 0, LampsOffLevel, 0);
        // Modes beyond the known ones search only: they never change an address.
        if (m_mode != ReassignAllAddresses)
            scan();
        if (m_mode == ReassignAllAddresses) {
            countAddressedUnits();
            deleteAllAddresses();
        }
        if (m_mode == ExtendedSearch || m_mode == ReassignAllAddresses)
            discover();
        else
            rollCall();
        sendQuiescent(StopQuiescentName);
    } catch (const SearchStopped &) {
        endAfterAbort();
        return shortfallAfterStop();
    } catch (Port::DevState failure) {
        endAfterAbort();
        m_resStep = m_totalStep;
        // Once the search has begun, whatever it had not asked yet is missing from its list.
        const QString text = m_started
                ? Master::tr("DALI总线错误(%1),设备列表不完整,请检查DALI总线后重新搜索!")
                : Master::tr("DALI总线错误(%1),请检查DALI总线后重试!");
        progress(ScanSize, ScanSize, text.arg(int(failure)));
        emit m_master->signals_searchFinish();
        return {};
    }
    m_resStep = m_totalStep;
    progress(ScanSize, ScanSize, endText());
    emit m_master->signals_searchFinish();
    return {};
}

QSet<int> BusSearch::addressesHandedOut() const
{
    if (!m_addressesDeleted)
        return m_handedOut;
    QSet<int> all;
    for (int address = 0; address < ScanSize; ++address)
        all.insert(address);
    return all;
}

void BusSearch::scan()
{
    for (int address = 0; address < ScanSize; ++address) {
        checkpoint();
        const Presence presence = settlePresence(address, askPresent(address));
        if (presence == Presence::Nobody)
            continue;
        if (presence == Presence::Several)
            m_doubled.insert(address);
        progress(ScanSize, address, Master::tr("正在扫描地址(64/%1)...").arg(address));
        if (option(ResetDevices))
            m_operations->reset(address, FoundUnitReset);
        if (option(IdentifyDevices))
            m_operations->dapc(address);
        if (!readFoundUnit(address) && presence == Presence::One)
            m_unread.append(address);
    }
    m_resStep = 1;
}

// Before re-addressing deletes every short address: how many units hold one, and whether
// units without one are there too, so that a stop part-way can tell what it left.
void BusSearch::countAddressedUnits()
{
    for (int address = 0; address < ScanSize; ++address) {
        checkpoint();
        const Presence presence = settlePresence(address, askPresent(address));
        if (presence == Presence::One)
            ++m_unitsBefore;
        else if (presence == Presence::Several)
            m_unitsBefore += SeveralUnits;
        m_countIsLowerBound = m_countIsLowerBound || presence == Presence::Several;
    }
    if (askPresent(DeviceOperInterface::UnaddressedUnits) != Presence::Nobody) {
        ++m_unitsBefore;
        m_countIsLowerBound = true;
    }
}

// A deletion that did not reach the bus ends the search: the units that kept their
// addresses would share them with the units given addresses next.
void BusSearch::deleteAllAddresses()
{
    checkpoint();
    send(SetShortAddressName, DALI_Instruction::Broadcast, 0, 0,
         Frame::SendTwice | Frame::LoadDtr0, DeleteAddressByte);
    m_addressesDeleted = true;
}

void BusSearch::discover()
{
    m_discovering = true;
    progress(ScanSize, 0, Master::tr("正在发现设备..."));
    // A unit that another tool, or a search broken off before its TERMINATE went out (by a
    // program closed since, say), left in the initialisation state would take part whatever
    // its short address, and be given a second one: that state ends first.
    send(TerminateName, DALI_Instruction::SpecialCommand, 0, 0, 0);
    // Without the initialisation state no unit takes part, and the discovery would end as
    // if there were none.
    send(InitialiseName, DALI_Instruction::SpecialCommand, 0, InitialiseUnaddressedByte,
         Frame::SendTwice);
    send(RandomiseName, DALI_Instruction::SpecialCommand, 0, 0, Frame::SendTwice);
    QThread::msleep(RandomiseSettleMs);

    int missed = 0;
    for (int round = 0; round < MaxDiscoveryRounds && missed < MaxMissedRounds; ++round) {
        checkpoint();
        if (askPresent(DeviceOperInterface::UnaddressedUnits) == Presence::Nobody) {
            ++missed;
            continue;
        }
        const int address = freeAddressOnBus();
        if (address < 0) {
            progress(0, 0, Master::tr("设备数量超限"));
            break;
        }
        progress(ScanSize, round, Master::tr("正在发现设备(64/%1)...").arg(round));
        quint32 randomAddress = 0;
        m_handedOut.insert(address);
        const int assigned = m_operations->assignShortAddress(address, NoReserved,
                                                              m_addressedAt, &randomAddress);
        if (assigned == DeviceOperInterface::UnitWithdrawnAgain)
            continue;
        if (assigned == DeviceOperInterface::UnitLeftUnaddressed) {
            ++m_withdrawnUnaddressed;
            m_triedForWithdrawn.insert(address);
            continue;
        }
        if (assigned != 0)
            break;
        m_addressedAt.insert(randomAddress);
        ++m_unitsAddressed;
        if (!addressUnit(address))
            m_unread.append(address);
    }
    // Sent as one of the search's own frames: one that did not reach the bus is left to the
    // port once the bus is back (endAfterAbort).
    send(TerminateName, DALI_Instruction::SpecialCommand, 0, 0, 0);
    m_discovering = false;
    rollCall();
    // Whatever ended the rounds (a unit that never confirmed its address, a full bus, a
    // binary search that failed), the bus tells whether units are still without an address.
    // Silence is asked again where the discovery knows of units it left so.
    const bool unitsLeft = missed < MaxMissedRounds || withdrawnWithoutAddress() > 0
            || (m_addressesDeleted && m_unitsBefore > m_unitsAddressed);
    m_leftWithoutAddress
            = shortfall(askPresentAgain(DeviceOperInterface::UnaddressedUnits, unitsLeft));
    // Re-addressing: units that answered before the deletion and are neither listed now nor
    // among those left without an address.
    if (m_addressesDeleted) {
        m_notFoundAgain = std::max(0, m_unitsBefore - m_unitsAddressed
                                              - m_leftWithoutAddress.unitsWithoutAddress);
    }
}

// Before the search ends, every short address its list lacks is asked once more, so that a
// unit holding one is missed only when two answers at its address are lost: one whose answer
// to the scan was lost, one that kept its address through the deletion, or one that kept an
// address the discovery took back. Each unit found is read like any other.
void BusSearch::rollCall()
{
    const QList<int> free = m_master->freeAddresses(DeviceData::Class102);
    for (const int address : free) {
        checkpoint();
        // An answer came from there during the discovery, or a withdrawn unit may have kept
        // the address: silence there is asked again.
        const bool expected
                = m_heldOnBus.contains(address) || m_triedForWithdrawn.contains(address);
        const Presence presence = expected ? askPresentAgain(address, true)
                                           : settlePresence(address, askPresent(address));
        if (presence == Presence::Nobody)
            continue;
        if (presence == Presence::Several)
            m_doubled.insert(address);
        if (m_triedForWithdrawn.contains(address))
            ++m_foundOnTriedAddresses;
        m_unitsAddressed += presence == Presence::Several ? SeveralUnits : 1;
        if (!addressUnit(address) && presence == Presence::One)
            m_unread.append(address);
    }
}

// Units withdrawn without an address that were not found holding one at the end.
int BusSearch::withdrawnWithoutAddress() const
{
    return std::max(0, m_withdrawnUnaddressed - m_foundOnTriedAddresses);
}

// The lowest short address that no unit of the list holds and that nobody answers on: a
// unit the list lacks may still hold one.
int BusSearch::freeAddressOnBus()
{
    for (const int address : m_master->freeAddresses(DeviceData::Class102)) {
        if (m_heldOnBus.contains(address))
            continue;
        // Whether several units hold it is for the roll call at the end to tell.
        if (settlePresence(address, askPresent(address)) == Presence::Nobody)
            return address;
        m_heldOnBus.insert(address);
    }
    return -1;
}

// Enters a unit that has just been given its short address; true when it could be read.
bool BusSearch::addressUnit(int address)
{
    if (option(IdentifyDevices))
        m_operations->dapc(address);
    if (option(ResetDevices))
        m_operations->reset(address, FoundUnitReset);
    return readFoundUnit(address);
}

// Reads the unit at the short address into a record of its own, asking again after a read
// that failed; true when it could be read.
bool BusSearch::readFoundUnit(int address)
{
    for (int attempt = 1; attempt <= MaxLoadTries; ++attempt) {
        const QSharedPointer<DeviceData> device
                = m_master->createDevice(DeviceData::Class102, address);
        if (!device) {
            progress(0, 0, Master::tr("无法读取当前设备参数!"));
            return false;
        }
        if (loadFoundUnit(address, device)) {
            emit m_master->signals_foundDevice(address);
            return true;
        }
        progress(0, 0, Master::tr("无法读取当前设备参数!"));
        // The unit keeps its address on the bus whatever happens: after the last try its
        // record stays, so that the address is never handed out twice.
        if (attempt < MaxLoadTries)
            m_master->removeDevice(device);
    }
    return false;
}

bool BusSearch::loadFoundUnit(int address, const QSharedPointer<DeviceData> &device)
{
    return m_loader
            && m_loader->loadFromDevice(DALI_Instruction::ShortAddress, address, device,
                                        QueryDeviceTypes);
}

Presence BusSearch::askPresent(int address)
{
    const int way = address == DeviceOperInterface::UnaddressedUnits
            ? DALI_Instruction::BroadcastUnaddressed
            : DALI_Instruction::ShortAddress;
    const Port::DevState result = BusTransfer::send102(*m_port, QLatin1String(PresentName), way,
                                                       address, 0, Frame::ExpectAnswer);
    switch (result) {
    case Port::Ack:
        return Presence::One;
    case Port::FrameError:
        // Several units answering at once garble the backward frame.
        return Presence::Several;
    case Port::AckTimeout:
        return Presence::Nobody;
    default:
        throw result;
    }
}

// Asks up to three times in all, so that one answer lost or garbled on the wire does not
// decide: a clean answer is one unit, garbled answers to two asks without a clean one are
// several. Silence is taken at once unless an answer is expected or a garbled one came
// before. A first answer already heard (one, or a garbled one) counts as the first ask.
Presence BusSearch::askPresentAgain(int address, bool answerExpected, Presence firstAnswer)
{
    if (firstAnswer == Presence::One)
        return firstAnswer;
    int garbled = firstAnswer == Presence::Several ? 1 : 0;
    for (int ask = garbled; ask < PresenceAsks; ++ask) {
        const Presence presence = askPresent(address);
        if (presence == Presence::One)
            return presence;
        if (presence == Presence::Several && ++garbled == SeveralUnits)
            return presence;
        if (presence == Presence::Nobody && garbled == 0 && !answerExpected)
            return presence;
    }
    return Presence::Nobody;
}

// One answer as it came: a garbled one may be noise on the wire rather than several units
// answering together, so it is asked again before it counts.
Presence BusSearch::settlePresence(int address, Presence firstAnswer)
{
    if (firstAnswer != Presence::Several)
        return firstAnswer;
    return askPresentAgain(address, false, firstAnswer);
}

void BusSearch::send(const char *name, int way, int address, int param, int flags, int dtr0)
{
    const Port::DevState result = BusTransfer::send102(*m_port, QLatin1String(name), way, address,
                                                       param, flags, dtr0);
    if (result != Port::Oper_OK)
        throw result;
}

// The short addresses in ascending order, as the user reads them: "A4、A17".
QString addressNames(QList<int> addresses)
{
    std::sort(addresses.begin(), addresses.end());
    QStringList names;
    for (const int address : qAsConst(addresses))
        names.append(QString::fromLatin1(AddressNamePattern).arg(address));
    return names.join(QString::fromUtf8(AddressListSeparator));
}

// The last line of a search that ran to its end; it names the short addresses that several
// units answered on, which only re-addressing can part, and those of units found at the end
// that could not be read, and tells how many units the discovery left without an address.
QString BusSearch::endText() const
{
    QString text = Master::tr("查找结束!");
    if (!m_doubled.isEmpty()) {
        text = Master::tr("查找结束!短地址%1被多个设备同时使用,请重新分配地址!")
                       .arg(addressNames(m_doubled.values()));
    }
    if (!m_unread.isEmpty())
        text += Master::tr("短地址%1的设备参数无法读取,请重新搜索!").arg(addressNames(m_unread));
    if (m_leftWithoutAddress.unitsWithoutAddress > 0)
        text += m_leftWithoutAddress.text();
    if (m_notFoundAgain > 0) {
        const QString count = m_countIsLowerBound ? Master::tr("至少%1台").arg(m_notFoundAgain)
                                                  : Master::tr("%1台").arg(m_notFoundAgain);
        text += Master::tr("重新分配地址后有%1设备未找到,请重新搜索!").arg(count);
    }
    return text;
}

// How many units are without a short address, from how the unaddressed units answered the
// presence query (one clean answer counts as one unit, a garbled one as at least two), from
// the units the discovery withdrew without one and, once re-addressing has deleted every
// address, from the units counted before.
Master::SearchShortfall BusSearch::shortfall(Presence unaddressed) const
{
    Master::SearchShortfall left;
    if (unaddressed == Presence::Nobody)
        return left;
    left.atLeast = unaddressed == Presence::Several;
    left.unitsWithoutAddress
            = std::max(left.atLeast ? SeveralUnits : 1, withdrawnWithoutAddress());
    const int notAddressedAgain = m_unitsBefore - m_unitsAddressed;
    if (m_addressesDeleted && notAddressedAgain >= left.unitsWithoutAddress) {
        left.unitsWithoutAddress = notAddressedAgain;
        left.atLeast = m_countIsLowerBound;
    }
    return left;
}

// After a stop: a re-addressing that had deleted every address tells how many units are
// still without one. The bus is asked once more, so a count is never given for a bus where
// nobody lacks an address.
Master::SearchShortfall BusSearch::shortfallAfterStop()
{
    if (!m_addressesDeleted)
        return {};
    // When nothing can be told from the bus, the count from before the deletion stands.
    Presence unaddressed = Presence::One;
    try {
        unaddressed = askPresent(DeviceOperInterface::UnaddressedUnits);
    } catch (Port::DevState) { }
    return shortfall(unaddressed);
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
    // A unit that had just taken its address when the bus went would otherwise still take
    // part in the next search's discovery and be given a second one: the port sends the
    // TERMINATE as soon as the bus carries frames again, before anything else.
    if (m_discovering && !m_operations->terminate() && m_port) {
        m_port->addRepair([](Port &port) {
            const Port::DevState result
                    = BusTransfer::send102(port, QLatin1String(TerminateName),
                                           DALI_Instruction::SpecialCommand, 0, 0, 0);
            if (result != Port::Oper_OK)
                throw result;
        });
    }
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
    const SearchShortfall shortfall = search.run();
    keepRecordsOfUnitsFoundAgain(before, job.request().searchOption & ResetDevices,
                                 search.addressesHandedOut());
    QMutexLocker locker(&m_requestMutex);
    m_searchShortfall = shortfall;
}

Master::SearchShortfall Master::takeSearchShortfall()
{
    QMutexLocker locker(&m_requestMutex);
    return std::exchange(m_searchShortfall, SearchShortfall());
}

QString Master::SearchShortfall::text() const
{
    const QString count = atLeast ? Master::tr("至少%1台").arg(unitsWithoutAddress)
                                  : Master::tr("%1台").arg(unitsWithoutAddress);
    return Master::tr("%1设备没有短地址,请用\"扩展搜索\"为其分配地址!").arg(count);
}

int DeviceOperInterface::assignShortAddress(int shortAddress, int reserved)
{
    return assignShortAddress(shortAddress, reserved, {}, nullptr);
}

int DeviceOperInterface::assignShortAddress(int shortAddress, int reserved,
                                            const QSet<quint32> &addressedAt,
                                            quint32 *randomAddress)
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
    quint32 found = 0;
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
        found = (found << 8) | quint32(value);
    }
    if (randomAddress)
        *randomAddress = found;
    // Addressed already: programming it again would give one unit two addresses.
    if (addressedAt.contains(found))
        return finish(withdraw() ? UnitWithdrawnAgain : -1);
    return finish(searchStep(ProgramShortAddress, shortAddress, reserved));
}
