// The operation sets on simulated units through the real USB port: what each operation puts
// on the bus, what it answers, and what the units do with it.

#include "helper_masterbus.h"
#include "simmasterfixture.h"

#include "master/bustransfer.h"
#include "master/device102operinterface.h"
#include "master/device103operinterface.h"
#include "master/master.h"
#include "sim/buspresets.h"
#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"
#include "sim/simreport.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

using namespace sim::GearCode;
using BusLog::special;
using BusLog::unitCommand;

constexpr quint8 ResetMemoryBankOpcode = 0x24;
// IEC 62386-103 device commands.
constexpr quint8 RemoveFromDeviceGroupsLow = 0x1B;
// removeFromGroup picks this opcode when the mask's set bits lie in 16 to 31: for 1 << 16 it sends
// DTR1 = 1, DTR2 = 0 and this opcode; for 0x0102 it sends DTR1 = 2, DTR2 = 1 and the low opcode.
constexpr quint8 RemoveFromDeviceGroupsHigh = 0x1C;

// toStrongRef() gives a null pointer if the master no longer holds the interface, so callers that
// dereference it rely on connect() having succeeded.
QSharedPointer<DeviceOperInterface> gearOperations(const SimMasterFixture &fixture)
{
    return fixture.master->operInterface(DeviceData::Class102).toStrongRef();
}

// dynamic_cast yields null if the class-103 interface is of another type; the strong reference is
// a temporary, so the raw pointer stays valid only while the master keeps its own reference.
Device103OperInterface *deviceOperations(const SimMasterFixture &fixture)
{
    return dynamic_cast<Device103OperInterface *>(
            fixture.master->operInterface(DeviceData::Class103).toStrongRef().data());
}

// Builds a 24-bit frame: the address byte (short address shifted left by one, selector bit ORed
// in) in bits 16 to 23, the device-instance byte in bits 8 to 15 and the opcode in bits 0 to 7.
quint32 deviceCommand(int shortAddress, quint8 opcode)
{
    return (quint32((shortAddress << 1) | sim::DeviceCode::SelectorBit) << 16)
            | (quint32(sim::DeviceCode::InstanceDevice) << 8) | opcode;
}

// One plain unit per listed address; the tests index bus.gear(i) in list order, so gear(0) is the
// first address.
std::unique_ptr<sim::SimBus> plainUnitsAt(std::initializer_list<quint8> addresses)
{
    auto bus = std::make_unique<sim::SimBus>();
    for (quint8 address : addresses)
        sim::BusPresets::addPlainUnit(*bus, address);
    return bus;
}

} // namespace

class tst_OperInterface : public QObject
{
    Q_OBJECT

private slots:
    void initialiseSelectsUnits_data();
    void initialiseSelectsUnits();
    void presenceCountsCollisionsAndNotLostAdapters();
    void resetWaitsForTheUnitAndResetsEveryBank();
    void resetOfAGroupSkipsGroupAndSceneRemoval();
    void resetRemovesGroupsThenScenes_data();
    void resetRemovesGroupsThenScenes();
    void shortAddressRefusals_data();
    void shortAddressRefusals();
    void groupsOfOneUnitOrAll();
    void bankReadMarksSilentLocations();
    void bankWriteStopsAtTheFirstUnconfirmedByteAndLocksTheBank();
    void bankWriteToSeveralUnitsTakesCollidingConfirmations();
    void searchStepsCompareAndProgram();

    void quiescentModeIsBroadcastTwice();
    void controlDeviceGroupsAndRefusals();
};

// address is what initialise() gets, data the byte expected in both 16-bit INITIALISE frames,
// data103 the byte in both 24-bit frames; for unit 5, 0x0B is 5 shifted left by one with the low
// bit set.
void tst_OperInterface::initialiseSelectsUnits_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("data103");

    QTest::newRow("unit 5") << 5 << 0x0B << 5;
    QTest::newRow("units without short address") << 254 << 0xFF << 0x7F;
    QTest::newRow("all") << 255 << 0x00 << 0xFF;
    QTest::newRow("group address means all") << 64 << 0x00 << 0xFF;
}

void tst_OperInterface::initialiseSelectsUnits()
{
    QFETCH(int, address);
    QFETCH(int, data);
    QFETCH(int, data103);

    SimMasterFixture fixture(std::make_unique<sim::SimBus>());
    QVERIFY(fixture.connect());
    // INITIALISE must be sent twice, and both frames carry the same selector byte.
    QVERIFY(gearOperations(fixture)->initialise(address));
    QCOMPARE(BusLog::frames(fixture.bus(), 16),
             (QVector<quint32> {special(Initialise, quint8(data)),
                                special(Initialise, quint8(data))}));
    QVERIFY(deviceOperations(fixture)->initialise(address));
    const quint32 frame103 = 0xC10100 | quint32(data103); // INITIALISE (device)
    QCOMPARE(BusLog::frames(fixture.bus(), 24), (QVector<quint32> {frame103, frame103}));
}

void tst_OperInterface::presenceCountsCollisionsAndNotLostAdapters()
{
    // Two units without short address plus a plain unit at 0, so the single-unit, unaddressed and
    // all-units queries each have someone to answer.
    auto bus = sim::BusPresets::twoUnaddressedUnits();
    sim::BusPresets::addPlainUnit(*bus, 0);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    const auto operations = gearOperations(fixture);

    QVERIFY(operations->queryPresent(0));
    // No unit sits at 5, so silence must read as absent.
    QVERIFY(!operations->queryPresent(5));
    // The two unaddressed units answer at once: a garbled answer is still an answer.
    QVERIFY(operations->queryPresent(DeviceOperInterface::UnaddressedUnits));
    QVERIFY(operations->queryPresent(DeviceOperInterface::AllUnits));
    // With the adapter unplugged the query reports absence, even for unit 0, which answered
    // before.
    fixture.installation.interface().unplug();
    QVERIFY(!operations->queryPresent(0));
}

void tst_OperInterface::resetWaitsForTheUnitAndResetsEveryBank()
{
    SimMasterFixture fixture(plainUnitsAt({3}));
    QVERIFY(fixture.connect());
    sim::ControlGear *gear = fixture.bus().gear(0);
    gear->editSettings([](sim::GearSettings &s) {
        // The unit stays busy for ResetSettleMs after RESET; the elapsed-time check below shows
        // reset() waits that long before the bank reset.
        s.busyAfterReset = std::chrono::milliseconds(DeviceOperInterface::ResetSettleMs);
    });
    // An unlocked bank with changed contents, and DTR0 left pointing at another bank.
    sim::MemoryBank bank1 = gear->bank(1);
    bank1.data[Bank::LockByte] = char(Bank::Unlocked);
    bank1.data[3] = 0x11;
    gear->setBank(1, bank1);
    gear->editVariables([](sim::GearVariables &v) { v.maxLevel = 200; });
    const auto operations = gearOperations(fixture);
    // DTR0 is set to 5 straight through the port, so reset() cannot rely on DTR0 and must send
    // DTR0 = 0 itself before resetting the banks.
    QVERIFY(BusTransfer::send102(*fixture.port(), QStringLiteral("DTR0 (data)"),
                                 DALI_Instruction::SpecialCommand, 0, 5, 0)
            == Port::Oper_OK);
    // The log is cleared so the frames checked below start with the reset sequence.
    fixture.bus().clearLog();

    QElapsedTimer timer;
    timer.start();
    QVERIFY(operations->reset(3,
                              DeviceOperInterface::ResetUnit | DeviceOperInterface::ResetMemoryBanks
                                      | DeviceOperInterface::DeleteShortAddress));
    QVERIFY(timer.elapsed() >= DeviceOperInterface::ResetSettleMs);

    // maxLevel going from 200 back to 254 shows the RESET reached the unit.
    QCOMPARE(gear->variables().maxLevel, quint8(254));
    QCOMPARE(gear->bank(1).at(3), quint8(0xFF)); // back to its reset value
    QCOMPARE(gear->shortAddress(), NoShortAddress);
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    // RESET twice, then DTR0 = 0, then the bank reset twice; only these first five frames are
    // pinned down.
    QCOMPARE(frames.mid(0, 5),
             (QVector<quint32> {unitCommand(3, Reset), unitCommand(3, Reset), special(Dtr0, 0),
                                unitCommand(3, ResetMemoryBankOpcode),
                                unitCommand(3, ResetMemoryBankOpcode)}));
}

void tst_OperInterface::resetOfAGroupSkipsGroupAndSceneRemoval()
{
    SimMasterFixture fixture(std::make_unique<sim::SimBus>());
    QVERIFY(fixture.connect());
    // Target 70 addresses group 6 and mask 0x1F asks for several steps, yet only delete,
    // bank-reset and reset frames appear: group and scene removal are skipped for a group target.
    QVERIFY(gearOperations(fixture)->reset(70, 0x1F));
    const quint32 resetFrame = BusLog::groupCommand(6, Reset);
    const quint32 bankFrame = BusLog::groupCommand(6, ResetMemoryBankOpcode);
    // Deleting the short address is SetShortAddress with DTR0 = 0xFF, as the expected sequence
    // shows.
    const quint32 deleteFrame = BusLog::groupCommand(6, SetShortAddress);
    // RESET goes last: after it the members are no longer in the group.
    QCOMPARE(BusLog::frames(fixture.bus(), 16),
             (QVector<quint32> {special(Dtr0, 0xFF), deleteFrame, deleteFrame, special(Dtr0, 0),
                                bankFrame, bankFrame, resetFrame, resetFrame}));
}

void tst_OperInterface::resetRemovesGroupsThenScenes_data()
{
    QTest::addColumn<int>("target");

    QTest::newRow("the unit") << 3;
    // The unit is in group 2: the removal from that group must come after everything else.
    QTest::newRow("its group") << DeviceOperInterface::GroupAddressBase + 2;
}

void tst_OperInterface::resetRemovesGroupsThenScenes()
{
    QFETCH(int, target);
    SimMasterFixture fixture(plainUnitsAt({3}));
    QVERIFY(fixture.connect());
    sim::ControlGear *gear = fixture.bus().gear(0);
    gear->editVariables([](sim::GearVariables &v) {
        // 0x8425 sets groups 0, 2, 5, 10 and 15, and every scene level is 100, so any removal that
        // is left out would show.
        v.groups = 0x8425;
        v.sceneLevels.fill(100);
    });
    QVERIFY(gearOperations(fixture)->reset(
            target, DeviceOperInterface::RemoveFromGroups | DeviceOperInterface::RemoveFromScenes));
    QCOMPARE(gear->variables().groups, quint16(0));
    for (quint8 level : gear->variables().sceneLevels)
        QCOMPARE(level, Mask);
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    // All 16 groups and the scenes are removed whatever the current membership: 64 frames, with
    // the group removals filling the first 32 and the scene removals starting at index 32.
    QCOMPARE(frames.size(), 64);
    // The order check by frame is made only for the unit target, whose frames are addressed to
    // unit 3.
    if (target <= DeviceOperInterface::LastShortAddress) {
        QCOMPARE(frames.first(), unitCommand(3, RemoveFromGroup));
        QCOMPARE(frames.at(32), unitCommand(3, RemoveFromScene));
    }
}

void tst_OperInterface::shortAddressRefusals_data()
{
    QTest::addColumn<int>("newAddress");
    QTest::addColumn<int>("target");

    QTest::newRow("onto a broadcast target") << 9 << 255;
    QTest::newRow("onto a group target") << 9 << 70;
    // Targets 80 to 254 are neither unit nor group nor broadcast targets.
    QTest::newRow("target 80 to 254") << 255 << 100;
    QTest::newRow("address without a short-address byte") << 127 << 5;
    QTest::newRow("negative address") << -1 << 5;
    // Target -1 means the unit picked by search, and 64 is not a short address.
    QTest::newRow("search unit, address 64") << 64 << -1;
}

void tst_OperInterface::shortAddressRefusals()
{
    QFETCH(int, newAddress);
    QFETCH(int, target);

    SimMasterFixture fixture(plainUnitsAt({5}));
    QVERIFY(fixture.connect());
    // Every refusal happens before any frame: the log stays empty and the unit keeps address 5.
    QVERIFY(!gearOperations(fixture)->setShortAddress(newAddress, target));
    QVERIFY(fixture.bus().log().isEmpty());
    QCOMPARE(fixture.bus().gear(0)->shortAddress(), quint8(5));
}

void tst_OperInterface::groupsOfOneUnitOrAll()
{
    SimMasterFixture fixture(plainUnitsAt({5, 6}));
    QVERIFY(fixture.connect());
    const auto operations = gearOperations(fixture);
    QVERIFY(operations->addToGroup(5, 3));
    QCOMPARE(fixture.bus().gear(0)->variables().groups, quint16(1u << 3));
    QCOMPARE(fixture.bus().gear(1)->variables().groups, quint16(0));
    // AllUnits reaches both units, so unit 5 ends with groups 3 and 15 and unit 6 with group 15
    // only.
    QVERIFY(operations->addToGroup(DeviceOperInterface::AllUnits, 15));
    QCOMPARE(fixture.bus().gear(1)->variables().groups, quint16(1u << 15));
    QVERIFY(operations->removeFromGroup(5, 3));
    QCOMPARE(fixture.bus().gear(0)->variables().groups, quint16(1u << 15));

    fixture.bus().clearLog();
    // Group 16 is past the 16 group bits, 64 is a group target and -1 is no group; each is refused
    // without a frame.
    QVERIFY(!operations->addToGroup(5, 16));
    QVERIFY(!operations->addToGroup(64, 3));
    QVERIFY(!operations->removeFromGroup(5, -1));
    QVERIFY(fixture.bus().log().isEmpty());
}

void tst_OperInterface::bankReadMarksSilentLocations()
{
    SimMasterFixture fixture(plainUnitsAt({2}));
    QVERIFY(fixture.connect());
    const auto operations = gearOperations(fixture);
    const sim::MemoryBank bank = fixture.bus().gear(0)->bank(1);

    QList<uint16_t> values {0x1234}; // the read appends
    // Four locations from last - 1: the two that exist come back as bytes, the two past the end,
    // which never answer, come back as 0xFFFF.
    QCOMPARE(operations->readMemoryBank(2, 1, bank.lastLocation() - 1, 4, &values),
             int(DeviceOperInterface::BankOk));
    QCOMPARE(values,
             (QList<uint16_t> {0x1234, bank.at(bank.lastLocation() - 1),
                               bank.at(bank.lastLocation()), 0xFFFF, 0xFFFF}));
    values.clear();
    // A count of 0 still reads one location, here location 0.
    QCOMPARE(operations->readMemoryBank(2, 1, 0, 0, &values), int(DeviceOperInterface::BankOk));
    QCOMPARE(values, QList<uint16_t> {bank.at(0)});

    fixture.bus().clearLog();
    // This request, a group target and a null output list are each refused as BankBadArguments
    // before any frame is sent.
    QCOMPARE(operations->readMemoryBank(2, 1, 254, 2, &values),
             int(DeviceOperInterface::BankBadArguments));
    QCOMPARE(operations->readMemoryBank(64, 1, 0, 2, &values),
             int(DeviceOperInterface::BankBadArguments));
    QCOMPARE(operations->readMemoryBank(2, 1, 0, 2, nullptr),
             int(DeviceOperInterface::BankBadArguments));
    QVERIFY(fixture.bus().log().isEmpty());
}

void tst_OperInterface::bankWriteStopsAtTheFirstUnconfirmedByteAndLocksTheBank()
{
    SimMasterFixture fixture(plainUnitsAt({2}));
    QVERIFY(fixture.connect());
    const sim::MemoryBank before = fixture.bus().gear(0)->bank(1);
    const int last = before.lastLocation();

    // Locations last - 1 and last exist; the third value has no location.
    QList<uint16_t> values {0x21, 0x22, 0x23, 0x24, 0x25};
    // The call fails as a whole even though two bytes were written, because the third write got no
    // confirmation.
    QCOMPARE(gearOperations(fixture)->writeMemoryBank(DALI_Instruction::ShortAddress, 2, 1,
                                                      last - 1, values),
             int(DeviceOperInterface::BankTransferFailed));
    const sim::MemoryBank after = fixture.bus().gear(0)->bank(1);
    QCOMPARE(after.at(last - 1), quint8(0x21));
    QCOMPARE(after.at(last), quint8(0x22));
    // The bank is not left open for writing.
    QCOMPARE(after.at(Bank::LockByte), quint8(Bank::Locked));
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    // Then the unit's readiness to be written ends.
    QCOMPARE(frames.mid(frames.size() - 5),
             (QVector<quint32> {special(WriteMemoryLocation, 0x23), special(Dtr0, Bank::LockByte),
                                special(Dtr1, 1), special(WriteMemoryLocation, Bank::Locked),
                                unitCommand(2, QueryControlGearPresent)}));
    // Nothing after the first unconfirmed byte is sent: 0x24 and 0x25 never reach the bus.
    QCOMPARE(BusLog::count(frames, special(WriteMemoryLocation, 0x24)), 0);
}

void tst_OperInterface::bankWriteToSeveralUnitsTakesCollidingConfirmations()
{
    SimMasterFixture fixture(plainUnitsAt({2, 5}));
    QVERIFY(fixture.connect());
    // The lock byte is read before the write so the check below can show it returns to the same
    // value.
    const int locked = fixture.bus().gear(0)->bank(1).at(Bank::LockByte);

    QList<uint16_t> values {0x31, 0x32, 0x33};
    // With two units the write confirmations arrive at once and collide; the broadcast write still
    // counts each collided answer as a confirmation and succeeds.
    QCOMPARE(gearOperations(fixture)->writeMemoryBank(DALI_Instruction::Broadcast,
                                                      DeviceOperInterface::AllUnits, 1, 3, values),
             int(DeviceOperInterface::BankOk));
    for (int unit = 0; unit < 2; ++unit) {
        const sim::MemoryBank bank = fixture.bus().gear(unit)->bank(1);
        QCOMPARE(bank.at(3), quint8(0x31));
        // Three values from location 3 fill locations 3 to 5.
        QCOMPARE(bank.at(5), quint8(0x33));
        QCOMPARE(int(bank.at(Bank::LockByte)), locked);
    }
}

void tst_OperInterface::searchStepsCompareAndProgram()
{
    SimMasterFixture fixture(sim::BusPresets::twoUnaddressedUnits());
    QVERIFY(fixture.connect());
    const auto operations = gearOperations(fixture);

    // Before INITIALISE no unit takes part in the search, so the compare answers 0.
    QCOMPARE(operations->searchStep(DeviceOperInterface::CompareStep, 0, 0), 0);
    QVERIFY(operations->initialise(DeviceOperInterface::UnaddressedUnits));
    QVERIFY(operations->randomise());
    // Steps 1, 2 and 3 set the high, middle and low bytes of the search address, as the shifts
    // below show; 0xFF in each puts the address at its top.
    for (int op : {1, 2, 3})
        QCOMPARE(operations->searchStep(op, 0xFF, 0), 0);
    // Both units lie at or below the search address and answer together.
    QCOMPARE(operations->searchStep(DeviceOperInterface::CompareStep, 0, 0), 1);

    const quint32 first = sim::BusPresets::FirstRandomAddress;
    // Setting the search address to the first unit's random address makes only that unit selected
    // when the short address is programmed.
    QCOMPARE(operations->searchStep(1, int(first >> 16), 0), 0);
    QCOMPARE(operations->searchStep(2, int(first >> 8), 0), 0);
    QCOMPARE(operations->searchStep(3, int(first), 0), 0);
    fixture.bus().clearLog();
    // Programming 7 sends 0x0F (7 shifted left by one, low bit set), verifies that byte and then
    // withdraws the unit from the search.
    QCOMPARE(operations->searchStep(DeviceOperInterface::ProgramShortAddress, 7, 0), 0);
    QCOMPARE(BusLog::frames(fixture.bus(), 16),
             (QVector<quint32> {special(ProgramShortAddress, 0x0F),
                                special(VerifyShortAddress, 0x0F), special(Withdraw, 0)}));
    QCOMPARE(fixture.bus().gear(0)->shortAddress(), quint8(7));
    QCOMPARE(fixture.bus().gear(1)->shortAddress(), NoShortAddress);
    // Step numbers outside the known steps, here 0 and 9, return -1.
    QCOMPARE(operations->searchStep(0, 0, 0), -1);
    QCOMPARE(operations->searchStep(9, 0, 0), -1);
    QVERIFY(operations->terminate());
}

void tst_OperInterface::quiescentModeIsBroadcastTwice()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::ControlDevice *device = bus->addDevice(4);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    Device103OperInterface *operations = deviceOperations(fixture);

    // The argument does not show up in the frames: 17 and -5 both give the same two broadcast
    // frames, and the device's quiescent state follows each call.
    QVERIFY(operations->startQuiescentMode(17));
    QVERIFY(device->quiescent());
    QVERIFY(operations->stopQuiescentMode(-5));
    QVERIFY(!device->quiescent());
    QCOMPARE(BusLog::frames(fixture.bus(), 24),
             (QVector<quint32> {BusLog::startQuiescent(), BusLog::startQuiescent(),
                                BusLog::stopQuiescent(), BusLog::stopQuiescent()}));
}

void tst_OperInterface::controlDeviceGroupsAndRefusals()
{
    SimMasterFixture fixture(std::make_unique<sim::SimBus>());
    QVERIFY(fixture.connect());
    Device103OperInterface *operations = deviceOperations(fixture);
    using namespace sim::usbproto;

    // A mask with bit 16 set selects the high opcode; its two bytes go to DTR1 and DTR2 first, and
    // the command is sent twice.
    QVERIFY(operations->removeFromGroup(3, 1 << 16));
    const quint32 high = deviceCommand(3, RemoveFromDeviceGroupsHigh);
    QCOMPARE(BusLog::frames(fixture.bus(), 24),
             (QVector<quint32> {Dtr1Frame24 | 1, Dtr2Frame24 | 0, high, high}));
    fixture.bus().clearLog();
    QVERIFY(operations->removeFromGroup(3, 0x0102));
    const quint32 low = deviceCommand(3, RemoveFromDeviceGroupsLow);
    QCOMPARE(BusLog::frames(fixture.bus(), 24),
             (QVector<quint32> {Dtr1Frame24 | 2, Dtr2Frame24 | 1, low, low}));

    fixture.bus().clearLog();
    // From here on no call puts a frame on the bus, as the empty log at the end shows: mask 0 and
    // dapc(3) succeed without sending, and group target 70 is refused for both removal and
    // addressing.
    QVERIFY(operations->removeFromGroup(3, 0));
    QVERIFY(!operations->removeFromGroup(70, 1));
    QVERIFY(!operations->setShortAddress(9, 70));
    QVERIFY(operations->dapc(3));
    // Control devices keep no bank this program writes: the write cannot happen, whatever
    // its arguments, and is never claimed as done.
    QList<uint16_t> values {1, 2};
    QCOMPARE(operations->writeMemoryBank(DALI_Instruction::ShortAddress, 3, 1, 3, values),
             int(DeviceOperInterface::BankTransferFailed));
    QVERIFY(fixture.bus().log().isEmpty());
}

QTEST_GUILESS_MAIN(tst_OperInterface)
#include "tst_operinterface.moc"
