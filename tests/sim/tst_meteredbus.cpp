// The running meters of the demo luminaire: energy and power follow the light output and
// the clock, lamp times and starts follow the lamp, a bank open for writing or being read
// keeps still, and what a unit does not measure stays MASK.

#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "sim/meteredbus.h"
#include "helper_gearframes.h"

#include <QtTest>

#include <memory>

using namespace sim;
using namespace sim::GearCode;
using namespace testframes;

namespace {

constexpr quint8 Luminaire = 2; // short address of the metered unit of the demo bus
constexpr qint64 Hour = 3600LL * 1000 * 1000;
constexpr qint64 Second = 1000LL * 1000;

quint64 number(const MemoryBank &bank, int location, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bank.at(location + i);
    return value;
}

// The demo bus on a clock the test moves.
struct DemoBus
{
    DemoBus()
        : owner(BusPresets::demoBus())
        , bus(dynamic_cast<MeteredBus *>(owner.get()))
    {
        bus->setClock([this] { return nowUs; });
        gear = bus->gearAtShortAddress(Luminaire);
    }
    void pass(qint64 us)
    {
        nowUs += us;
        bus->updateMeters();
    }
    quint64 at(int bank, int location, int width) const
    {
        return number(gear->bank(bank), location, width);
    }

    std::unique_ptr<SimBus> owner;
    MeteredBus *bus;
    ControlGear *gear = nullptr;
    qint64 nowUs = 0;
};

} // namespace

class TestMeteredBus : public QObject
{
    Q_OBJECT

private slots:
    void energyGrowsOnlyWhileTheLampIsOn();
    void powerFollowsTheLevel_data();
    void powerFollowsTheLevel();
    void lampTimesAndStartsFollowTheLamp();
    void countersWaitWhileTheBankIsOpenForWriting();
    void aBlockReadSeesOneSnapshot();
    void unmeasuredValuesStayMask();
};

void TestMeteredBus::energyGrowsOnlyWhileTheLampIsOn()
{
    DemoBus demo;
    QVERIFY(demo.bus);
    QVERIFY(demo.gear);
    QCOMPARE(int(demo.gear->actualLevel()), 254);
    const quint64 active = demo.at(202, 5, 6);
    const quint64 apparent = demo.at(203, 5, 6);
    const quint64 load = demo.at(204, 5, 6);

    demo.pass(Hour);                              // 36 W for an hour
    QCOMPARE(demo.at(202, 5, 6), active + 36000); // mWh
    QCOMPARE(demo.at(203, 5, 6), apparent + 37894);
    QCOMPARE(demo.at(204, 5, 6), load + 32400);
    QCOMPARE(demo.at(202, 12, 4), quint64(360)); // 0.1 W

    send(*demo.bus, command(Luminaire, Off));
    demo.pass(Hour);
    QCOMPARE(demo.at(202, 5, 6), active + 36000);
    QCOMPARE(demo.at(202, 12, 4), quint64(0));
}

void TestMeteredBus::powerFollowsTheLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("decawatts");

    QTest::newRow("full") << 254 << 0 << 360;
    QTest::newRow("half on the logarithmic curve") << 229 << 0 << 182;
    QTest::newRow("lowest level draws the minimum power") << 1 << 0 << 20;
    QTest::newRow("half on the linear curve") << 127 << 1 << 180;
    QTest::newRow("off") << 0 << 0 << 0;
}

void TestMeteredBus::powerFollowsTheLevel()
{
    QFETCH(int, level);
    QFETCH(int, curve);
    QFETCH(int, decawatts);
    DemoBus demo;
    demo.gear->editVariables([&](ControlGear::Variables &v) {
        v.minLevel = 1;
        v.actualLevel = quint8(level);
        v.dimmingCurve = quint8(curve);
    });
    demo.pass(Second);
    QCOMPARE(int(demo.at(202, 12, 4)), decawatts);
}

void TestMeteredBus::lampTimesAndStartsFollowTheLamp()
{
    DemoBus demo;
    const quint64 gearTime = demo.at(205, 4, 4);
    const quint64 lampTime = demo.at(206, 14, 4);
    const quint64 starts = demo.at(206, 7, 3);
    const quint64 resettableStarts = demo.at(206, 4, 3);

    send(*demo.bus, command(Luminaire, Off));
    demo.pass(10 * Second);
    QCOMPARE(demo.at(206, 14, 4), lampTime);
    QCOMPARE(demo.at(206, 18, 2), quint64(0)); // no lamp voltage while off
    send(*demo.bus, command(Luminaire, RecallMaxLevel));
    demo.pass(10 * Second);

    QCOMPARE(demo.at(205, 4, 4), gearTime + 20);
    QCOMPARE(demo.at(206, 14, 4), lampTime + 10);
    QCOMPARE(demo.at(206, 7, 3), starts + 1);
    QCOMPARE(demo.at(206, 4, 3), resettableStarts + 1);
    QCOMPARE(demo.at(206, 18, 2), quint64(360));
    QCOMPARE(demo.at(205, 28, 1), quint64(100)); // output current, percent

    // Temperatures settle towards ambient plus the rise at full power.
    demo.pass(10 * Hour);
    QCOMPARE(demo.at(205, 27, 1), quint64(25 + 20 + 60));
    QCOMPARE(demo.at(206, 32, 1), quint64(25 + 30 + 60));
}

void TestMeteredBus::countersWaitWhileTheBankIsOpenForWriting()
{
    DemoBus demo;
    const quint64 lampTime = demo.at(206, 10, 4);
    run(*demo.bus,
        {command(Luminaire, EnableWriteMemory), command(Luminaire, EnableWriteMemory),
         special(Dtr1, 206), special(Dtr0, Bank::LockByte),
         special(WriteMemoryLocation, Bank::Unlocked), special(Dtr0, 10)});
    demo.pass(5 * Second);
    QCOMPARE(demo.at(206, 10, 4), lampTime);
    // The user resets the counter byte by byte; time passes between the writes.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(code(send(*demo.bus, special(WriteMemoryLocation, 0))), 0);
        demo.nowUs += Second;
    }
    QCOMPARE(demo.at(206, 10, 4), quint64(0));

    run(*demo.bus, {special(Dtr0, Bank::LockByte), special(WriteMemoryLocation, Bank::Locked)});
    demo.pass(0);
    QCOMPARE(demo.at(206, 10, 4), quint64(9)); // the seconds the bank was open
}

void TestMeteredBus::aBlockReadSeesOneSnapshot()
{
    DemoBus demo;
    demo.pass(Second);
    run(*demo.bus, {special(Dtr1, 202), special(Dtr0, 5)});
    const quint64 before = demo.at(202, 5, 6);
    quint64 read = 0;
    for (int i = 0; i < 6; ++i) {
        demo.nowUs += Hour; // a long read: the counter would move between the bytes
        read = (read << 8) | quint64(code(send(*demo.bus, command(Luminaire, ReadMemoryLocation))));
    }
    QCOMPARE(read, before);
    send(*demo.bus, command(Luminaire, QueryStatus));
    QCOMPARE(demo.at(202, 5, 6), before + 6 * 36000);
}

void TestMeteredBus::unmeasuredValuesStayMask()
{
    // The plain multi-part unit measures no load-side energy and no lamp voltage.
    MeteredBus bus;
    qint64 nowUs = 0;
    bus.setClock([&nowUs] { return nowUs; });
    ControlGear *gear = BusPresets::addMultiPartUnit(bus, 0);
    bus.addMeter(gear);
    nowUs += Hour;
    bus.updateMeters();
    QCOMPARE(number(gear->bank(204), 5, 6), quint64(0xFFFFFFFFFFFFull));
    QCOMPARE(number(gear->bank(204), 12, 4), quint64(0xFFFFFFFFu));
    QCOMPARE(number(gear->bank(206), 18, 2), quint64(0xFFFF));
    QCOMPARE(number(gear->bank(206), 32, 1), quint64(0xFF));
    QVERIFY(number(gear->bank(202), 5, 6) > 12345);
}

QTEST_GUILESS_MAIN(TestMeteredBus)
#include "tst_meteredbus.moc"
