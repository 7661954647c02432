// A simulated unit that drops off the bus after a number of answers: it answers up to the
// limit, then neither answers nor acts, whatever the frame.

#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "helper_gearframes.h"

#include <QtTest>

using namespace sim;
using namespace sim::GearCode;
using namespace testframes;

class TestControlGearLoss : public QObject
{
    Q_OBJECT

private slots:
    void unitFallsSilentAfterItsLastAnswer_data();
    void unitFallsSilentAfterItsLastAnswer();
    void lostUnitNoLongerActs();
};

void TestControlGearLoss::unitFallsSilentAfterItsLastAnswer_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<QList<int>>("expected");

    const int yes = Yes;
    QTest::newRow("one") << 1 << QList<int> {yes, -1, -1};
    QTest::newRow("two") << 2 << QList<int> {yes, yes, -1};
    QTest::newRow("more than asked") << 5 << QList<int> {yes, yes, yes};
}

void TestControlGearLoss::unitFallsSilentAfterItsLastAnswer()
{
    QFETCH(int, answers);
    QFETCH(QList<int>, expected);

    SimBus bus;
    ControlGear *gear = BusPresets::addPlainUnit(bus, 4);
    gear->editSettings([answers](GearSettings &s) { s.answersBeforeLoss = answers; });

    QList<int> seen;
    for (int i = 0; i < expected.size(); ++i)
        seen.append(code(send(bus, command(4, QueryControlGearPresent))));
    QCOMPARE(seen, expected);
    QCOMPARE(gear->lost(), answers <= expected.size());
}

void TestControlGearLoss::lostUnitNoLongerActs()
{
    SimBus bus;
    ControlGear *gear = BusPresets::addPlainUnit(bus, 4);
    gear->editSettings([](GearSettings &s) { s.answersBeforeLoss = 1; });

    // Frames without an answer do not count towards the limit.
    send(bus, dapc(4, 100));
    QCOMPARE(gear->actualLevel(), quint8(100));
    QCOMPARE(code(send(bus, command(4, QueryActualLevel))), 100);

    send(bus, dapc(4, 200));
    QCOMPARE(gear->actualLevel(), quint8(100));
    QCOMPARE(code(send(bus, command(4, QueryActualLevel))), -1);
}

QTEST_GUILESS_MAIN(TestControlGearLoss)
#include "tst_controlgear_loss.moc"
