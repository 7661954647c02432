// The port registry and the port's shared vocabulary: port types, link states and the
// queued-signal types.

#include "helper_portfixture.h"

#include "simbusfixture.h"

#include "port/portregistry.h"
#include "sim/buspresets.h"

#include <QtTest>

// Checks that the registry makes an unowned, closed USB port for type 0 and nothing for other
// numbers, that registerCreator swaps creators and hands back the one it replaced, and that the
// port's DevState enum and the Frame type are known to the meta-type system.
class TestPortRegistry : public QObject
{
    Q_OBJECT

private slots:
    void type0CreatesParentlessUsbPort();
    void unknownTypeYieldsNoPort_data();
    void unknownTypeYieldsNoPort();
    void registeredCreatorReplacesUsbPort();
    void fixtureRestoresThePreviousCreator();
    void devStateNamesAndValues();
    void queuedSignalTypesAreRegistered();
};

void TestPortRegistry::type0CreatesParentlessUsbPort()
{
    // create hands back a raw Port pointer with no parent, so the unique_ptr is its only owner and
    // deletes it at the end of the test.
    std::unique_ptr<Port> port(PortRegistry::instance().create(PortRegistry::UsbPortType));
    QVERIFY(port);
    QVERIFY(qobject_cast<Port_USB *>(port.get()));
    QVERIFY(!port->parent());
    QVERIFY(!port->isRunning());
    QVERIFY(!port->isOpen());
}

void TestPortRegistry::unknownTypeYieldsNoPort_data()
{
    // Type numbers with no creator behind them; for each one, create must give a null pointer
    // rather than fall back to the USB port.
    QTest::addColumn<int>("type");
    QTest::newRow("1") << 1;
    QTest::newRow("-1") << -1;
    QTest::newRow("7") << 7;
}

void TestPortRegistry::unknownTypeYieldsNoPort()
{
    QFETCH(int, type);
    QVERIFY(!PortRegistry::instance().create(type));
}

void TestPortRegistry::registeredCreatorReplacesUsbPort()
{
    SimPortFixture fx; // provides the simulated backend
    // The returned creator is put back straight after create, before any check runs. A failed
    // QVERIFY returns from the test at once, and it would otherwise leave this lambda registered
    // while it still refers to the local fixture by reference.
    const PortRegistry::Creator previous = PortRegistry::instance().registerCreator(
            PortRegistry::UsbPortType,
            [&fx]() -> Port * { return new Port_USB(nullptr, fx.backend); });
    std::unique_ptr<Port> port(PortRegistry::instance().create(PortRegistry::UsbPortType));
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, previous);

    QVERIFY(port);
    StateRecorder recorder;
    recorder.watch(port.get());
    port->open();
    // QTRY polls while it runs the event loop, for up to 5 s; the list must end up holding
    // Connected and nothing else, so no error or Disconnected state may come before it.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.states, QList<int> {Port::Connected}, 5000);
    // One open on the simulated interface shows that the port really used fx.backend and not a
    // device of its own.
    QCOMPARE(fx.interface.openCount(), 1);
}

void TestPortRegistry::fixtureRestoresThePreviousCreator()
{
    // Whatever was registered before a fixture took over port type 0 comes back after it.
    int made = 0;
    // A creator that only counts its calls and returns null, so later on it is plain whether a
    // port came from it or from the fixture.
    const PortRegistry::Creator original = PortRegistry::instance().registerCreator(
            PortRegistry::UsbPortType, [&made]() -> Port * {
                ++made;
                return nullptr;
            });
    {
        SimBusFixture fixture(sim::BusPresets::oneAddressedUnit());
        fixture.registerAsUsbPort();
        // The fixture registers twice, and after the scope the counting creator is still expected
        // back. So the second registration must not record the fixture's own creator as the one to
        // restore.
        fixture.registerAsUsbPort();
        std::unique_ptr<Port> port(PortRegistry::instance().create(PortRegistry::UsbPortType));
        QVERIFY(qobject_cast<Port_USB *>(port.get()));
        QCOMPARE(made, 0);
    }
    // With the counting creator back in place, create returns null and the counter goes from 0 to
    // 1.
    QVERIFY(!PortRegistry::instance().create(PortRegistry::UsbPortType));
    QCOMPARE(made, 1);

    // Puts back whatever was registered before this test, so the tests after it see a creator that
    // makes Port_USB again.
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, original);
    std::unique_ptr<Port> port(PortRegistry::instance().create(PortRegistry::UsbPortType));
    QVERIFY(qobject_cast<Port_USB *>(port.get()));
}

void TestPortRegistry::devStateNamesAndValues()
{
    const QMetaEnum e = QMetaEnum::fromType<Port::DevState>();
    // QMetaEnum's key(i) and value(i) follow the order of declaration, so this list checks that
    // order as well as each name-value pair.
    const QList<QPair<const char *, int>> expected {
            {"Ack", 3},
            {"Connected", 2},
            {"Disconnected", 1},
            {"Oper_OK", 0},
            {"OPEN_ERROR", -1},
            {"PORT_ERROR", -2},
            {"WRITE_ERROR", -3},
            {"READ_ERROR", -5},
            {"Error", -6},
            {"TransferError", -7},
            {"FrameError", -8},
            {"BusError", -9},
            {"CRCError", -10},
            {"AckTimeout", -11},
            {"NOT_FOUND_DEVICE", -12},
            {"UnknownError", -100},
    };
    QCOMPARE(e.keyCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(e.key(i), expected.at(i).first);
        QCOMPARE(e.value(i), expected.at(i).second);
    }
    // -4 lies in the gap between WRITE_ERROR and READ_ERROR and must have no name.
    QVERIFY(!e.valueToKey(-4));
}

void TestPortRegistry::queuedSignalTypesAreRegistered()
{
    // The port is built before the lookups by name, which expect "DevState" and "Frame" to be
    // registered by that point.
    Port_USB port;
    // QMetaType::type returns UnknownType for a name that was never registered.
    QVERIFY(QMetaType::type("DevState") != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type("DevState"), qMetaTypeId<Port::DevState>());
    QVERIFY(QMetaType::typeFlags(qMetaTypeId<Port::DevState>()) & QMetaType::IsEnumeration);
    QCOMPARE(QMetaType::type("Frame"), qMetaTypeId<Frame>());
}

QTEST_GUILESS_MAIN(TestPortRegistry)
#include "tst_portregistry.moc"
