// The whole transmit path against simulated control gear: frames built by the command
// encoder with the flags of their descriptors, carried by the real Port_USB over the
// simulated USB-to-DALI interface, and answered by the simulated units.

#include "simbusfixture.h"

#include "dali/dali_instruction.h"
#include "port/port_usb.h"
#include "sim/buspresets.h"

#include <QtTest>

namespace {

// A request for a named IEC 62386-102 command as every sender builds it: the frame from the
// encoder and the flags from the command's descriptor.
Frame request102(const QString &name, int set, int way, int address, int param = 0, int dtr0 = 0,
                 int dtr1 = 0)
{
    // The flags come from the descriptor: ExpectAnswer, SendTwice, and bits 0 and 1 of dtrMask for
    // loading DTR0 and DTR1 before the frame. The frame is always 16 bits and never loads DTR2.
    const InstructionInfo info = DALI_Instruction::descriptor102ByName(name, set);
    int flags = 0;
    if (info.hasAck)
        flags |= Frame::ExpectAnswer;
    if (info.reTransfer)
        flags |= Frame::SendTwice;
    if (info.dtrMask & 1)
        flags |= Frame::LoadDtr0;
    if (info.dtrMask & 2)
        flags |= Frame::LoadDtr1;
    return DALI_Instruction::makeFrame(
            16, flags, DALI_Instruction::encode102(name, way, address, param), dtr0, dtr1, 0);
}

// Passed as the instruction set in every descriptor lookup in this file.
constexpr int Set102 = 9;

} // namespace

class tst_Port_SimBus : public QObject
{
    Q_OBJECT

private slots:
    // Fills the instruction tables once, before any test builds a frame.
    void initTestCase() { DALI_Instruction::initTables(); }
    void queriesAreAnsweredByTheAddressedUnit_data();
    void queriesAreAnsweredByTheAddressedUnit();
    void configurationTakesEffectOnlyWhenSentTwice_data();
    void configurationTakesEffectOnlyWhenSentTwice();
    void bankReadUsesDtrPresets();
    void twoAnswersMeetAsFramingError();
    void busErrorIsSignalledAndFailsTransfers();
};

// The preset has one unit at short address 0, and only queries that reach it are answered. An
// answer of -1 marks rows where no reply byte is checked.
void tst_Port_SimBus::queriesAreAnsweredByTheAddressedUnit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("answer");

    // 0xFF is the yes answer of QUERY CONTROL GEAR PRESENT, through a short address or broadcast
    // alike.
    QTest::newRow("present, short address")
            << "QUERY CONTROL GEAR PRESENT" << int(DALI_Instruction::ShortAddress) << 0
            << int(Port::Ack) << 0xFF;
    QTest::newRow("present, broadcast")
            << "QUERY CONTROL GEAR PRESENT" << int(DALI_Instruction::Broadcast) << 0
            << int(Port::Ack) << 0xFF;
    // Address 5 and group 3 reach no unit, so the port returns AckTimeout.
    QTest::newRow("absent address")
            << "QUERY CONTROL GEAR PRESENT" << int(DALI_Instruction::ShortAddress) << 5
            << int(Port::AckTimeout) << -1;
    QTest::newRow("max level") << "QUERY MAX LEVEL" << int(DALI_Instruction::ShortAddress) << 0
                               << int(Port::Ack) << 254;
    QTest::newRow("device type") << "QUERY DEVICE TYPE" << int(DALI_Instruction::ShortAddress) << 0
                                 << int(Port::Ack) << 0;
    QTest::newRow("group without members")
            << "QUERY CONTROL GEAR PRESENT" << int(DALI_Instruction::GroupAddress) << 3
            << int(Port::AckTimeout) << -1;
}

void tst_Port_SimBus::queriesAreAnsweredByTheAddressedUnit()
{
    QFETCH(QString, name);
    QFETCH(int, way);
    QFETCH(int, address);
    QFETCH(int, result);
    QFETCH(int, answer);

    SimBusFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());

    Frame reply;
    QCOMPARE(int(fixture.port->transfer(request102(name, Set102, way, address), &reply, 3)),
             result);
    if (answer >= 0)
        QCOMPARE(int(reply.data & 0xFF), answer);
}

// The preset's max level is 254; 200 is stored only when the frame goes out twice.
void tst_Port_SimBus::configurationTakesEffectOnlyWhenSentTwice_data()
{
    QTest::addColumn<bool>("sendTwice");
    QTest::addColumn<int>("expected");

    QTest::newRow("with the descriptor's flags") << true << 200;
    QTest::newRow("send-twice flag dropped") << false << 254;
}

void tst_Port_SimBus::configurationTakesEffectOnlyWhenSentTwice()
{
    QFETCH(bool, sendTwice);
    QFETCH(int, expected);

    SimBusFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());

    Frame set
            = request102("SET MAX LEVEL (DTR0)", Set102, DALI_Instruction::ShortAddress, 0, 0, 200);
    // SET MAX LEVEL expects no answer, is sent twice and loads DTR0 first. That is why its
    // transfer returns Oper_OK rather than Ack and needs no reply frame.
    QCOMPARE(int(set.flags), Frame::SendTwice | Frame::LoadDtr0);
    if (!sendTwice)
        set.flags &= ~Frame::SendTwice;
    QCOMPARE(fixture.port->transfer(set, nullptr, 3), Port::Oper_OK);

    Frame reply;
    QCOMPARE(fixture.port->transfer(
                     request102("QUERY MAX LEVEL", Set102, DALI_Instruction::ShortAddress, 0),
                     &reply, 3),
             Port::Ack);
    QCOMPARE(int(reply.data & 0xFF), expected);
    // The result is checked both through a query on the bus and straight from the simulated unit's
    // variables.
    QCOMPARE(int(fixture.bus().gear(0)->variables().maxLevel), expected);
}

void tst_Port_SimBus::bankReadUsesDtrPresets()
{
    SimBusFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    const QByteArray bank0 = fixture.bus().gear(0)->bank(0).data;
    // At least five bytes, so locations 2 to 4 exist.
    QVERIFY(bank0.size() > 4);

    // The first read presets DTR1 (bank) and DTR0 (location); the next ones rely on the
    // unit advancing DTR0.
    Port::TransactionLock lock = fixture.port->lockTransactions();
    for (int location = 2; location < 5; ++location) {
        // Every read names bank 0 (DTR1) and location 2 (DTR0). From location 3 on the DTR loads
        // are cleared, so the unit reads at the DTR0 it advanced after the previous read.
        Frame read = request102("READ MEMORY LOCATION(DTR1, DTR0)", Set102,
                                DALI_Instruction::ShortAddress, 0, 0, 2, 0);
        if (location > 2)
            read.flags &= ~(Frame::LoadDtr0 | Frame::LoadDtr1);
        Frame reply;
        QCOMPARE(fixture.port->transfer(read, &reply, 3), Port::Ack);
        QCOMPARE(int(reply.data & 0xFF), int(quint8(bank0.at(location))));
    }
}

void tst_Port_SimBus::twoAnswersMeetAsFramingError()
{
    // Two unaddressed units both answer the broadcast query. By default their answers meet as a
    // framing error; with CleanAnswer, equal answers read as a single Ack.
    SimBusFixture fixture(sim::BusPresets::twoUnaddressedUnits());
    QVERIFY(fixture.connect());
    const Frame query
            = request102("QUERY CONTROL GEAR PRESENT", Set102, DALI_Instruction::Broadcast, 0);
    QCOMPARE(fixture.port->transfer(query, nullptr, 3), Port::FrameError);

    fixture.bus().setEqualAnswers(sim::SimBus::EqualAnswers::CleanAnswer);
    QCOMPARE(fixture.port->transfer(query, nullptr, 3), Port::Ack);
}

void tst_Port_SimBus::busErrorIsSignalledAndFailsTransfers()
{
    SimBusFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());

    fixture.bus().setBusError(true);
    // QTRY polls until the recorder lists Connected and then BusError.
    QTRY_COMPARE(fixture.recorder.states, (QList<int> {Port::Connected, Port::BusError}));
    const Frame query
            = request102("QUERY CONTROL GEAR PRESENT", Set102, DALI_Instruction::ShortAddress, 0);
    // While the bus is in error, transfer throws a Port::DevState instead of returning a result;
    // QFAIL ends the test if nothing is thrown.
    try {
        fixture.port->transfer(query, nullptr, 3);
        QFAIL("a transfer on a bus in error must throw");
    } catch (Port::DevState state) {
        QCOMPARE(state, Port::BusError);
    }

    // Clearing the error adds Oper_OK to the recorded states, after which the same query is
    // acknowledged again.
    fixture.bus().setBusError(false);
    QTRY_COMPARE(fixture.recorder.states,
                 (QList<int> {Port::Connected, Port::BusError, Port::Oper_OK}));
    QCOMPARE(fixture.port->transfer(query, nullptr, 3), Port::Ack);
}

QTEST_GUILESS_MAIN(tst_Port_SimBus)
#include "tst_port_simbus.moc"
