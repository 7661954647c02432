// The simulated control device driven by raw 24-bit frames: the queries, addressing by
// random address, the configuration commands with their repeat, and memory bank 0.

#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "helper_gearframes.h"

#include <QtTest>

using namespace sim;
using namespace testframes;
namespace Dev = sim::DeviceCode;

namespace {

// Short address of the control device, which differs from the control gear at address 0 so that
// the two can be told apart by address.
constexpr quint8 DeviceAddress = 3;
// Bits 1 and 20 set: 0x2 is group 1 and 0x100000 is group 20.
constexpr quint32 DeviceGroups = 0x00100002; // groups 1 and 20
constexpr quint32 FixedRandomAddress = 0x00ABCD;

// A control gear at short address 0 and a control device at short address 3.
std::unique_ptr<SimBus> mixedBus(quint8 deviceAddress = DeviceAddress)
{
    // The device is appended after the preset's control gear. It is then bus->device(0), and its
    // random address is fixed instead of drawn at random.
    auto bus = BusPresets::oneAddressedUnit();
    bus->addDevice(deviceAddress, DeviceGroups, FixedRandomAddress);
    return bus;
}

} // namespace

// Sends raw 24-bit frames (and a few 16-bit ones) to a bus holding one control gear and one
// control device, and checks the device's answers and state.
class TestControlDevice : public QObject
{
    Q_OBJECT

private slots:
    void queriesAreAnswered_data();
    void queriesAreAnswered();
    void bank0IsReadWithDtr0Advancing();
    void initialiseSelectsTheDevicesTakingPart_data();
    void initialiseSelectsTheDevicesTakingPart();
    void randomAddressSearchProgramsAShortAddress();
    void configurationActsOnTheSecondCopy_data();
    void configurationActsOnTheSecondCopy();
};

void TestControlDevice::queriesAreAnswered_data()
{
    QTest::addColumn<quint32>("frame");
    QTest::addColumn<int>("expected");

    // Expected values are code() results: the answered byte, or -1 for no answer.
    QTest::newRow("device status: power cycle seen")
            << deviceCommand(DeviceAddress, Dev::QueryDeviceStatus) << 0x20;
    QTest::newRow("short address present")
            << deviceCommand(DeviceAddress, Dev::QueryMissingShortAddress) << -1;
    QTest::newRow("version") << deviceCommand(DeviceAddress, Dev::QueryVersionNumber) << 0x08;
    QTest::newRow("no instances") << deviceCommand(DeviceAddress, Dev::QueryNumberOfInstances) << 0;
    QTest::newRow("groups 0-7") << deviceCommand(DeviceAddress, Dev::QueryDeviceGroups0To7) << 0x02;
    // Two opcodes above groups 0-7 reads the byte for groups 16-23. Group 20 is bit 4 of that
    // byte, hence 0x10.
    QTest::newRow("groups 16-23") << deviceCommand(DeviceAddress,
                                                   quint8(Dev::QueryDeviceGroups0To7 + 2))
                                  << 0x10;
    // 0xFF is what the device answers before any RANDOMISE, even though a fixed random address was
    // given to addDevice.
    QTest::newRow("random address before RANDOMISE")
            << deviceCommand(DeviceAddress, Dev::QueryRandomAddressH) << 0xFF;
    QTest::newRow("not in reset state") << deviceCommand(DeviceAddress, Dev::QueryResetState) << -1;
    QTest::newRow("not quiescent") << deviceCommand(DeviceAddress, Dev::QueryQuiescentMode) << -1;
    QTest::newRow("another short address") << deviceCommand(4, Dev::QueryVersionNumber) << -1;
    QTest::newRow("a group it is in") << deviceGroupCommand(20, Dev::QueryVersionNumber) << 0x08;
    QTest::newRow("a group it is not in") << deviceGroupCommand(2, Dev::QueryVersionNumber) << -1;
    QTest::newRow("broadcast") << deviceBroadcast(Dev::QueryVersionNumber) << 0x08;
    // Only devices without a short address answer BroadcastUnaddressed, and this one has address
    // 3.
    QTest::newRow("broadcast to the unaddressed")
            << ((quint32(Dev::BroadcastUnaddressed) << 16) | (quint32(Dev::InstanceDevice) << 8)
                | Dev::QueryVersionNumber)
            << -1;
    // The instance byte here is 0, so the frame is for instance 0, not the device itself; the
    // device has no instances and stays silent.
    QTest::newRow("instance command: no instances")
            << ((quint32((DeviceAddress << 1) | 1) << 16) | Dev::QueryVersionNumber) << -1;
    // The device ignores 16-bit frames, and no control gear has address 3, so nothing answers.
    QTest::newRow("16-bit query to its address")
            << quint32(command(DeviceAddress, GearCode::QueryControlGearPresent)) << -1;
}

void TestControlDevice::queriesAreAnswered()
{
    QFETCH(quint32, frame);
    QFETCH(int, expected);
    auto bus = mixedBus();
    QCOMPARE(code(send(*bus, frame)), expected);
}

void TestControlDevice::bank0IsReadWithDtr0Advancing()
{
    auto bus = mixedBus();
    const quint32 read = deviceCommand(DeviceAddress, Dev::ReadMemoryLocation);
    // DTR1 picks bank 0 and DTR0 picks location 0; each read below returns the byte at DTR0 and
    // then moves DTR0 on by one.
    run(*bus, {deviceSpecial(Dev::Dtr1, 0), deviceSpecial(Dev::Dtr0, 0)});
    QList<int> got;
    for (int i = 0; i < 3; ++i)
        got << code(send(*bus, read));
    // Last location, the reserved location 1 (no answer), the last bank.
    QCOMPARE(got, (QList<int> {0x1A, -1, 0}));
    // Three reads starting at location 0 leave DTR0 at 3, the reserved location included.
    QCOMPARE(code(send(*bus, deviceCommand(DeviceAddress, Dev::QueryContentDtr0))), 3);

    // The versions of parts 102 and 103: a control device implements only 103.
    run(*bus, {deviceSpecial(Dev::Dtr0, 0x16)});
    // Location 0x16 answers 0xFF and the read moves on to 0x17, which holds version 0x08. The last
    // check confirms that the simulated bank holds the same byte.
    QCOMPARE(code(send(*bus, read)), 0xFF);
    QCOMPARE(code(send(*bus, read)), 0x08);
    QCOMPARE(bus->device(0)->bank0().at(0x17), quint8(0x08));

    run(*bus, {deviceSpecial(Dev::Dtr1, 1), deviceSpecial(Dev::Dtr0, 0)});
    // Bank 1 gets no answer for location 0, since the device has no such bank.
    QCOMPARE(code(send(*bus, read)), -1);
}

void TestControlDevice::initialiseSelectsTheDevicesTakingPart_data()
{
    QTest::addColumn<quint8>("data");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<bool>("takesPart");

    // INITIALISE takes effect only when it arrives twice in a row; the row "sent once" expects
    // COMPARE to get no answer.
    QTest::newRow("all devices") << Dev::InitialiseAll << true << true;
    QTest::newRow("its short address") << DeviceAddress << true << true;
    QTest::newRow("another short address") << quint8(DeviceAddress + 1) << true << false;
    QTest::newRow("devices without short address") << Dev::InitialiseUnaddressed << true << false;
    QTest::newRow("sent once") << Dev::InitialiseAll << false << false;
}

void TestControlDevice::initialiseSelectsTheDevicesTakingPart()
{
    QFETCH(quint8, data);
    QFETCH(bool, twice);
    QFETCH(bool, takesPart);
    auto bus = mixedBus();
    send(*bus, deviceSpecial(Dev::Initialise, data));
    if (twice)
        send(*bus, deviceSpecial(Dev::Initialise, data));
    // A taking part device answers COMPARE with Mask as its yes, since its random address is at or
    // below the search address left in place.
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::Compare))), takesPart ? int(Dev::Mask) : -1);
    // The control gear on the same bus never takes part in a control-device search.
    QCOMPARE(bus->gear(0)->initialisationState(), ControlGear::InitialisationState::Disabled);
}

void TestControlDevice::randomAddressSearchProgramsAShortAddress()
{
    // The device starts without a short address, so INITIALISE with InitialiseUnaddressed selects
    // it.
    auto bus = mixedBus(Dev::NoShortAddress);
    ControlDevice *device = bus->device(0);
    const quint32 init = deviceSpecial(Dev::Initialise, Dev::InitialiseUnaddressed);
    const quint32 randomise = deviceSpecial(Dev::Randomise);
    // INITIALISE and RANDOMISE are each sent twice to take effect. RANDOMISE then loads the fixed
    // value given to addDevice, so the search below has a known target.
    run(*bus, {init, init, randomise, randomise});
    QCOMPARE(device->randomAddress(), FixedRandomAddress);

    auto searchAt = [&](quint32 address) {
        run(*bus,
            {deviceSpecial(Dev::SearchAddrH, quint8(address >> 16)),
             deviceSpecial(Dev::SearchAddrM, quint8(address >> 8)),
             deviceSpecial(Dev::SearchAddrL, quint8(address))});
        return code(send(*bus, deviceSpecial(Dev::Compare)));
    };
    // COMPARE says yes only when the random address is at or below the search address: 0xABCC gets
    // no answer and 0xABCD gets Mask.
    QCOMPARE(searchAt(FixedRandomAddress - 1), -1);
    QCOMPARE(searchAt(FixedRandomAddress), int(Dev::Mask));
    // Mask as a short address means none is set yet.
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::QueryShortAddress))), int(Dev::Mask));

    // The short address goes plainly in the data byte.
    send(*bus, deviceSpecial(Dev::ProgramShortAddress, 5));
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::VerifyShortAddress, 5))), int(Dev::Mask));
    // VERIFY SHORT ADDRESS answers only for the address the device holds.
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::VerifyShortAddress, 11))), -1);
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::QueryShortAddress))), 5);
    send(*bus, deviceSpecial(Dev::Withdraw));
    // After WITHDRAW the device no longer answers COMPARE, so a search would go on to the next
    // unit.
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::Compare))), -1);
    send(*bus, deviceSpecial(Dev::Terminate));

    QCOMPARE(device->shortAddress(), quint8(5));
    QCOMPARE(device->initialisationState(), ControlDevice::InitialisationState::Disabled);
    // The device now answers to address 5. QueryMissingShortAddress answering only when the
    // address is missing, the silence confirms that the address was programmed.
    QCOMPARE(code(send(*bus, deviceCommand(5, Dev::QueryMissingShortAddress))), -1);
    // After TERMINATE the device is out of initialisation, and special commands such as VERIFY
    // SHORT ADDRESS go unanswered.
    QCOMPARE(code(send(*bus, deviceSpecial(Dev::VerifyShortAddress, 5))), -1);
}

void TestControlDevice::configurationActsOnTheSecondCopy_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("shortAddress");
    QTest::addColumn<quint32>("groups");
    QTest::addColumn<bool>("quiescent");

    // Configuration commands only act when the same frame arrives twice in a row; each test row
    // wraps the command in this pair.
    const auto twice = [](quint32 frame) {
        return Script {frame, frame};
    };
    const quint32 setShort = deviceCommand(DeviceAddress, Dev::SetShortAddress);
    const quint32 start = deviceBroadcast(Dev::StartQuiescentMode);
    const quint32 reset = deviceCommand(DeviceAddress, Dev::Reset);
    const quint32 dtr0 = deviceSpecial(Dev::Dtr0, 9);
    // Mask in DTR0 deletes the short address when SET SHORT ADDRESS runs.
    const quint32 dtr0Mask = deviceSpecial(Dev::Dtr0, Dev::Mask);
    // DTR2 is the high byte and DTR1 the low byte of a 16-bit group mask, here 0x8002. Added to
    // groups 16-31 it sets groups 17 and 31 (0x80020000). Removed from groups 0-15 it clears
    // groups 1 and 15, which leaves only group 20 (0x00100000).
    const Script groupPair {deviceSpecial(Dev::Dtr1, 0x02), deviceSpecial(Dev::Dtr2, 0x80)};

    QTest::newRow("set short address")
            << (Script {dtr0} + twice(setShort)) << 9 << DeviceGroups << false;
    // A single copy changes nothing, so the short address stays at 3.
    QTest::newRow("set short address once")
            << Script {dtr0, setShort} << int(DeviceAddress) << DeviceGroups << false;
    QTest::newRow("delete short address") << (Script {dtr0Mask} + twice(setShort))
                                          << int(Dev::NoShortAddress) << DeviceGroups << false;
    QTest::newRow("add to groups 16-31")
            << (groupPair + twice(deviceCommand(DeviceAddress, Dev::AddToDeviceGroups16To31)))
            << int(DeviceAddress) << (DeviceGroups | 0x80020000u) << false;
    QTest::newRow("remove from groups 0-15")
            << (groupPair + twice(deviceCommand(DeviceAddress, Dev::RemoveFromDeviceGroups0To15)))
            << int(DeviceAddress) << 0x00100000u << false;
    QTest::newRow("quiescent mode") << twice(start) << int(DeviceAddress) << DeviceGroups << true;
    // RESET leaves quiescent mode and clears the groups to 0 but keeps the short address.
    QTest::newRow("reset keeps the short address")
            << (twice(start) + twice(reset)) << int(DeviceAddress) << 0u << false;
    // Any frame between the two copies, even a 16-bit one for the control gear, breaks the pair,
    // so quiescent mode never starts.
    QTest::newRow("a 16-bit frame between the copies")
            << Script {start, command(0, GearCode::QueryStatus), start} << int(DeviceAddress)
            << DeviceGroups << false;
}

void TestControlDevice::configurationActsOnTheSecondCopy()
{
    QFETCH(Script, script);
    QFETCH(int, shortAddress);
    QFETCH(quint32, groups);
    QFETCH(bool, quiescent);
    auto bus = mixedBus();
    run(*bus, script);
    const ControlDevice *device = bus->device(0);
    QCOMPARE(int(device->shortAddress()), shortAddress);
    QCOMPARE(device->deviceGroups(), groups);
    QCOMPARE(device->quiescent(), quiescent);
    // The broadcast status query must show the quiescent bit exactly when the device's quiescent
    // state is set.
    const int status = code(send(*bus, deviceBroadcast(Dev::QueryDeviceStatus)));
    QCOMPARE(bool(status & Dev::StatusQuiescentMode), quiescent);
}

QTEST_GUILESS_MAIN(TestControlDevice)
#include "tst_controldevice.moc"
