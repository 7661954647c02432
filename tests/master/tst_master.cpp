// The bus master's device table and re-addressing: keys, free addresses, refusals, and a
// short-address change carried out on a simulated unit.

#include "helper_masterbus.h"
#include "simmasterfixture.h"

#include "master/corestartup.h"
#include "master/device102operinterface.h"
#include "master/device103operinterface.h"
#include "master/master.h"
#include "data/paramkeys.h"
#include "data/projectfileloader.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "sim/simreport.h"

#include <QtTest>

namespace {

// No creator is registered for this port type: a master without a port.
constexpr int PortTypeWithoutCreator = 99;

// Exercises the Master's device table and its short-address change. A Master built with
// PortTypeWithoutCreator has no port, so the table tests need no bus. In that table, control-gear
// devices are keyed by their short address and control devices by short address + 64. The
// setShortAddress tests use a SimMasterFixture whose simulated bus comes from unitsAt, and they
// check both the simulated unit and the table entry after each call. unitsAt adds one plain unit
// per address in the order given, so the tests read gear(i) as the unit at the i-th address
// passed. The last tests cover a project-file round trip that merges into an existing table and
// the registration of the type names used for queued calls.
std::unique_ptr<sim::SimBus> unitsAt(std::initializer_list<quint8> addresses)
{
    auto bus = std::make_unique<sim::SimBus>();
    for (quint8 address : addresses)
        sim::BusPresets::addPlainUnit(*bus, address);
    return bus;
}

} // namespace

class tst_Master : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void createDeviceUsesFreeKeysOnly();
    void freeAddressesPerClass();
    void removeDeviceDropsOnlyItsOwnEntry();
    void operInterfaceIsPerExactClass();

    void setShortAddressMovesUnitAndEntry();
    void setShortAddressRefusesAnAddressInUse();
    void setShortAddressAsksTheNewAddressFirst_data();
    void setShortAddressAsksTheNewAddressFirst();
    void setShortAddressFailureChangesNothing();
    void setShortAddressAbove63DeletesTheAddress_data();
    void setShortAddressAbove63DeletesTheAddress();

    void projectLoadMergesIntoTheDeviceTable();
    void queuedTypesAreRegisteredByName_data();
    void queuedTypesAreRegisteredByName();
};

// QtTest runs this slot once before every other slot, so each test below builds its Master after
// initCoreLibrary has run.
void tst_Master::initTestCase()
{
    initCoreLibrary();
}

void tst_Master::createDeviceUsesFreeKeysOnly()
{
    // No port is created for this type, so only table operations are exercised here.
    Master master(PortTypeWithoutCreator);
    // An address of -1 asks for the next free one, which is 0 on an empty table; the name is "A"
    // followed by the key.
    const QSharedPointer<DeviceData> first = master.createDevice(DeviceData::Class102, -1);
    QVERIFY(first);
    QCOMPARE(first->address(), 0);
    QCOMPARE(first->name(), QStringLiteral("A0"));
    QCOMPARE(master.device(0), first);

    QVERIFY(master.createDevice(DeviceData::Class102, 5));
    // A second device at an address already in the table is refused with a null pointer, and the
    // table keeps its one entry there.
    QVERIFY(!master.createDevice(DeviceData::Class102, 5));
    // 64 lies outside 0 to 63, so Class102 refuses it and the table stays at two entries.
    QVERIFY(!master.createDevice(DeviceData::Class102, 64));
    QCOMPARE(master.devices().size(), 2);

    // Another class is keyed at short address + 64.
    const QSharedPointer<DeviceData> control = master.createDevice(DeviceData::Class103, 5);
    QVERIFY(control);
    // 5 + 64 = 69, and both the key and the generated name use 69.
    QCOMPARE(control->address(), 69);
    QCOMPARE(control->name(), QStringLiteral("A69"));

    // Addresses 0 and 5 are already taken and are refused again, so 62 new entries join the 3
    // existing ones, giving 65 with the class-103 entry at 69.
    for (int address = 0; address < 64; ++address)
        master.createDevice(DeviceData::Class102, address);
    QCOMPARE(master.nextFreeAddress(DeviceData::Class102), -1);
    QVERIFY(!master.createDevice(DeviceData::Class102, -1));
    QCOMPARE(master.devices().size(), 65);
}

void tst_Master::freeAddressesPerClass()
{
    Master master(PortTypeWithoutCreator);
    for (int address : {0, 1, 3})
        QVERIFY(master.createDevice(DeviceData::Class102, address));
    // With 0, 1 and 3 taken, the lowest gap is 2.
    QCOMPARE(master.nextFreeAddress(DeviceData::Class102), 2);
    QList<int> expected {2};
    for (int address = 4; address < 64; ++address)
        expected.append(address);
    // The free list is ascending and holds every gap, here 2 followed by 4 to 63, which is 61
    // addresses in all.
    QCOMPARE(master.freeAddresses(DeviceData::Class102), expected);
    // Class 2 looks only at keys 64 to 127.
    QCOMPARE(master.nextFreeAddress(DeviceData::Class103), 0);
    QVERIFY(master.createDevice(DeviceData::Class103, 0));
    // Taking key 64 moves only the class-103 search, to 1, while the control-gear search still
    // finds 2.
    QCOMPARE(master.nextFreeAddress(DeviceData::Class103), 1);
    QCOMPARE(master.nextFreeAddress(DeviceData::Class102), 2);
}

void tst_Master::removeDeviceDropsOnlyItsOwnEntry()
{
    Master master(PortTypeWithoutCreator);
    const QSharedPointer<DeviceData> held = master.createDevice(DeviceData::Class102, 4);
    // A device that merely claims the same address, e.g. one read from a file.
    const QSharedPointer<DeviceData> stranger(new DeviceData(DeviceData::Class102, 4));
    // The entry at 4 survives, so removal goes by the object held in the table, not by the address
    // it claims.
    master.removeDevice(stranger);
    QCOMPARE(master.device(4), held);
    // A null pointer leaves the table as it was; held is still there until the next line.
    master.removeDevice({});
    master.removeDevice(held);
    QVERIFY(master.devices().isEmpty());
}

void tst_Master::operInterfaceIsPerExactClass()
{
    Master master(PortTypeWithoutCreator);
    // operInterface hands back a weak pointer, and each class gets its own interface type.
    QVERIFY(dynamic_cast<Device102OperInterface *>(
            master.operInterface(DeviceData::Class102).toStrongRef().data()));
    QVERIFY(dynamic_cast<Device103OperInterface *>(
            master.operInterface(DeviceData::Class103).toStrongRef().data()));
    // The virtual group class gets no interface of its own, even though it serves as control gear
    // elsewhere.
    QVERIFY(master.operInterface(DeviceData::ClassVirtual102).isNull());
    QVERIFY(master.port().isNull());
    // Without a port every operation refuses without sending.
    QVERIFY(!master.operInterface(DeviceData::Class102).toStrongRef()->queryPresent(0));
    QList<uint16_t> values;
    // The bank read of 3 locations returns the BankBadArguments code here rather than sending
    // anything.
    QCOMPARE(master.operInterface(DeviceData::Class102)
                     .toStrongRef()
                     ->readMemoryBank(0, 0, 0, 3, &values),
             int(DeviceOperInterface::BankBadArguments));
}

void tst_Master::setShortAddressMovesUnitAndEntry()
{
    // One plain unit at 5, matching the device created below.
    SimMasterFixture fixture(unitsAt({5}));
    QVERIFY(fixture.connect());
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 5);
    device->setName(QStringLiteral("kitchen"));

    // The change reaches the simulated unit and rekeys the table entry, and the name is
    // regenerated as "A9", so the custom name does not survive.
    QVERIFY(fixture.master->setShortAddress(device, 9));
    QCOMPARE(fixture.bus().gear(0)->shortAddress(), quint8(9));
    QVERIFY(!fixture.master->device(5));
    QCOMPARE(fixture.master->device(9), device);
    QCOMPARE(device->address(), 9);
    QCOMPARE(device->name(), QStringLiteral("A9"));
    // The unit left its initialisation state again.
    QCOMPARE(fixture.bus().gear(0)->initialisationState(),
             sim::ControlGear::InitialisationState::Disabled);

    // Giving a device its own address again is no conflict.
    QVERIFY(fixture.master->setShortAddress(device, 9));
    QCOMPARE(fixture.master->device(9), device);
}

void tst_Master::setShortAddressRefusesAnAddressInUse()
{
    SimMasterFixture fixture(unitsAt({5, 9}));
    QVERIFY(fixture.connect());
    const QSharedPointer<DeviceData> moving = fixture.master->createDevice(DeviceData::Class102, 5);
    const QSharedPointer<DeviceData> holder = fixture.master->createDevice(DeviceData::Class102, 9);
    // Clearing the log means the emptiness check below sees only what the refused call sent.
    fixture.bus().clearLog();

    // 9 is held by a table entry, so the call fails before any frame, and both units keep their
    // addresses.
    QVERIFY(!fixture.master->setShortAddress(moving, 9));
    QVERIFY(fixture.bus().log().isEmpty());
    QCOMPARE(fixture.master->device(5), moving);
    QCOMPARE(fixture.master->device(9), holder);
    QCOMPARE(fixture.bus().gear(0)->shortAddress(), quint8(5));
    QCOMPARE(fixture.bus().gear(1)->shortAddress(), quint8(9));
}

void tst_Master::setShortAddressAsksTheNewAddressFirst_data()
{
    // Each element adds one more plain unit at 9; questionFails injects a bus error on the first
    // interface step; moved is the expected return value.
    QTest::addColumn<QList<int>>("unitsAt9");
    QTest::addColumn<bool>("questionFails");
    QTest::addColumn<bool>("moved");

    QTest::newRow("free address") << QList<int> {} << false << true;
    QTest::newRow("a unit outside the table answers") << QList<int> {9} << false << false;
    // Two units answer together: the garbled answer still says the address is taken.
    QTest::newRow("garbled answer") << QList<int> {9, 9} << false << false;
    // A question the bus did not carry tells nothing: the address may be taken.
    QTest::newRow("bus error on the question") << QList<int> {9} << true << false;
}

void tst_Master::setShortAddressAsksTheNewAddressFirst()
{
    QFETCH(QList<int>, unitsAt9);
    QFETCH(bool, questionFails);
    QFETCH(bool, moved);

    auto bus = std::make_unique<sim::SimBus>();
    // gear(0) is the unit at 5, and every later gear is one of the units at 9.
    sim::BusPresets::addPlainUnit(*bus, 5);
    for (int address : unitsAt9)
        sim::BusPresets::addPlainUnit(*bus, quint8(address));
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    // Only the unit at 5 is known: the table alone cannot tell that 9 is taken.
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 5);
    fixture.bus().clearLog();
    if (questionFails) {
        sim::SimUsbInterface::StepFault fault;
        fault.status = sim::usbproto::StatusBusError;
        // The fault sits on step 0; with it the call must fail, as a question without an answer
        // cannot show that 9 is free.
        fixture.installation.interface().setStepFault(0, fault);
    }

    QCOMPARE(fixture.master->setShortAddress(device, 9), moved);

    // Only 16-bit forward frames are taken, and the first must be the presence query to 9, sent
    // before any other command.
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.first(), BusLog::unitCommand(9, sim::GearCode::QueryControlGearPresent));
    QCOMPARE(int(fixture.bus().gear(0)->shortAddress()), moved ? 9 : 5);
    // The units already at 9 never change, whatever the outcome.
    for (int i = 1; i <= unitsAt9.size(); ++i)
        QCOMPARE(int(fixture.bus().gear(i)->shortAddress()), 9);
    if (moved) {
        QCOMPARE(fixture.master->device(9), device);
    } else {
        // A single 16-bit frame means the refusal came straight after the question.
        QCOMPARE(frames.size(), 1); // nothing but the question
        QCOMPARE(fixture.master->device(5), device);
        QVERIFY(!fixture.master->device(9));
        QCOMPARE(device->address(), 5);
    }
}

void tst_Master::setShortAddressFailureChangesNothing()
{
    // The unit is not on the bus, so the new address is never confirmed.
    SimMasterFixture fixture(unitsAt({}));
    QVERIFY(fixture.connect());
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 5);
    QVERIFY(!fixture.master->setShortAddress(device, 9));
    QCOMPARE(fixture.master->device(5), device);
    QCOMPARE(device->name(), QStringLiteral("A5"));
    // A negative address is refused, as is a null device on the next line.
    QVERIFY(!fixture.master->setShortAddress(device, -3));
    QVERIFY(!fixture.master->setShortAddress(QSharedPointer<DeviceData>(), 3));
}

void tst_Master::setShortAddressAbove63DeletesTheAddress_data()
{
    QTest::addColumn<bool>("busError");
    QTest::newRow("deleted") << false;
    // The unit keeps its address, so the device keeps its entry.
    QTest::newRow("bus error") << true;
}

void tst_Master::setShortAddressAbove63DeletesTheAddress()
{
    QFETCH(bool, busError);
    SimMasterFixture fixture(unitsAt({5}));
    QVERIFY(fixture.connect());
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 5);
    // The bus error is set before the call, so the deleting command never reaches the unit.
    fixture.bus().setBusError(busError);

    // 64 is past the last short address, so the unit loses its address (NoShortAddress) and the
    // entry leaves the table, which ends up empty.
    QCOMPARE(fixture.master->setShortAddress(device, 64), !busError);
    if (busError) {
        QCOMPARE(fixture.master->device(5), device);
        QCOMPARE(device->address(), 5);
        QCOMPARE(int(fixture.bus().gear(0)->shortAddress()), 5);
    } else {
        QVERIFY(fixture.master->devices().isEmpty());
        QCOMPARE(fixture.bus().gear(0)->shortAddress(), sim::GearCode::NoShortAddress);
    }
}

void tst_Master::projectLoadMergesIntoTheDeviceTable()
{
    // The directory and the file in it are deleted when dir goes out of scope at the end of the
    // test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bus.pro"));
    // The same loader object serves both sides: saveDevices must precede save(path), and load must
    // precede loadDevices.
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    {
        // This master is destroyed at the closing brace, so only the file carries its devices into
        // the load below.
        Master saved(PortTypeWithoutCreator);
        const QSharedPointer<DeviceData> three = saved.createDevice(DeviceData::Class102, 3);
        three->setName(QStringLiteral("hall"));
        three->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});
        const QSharedPointer<DeviceData> seven = saved.createDevice(DeviceData::Class102, 7);
        seven->setName(QStringLiteral("stairs"));
        seven->setValue(QLatin1String(ParamKey::MaxLevel), 180u);
        QVERIFY(loader->saveDevices(saved.devices().values()));
        QCOMPARE(loader->save(path), int(FileLoader::Saved));
    }

    // A shared pointer is used because loadDevices takes the master in that form.
    const QSharedPointer<Master> master(new Master(PortTypeWithoutCreator));
    const QSharedPointer<DeviceData> known = master->createDevice(DeviceData::Class102, 7);
    known->setValue(QLatin1String(ParamKey::MinLevel), 20u);
    QVERIFY(master->createDevice(DeviceData::Class102, 12));
    QCOMPARE(loader->load(FileLoader::ProjectFile, path), int(FileLoader::Loaded));
    QVERIFY(loader->loadDevices(master, {}));

    // Merge result: 3 is new from the file; the existing object at 7 is kept, takes the file's
    // name and MaxLevel, and still has its own MinLevel; 12 is not in the file and keeps its
    // generated name. That gives 3 entries.
    const Master::DeviceTable table = master->devices();
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.value(3)->name(), QStringLiteral("hall"));
    QCOMPARE(table.value(7), known);
    QCOMPARE(known->name(), QStringLiteral("stairs"));
    QCOMPARE(known->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 180);
    QCOMPARE(known->value(QLatin1String(ParamKey::MinLevel)).toInt(), 20);
    QCOMPARE(table.value(12)->name(), QStringLiteral("A12"));
}

void tst_Master::queuedTypesAreRegisteredByName_data()
{
    QTest::addColumn<QByteArray>("name");
    // Each name is written as a queued signal or slot argument would spell it, including the
    // pointer form "QList<uint16_t>*".
    for (const char *name :
         {"ErrorCode", "QList<uint16_t>", "QList<uint16_t>*", "DeviceData::ParamClass",
          "DALI_Instruction::AddressingWay", "QSharedPointer<DeviceData>", "Frame", "DevState"})
        QTest::newRow(name) << QByteArray(name);
}

void tst_Master::queuedTypesAreRegisteredByName()
{
    QFETCH(QByteArray, name);
    // QMetaType::type returns UnknownType for a name that was never registered.
    QVERIFY(QMetaType::type(name.constData()) != QMetaType::UnknownType);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_Master)
#include "tst_master.moc"
