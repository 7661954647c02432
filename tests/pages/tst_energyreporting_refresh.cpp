// The energy page's automatic refresh against a bus master on a simulated bus: a background
// load every three seconds while shown, none while another job is waiting or running, and
// none once the unit or its master is gone.

#include "helper_pages.h"

#include "gearbanks.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "master/operationlevel.h"
#include "pages/energyreporting.h"
#include "sim/buspresets.h"
#include "simmasterfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int UnitAddress = 0;
// Generous: a refresh period, the job it starts and its end take far longer on a busy machine.
constexpr int WaitMs = 20000;

constexpr int EnergyReportingType = 51;

} // namespace

class TestEnergyReportingRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shownPageReloadsEveryPeriod();
    void refreshShowsWhatEachLoadGave();
    void loadEndedBeforeThePageHeardOfItCounts();
    void tickIsSkippedWhileMasterIsBusy();
    void tickDueAsTheRefreshIsSwitchedOffLoadsNothing();
    void refreshEndsWhenUnitIsGone();
    void refreshEndsWithoutMaster();

private:
    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<MasterRecorder> m_recorder;
    std::unique_ptr<EnergyReporting> m_page;
};

void TestEnergyReportingRefresh::init()
{
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
    m_recorder = std::make_unique<MasterRecorder>(m_fixture->master.data());
    m_page = std::make_unique<EnergyReporting>();
    m_page->show();
}

void TestEnergyReportingRefresh::cleanup()
{
    m_page.reset();
    if (m_fixture)
        m_fixture->master->stop();
    m_recorder.reset();
    m_fixture.reset();
}

void TestEnergyReportingRefresh::shownPageReloadsEveryPeriod()
{
    const auto data = unitWith({{"autoFlush", true}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(m_page->updatePage());

    QVERIFY(m_recorder->waitForJobEnds(1, WaitMs));
    // Not before the period is (nearly) over: the timer may fire a little early.
    QVERIFY(elapsed.elapsed() >= EnergyReporting::RefreshIntervalMs - 500);
    QVERIFY(m_recorder->waitForJobEnds(2, WaitMs));
    QCOMPARE(m_recorder->names(), (QStringList {"loaderFinish", "loaderFinish"}));

    // Another tab is shown: the next tick ends the refresh, and no load follows.
    m_page->hide();
    QVERIFY(m_fixture->waitIdle(WaitMs));
    const int ends = m_recorder->jobEnds();
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), WaitMs);
    QVERIFY(m_fixture->waitIdle(WaitMs));
    QCOMPARE(m_recorder->jobEnds(), ends);
}

// Each reading shows as soon as the load that fetched it has ended, and only then; a unit
// that falls silent is said to be so on the page, without a message box, and its last
// reading stays; once it answers again its new reading shows.
void TestEnergyReportingRefresh::refreshShowsWhatEachLoadGave()
{
    sim::ControlGear &gear = *m_fixture->bus().gearAtShortAddress(UnitAddress);
    putActiveEnergy(gear, 55555);
    const auto data = unitWith({{"autoFlush", true},
                                {"deviceTypes", QVariantList {EnergyReportingType}}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());
    auto *energy = m_page->findChild<QLabel *>("ActiveEnergy");
    QCOMPARE(energy->text(), QStringLiteral("TMASK"));
    // The next end of the kind after the first `after` ends, with what the page took of it.
    const auto waitForEnd = [this](const QString &name, int after) {
        return QTest::qWaitFor(
                       [this, &name, after]() {
                           return m_recorder->names().mid(after).contains(name);
                       },
                       WaitMs)
                && m_fixture->waitIdle(WaitMs);
    };

    QVERIFY(waitForEnd("loaderFinish", 0));
    QCOMPARE(energy->text(), QStringLiteral("55555Wh"));
    QVERIFY(!m_page->showsStale());

    // A load under way as the unit falls silent may still bring its reading.
    setReadingsSilent(gear, true);
    QVERIFY(m_fixture->waitIdle(WaitMs));
    putActiveEnergy(gear, 66666);
    QVERIFY(waitForEnd("error", m_recorder->jobEnds()));
    QVERIFY(m_recorder->errors().contains(Master::LoaderError));
    QVERIFY(m_page->showsStale());
    QCOMPARE(energy->text(), QStringLiteral("55555Wh"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_page->isRefreshing());
    // Redrawn by the window meanwhile, the page still says so.
    QVERIFY(m_page->updatePage());
    QVERIFY(m_page->showsStale());

    setReadingsSilent(gear, false);
    QVERIFY(m_fixture->waitIdle(WaitMs));
    QVERIFY(waitForEnd("loaderFinish", m_recorder->jobEnds()));
    QCOMPARE(energy->text(), QStringLiteral("66666Wh"));
    QVERIFY(!m_page->showsStale());
}

// The worker thread may run a load to its end before the page's thread has heard that it was
// asked for; the page still takes that end: new readings drop the line saying they are old.
void TestEnergyReportingRefresh::loadEndedBeforeThePageHeardOfItCounts()
{
    sim::ControlGear &gear = *m_fixture->bus().gearAtShortAddress(UnitAddress);
    Master *master = m_fixture->master.data();
    // Made before the page watches the master, so it hears of a load first; while holding,
    // it keeps the page's thread there until the worker has ended the load.
    const auto holding = std::make_shared<bool>(false);
    connect(
            master, &Master::signals_loader, this,
            [master, holding]() {
                const QDeadlineTimer deadline(WaitMs);
                while (*holding && master->isBusy() && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
            },
            Qt::DirectConnection);
    const auto data = unitWith({{"autoFlush", true},
                                {"deviceTypes", QVariantList {EnergyReportingType}}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());
    auto *energy = m_page->findChild<QLabel *>("ActiveEnergy");
    setReadingsSilent(gear, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->showsStale(), WaitMs);
    m_page->findChild<QCheckBox *>("autoFlush")->click();
    QVERIFY(m_fixture->waitIdle(WaitMs));
    setReadingsSilent(gear, false);
    putActiveEnergy(gear, 66666);

    // Read as the window's read buttons ask for it.
    *holding = true;
    master->setOperationLevel(Part252Parameters);
    master->load(data, DALI_Instruction::ShortAddress, -1);
    *holding = false;
    QVERIFY(!master->isBusy());

    QTRY_COMPARE_WITH_TIMEOUT(energy->text(), QStringLiteral("66666Wh"), WaitMs);
    QVERIFY(!m_page->showsStale());
}

void TestEnergyReportingRefresh::tickIsSkippedWhileMasterIsBusy()
{
    Master *master = m_fixture->master.data();
    // A bank read whose worker is held at its end keeps the master busy for as long as the
    // test needs.
    const auto held = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    connect(
            master, &Master::signals_readBankFinish, this,
            [held, release]() {
                held->release();
                release->tryAcquire(1, WaitMs);
            },
            Qt::DirectConnection);
    // A check that fails returns with the worker still held.
    const auto letGo = qScopeGuard([release]() { release->release(); });
    QList<uint16_t> bank;
    master->readBank(DeviceData::Class102, UnitAddress, 0, 0, 16, &bank);
    QVERIFY(held->tryAcquire(1, WaitMs));
    QSignalSpy asked(master, &Master::signals_loader);
    const auto data = unitWith({{"autoFlush", true}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());

    // A tick while the read runs asks for nothing and leaves the refresh running.
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "energyFlushTimer_timeoutCb"));
    QCOMPARE(asked.count(), 0);
    QVERIFY(m_page->isRefreshing());

    release->release();
    // The timer went on: a tick after the read loads.
    QVERIFY(m_recorder->waitForJobEnds(2, WaitMs));
    QCOMPARE(m_recorder->names(), (QStringList {"readBankFinish", "loaderFinish"}));
}

// The period ran out and its tick waits in the event queue when the user unticks the box:
// the tick neither loads nor starts the refresh again.
void TestEnergyReportingRefresh::tickDueAsTheRefreshIsSwitchedOffLoadsNothing()
{
    const auto data = unitWith({{"autoFlush", true}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "energyFlushTimer_timeoutCb",
                                      Qt::QueuedConnection));

    m_page->findChild<QCheckBox *>("autoFlush")->click();
    QCoreApplication::sendPostedEvents(m_page.get(), QEvent::MetaCall);

    QVERIFY(!m_page->isRefreshing());
    QVERIFY(!m_fixture->master->isBusy());
    QCOMPARE(data->value("autoFlush"), QVariant(false));
}

void TestEnergyReportingRefresh::refreshEndsWhenUnitIsGone()
{
    auto data = unitWith({{"autoFlush", true}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());
    data.reset();

    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), WaitMs);
    QVERIFY(m_fixture->waitIdle(WaitMs));
    QCOMPARE(m_recorder->jobEnds(), 0);
}

void TestEnergyReportingRefresh::refreshEndsWithoutMaster()
{
    const auto data = unitWith({{"autoFlush", true}});
    bindPage(m_page.get(), data);
    QVERIFY(m_page->updatePage());
    QVERIFY(m_page->isRefreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), WaitMs);
    QCOMPARE(data->value("autoFlush"), QVariant(true));
}

QTEST_MAIN(TestEnergyReportingRefresh)
#include "tst_energyreporting_refresh.moc"
