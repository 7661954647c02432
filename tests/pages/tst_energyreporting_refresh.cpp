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
#include <QThread>
#include <QtTest>

namespace {

constexpr int UnitAddress = 0;
// One refresh period and some room for the load it starts.
constexpr int TickMs = EnergyReporting::RefreshIntervalMs + 1500;
// Time for a load's end to reach the page, far below one period.
constexpr int RedrawMs = 500;
// Generous: what a job and its end take on a busy machine.
constexpr int WaitMs = 20000;

constexpr int EnergyReportingType = 51;
// Active energy in IEC 62386-252 bank 202: 6 bytes, in Wh at the bank's scale 0.
constexpr int ActiveEnergyBank = 202;
constexpr int ActiveEnergyLocation = 5;
constexpr int ActiveEnergyWidth = 6;
// READ MEMORY LOCATION (DTR1, DTR0), addressed.
constexpr quint16 ReadMemoryLocationCode = 0x0100 + 0xC5;

void putActiveEnergy(sim::ControlGear &gear, quint64 wh)
{
    putBankNumber(gear, ActiveEnergyBank, ActiveEnergyLocation, ActiveEnergyWidth, wh);
}

void setSilent(sim::ControlGear &gear, bool silent)
{
    gear.editSettings([silent](sim::ControlGear::Settings &settings) {
        if (silent)
            settings.silentCodes.insert(ReadMemoryLocationCode);
        else
            settings.silentCodes.remove(ReadMemoryLocationCode);
    });
}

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
    QVERIFY(m_page->updatePage());

    QTest::qWait(EnergyReporting::RefreshIntervalMs - 500);
    QCOMPARE(m_recorder->jobEnds(), 0);
    QVERIFY(m_recorder->waitForJobEnds(1, TickMs));
    QVERIFY(m_recorder->waitForJobEnds(2, TickMs));
    QCOMPARE(m_recorder->names(), (QStringList {"loaderFinish", "loaderFinish"}));

    // Another tab is shown: the next tick ends the refresh.
    m_page->hide();
    QTest::qWait(TickMs);
    QCOMPARE(m_recorder->jobEnds(), 2);
    QVERIFY(!m_page->isRefreshing());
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

    QVERIFY(m_recorder->waitForJobEnds(1, TickMs));
    QTRY_COMPARE_WITH_TIMEOUT(energy->text(), QStringLiteral("55555Wh"), RedrawMs);
    QVERIFY(!m_page->showsStale());

    setSilent(gear, true);
    putActiveEnergy(gear, 66666);
    QVERIFY(m_recorder->waitForJobEnds(2, TickMs));
    QCOMPARE(m_recorder->errors(), QList<int> {Master::LoaderError});
    QTRY_VERIFY_WITH_TIMEOUT(m_page->showsStale(), RedrawMs);
    QCOMPARE(energy->text(), QStringLiteral("55555Wh"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_page->isRefreshing());
    // Redrawn by the window meanwhile, the page still says so.
    QVERIFY(m_page->updatePage());
    QVERIFY(m_page->showsStale());

    setSilent(gear, false);
    QVERIFY(m_recorder->waitForJobEnds(3, TickMs));
    QTRY_COMPARE_WITH_TIMEOUT(energy->text(), QStringLiteral("66666Wh"), RedrawMs);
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
    bool holding = false;
    connect(
            master, &Master::signals_loader, this,
            [master, &holding]() {
                const QDeadlineTimer deadline(WaitMs);
                while (holding && master->isBusy() && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
            },
            Qt::DirectConnection);
    const auto data = unitWith({{"autoFlush", true},
                                {"deviceTypes", QVariantList {EnergyReportingType}}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());
    auto *energy = m_page->findChild<QLabel *>("ActiveEnergy");
    setSilent(gear, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->showsStale(), WaitMs);
    m_page->findChild<QCheckBox *>("autoFlush")->click();
    QVERIFY(m_fixture->waitIdle(WaitMs));
    setSilent(gear, false);
    putActiveEnergy(gear, 66666);

    // Read as the window's read buttons ask for it.
    holding = true;
    master->setOperationLevel(Part252Parameters);
    master->load(data, DALI_Instruction::ShortAddress, -1);
    holding = false;
    QVERIFY(!master->isBusy());

    QTRY_COMPARE_WITH_TIMEOUT(energy->text(), QStringLiteral("66666Wh"), WaitMs);
    QVERIFY(!m_page->showsStale());
}

void TestEnergyReportingRefresh::tickIsSkippedWhileMasterIsBusy()
{
    const auto data = unitWith({{"autoFlush", true}});
    data->setAddress(UnitAddress);
    bindPage(m_page.get(), data, m_fixture->master);
    QVERIFY(m_page->updatePage());

    // Bank reads at the pace of a real bus keep the master busy past the first ticks.
    constexpr int Reads = 8;
    m_fixture->bus().setTiming(sim::SimBus::Timing::Dali);
    QElapsedTimer elapsed;
    elapsed.start();
    QList<uint16_t> banks[Reads];
    for (QList<uint16_t> &bank : banks)
        m_fixture->master->readBank(DeviceData::Class102, UnitAddress, 0, 0, 16, &bank);
    QVERIFY(m_recorder->waitForJobEnds(Reads, 60000));
    if (elapsed.elapsed() < EnergyReporting::RefreshIntervalMs + 300)
        QSKIP("the bank reads ended before the first tick");

    const QStringList names = m_recorder->names();
    for (int i = 0; i < Reads; ++i)
        QCOMPARE(names.at(i), QString("readBankFinish"));
    QVERIFY(m_page->isRefreshing());
    // The timer went on: a tick after the reads loads.
    QVERIFY(m_recorder->waitForJobEnds(Reads + 1, TickMs));
    QCOMPARE(m_recorder->names().at(Reads), QString("loaderFinish"));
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

    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), TickMs);
    QTest::qWait(500);
    QCOMPARE(m_recorder->jobEnds(), 0);
}

void TestEnergyReportingRefresh::refreshEndsWithoutMaster()
{
    const auto data = unitWith({{"autoFlush", true}});
    bindPage(m_page.get(), data);
    QVERIFY(m_page->updatePage());
    QVERIFY(m_page->isRefreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), TickMs);
    QCOMPARE(data->value("autoFlush"), QVariant(true));
}

QTEST_MAIN(TestEnergyReportingRefresh)
#include "tst_energyreporting_refresh.moc"
