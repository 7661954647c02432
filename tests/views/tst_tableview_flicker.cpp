// Tests of identify blinking from the device table on a simulated bus: the alternating
// commands, the state icon, moving to another row, stopping, and what never blinks.
// The order of the first tests matters: the blink phase is one for the whole program.

#include "helper_models.h"
#include "helper_viewbus.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"

#include "master/master.h"
#include "sim/simusbinterface.h"

#include <QtTest>

#include <memory>

namespace {

// Renders a decoration at 24×24, so that two icons can be compared as images.
QImage iconImage(const QVariant &decoration)
{
    return qvariant_cast<QIcon>(decoration).pixmap(24, 24).toImage();
}

// Gives the image the state icon should show: lampOn for a lamp that is on, lampOff otherwise.
QImage lampImage(bool on)
{
    return iconImage(
            QIcon(on ? QStringLiteral(":/icon/lampOn.png") : QStringLiteral(":/icon/lampOff.png")));
}

// The two commands a blink alternates between, in the form the bus log records them: OFF here and
// RECALL MAX LEVEL below.
const BusCommand offTo(int address)
{
    return {address, Opcode::Off};
}

const BusCommand maxTo(int address)
{
    return {address, Opcode::RecallMaxLevel};
}

} // namespace

class TestTableViewFlicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstTicksSwitchOffThenToMaximum();
    void nextRunGoesOnWithThePhase();
    void firstTickComesOnePeriodAfterTheStart();
    void movingToAnotherRowSwitchesTheOldUnitOff();
    void stopAfterATickSwitchesTheUnitOff();
    void stopBeforeTheFirstTickSendsNothing();
    void startNeedsACurrentRow();
    void controlDevicesNeverBlink();
    void timerStopsWhenTheDeviceGoesAway();
    void timerStopsWhenTheMasterGoesAway();
    void ticksWaitForNoBusJob();
    // Leaves the adapter unplugged: last.
    void unpluggedAdapterSendsNothing();

private:
    // Makes the device's row current through its name cell, since blinking acts on the current
    // row.
    void selectRow(int address);
    // Calls the blink slot by name, as the timer would, so a test steps the blink without waiting
    // a period. The test fails if the slot cannot be invoked.
    void tick() { QVERIFY(QMetaObject::invokeMethod(table.get(), "m_Flicker")); }
    int logSize() const { return bus->bus().log().size(); }
    // Returns the commands logged after position from. Tests take logSize just before the step
    // under test.
    QList<BusCommand> sentSince(int from) const { return commandsSince(bus->bus(), from); }

    std::unique_ptr<SimMasterFixture> bus;
    std::unique_ptr<TreeModel> tree;
    std::unique_ptr<TableView> table;
};

void TestTableViewFlicker::initTestCase()
{
    initLumoraResources();
    // One bus with units at 5 and 9 serves the whole test case. Each test therefore leaves both
    // units entered in the master.
    bus = std::make_unique<SimMasterFixture>(ledBus({5, 9}));
    QVERIFY(bus->connect());
    enterDevice(*bus->master, 5);
    enterDevice(*bus->master, 9);
}

void TestTableViewFlicker::cleanupTestCase()
{
    bus.reset();
}

void TestTableViewFlicker::init()
{
    tree = std::make_unique<TreeModel>();
    showBus(*tree, bus->master);
    // Each test gets a fresh tree and table showing the control-gear folder; the bus and the
    // master carry over between tests.
    table = std::make_unique<TableView>();
    table->showNode(tree->controlGearFolder());
}

void TestTableViewFlicker::cleanup()
{
    table.reset();
    tree.reset();
}

void TestTableViewFlicker::selectRow(int address)
{
    const QModelIndex cell = cellOf(*table, address, TableView::NameColumn);
    QVERIFY(cell.isValid());
    table->setCurrentIndex(cell);
}

void TestTableViewFlicker::firstTicksSwitchOffThenToMaximum()
{
    selectRow(5);
    // A period of 60000 ms keeps the real timer from firing during the test, so only tick()
    // advances the blink.
    table->startFlicker(60000);
    QVERIFY(table->isFlickering());
    int from = logSize();

    // The program's first blink step sends OFF. The unit's level drops to 0 and the state icon
    // follows.
    tick();
    QCOMPARE(sentSince(from), QList<BusCommand>({offTo(5)}));
    QCOMPARE(bus->bus().gearAtShortAddress(5)->actualLevel(), quint8(0));
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)),
             lampImage(false));

    from = logSize();
    // The next step sends RECALL MAX LEVEL, which raises the level to 254 and turns the icon to
    // lamp-on.
    tick();
    QCOMPARE(sentSince(from), QList<BusCommand>({maxTo(5)}));
    QCOMPARE(bus->bus().gearAtShortAddress(5)->actualLevel(), quint8(254));
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)),
             lampImage(true));
}

void TestTableViewFlicker::nextRunGoesOnWithThePhase()
{
    // The last test's run ended after RECALL MAX LEVEL.
    selectRow(9);
    table->startFlicker(60000);
    int from = logSize();
    // A new run starts where the shared phase stands, here with OFF, even though it is on another
    // unit.
    tick();
    QCOMPARE(sentSince(from), QList<BusCommand>({offTo(9)}));
    table->stopFlicker();

    // Restarting after one step does not reset the phase, so the next step is RECALL MAX LEVEL.
    table->startFlicker(60000);
    from = logSize();
    tick();
    QCOMPARE(sentSince(from), QList<BusCommand>({maxTo(9)}));
    table->stopFlicker();
}

void TestTableViewFlicker::firstTickComesOnePeriodAfterTheStart()
{
    selectRow(5);
    const int from = logSize();
    QElapsedTimer clock;
    clock.start();
    // With a 150 ms period nothing is sent at the start; the first command comes from the real
    // timer.
    table->startFlicker(150);
    QCOMPARE(logSize(), from);
    QTRY_VERIFY_WITH_TIMEOUT(!sentSince(from).isEmpty(), 5000);
    // The check uses 140 rather than 150 to leave room for timer slack.
    QVERIFY(clock.elapsed() >= 140);
    table->stopFlicker();
}

void TestTableViewFlicker::movingToAnotherRowSwitchesTheOldUnitOff()
{
    selectRow(5);
    table->startFlicker(60000);
    tick();
    const QImage iconOfFive
            = iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole));
    // The phase is not known here, so it is read from the icon: lamp-off on 5 means the next step
    // sends RECALL MAX LEVEL.
    const bool nextIsMax = iconOfFive == lampImage(false);

    selectRow(9);
    const int from = logSize();
    tick();
    // After a move, one step first sends OFF to the old unit and then the phase's command to the
    // new one. The old unit's icon is left as it was.
    QCOMPARE(sentSince(from), QList<BusCommand>({offTo(5), nextIsMax ? maxTo(9) : offTo(9)}));
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)),
             iconOfFive);
    QCOMPARE(iconImage(cellOf(*table, 9, TableView::StateColumn).data(Qt::DecorationRole)),
             lampImage(nextIsMax));
    table->stopFlicker();
}

void TestTableViewFlicker::stopAfterATickSwitchesTheUnitOff()
{
    selectRow(9);
    table->startFlicker(60000);
    // Two ticks: one of them switched the unit to its maximum.
    tick();
    tick();
    const int from = logSize();
    // Stopping sends one OFF to the unit that was blinking and shows its lamp off.
    table->stopFlicker();
    QVERIFY(!table->isFlickering());
    QCOMPARE(sentSince(from), QList<BusCommand>({offTo(9)}));
    QCOMPARE(bus->bus().gearAtShortAddress(9)->actualLevel(), quint8(0));
    QCOMPARE(iconImage(cellOf(*table, 9, TableView::StateColumn).data(Qt::DecorationRole)),
             lampImage(false));
}

void TestTableViewFlicker::stopBeforeTheFirstTickSendsNothing()
{
    selectRow(5);
    table->setCurrentIndex(cellOf(*table, 5, TableView::NameColumn));
    const QImage before
            = iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole));
    table->startFlicker(60000);
    const int from = logSize();
    // With no step taken, stopping sends nothing and leaves the icon as it was.
    table->stopFlicker();
    QCOMPARE(logSize(), from);
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)), before);
}

void TestTableViewFlicker::startNeedsACurrentRow()
{
    // A fresh table has no current row, so starting does not begin blinking.
    table->startFlicker(60000);
    QVERIFY(!table->isFlickering());

    // A table never shown from a bus has no master to blink through.
    TableView unbound;
    unbound.showNode(nullptr);
    unbound.startFlicker(60000);
    QVERIFY(!unbound.isFlickering());
}

void TestTableViewFlicker::controlDevicesNeverBlink()
{
    const QSharedPointer<DeviceData> device = bus->master->createDevice(DeviceData::Class103, 5);
    QVERIFY(device);
    table->showNode(tree->busNode());
    // The control device created at 5 is listed at 69 in the bus node. Blinking it keeps the run
    // going but sends no command.
    selectRow(69);
    table->startFlicker(60000);
    const int from = logSize();
    tick();
    tick();
    QCOMPARE(logSize(), from);
    QVERIFY(table->isFlickering());
    table->stopFlicker();
    // The device is removed again so that later tests find the shared master as before.
    bus->master->removeDevice(device);
}

void TestTableViewFlicker::timerStopsWhenTheDeviceGoesAway()
{
    selectRow(9);
    table->startFlicker(60000);
    const QSharedPointer<DeviceData> device = bus->master->device(9);
    // The device leaves the master after the start. The next step finds it gone, sends nothing and
    // stops the run.
    bus->master->removeDevice(device);
    QSignalSpy stopped(table.get(), &TableView::flickerStopped);
    const int from = logSize();
    tick();
    QCOMPARE(logSize(), from);
    QVERIFY(!table->isFlickering());
    // Whoever started the blink learns that it is over.
    QCOMPARE(stopped.count(), 1);
    // A device is put back at 9 for the tests that follow.
    QVERIFY(bus->master->createDevice(DeviceData::Class102, 9));
}

void TestTableViewFlicker::timerStopsWhenTheMasterGoesAway()
{
    auto other = std::make_unique<SimMasterFixture>(ledBus({5}));
    QVERIFY(other->connect());
    enterDevice(*other->master, 5);
    TreeModel otherTree;
    showBus(otherTree, other->master);
    table->showNode(otherTree.busNode());
    selectRow(5);
    table->startFlicker(60000);

    // Clearing the bus node's object and destroying the fixture leave the blink with no master.
    // The next step then stops it and emits flickerStopped once.
    otherTree.busNode()->setObject({});
    other.reset();
    QSignalSpy stopped(table.get(), &TableView::flickerStopped);
    tick();
    QVERIFY(!table->isFlickering());
    QCOMPARE(stopped.count(), 1);
    // Stopping then reaches nothing either.
    table->stopFlicker();
}

// The unplug is never undone, so this slot is declared last; QtTest runs slots in declaration
// order.
void TestTableViewFlicker::unpluggedAdapterSendsNothing()
{
    selectRow(5);
    table->startFlicker(60000);
    tick();
    const QImage before
            = iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole));
    // While the adapter is unplugged, neither a step nor stopping adds to the bus log, and the
    // icon stays as it was.
    bus->installation.interface().unplug();

    const int from = logSize();
    tick();
    table->stopFlicker();
    QCOMPARE(logSize(), from);
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)), before);
}

void TestTableViewFlicker::ticksWaitForNoBusJob()
{
    selectRow(5);
    table->startFlicker(60000);
    tick();
    const QImage iconBefore
            = iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole));
    const bool nextIsMax = iconBefore == lampImage(false);

    // Bank reads at the pace of a real bus keep the worker on the port for seconds.
    bus->bus().setTiming(sim::SimBus::Timing::Dali);
    QList<uint16_t> bank;
    // A bank read at Dali timing keeps the master busy while the next step runs.
    bus->master->readBank(DeviceData::Class102, 9, 0, 0, 16, &bank);
    QVERIFY(bus->master->isBusy());
    int from = logSize();
    // A step taken during the job sends neither command to 5 and leaves the icon unchanged.
    tick();
    const QList<BusCommand> sentDuringJob = sentSince(from);
    QCOMPARE(sentDuringJob.count(offTo(5)) + sentDuringJob.count(maxTo(5)), 0);
    QCOMPARE(iconImage(cellOf(*table, 5, TableView::StateColumn).data(Qt::DecorationRole)),
             iconBefore);

    // The test waits for the job to end, then restores instant timing for the rest of the shared
    // fixture.
    QTRY_VERIFY_WITH_TIMEOUT(!bus->master->isBusy(), 60000);
    bus->bus().setTiming(sim::SimBus::Timing::Instant);
    from = logSize();
    tick();
    // The step after the job sends the command that was due before it, so the skipped step did not
    // shift the phase.
    QCOMPARE(sentSince(from), QList<BusCommand>({nextIsMax ? maxTo(5) : offTo(5)}));
    table->stopFlicker();
}

QTEST_MAIN(TestTableViewFlicker)
#include "tst_tableview_flicker.moc"
