// The simulated bus itself: how answers of several units meet, the per-unit answer
// knobs, bus error, bus time, quiescent mode and the frame log.

#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "helper_gearframes.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

using namespace sim;
using namespace sim::GearCode;
using namespace testframes;

// Each slot builds its own bus from the presets and drives it with the frame helpers, so no state
// carries over from one slot to the next.
class TestSimBus : public QObject
{
    Q_OBJECT

private slots:
    void answersMeetOnTheWire_data();
    void answersMeetOnTheWire();
    void noiseSpoilsOnlyTheChosenAnswers();
    void noiseSpoilsAFrameForOneUnitOnly();
    void busErrorIsReportedAndCarriesNoFrame();
    void busTimeCountsEveryTransaction();
    void busClockRunsOnWhileIdle();
    void daliTimingTakesBusTime();
    void quiescentModeFollowsBroadcastPairs_data();
    void quiescentModeFollowsBroadcastPairs();
};

void TestSimBus::answersMeetOnTheWire_data()
{
    // Each row gives one forward frame, how two equal answers meet, a per-unit knob for unit 0
    // (empty, "collide" or "silent"), and the expected result: -1 when no answer comes, -2 when
    // the answer is spoiled, otherwise the answered byte.
    QTest::addColumn<quint16>("frame");
    QTest::addColumn<bool>("equalAnswersCollide");
    QTest::addColumn<QString>("knob");
    QTest::addColumn<int>("expected");

    // Two plain units with random addresses 0x123456 and 0x654321, unit 0 at address 0.
    const quint16 presentAll = broadcast(QueryControlGearPresent);
    const quint16 randomHAll = broadcast(QueryRandomAddressH);
    QTest::newRow("one unit answers")
            << command(0, QueryControlGearPresent) << true << "" << int(Yes);
    // The random addresses' high bytes differ (0x12 and 0x65), so the two answers overlap into -2
    // even when equal answers pass clean.
    QTest::newRow("different answers") << randomHAll << false << "" << -2;
    QTest::newRow("equal answers, colliding") << presentAll << true << "" << -2;
    QTest::newRow("equal answers, in step") << presentAll << false << "" << int(Yes);
    QTest::newRow("collision knob")
            << command(0, QueryControlGearPresent) << false << "collide" << -2;
    // Only unit 0 is addressed, so silencing it leaves the wire empty and the result is -1.
    QTest::newRow("silent knob") << command(0, QueryControlGearPresent) << false << "silent" << -1;
    QTest::newRow("silent knob, other unit still answers")
            << presentAll << false << "silent" << int(Yes);
    QTest::newRow("nobody answers") << command(7, QueryControlGearPresent) << true << "" << -1;
}

void TestSimBus::answersMeetOnTheWire()
{
    QFETCH(quint16, frame);
    QFETCH(bool, equalAnswersCollide);
    QFETCH(QString, knob);
    QFETCH(int, expected);

    SimBus bus;
    BusPresets::addPlainUnit(bus, 0, BusPresets::FirstRandomAddress);
    BusPresets::addPlainUnit(bus, 1, BusPresets::SecondRandomAddress);
    // Initialise and Randomise go twice in a row, as the standard's configuration commands must,
    // so that both units take their random addresses before the RANDOM ADDRESS query is asked.
    run(bus,
        {special(Initialise, InitialiseAll), special(Initialise, InitialiseAll), special(Randomise),
         special(Randomise), special(Terminate)});
    // Chooses what two identical answer bytes become on the wire: a framing error (-2) or one
    // clean byte.
    bus.setEqualAnswers(equalAnswersCollide ? SimBus::EqualAnswers::FramingError
                                            : SimBus::EqualAnswers::CleanAnswer);
    // The knob sets are keyed by the addressed form of the code, 0x0100 plus the opcode, as in the
    // tests' memory-bank helpers.
    const quint16 knobCode = 0x0100 | QueryControlGearPresent;
    bus.gear(0)->editSettings([&](ControlGear::Settings &s) {
        if (knob == QLatin1String("collide"))
            s.collisionCodes.insert(knobCode);
        else if (knob == QLatin1String("silent"))
            s.silentCodes.insert(knobCode);
    });
    QCOMPARE(code(send(bus, frame)), expected);
}

void TestSimBus::noiseSpoilsOnlyTheChosenAnswers()
{
    auto bus = BusPresets::oneAddressedUnit();
    const quint16 present = command(0, QueryControlGearPresent);

    // Spoils the next answer to this exact 16-bit frame only; an answer to any other frame is left
    // alone.
    bus->spoilAnswers(present, 16, SimBus::AnswerNoise::Lost);
    QCOMPARE(code(send(*bus, command(0, QueryActualLevel))), 254);
    QCOMPARE(code(send(*bus, present)), -1);
    // With no count given, only one copy is spoiled, so the next copy is answered again.
    QCOMPARE(code(send(*bus, present)), int(Yes));

    // Count 2: the next two answers come back garbled (-2), and the third is clean.
    bus->spoilAnswers(present, 16, SimBus::AnswerNoise::Garbled, 2);
    QCOMPARE(code(send(*bus, present)), -2);
    QCOMPARE(code(send(*bus, present)), -2);
    QCOMPARE(code(send(*bus, present)), int(Yes));

    // The unit still takes the frame whose answer window the noise fills.
    bus->spoilAnswers(special(Dtr0, 7), 16, SimBus::AnswerNoise::Garbled);
    QCOMPARE(code(send(*bus, special(Dtr0, 7))), -2);
    // DTR0 holds 7, so the unit acted on the frame even though its answer window was spoiled.
    QCOMPARE(code(send(*bus, command(0, QueryContentDtr0))), 7);

    // The noise may wait for the third of a run of equal frames.
    bus->spoilAnswers(present, 16, SimBus::AnswerNoise::Lost, 1, 2);
    QCOMPARE(code(send(*bus, present)), int(Yes));
    QCOMPARE(code(send(*bus, present)), int(Yes));
    QCOMPARE(code(send(*bus, present)), -1);
    QCOMPARE(code(send(*bus, present)), int(Yes));
}

void TestSimBus::noiseSpoilsAFrameForOneUnitOnly()
{
    SimBus bus;
    BusPresets::addPlainUnit(bus, 0);
    BusPresets::addPlainUnit(bus, 1);
    auto dtr0Of = [&bus](quint8 shortAddress) {
        return code(send(bus, command(shortAddress, QueryContentDtr0)));
    };
    send(bus, special(Dtr0, 3));

    // Unit 0 misses the next two copies of DTR0 7; copies of other frames do not use up the count.
    bus.spoilForward(special(Dtr0, 7), 16, 0, 2);
    send(bus, special(Dtr0, 7));
    QCOMPARE(dtr0Of(0), 3);
    QCOMPARE(dtr0Of(1), 7);
    // Other frames reach both; only copies of the chosen frame count.
    send(bus, special(Dtr0, 9));
    QCOMPARE(dtr0Of(0), 9);
    send(bus, special(Dtr0, 7));
    QCOMPARE(dtr0Of(0), 9);
    QCOMPARE(dtr0Of(1), 7);
    send(bus, special(Dtr0, 7));
    QCOMPARE(dtr0Of(0), 7);

    // The unit the frame does not reach does not answer it; the other answers alone.
    const quint16 presentAll = broadcast(QueryControlGearPresent);
    // With the default bus, the two units' equal YES answers collide into -2.
    QCOMPARE(code(send(bus, presentAll)), -2);
    // Unit 1 misses this one copy, so unit 0 answers alone and the next copy collides again.
    bus.spoilForward(presentAll, 16, 1);
    QCOMPARE(code(send(bus, presentAll)), int(Yes));
    QCOMPARE(code(send(bus, presentAll)), -2);

    // The second of two equal frames misses unit 0.
    bus.spoilForward(special(Dtr0, 5), 16, 0, 1, 1);
    send(bus, special(Dtr0, 5));
    send(bus, special(Dtr0, 1));
    send(bus, special(Dtr0, 5));
    QCOMPARE(dtr0Of(0), 1);
    QCOMPARE(dtr0Of(1), 5);

    // Unit 0 misses the second and third DTR0 frames, whatever their data.
    bus.spoilForwardMatching(special(Dtr0, 0), 0xFF00, 16, 0, 2, 1);
    send(bus, special(Dtr0, 2));
    send(bus, special(Dtr0, 3));
    send(bus, special(Dtr0, 4));
    send(bus, special(Dtr1, 6)); // another special command passes
    QCOMPARE(dtr0Of(0), 2);
    send(bus, special(Dtr0, 8));
    QCOMPARE(dtr0Of(0), 8);
    QCOMPARE(dtr0Of(1), 8);

    // A control device misses a 24-bit frame that the other device takes.
    bus.addDevice(10);
    bus.addDevice(11);
    auto deviceDtr0Of = [&bus](quint8 shortAddress) {
        return code(send(bus, deviceCommand(shortAddress, sim::DeviceCode::QueryContentDtr0)));
    };
    send(bus, deviceSpecial(sim::DeviceCode::Dtr0, 3));
    // The device that misses this copy is the one at short address 11, which keeps its earlier 3
    // while device 10 takes 7.
    bus.spoilForwardAtDevice(deviceSpecial(sim::DeviceCode::Dtr0, 7), 1);
    send(bus, deviceSpecial(sim::DeviceCode::Dtr0, 7));
    QCOMPARE(deviceDtr0Of(10), 7);
    QCOMPARE(deviceDtr0Of(11), 3);
    QCOMPARE(dtr0Of(0), 8); // a frame of the other kind reaches no control gear
}

void TestSimBus::busErrorIsReportedAndCarriesNoFrame()
{
    auto bus = BusPresets::oneAddressedUnit();
    // A known system failure level lets the test see the unit react to the bus error.
    bus->gear(0)->editVariables([](ControlGear::Variables &v) { v.systemFailureLevel = 120; });
    QList<bool> events;
    bus->setBusErrorListener([&events](bool error) { events << error; });

    bus->setBusError(true);
    QVERIFY(bus->busError());
    // Raising the bus error moves the unit to its system failure level of 120.
    QCOMPARE(int(bus->gear(0)->actualLevel()), 120);
    // During the bus error no answer comes, and the log marks the frame as lost.
    QCOMPARE(code(send(*bus, command(0, QueryControlGearPresent))), -1);
    QVERIFY(bus->log().last().lost);
    bus->setBusError(true); // no second event for the same state
    bus->setBusError(false);
    QCOMPARE(events, (QList<bool> {true, false}));
    // Once the error is cleared, the same query is answered again.
    QCOMPARE(code(send(*bus, command(0, QueryControlGearPresent))), int(Yes));
    QVERIFY(!bus->log().last().lost);
}

void TestSimBus::busTimeCountsEveryTransaction()
{
    auto bus = BusPresets::oneAddressedUnit();
    send(*bus, command(0, QueryControlGearPresent));             // answered
    send(*bus, command(1, QueryControlGearPresent));             // not answered
    send(*bus, deviceBroadcast(DeviceCode::StartQuiescentMode)); // a 24-bit frame
    // The time of a transaction depends only on its bit count and on whether an answer came.
    const qint64 expected = SimBus::transactionUs(16, true) + SimBus::transactionUs(16, false)
            + SimBus::transactionUs(24, false);
    QCOMPARE(bus->busTimeUs(), expected);
    // The parts add up to 43167 µs for an answered 16-bit frame.
    QCOMPARE(SimBus::transactionUs(16, true), qint64(14167 + 8000 + 7500 + 13500));
    // An unanswered 24-bit frame takes 34333 µs.
    QCOMPARE(SimBus::transactionUs(24, false), qint64(20833 + 13500));
    const QVector<SimBus::LogEntry> log = bus->log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(2).bits, 24);
    // The second frame starts no earlier than the end of the first one, which was answered.
    QVERIFY(log.at(1).atUs - log.at(0).atUs >= SimBus::transactionUs(16, true));
}

void TestSimBus::busClockRunsOnWhileIdle()
{
    // Frames sent back to back are as far apart as their timing; a pause between them
    // counts on the bus clock as well, but not as bus time used.
    auto bus = BusPresets::oneAddressedUnit();
    send(*bus, command(0, QueryControlGearPresent));
    // The 30 ms pause moves the bus clock by at least 30000 µs but adds nothing to the bus time
    // used.
    QTest::qSleep(30);
    send(*bus, command(0, QueryControlGearPresent));
    const QVector<SimBus::LogEntry> log = bus->log();
    QVERIFY(log.at(1).atUs - log.at(0).atUs >= SimBus::transactionUs(16, true) + 30000);
    QCOMPARE(bus->busTimeUs(), 2 * SimBus::transactionUs(16, true));
    // After the last transaction, the clock stands at least at its end.
    QVERIFY(bus->clockUs() >= log.at(1).atUs + SimBus::transactionUs(16, true));
}

void TestSimBus::daliTimingTakesBusTime()
{
    auto bus = BusPresets::oneAddressedUnit();
    // With DALI timing, each send takes real time as well as bus time.
    bus->setTiming(SimBus::Timing::Dali);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i)
        send(*bus, command(0, QueryControlGearPresent));
    // The last answer arrives before its settling time has passed.
    const qint64 atLeastUs = bus->busTimeUs() - SimBus::SettlingUs;
    // On failure, the message shows the elapsed microseconds.
    QVERIFY2(timer.nsecsElapsed() / 1000 >= atLeastUs,
             qPrintable(QString::number(timer.nsecsElapsed() / 1000)));
}

void TestSimBus::quiescentModeFollowsBroadcastPairs_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("busQuiescent");
    QTest::addColumn<bool>("deviceQuiescent");

    // Quiescent mode starts only after two broadcasts of the same command in a row.
    const quint32 start = deviceBroadcast(DeviceCode::StartQuiescentMode);
    const quint32 stop = deviceBroadcast(DeviceCode::StopQuiescentMode);
    const quint32 startDevice0 = deviceCommand(0, DeviceCode::StartQuiescentMode);
    QTest::newRow("start twice") << Script {start, start} << true << true;
    QTest::newRow("start once") << Script {start} << false << false;
    QTest::newRow("start twice, stop twice") << Script {start, start, stop, stop} << false << false;
    // A 16-bit frame between the two starts breaks the pair.
    QTest::newRow("16-bit frame between")
            << Script {start, command(0, QueryStatus), start} << false << false;
    // An addressed pair puts device 0 into quiescent mode, but not the bus.
    QTest::newRow("to device 0 only") << Script {startDevice0, startDevice0} << false << true;
}

void TestSimBus::quiescentModeFollowsBroadcastPairs()
{
    QFETCH(Script, script);
    QFETCH(bool, busQuiescent);
    QFETCH(bool, deviceQuiescent);
    auto bus = BusPresets::oneAddressedUnit();
    ControlDevice *device = bus->addDevice(0);
    run(*bus, script);
    QCOMPARE(bus->quiescent(), busQuiescent);
    QCOMPARE(device->quiescent(), deviceQuiescent);
    // Script entries above 0xFFFF are 24-bit frames, and only those reach the control device.
    const int deviceFrames = int(
            std::count_if(script.cbegin(), script.cend(), [](quint32 f) { return f > 0xFFFF; }));
    QCOMPARE(device->framesSeen().size(), deviceFrames);
}

QTEST_GUILESS_MAIN(TestSimBus)
#include "tst_simbus.moc"
