// The device search on a simulated bus: the three modes, the progress it reports, the
// random-address binary search at the edges of the address range, a full table, units that
// cannot be read or drop off the bus, the identify and reset options, the stop request, bus
// errors and a missing adapter.

#include "portfixture.h"
#include "simmasterfixture.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

#include <algorithm>

using sim::ControlGear;
using sim::GearSettings;
using sim::GearVariables;

namespace {

// Value used for "no short address": plainUnits leaves such a unit without one, and the expected
// address lists use it for units that end the search without one.
constexpr int Unaddressed = 255;
constexpr int BusErrorCode = -9;
constexpr int NoAdapterCode = -12;
// Timeout for one whole search; a discovery of 64 new units runs a binary search per unit and
// needs far longer than a plain scan.
constexpr int LongSearchMs = 120000;

// The frames the tests look for on the bus.
constexpr quint32 TerminateFrame = quint32(sim::GearCode::Terminate) << 8;
// The 16-bit presence query sent to the broadcast-unaddressed address with the selector bit set;
// after a discovery the search ends with this one question.
constexpr quint32 UnaddressedPresentFrame
        = (quint32(sim::GearCode::BroadcastUnaddressed | sim::GearCode::SelectorBit) << 8)
        | sim::GearCode::QueryControlGearPresent;
// sentInitialise compares only this high byte, so an INITIALISE frame counts whatever its data
// byte holds.
constexpr quint8 InitialiseAddressByte = sim::GearCode::Initialise;
// The 24-bit frame broadcast to control devices (device address byte, instance byte, opcode);
// every ending seen below sends it twice on the bus.
constexpr quint32 StopQuiescentFrame = (quint32(sim::DeviceCode::Broadcast) << 16)
        | (quint32(sim::DeviceCode::InstanceDevice) << 8) | sim::DeviceCode::StopQuiescentMode;
// Written in the 0x0100-or-opcode form that GearSettings::silentCodes holds; a unit with this code
// in silentCodes never answers the device-type query, so its parameters cannot be read.
constexpr quint16 QueryDeviceTypeCode = 0x0100 | sim::GearCode::QueryDeviceType;
// The selector-bit broadcast with the SetShortAddress opcode, used by the re-addressing mode to
// delete every short address before its discovery.
constexpr quint32 DeleteAllAddressesFrame
        = (quint32(sim::GearCode::Broadcast | sim::GearCode::SelectorBit) << 8)
        | sim::GearCode::SetShortAddress;

// The hint the master reports once for each failed load of a unit's parameters; hintCount counts
// these to check how many loads were tried.
QString unreadable()
{
    return QStringLiteral("无法读取当前设备参数!");
}

// The plain bus-error hint, expected when the bus is unusable from the start or the adapter is
// gone.
QString busErrorText(int code)
{
    return QStringLiteral("DALI总线错误(%1),请检查DALI总线后重试!").arg(code);
}

// The bus-error hint that also says the device list is incomplete, expected when a transfer fails
// after the search has already begun changing or reading units.
QString incompleteText(int code)
{
    return QStringLiteral("DALI总线错误(%1),设备列表不完整,请检查DALI总线后重新搜索!").arg(code);
}

// The hint at the start of a discovery round; busErrorEndsTheSearch matches round 0 to inject its
// fault before that round's first frame.
QString discoveryRound(int round)
{
    return QStringLiteral("正在发现设备(64/%1)...").arg(round);
}

// A bus of plain units, one per short address (255: none), each drawing the given random
// address at RANDOMISE.
std::unique_ptr<sim::SimBus> plainUnits(const QList<int> &shortAddresses,
                                        const QList<int> &randomAddresses)
{
    auto bus = std::make_unique<sim::SimBus>();
    // value(i, 0xABCDEF) supplies a default, so a test that passes an empty random list gives
    // every unit the same random address and relies only on short addresses.
    for (int i = 0; i < shortAddresses.size(); ++i)
        sim::BusPresets::addPlainUnit(*bus, quint8(shortAddresses.at(i)),
                                      quint32(randomAddresses.value(i, 0xABCDEF)));
    return bus;
}

// The master's signals as short lines: "progress T R total res hint", "found A", "finish".
QStringList eventLines(const MasterRecorder &recorder)
{
    QStringList lines;
    for (const MasterRecorder::Event &event : recorder.events) {
        // Progress arguments are, in order, total steps, current step, total, result and hint; for
        // example the final line of an extended search reads "progress 2 2 64 64 查找结束!".
        if (event.name == QLatin1String("searchProgress")) {
            lines.append(QStringLiteral("progress %1 %2 %3 %4 %5")
                                 .arg(event.args.at(0).toInt())
                                 .arg(event.args.at(1).toInt())
                                 .arg(event.args.at(2).toInt())
                                 .arg(event.args.at(3).toInt())
                                 .arg(event.args.at(4).toString()));
        } else if (event.name == QLatin1String("foundDevice")) {
            lines.append(QStringLiteral("found %1").arg(event.args.at(0).toInt()));
        } else if (event.name == QLatin1String("searchFinish")) {
            lines.append(QStringLiteral("finish"));
        } else {
            // Any other signal keeps its bare name, so an unexpected signal breaks the exact list
            // comparisons below instead of being dropped.
            lines.append(event.name);
        }
    }
    return lines;
}

QList<int> foundAddresses(const MasterRecorder &recorder)
{
    // Addresses in the order foundDevice was emitted, which tests compare against the expected
    // order of scan and discovery.
    QList<int> found;
    for (const MasterRecorder::Event &event : recorder.events) {
        if (event.name == QLatin1String("foundDevice"))
            found.append(event.args.at(0).toInt());
    }
    return found;
}

int hintCount(const MasterRecorder &recorder, const QString &hint)
{
    // Counts only searchProgress events whose hint matches exactly, including any trailing text.
    int count = 0;
    for (const MasterRecorder::Event &event : recorder.events) {
        if (event.name == QLatin1String("searchProgress") && event.args.at(4).toString() == hint)
            ++count;
    }
    return count;
}

QList<int> tableKeys(const Master &master)
{
    // Sorted so comparisons do not depend on the order the table yields its keys in.
    QList<int> keys = master.devices().keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<int> gearAddresses(sim::SimBus &bus)
{
    // Units are read in the order they were added to the bus, so each result lines up index by
    // index with the test's input lists.
    QList<int> addresses;
    for (int i = 0; i < bus.gearCount(); ++i)
        addresses.append(bus.gear(i)->shortAddress());
    return addresses;
}

bool anyGearInitialising(sim::SimBus &bus)
{
    // A unit left in any initialisation state other than Disabled means the search failed to end
    // the initialisation it started.
    for (int i = 0; i < bus.gearCount(); ++i) {
        if (bus.gear(i)->initialisationState() != ControlGear::InitialisationState::Disabled)
            return true;
    }
    return false;
}

// The frames that reached the bus, as "bits:frame" for readable failures.
QStringList busFrames(sim::SimBus &bus)
{
    QStringList frames;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        // Frames marked lost never reached the units and are left out; for example a 16-bit frame
        // 0xA1FF becomes "16:a1ff".
        if (!entry.lost)
            frames.append(QStringLiteral("%1:%2").arg(entry.bits).arg(entry.frame, 0, 16));
    }
    return frames;
}

quint32 shortPresentFrame(int address)
{
    // The address byte is the short address shifted left once with the selector bit set, followed
    // by the presence-query opcode in the low byte.
    return (quint32((address << 1) | sim::GearCode::SelectorBit) << 8)
            | sim::GearCode::QueryControlGearPresent;
}

QString frame16(quint32 frame)
{
    // Gives the same "bits:hex" text as busFrames, so expected frames compare as plain strings.
    return QStringLiteral("16:%1").arg(frame, 0, 16);
}

QString frame24(quint32 frame)
{
    return QStringLiteral("24:%1").arg(frame, 0, 16);
}

bool sentInitialise(sim::SimBus &bus)
{
    // Matched on 16-bit frames and the high byte alone, as with InitialiseAddressByte above.
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        if (entry.bits == 16 && (entry.frame >> 8) == InitialiseAddressByte)
            return true;
    }
    return false;
}

// Every request the host wrote to the interface, as the forward frame it carried.
QList<quint32> requestedFrames(sim::SimUsbInterface &interface)
{
    // Read from what the host wrote to the interface rather than from the bus log, so requests
    // that a bus in error or a lost transfer kept off the bus still show up.
    QList<quint32> frames;
    for (const QByteArray &bytes : interface.receivedReports()) {
        const sim::SimReport report(bytes);
        // Reports of other kinds are skipped; only requests carry a forward frame.
        if (report.kind() != sim::usbproto::Request)
            continue;
        // The three data bytes are assembled low byte first, so DataByte is bits 0 to 7 and
        // DataByte + 2 is bits 16 to 23.
        frames.append(quint32(report[sim::usbproto::DataByte])
                      | (quint32(report[sim::usbproto::DataByte + 1]) << 8)
                      | (quint32(report[sim::usbproto::DataByte + 2]) << 16));
    }
    return frames;
}

// Raises the worker's stop request the moment the search reports the unit at the address,
// as Master::stop does, so the search meets it at its next checkpoint.
QMetaObject::Connection stopWhenFound(SimMasterFixture &fixture, int address)
{
    // The direct connection runs the lambda in the thread that emits foundDevice, so
    // currentThread() is the worker thread whose interruption flag the search polls. The returned
    // connection lets a test disconnect it before a second search.
    return QObject::connect(
            fixture.master.data(), &Master::signals_foundDevice, fixture.master.data(),
            [address](int found) {
                if (found == address)
                    QThread::currentThread()->requestInterruption();
            },
            Qt::DirectConnection);
}

void search(SimMasterFixture &fixture, int option)
{
    // The option must be set before startSearch, which runs the search with whatever option is
    // current; callers combine BaseStep with a mode and optional flags.
    fixture.master->setSearchOption(option);
    fixture.master->startSearch();
}

} // namespace

// Each test builds its own SimMasterFixture with a fresh simulated bus, connects, records the
// master's signals, runs one search and then inspects the signals, the master's table, the units
// and the frames.
class tst_MasterSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchAddressesUnitsPerMode_data();
    void searchAddressesUnitsPerMode();
    void progressFollowsTheSearch_data();
    void progressFollowsTheSearch();
    void fullTableEndsTheDiscovery();
    void sixtyFourNewUnitsAreAllAddressed();
    void unreadableUnitsKeepTheirAddresses();
    void twoUnitsOnOneShortAddressAreUnreadable();
    void unreadUnitKeepingATakenBackAddressIsNamed();
    void addressesHeldTwiceAreNamedAtTheEnd_data();
    void addressesHeldTwiceAreNamedAtTheEnd();
    void addressIsGivenOnlyWhereNobodyAnswers_data();
    void addressIsGivenOnlyWhereNobodyAnswers();
    void failedTransferLeavesTheListIncomplete_data();
    void failedTransferLeavesTheListIncomplete();
    void unitDroppingOffTheBus_data();
    void unitDroppingOffTheBus();
    void identifyAndResetReachEveryUnitFound_data();
    void identifyAndResetReachEveryUnitFound();
    void stopDuringTheScanLetsTheBusGo();
    void stopDuringTheDiscoveryEndsTheInitialisation();
    void stopFromTheGuiThreadWaitsForTheSearch();
    void stoppedReaddressingCountsTheUnitsLeft_data();
    void stoppedReaddressingCountsTheUnitsLeft();
    void busErrorEndsTheSearch_data();
    void busErrorEndsTheSearch();
    void missingAdapterEndsTheSearchAtOnce();
};

void tst_MasterSearch::searchAddressesUnitsPerMode_data()
{
    // found is the order foundDevice is emitted; addressesAfter holds each unit's short address
    // after the search, in the order the units were added.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QList<int>>("randomAddresses");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("addressesAfter");

    const int none = Unaddressed;
    QTest::newRow("no units") << int(ExtendedSearch) << QList<int> {} << QList<int> {}
                              << QList<int> {} << QList<int> {};
    QTest::newRow("one new unit") << int(ExtendedSearch) << QList<int> {none}
                                  << QList<int> {0x123456} << QList<int> {0} << QList<int> {0};
    // Addressed units 0 and 5 come from the scan; the new units are addressed by rising random
    // address: 0x100000 gets 1, 0x200000 gets 2, 0x300000 gets 3, giving {0, 5, 3, 1, 2} by unit.
    QTest::newRow("five units, new ones by random address")
            << int(ExtendedSearch) << QList<int> {0, 5, none, none, none}
            << QList<int> {0x010000, 0x020000, 0x300000, 0x100000, 0x200000}
            << QList<int> {0, 5, 1, 2, 3} << QList<int> {0, 5, 3, 1, 2};
    QTest::newRow("extended search keeps addresses")
            << int(ExtendedSearch) << QList<int> {7, none} << QList<int> {0x000001, 0x100000}
            << QList<int> {7, 0} << QList<int> {7, 0};
    // With SearchDevicesOnly no discovery runs, so the new unit is neither found nor given an
    // address.
    QTest::newRow("devices only leaves new units alone")
            << int(SearchDevicesOnly) << QList<int> {7, none} << QList<int> {0x000001, 0x100000}
            << QList<int> {7} << QList<int> {7, none};
    // Every unit is renumbered by random address: 0x100000 gets 0, 0x400000 gets 1 and 0x500000
    // gets 2, so units listed as 7, 3 and none end as 2, 1 and 0.
    QTest::newRow("reassign renumbers every unit")
            << int(ReassignAllAddresses) << QList<int> {7, 3, none}
            << QList<int> {0x500000, 0x400000, 0x100000} << QList<int> {0, 1, 2}
            << QList<int> {2, 1, 0};
    // Mode 7 matches none of the named modes and behaves like SearchDevicesOnly.
    QTest::newRow("unknown mode only searches")
            << 7 << QList<int> {7, none} << QList<int> {0x000001, 0x100000} << QList<int> {7}
            << QList<int> {7, none};
    // The two ends of the 24-bit range: 0x000000 is found first and gets 0, 0xFFFFFF gets 1.
    QTest::newRow("random addresses 0 and all ones")
            << int(ExtendedSearch) << QList<int> {none, none} << QList<int> {0xFFFFFF, 0x000000}
            << QList<int> {0, 1} << QList<int> {1, 0};
    // Two random addresses that differ only in the lowest bit must still be told apart: 0x7FFFFE
    // gets 0, 0x7FFFFF gets 1.
    QTest::newRow("random addresses one bit apart")
            << int(ExtendedSearch) << QList<int> {none, none} << QList<int> {0x7FFFFF, 0x7FFFFE}
            << QList<int> {0, 1} << QList<int> {1, 0};
}

void tst_MasterSearch::searchAddressesUnitsPerMode()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QList<int>, randomAddresses);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, addressesAfter);

    SimMasterFixture fixture(plainUnits(shortAddresses, randomAddresses));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | mode);
    // One job end marks the search finished; waitIdle then waits for the worker to go quiet before
    // the bus is read.
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    QCOMPARE(foundAddresses(recorder), found);
    QList<int> sortedFound = found;
    std::sort(sortedFound.begin(), sortedFound.end());
    QCOMPARE(tableKeys(*fixture.master), sortedFound);
    for (int address : found) {
        const QSharedPointer<DeviceData> device = fixture.master->device(address);
        // Plain units report a device-type list holding just 0.
        QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)), QList<int> {0});
    }
    QCOMPARE(gearAddresses(fixture.bus()), addressesAfter);

    // An extended search has two steps, a scan and a discovery; every other mode has one, and the
    // final progress line repeats the step count twice.
    const int steps = mode == ExtendedSearch ? 2 : 1;
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress %1 %1 64 64 查找结束!").arg(steps),
                           QStringLiteral("finish")}));
    QVERIFY(!anyGearInitialising(fixture.bus()));
    // The two STOP QUIESCENT frames at the end must have taken control devices out of quiescent
    // mode.
    QVERIFY(!fixture.bus().quiescent());
    // A mode that addresses nothing never starts the initialisation state; one that does
    // first ends whatever initialisation state an earlier search or another tool left.
    QCOMPARE(sentInitialise(fixture.bus()), mode == ExtendedSearch || mode == ReassignAllAddresses);
    if (sentInitialise(fixture.bus())) {
        const QVector<sim::SimBus::LogEntry> log = fixture.bus().log();
        const auto initialise = std::find_if(log.begin(), log.end(), [](const auto &entry) {
            return entry.bits == 16 && (entry.frame >> 8) == InitialiseAddressByte;
        });
        // INITIALISE cannot be the first frame, since a TERMINATE has to come before it.
        QVERIFY(initialise != log.begin());
        QCOMPARE(frame16((initialise - 1)->frame), frame16(TerminateFrame));
    }
    // The end: a roll call of every short address the list lacks, then (after a discovery)
    // one question to the units without an address, and nothing else.
    QStringList end;
    // Expected ending: a presence query to each address from 0 to 63 not in the found list, in
    // rising order.
    for (int address = 0; address < 64; ++address) {
        if (!found.contains(address))
            end << frame16(shortPresentFrame(address));
    }
    if (sentInitialise(fixture.bus()))
        end << frame16(UnaddressedPresentFrame);
    // Both STOP QUIESCENT broadcasts end every completed search.
    end << frame24(StopQuiescentFrame) << frame24(StopQuiescentFrame);
    const QStringList frames = busFrames(fixture.bus());
    QCOMPARE(frames.mid(frames.size() - end.size()), end);
    // After a discovery, the TERMINATE comes just before the roll call.
    if (sentInitialise(fixture.bus()))
        QCOMPARE(frames.at(frames.size() - end.size() - 1), frame16(TerminateFrame));
}

void tst_MasterSearch::progressFollowsTheSearch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QList<int>>("randomAddresses");
    QTest::addColumn<QStringList>("expected");

    // The expected lines show a scan progress line only just before each unit found, and one
    // discovery round line per unit addressed, its number matching the result field.
    QTest::newRow("extended search")
            << int(ExtendedSearch) << QList<int> {0, Unaddressed, Unaddressed}
            << QList<int> {0x000001, 0x100000, 0x200000}
            << QStringList {QStringLiteral("progress 2 0 0 0 正在查找设备..."),
                            QStringLiteral("progress 2 0 64 0 正在扫描地址(64/0)..."),
                            QStringLiteral("found 0"),
                            QStringLiteral("progress 2 1 64 0 正在发现设备..."),
                            QStringLiteral("progress 2 1 64 0 正在发现设备(64/0)..."),
                            QStringLiteral("found 1"),
                            QStringLiteral("progress 2 1 64 1 正在发现设备(64/1)..."),
                            QStringLiteral("found 2"),
                            QStringLiteral("progress 2 2 64 64 查找结束!"),
                            QStringLiteral("finish")};
    // No progress line appears for addresses 1 to 4, where nobody answers; the next line is
    // (64/5), just before found 5.
    QTest::newRow("devices only")
            << int(SearchDevicesOnly) << QList<int> {0, 5} << QList<int> {}
            << QStringList {QStringLiteral("progress 1 0 0 0 正在查找设备..."),
                            QStringLiteral("progress 1 0 64 0 正在扫描地址(64/0)..."),
                            QStringLiteral("found 0"),
                            QStringLiteral("progress 1 0 64 5 正在扫描地址(64/5)..."),
                            QStringLiteral("found 5"),
                            QStringLiteral("progress 1 1 64 64 查找结束!"),
                            QStringLiteral("finish")};
    // Re-addressing skips the scan: the unit at 9 loses its address and is found again as 0.
    QTest::newRow("reassign all addresses")
            << int(ReassignAllAddresses) << QList<int> {9} << QList<int> {0x100000}
            << QStringList {QStringLiteral("progress 1 0 0 0 正在查找设备..."),
                            QStringLiteral("progress 1 0 64 0 正在发现设备..."),
                            QStringLiteral("progress 1 0 64 0 正在发现设备(64/0)..."),
                            QStringLiteral("found 0"),
                            QStringLiteral("progress 1 1 64 64 查找结束!"),
                            QStringLiteral("finish")};
}

void tst_MasterSearch::progressFollowsTheSearch()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QList<int>, randomAddresses);
    QFETCH(QStringList, expected);

    SimMasterFixture fixture(plainUnits(shortAddresses, randomAddresses));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | mode);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());
    // The whole signal sequence must match, so any extra or reordered progress line fails the
    // test.
    QCOMPARE(eventLines(recorder), expected);
}

void tst_MasterSearch::fullTableEndsTheDiscovery()
{
    // Units on all 64 short addresses plus one without an address, so the discovery has no free
    // address to give.
    QList<int> shortAddresses;
    for (int address = 0; address < 64; ++address)
        shortAddresses.append(address);
    shortAddresses.append(Unaddressed);
    SimMasterFixture fixture(plainUnits(shortAddresses, {}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    QCOMPARE(foundAddresses(recorder), shortAddresses.mid(0, 64));
    QCOMPARE(tableKeys(*fixture.master), shortAddresses.mid(0, 64));
    const QStringList lines = eventLines(recorder);
    // The discovery stops with the limit hint at step 1, and the final hint adds that one unit has
    // no short address.
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList {QStringLiteral("progress 2 1 0 0 设备数量超限"),
                           QStringLiteral("progress 2 2 64 64 查找结束!1台设备没有短地址,"
                                          "请用\"扩展搜索\"为其分配地址!"),
                           QStringLiteral("finish")}));
    // The 65th unit, index 64, must stay unaddressed and not take an address that is already held.
    QCOMPARE(fixture.bus().gear(64)->shortAddress(), quint8(Unaddressed));
    QVERIFY(!anyGearInitialising(fixture.bus()));
}

void tst_MasterSearch::sixtyFourNewUnitsAreAllAddressed()
{
    // Spread over the whole range, all different.
    QList<int> randomAddresses;
    for (int i = 0; i < 64; ++i)
        randomAddresses.append(int((0x9E3779u * quint32(i + 1)) & 0xFFFFFF));
    QList<int> sortedRandom = randomAddresses;
    std::sort(sortedRandom.begin(), sortedRandom.end());
    // On the sorted copy, adjacent_find finds any duplicate random address.
    QVERIFY(std::adjacent_find(sortedRandom.begin(), sortedRandom.end()) == sortedRandom.end());

    // QVector(64, Unaddressed) gives 64 new units, one for each random address.
    SimMasterFixture fixture(plainUnits(QVector<int>(64, Unaddressed).toList(), randomAddresses));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    QList<int> all;
    for (int address = 0; address < 64; ++address)
        all.append(address);
    QCOMPARE(foundAddresses(recorder), all);
    QCOMPARE(tableKeys(*fixture.master), all);
    // The lowest random address takes part first and gets the lowest free address.
    QList<int> expected;
    // Each unit's expected address is the rank of its random address among all 64.
    for (int random : qAsConst(randomAddresses))
        expected.append(sortedRandom.indexOf(random));
    QCOMPARE(gearAddresses(fixture.bus()), expected);
    QVERIFY(!anyGearInitialising(fixture.bus()));
    QCOMPARE(eventLines(recorder).constLast(), QStringLiteral("finish"));
}

void tst_MasterSearch::unreadableUnitsKeepTheirAddresses()
{
    // An addressed unit and a new one whose device types cannot be read, and a good new
    // unit that takes part after the bad one.
    SimMasterFixture fixture(
            plainUnits({2, Unaddressed, Unaddressed}, {0x000001, 0x100000, 0x200000}));
    // Units 0 (short address 2) and 1 (new) stop answering the device-type query; unit 2 stays
    // readable.
    for (int i : {0, 1}) {
        fixture.bus().gear(i)->editSettings(
                [](GearSettings &s) { s.silentCodes.insert(QueryDeviceTypeCode); });
    }
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    // Only the readable new unit, given 1, is reported; the unreadable new unit takes 0 but is
    // never reported found.
    QCOMPARE(foundAddresses(recorder), QList<int> {1});
    // One report for each of the three loads of each unit, in the scan and the discovery.
    QCOMPARE(hintCount(recorder, unreadable()), 6);
    // The unread unit keeps its record, so its address is never handed out twice.
    QCOMPARE(tableKeys(*fixture.master), (QList<int> {0, 1, 2}));
    // Unit 1 is given 0 and unit 2 is given 1; the unread records for 0 and 2 keep either address
    // from being handed out again.
    QCOMPARE(gearAddresses(fixture.bus()), (QList<int> {2, 0, 1}));
    // The last line names both.
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.at(lines.size() - 2),
             QStringLiteral("progress 2 2 64 64 查找结束!短地址A0、A2的设备参数无法读取,请重新搜索!"));
}

void tst_MasterSearch::twoUnitsOnOneShortAddressAreUnreadable()
{
    // Two units share address 3 and answer every query together.
    SimMasterFixture fixture(plainUnits({3, 3}, {}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    // Both answer at once: present, but every answer collides, in each of three loads.
    QCOMPARE(foundAddresses(recorder), QList<int> {});
    // Three reports: one unreadable address times three loads, made in the scan only since no unit
    // lacks an address.
    QCOMPARE(hintCount(recorder, unreadable()), 3);
    // The shared address keeps a record although nothing could be read from it.
    QCOMPARE(tableKeys(*fixture.master), QList<int> {3});
    // Neither unit is moved off the shared address.
    QCOMPARE(gearAddresses(fixture.bus()), (QList<int> {3, 3}));
    QCOMPARE(eventLines(recorder).constLast(), QStringLiteral("finish"));
}

void tst_MasterSearch::unreadUnitKeepingATakenBackAddressIsNamed()
{
    // The first unit's confirmations of 0 are lost and it does not take the PROGRAM SHORT
    // ADDRESS MASK after them: it keeps 0, and its device types cannot be read.
    SimMasterFixture fixture(plainUnits({Unaddressed, Unaddressed}, {0x100000, 0x200000}));
    using namespace sim::GearCode;
    // Unit 0's device types cannot be read either, so at the end it is the unit named in the hint.
    fixture.bus().gear(0)->editSettings(
            [](GearSettings &s) { s.silentCodes.insert(QueryDeviceTypeCode); });
    // The three answers to VERIFY SHORT ADDRESS with data byte 0x01, which the comment above calls
    // the confirmations of 0, are lost.
    fixture.bus().spoilAnswers((quint32(VerifyShortAddress) << 8) | 0x01, 16,
                               sim::SimBus::AnswerNoise::Lost, 3);
    // Spoils the PROGRAM SHORT ADDRESS MASK forward frame so that, per the comment above, the
    // first unit keeps 0.
    fixture.bus().spoilForward((quint32(ProgramShortAddress) << 8) | Mask, 16, 0);
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    QCOMPARE(gearAddresses(fixture.bus()), (QList<int> {0, 1}));
    // Unit 1 then gets 1; the unit left holding 0 is never reported found.
    QCOMPARE(foundAddresses(recorder), QList<int> {1});
    // The record stays, as for a unit the scan cannot read: 0 is never handed out again.
    QCOMPARE(tableKeys(*fixture.master), (QList<int> {0, 1}));
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress 2 2 64 64 查找结束!短地址A0的设备参数无法读取,"
                                          "请重新搜索!"),
                           QStringLiteral("finish")}));
    QVERIFY(!anyGearInitialising(fixture.bus()));
}

void tst_MasterSearch::addressesHeldTwiceAreNamedAtTheEnd_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QString>("named");

    // A new unit and an addressed one sharing 4: the extended search names A4 and moves neither.
    QTest::newRow("a spare addressed like a unit")
            << int(ExtendedSearch) << QList<int> {0, 4, 4} << QStringLiteral("A4");
    // Several shared addresses are named in rising order, joined by "、".
    QTest::newRow("two addresses, devices only")
            << int(SearchDevicesOnly) << QList<int> {7, 3, 3, 7, 1} << QStringLiteral("A3、A7");
}

void tst_MasterSearch::addressesHeldTwiceAreNamedAtTheEnd()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QString, named);

    SimMasterFixture fixture(plainUnits(shortAddresses, {}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | mode);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    const int steps = mode == ExtendedSearch ? 2 : 1;
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress %1 %1 64 64 查找结束!短地址%2被多个设备同时使用,"
                                          "请重新分配地址!")
                                   .arg(steps)
                                   .arg(named),
                           QStringLiteral("finish")}));
    // The search never moves a unit off a shared address; it only names it.
    QCOMPARE(gearAddresses(fixture.bus()), shortAddresses);
}

void tst_MasterSearch::addressIsGivenOnlyWhereNobodyAnswers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("addressesAfter");
    QTest::addColumn<QList<int>>("found");

    // The scan's question to address 0 goes unanswered; the unit there is still on it, and
    // is read at the end.
    QTest::newRow("extended search, a lost answer")
            << int(ExtendedSearch) << QList<int> {0, 1} << QList<int> {1, 0};
    // The unit at 0 answers the count before the deletion, then misses the deletion.
    QTest::newRow("re-addressing, a unit keeping its address")
            << int(ReassignAllAddresses) << QList<int> {0, 1} << QList<int> {1, 0};
}

void tst_MasterSearch::addressIsGivenOnlyWhereNobodyAnswers()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, addressesAfter);
    QFETCH(QList<int>, found);

    SimMasterFixture fixture(plainUnits({0, Unaddressed}, {0x000001, 0x100000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    sim::ControlGear *unitAt0 = fixture.bus().gear(0);
    // Same 0x0100-or-opcode form as QueryDeviceTypeCode, here muting the presence query.
    static constexpr quint16 PresentCode = 0x0100 | sim::GearCode::QueryControlGearPresent;
    // Only the extended search mutes the unit, so its scan misses address 0.
    if (mode == ExtendedSearch)
        unitAt0->editSettings([](GearSettings &s) { s.silentCodes.insert(PresentCode); });
    // Runs in the worker through the direct connection, at the discovery's first progress line and
    // so before any discovery frame reaches the bus.
    QObject::connect(
            fixture.master.data(), &Master::signals_searchProgress, fixture.master.data(),
            [unitAt0](int, int, int, int, const QString &hint) {
                if (hint != QStringLiteral("正在发现设备..."))
                    return;
                // From here on the unit answers again; after a deletion it takes its address
                // back, as a unit that did not hear the deletion would have kept it.
                unitAt0->editSettings([](GearSettings &s) { s.silentCodes.clear(); });
                // Restoring address 0 matters in the re-addressing case, where the deletion would
                // otherwise have cleared it.
                unitAt0->editVariables([](GearVariables &v) { v.shortAddress = 0; });
            },
            Qt::DirectConnection);

    search(fixture, BaseStep | mode);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    // The new unit must get 1, not 0: the discovery asks whether anyone answers at an address
    // before giving it out, and the unit at 0 now does.
    QCOMPARE(gearAddresses(fixture.bus()), addressesAfter);
    // The new unit at 1 is reported first; the unit at 0 is read and reported at the end.
    QCOMPARE(foundAddresses(recorder), found);
    // Address 0 is in the table although the scan or the deletion never saw the unit there.
    QCOMPARE(tableKeys(*fixture.master), (QList<int> {0, 1}));
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress %1 %1 64 64 查找结束!")
                                   .arg(mode == ExtendedSearch ? 2 : 1),
                           QStringLiteral("finish")}));
}

void tst_MasterSearch::failedTransferLeavesTheListIncomplete_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("keys");

    // The broadcast deleting every short address never reaches the bus.
    QTest::newRow("re-addressing, deletion lost")
            << int(ReassignAllAddresses) << QList<int> {0, 1, Unaddressed}
            << QStringLiteral("deletion") << QList<int> {} << QList<int> {};
    // The bus is shorted from the moment address 1 answers until the scan is over.
    QTest::newRow("extended search, short in the scan")
            << int(ExtendedSearch) << QList<int> {0, 1, 2, Unaddressed}
            << QStringLiteral("short") << QList<int> {0} << QList<int> {0, 1};
}

void tst_MasterSearch::failedTransferLeavesTheListIncomplete()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QString, fault);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, keys);

    // The four random addresses cover the longest row; a shorter row ignores the extra entries.
    SimMasterFixture fixture(plainUnits(shortAddresses, {0x300000, 0x200000, 0x100000, 0x400000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    sim::SimBus &bus = fixture.bus();
    if (fault == QLatin1String("deletion")) {
        // The deletion request is lost at the interface and never reaches the bus.
        fixture.installation.interface().loseRequestsOf(DeleteAllAddressesFrame, 16);
    } else {
        fixture.shortTheScanAfterAddressOne();
    }

    search(fixture, BaseStep | mode);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());
    // Clears any bus error left set, so the units are inspected on a working bus.
    bus.setBusError(false);

    const int steps = mode == ExtendedSearch ? 2 : 1;
    const QStringList lines = eventLines(recorder);
    // A failed transfer leaves the list incomplete, and the final hint says so with the bus-error
    // code.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress %1 %1 64 64 ").arg(steps)
                                   + incompleteText(BusErrorCode),
                           QStringLiteral("finish")}));
    // In the short row only 0 is reported, but 1 keeps a record, since it answered presence before
    // the short.
    QCOMPARE(foundAddresses(recorder), found);
    QCOMPARE(tableKeys(*fixture.master), keys);
    // No unit was given an address, so none shares one.
    QCOMPARE(gearAddresses(fixture.bus()), shortAddresses);
}

void tst_MasterSearch::unitDroppingOffTheBus_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QList<int>>("randomAddresses");
    QTest::addColumn<int>("lostUnit");
    QTest::addColumn<int>("answers");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("addressesAfter");
    QTest::addColumn<QString>("lastLine");

    // It answers the presence query of the scan, then nothing: it keeps its record, and the
    // last line says it could not be read.
    QTest::newRow("while its device types are read")
            << int(SearchDevicesOnly) << QList<int> {0, 1, 2} << QList<int> {} << 1 << 1
            << QList<int> {0, 2} << QList<int> {0, 1, 2} << QList<int> {0, 1, 2}
            << QStringLiteral("查找结束!短地址A1的设备参数无法读取,请重新搜索!");
    // It answers the discovery's presence query and three COMPAREs, then nothing: the
    // binary search ends on an address nobody confirms.
    QTest::newRow("during the binary search")
            << int(ExtendedSearch) << QList<int> {Unaddressed} << QList<int> {0x123456} << 0 << 4
            << QList<int> {} << QList<int> {} << QList<int> {Unaddressed}
            << QStringLiteral("查找结束!");
}

void tst_MasterSearch::unitDroppingOffTheBus()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QList<int>, randomAddresses);
    QFETCH(int, lostUnit);
    QFETCH(int, answers);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, addressesAfter);
    QFETCH(QString, lastLine);

    SimMasterFixture fixture(plainUnits(shortAddresses, randomAddresses));
    // answersBeforeLoss counts the answers the unit gives before it drops off the bus.
    fixture.bus().gear(lostUnit)->editSettings(
            [answers](GearSettings &s) { s.answersBeforeLoss = answers; });
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | mode);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    // The unit must actually have dropped off, so the fault was reached during the search.
    QVERIFY(fixture.bus().gear(lostUnit)->lost());
    QCOMPARE(foundAddresses(recorder), found);
    QCOMPARE(tableKeys(*fixture.master), keys);
    QCOMPARE(gearAddresses(fixture.bus()), addressesAfter);
    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress %1 %1 64 64 %2")
                                   .arg(mode == ExtendedSearch ? 2 : 1)
                                   .arg(lastLine),
                           QStringLiteral("finish")}));
}

void tst_MasterSearch::identifyAndResetReachEveryUnitFound_data()
{
    QTest::addColumn<int>("option");
    // levels compares each unit's actual level; groups compares each unit's group bits after the
    // search.
    QTest::addColumn<QList<int>>("levels"); // empty: not looked at
    QTest::addColumn<QList<int>>("groups");

    const int lit = 246; // 80 percent on the logarithmic curve
    QTest::newRow("identify, extended search")
            << int(IdentifyDevices | ExtendedSearch) << QList<int> {lit, lit} << QList<int> {3, 3};
    // The new unit is not found, so it stays switched off.
    QTest::newRow("identify, devices only")
            << int(IdentifyDevices | SearchDevicesOnly) << QList<int> {lit, 0} << QList<int> {3, 3};
    // Reset clears both units' groups; their levels are not checked.
    QTest::newRow("reset") << int(ResetDevices | ExtendedSearch) << QList<int> {}
                           << QList<int> {0, 0};
}

void tst_MasterSearch::identifyAndResetReachEveryUnitFound()
{
    QFETCH(int, option);
    QFETCH(QList<int>, levels);
    QFETCH(QList<int>, groups);

    SimMasterFixture fixture(plainUnits({4, Unaddressed}, {0x000001, 0x100000}));
    // Both units start at level 100 in groups 0 and 1 (bits 0x0003).
    for (int i = 0; i < 2; ++i) {
        fixture.bus().gear(i)->editVariables([](GearVariables &v) {
            v.actualLevel = 100;
            v.groups = 0x0003;
        });
    }
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | option);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    QList<int> levelsAfter;
    QList<int> groupsAfter;
    for (int i = 0; i < 2; ++i) {
        levelsAfter.append(fixture.bus().gear(i)->actualLevel());
        groupsAfter.append(fixture.bus().gear(i)->variables().groups);
    }
    // An empty levels list skips the level check for the reset row.
    if (!levels.isEmpty())
        QCOMPARE(levelsAfter, levels);
    // Identify leaves groups at 3; reset clears them.
    QCOMPARE(groupsAfter, groups);
    QCOMPARE(eventLines(recorder).constLast(), QStringLiteral("finish"));
}

void tst_MasterSearch::stopDuringTheScanLetsTheBusGo()
{
    SimMasterFixture fixture(plainUnits({0, 9}, {}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    // The interruption is raised as unit 0 is reported, so the scan stops before address 1.
    stopWhenFound(fixture, 0);

    search(fixture, BaseStep | ExtendedSearch);
    // The worker has ended the interrupted search; stop() then runs on a master that is no longer
    // searching.
    QVERIFY(fixture.waitIdle());
    fixture.master->stop();
    // Processes pending events before the recorder is read.
    QCoreApplication::processEvents();

    // Nothing after the unit the stop came with: no further address is scanned.
    QCOMPARE(eventLines(recorder),
             (QStringList {QStringLiteral("progress 2 0 0 0 正在查找设备..."),
                           QStringLiteral("progress 2 0 64 0 正在扫描地址(64/0)..."),
                           QStringLiteral("found 0")}));
    QCOMPARE(tableKeys(*fixture.master), QList<int> {0});
    const QStringList frames = busFrames(fixture.bus());
    // Control devices are released; no unit was put into the initialisation state.
    QCOMPARE(frames.mid(frames.size() - 2),
             (QStringList {frame24(StopQuiescentFrame), frame24(StopQuiescentFrame)}));
    QVERIFY(!fixture.bus().quiescent());
    QVERIFY(!sentInitialise(fixture.bus()));
    QVERIFY(!frames.contains(frame16(TerminateFrame)));
}

void tst_MasterSearch::stopDuringTheDiscoveryEndsTheInitialisation()
{
    SimMasterFixture fixture(
            plainUnits({5, Unaddressed, Unaddressed}, {0x000001, 0x100000, 0x200000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    // Kept so it can be disconnected; otherwise the second search would stop again at found 0.
    const QMetaObject::Connection stopper = stopWhenFound(fixture, 0);

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(fixture.waitIdle());
    fixture.master->stop();
    QObject::disconnect(stopper);
    QCoreApplication::processEvents();

    const QStringList lines = eventLines(recorder);
    QCOMPARE(lines.constLast(), QStringLiteral("found 0"));
    // The units found so far stay; the other new unit keeps no address.
    QCOMPARE(tableKeys(*fixture.master), (QList<int> {0, 5}));
    // Unit 0 keeps 5, unit 1 (random 0x100000) got 0 before the stop, and unit 2 was never
    // addressed.
    QCOMPARE(gearAddresses(fixture.bus()), (QList<int> {5, 0, Unaddressed}));
    const QStringList frames = busFrames(fixture.bus());
    // A stop in the discovery ends the initialisation with TERMINATE before releasing control
    // devices.
    QCOMPARE(frames.mid(frames.size() - 3),
             (QStringList {frame16(TerminateFrame), frame24(StopQuiescentFrame),
                           frame24(StopQuiescentFrame)}));
    QVERIFY(!anyGearInitialising(fixture.bus()));
    QVERIFY(!fixture.bus().quiescent());

    // The next search starts afresh.
    recorder.clear();
    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());
    // The second search scans 0 and 5, then its discovery gives 1 to the remaining new unit.
    QCOMPARE(foundAddresses(recorder), (QList<int> {0, 5, 1}));
}

void tst_MasterSearch::stopFromTheGuiThreadWaitsForTheSearch()
{
    SimMasterFixture fixture(plainUnits({Unaddressed, Unaddressed}, {0x100000, 0x200000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());

    // The discovery gives the units half a second after RANDOMISE; the stop comes about
    // then, and wherever it lands the search has ended when stop() returns.
    search(fixture, BaseStep | ExtendedSearch);
    // Waits until the discovery has begun, so the stop lands somewhere after RANDOMISE.
    QTRY_VERIFY_WITH_TIMEOUT(hintCount(recorder, QStringLiteral("正在发现设备...")) == 1, 10000);
    fixture.master->stop();
    // stop() blocks until the worker is done, so the master is idle as soon as it returns.
    QVERIFY(!fixture.master->isBusy());
    QCoreApplication::processEvents();

    // A stopped search emits no finish signal, wherever the stop landed.
    QVERIFY(!eventLines(recorder).contains(QStringLiteral("finish")));
    QList<int> found = foundAddresses(recorder);
    std::sort(found.begin(), found.end());
    // Whatever was found before the stop, and only that, is in the table.
    QCOMPARE(tableKeys(*fixture.master), found);
    const QStringList frames = busFrames(fixture.bus());
    QCOMPARE(frames.mid(frames.size() - 3),
             (QStringList {frame16(TerminateFrame), frame24(StopQuiescentFrame),
                           frame24(StopQuiescentFrame)}));
    QVERIFY(!anyGearInitialising(fixture.bus()));
}

void tst_MasterSearch::stoppedReaddressingCountsTheUnitsLeft_data()
{
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("atLeast");

    // Stopped after 1 is given: units 0 and 1 were deleted and never re-addressed, so 2 remain.
    QTest::newRow("four addressed units") << QList<int> {0, 1, 2, 3} << 2 << false;
    // A unit without an address before cannot be counted: its like may be more than one.
    QTest::newRow("one without an address before")
            << QList<int> {0, 1, 2, Unaddressed} << 2 << true;
}

void tst_MasterSearch::stoppedReaddressingCountsTheUnitsLeft()
{
    QFETCH(QList<int>, shortAddresses);
    QFETCH(int, left);
    QFETCH(bool, atLeast);

    // Units 2 and 3 (0x100000, 0x200000) are addressed first as 0 and 1; the stop then leaves
    // units 0 and 1 without addresses.
    SimMasterFixture fixture(plainUnits(shortAddresses, {0x400000, 0x300000, 0x100000, 0x200000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    const QMetaObject::Connection stopper = stopWhenFound(fixture, 1);

    search(fixture, BaseStep | ReassignAllAddresses);
    // Waits with the long timeout, since re-addressing runs a discovery.
    QVERIFY(fixture.waitIdle(LongSearchMs));
    fixture.master->stop();
    QObject::disconnect(stopper);
    QCoreApplication::processEvents();

    QCOMPARE(foundAddresses(recorder), (QList<int> {0, 1}));
    QCOMPARE(gearAddresses(fixture.bus()), (QList<int> {Unaddressed, Unaddressed, 0, 1}));
    // takeSearchShortfall returns the count and clears it, so the second call returns 0.
    const Master::SearchShortfall shortfall = fixture.master->takeSearchShortfall();
    QCOMPARE(shortfall.unitsWithoutAddress, left);
    QCOMPARE(shortfall.atLeast, atLeast);
    // Told once.
    QCOMPARE(fixture.master->takeSearchShortfall().unitsWithoutAddress, 0);
}

void tst_MasterSearch::busErrorEndsTheSearch_data()
{
    QTest::addColumn<bool>("busDown");
    QTest::addColumn<QList<int>>("keys");

    // The bus is in error before the search: nothing gets through.
    QTest::newRow("bus down") << true << QList<int> {};
    // One frame of the binary search fails; the bus works again at once.
    QTest::newRow("error in the binary search") << false << QList<int> {5};
}

void tst_MasterSearch::busErrorEndsTheSearch()
{
    QFETCH(bool, busDown);
    QFETCH(QList<int>, keys);

    SimMasterFixture fixture(plainUnits({5, Unaddressed}, {0x000001, 0x100000}));
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    sim::SimUsbInterface &interface = fixture.installation.interface();
    if (busDown) {
        // The bus is in error before the first frame, so every transfer fails.
        fixture.bus().setBusError(true);
    } else {
        // Runs in the worker as the first discovery round begins, before its first frame.
        QObject::connect(
                fixture.master.data(), &Master::signals_searchProgress, fixture.master.data(),
                [&interface](int, int, int, int, const QString &hint) {
                    if (hint == discoveryRound(0)) {
                        sim::SimUsbInterface::StepFault fault;
                        fault.status = sim::usbproto::StatusBusError;
                        // Makes step 0 of the next transfer answer with the bus-error status, so
                        // only that one frame fails.
                        interface.setStepFault(0, fault);
                    }
                },
                Qt::DirectConnection);
    }
    // Earlier reports are cleared so requestedFrames sees only this search's requests.
    interface.clearReceivedReports();

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    const QStringList lines = eventLines(recorder);
    // With the bus down from the start the plain bus-error hint is expected; a failure partway
    // through gives the incomplete-list hint.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList {QStringLiteral("progress 2 2 64 64 ")
                                   + (busDown ? busErrorText(BusErrorCode)
                                              : incompleteText(BusErrorCode)),
                           QStringLiteral("finish")}));
    QCOMPARE(tableKeys(*fixture.master), keys);
    // The new unit, index 1, stays unaddressed in both rows.
    QCOMPARE(fixture.bus().gear(1)->shortAddress(), quint8(Unaddressed));

    // The search still tried to let the bus go.
    const QList<quint32> requested = requestedFrames(interface);
    // Even after the error, the last request is a STOP QUIESCENT broadcast.
    QCOMPARE(requested.constLast(), StopQuiescentFrame);
    if (!busDown) {
        // With the bus working again, the TERMINATE just before it ends the initialisation.
        QCOMPARE(requested.at(requested.size() - 2), TerminateFrame);
        QVERIFY(!anyGearInitialising(fixture.bus()));
        QVERIFY(!fixture.bus().quiescent());
    }
}

void tst_MasterSearch::missingAdapterEndsTheSearchAtOnce()
{
    SimMasterFixture fixture(plainUnits({0}, {}));
    QVERIFY(fixture.connect());
    StateRecorder states;
    states.watch(fixture.port().data());
    // Unplugging makes the port disconnect; the search starts only once that state has been seen.
    fixture.installation.interface().unplug();
    QTRY_VERIFY_WITH_TIMEOUT(states.count(Port::Disconnected) > 0, 10000);
    // Created after the unplug, so only the search's own signals are recorded.
    MasterRecorder recorder(fixture.master.data());

    search(fixture, BaseStep | ExtendedSearch);
    QVERIFY(recorder.waitForJobEnds(1, LongSearchMs));
    QVERIFY(fixture.waitIdle());

    // Exactly one progress line with the no-adapter code, then finish: no scan or discovery ran.
    QCOMPARE(eventLines(recorder),
             (QStringList {QStringLiteral("progress 2 2 64 64 ") + busErrorText(NoAdapterCode),
                           QStringLiteral("finish")}));
    QVERIFY(tableKeys(*fixture.master).isEmpty());
}

// Runs the tests without a GUI application; the .moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_MasterSearch)
#include "tst_master_search.moc"
