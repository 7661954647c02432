// Jobs the user ends with the synchronisation dialog's close button, on a bus at DALI
// speed: a stopped job counts as a failed one. The window holds of each unit what the bus
// confirmed, the energy page keeps saying its readings are old, and the bus master reports
// no finish (nor an error page: the user stopped it). Each job also runs to its end once,
// to show the checks tell the two apart.

#include "helper_windowbus.h"

#include "gearbanks.h"
#include "simmasterfixture.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "pages/energyreporting.h"
#include "pages/lampinfomation.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <atomic>

namespace {

constexpr int FirstUnit = 0;
constexpr int SecondUnit = 1;
const QList<int> Units {FirstUnit, SecondUnit};
constexpr int Group = 0;

// IEC 62386-251: the nominal input power in bank 1, 2 bytes, W.
constexpr int LuminaireBank = 1;
constexpr int InputPowerLocation = 21;
constexpr int InputPowerWidth = 2;
constexpr quint64 UnitInputPower = 100;
constexpr int TypedInputPower = 4321;
// 50 % on the logarithmic curve.
constexpr int HalfLevel = 229;

constexpr quint64 OldReading = 11111;
constexpr quint64 NewReading = 70000;
constexpr int EnergyBank = 202;

constexpr int BankReadLength = 100;
// First bytes of the forward frames: commands to the first unit, and to group 0.
constexpr quint8 FirstUnitCommand = 0x01;
constexpr quint8 GroupCommand = 0x81;
// Where the stop meets each job: the first frame of a group write (its levels), the third
// query of a read all, the fifth location of a bank read.
constexpr int GroupWriteStopFrame = 1;
constexpr int ReadAllStopFrame = 3;
constexpr int BankReadStopFrame = 5;

// Generous: at DALI speed a read all takes seconds, far more on a busy machine.
constexpr int WaitMs = 60000;

// Frames of the bus log that set DTR1 to the value: each read of a memory bank begins so.
int dtr1Frames(const sim::SimBus &bus, int value)
{
    const quint32 frame = quint32(sim::GearCode::Dtr1) << 8 | quint32(value);
    int count = 0;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        if (entry.bits == 16 && entry.frame == frame)
            ++count;
    }
    return count;
}

int readsOfFirstUnit(const sim::SimBus &bus)
{
    const quint32 frame = quint32(FirstUnitCommand) << 8 | sim::GearCode::ReadMemoryLocation;
    int count = 0;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        if (entry.bits == 16 && entry.frame == frame)
            ++count;
    }
    return count;
}

} // namespace

class tst_MainWindowStoppedJobs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stoppedJobLeavesWhatAFailedOneLeaves_data();
    void stoppedJobLeavesWhatAFailedOneLeaves();

private:
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    QTabWidget *tabs() const { return m_bus->widget<QTabWidget>("DevicePages"); }
    template<class Page> Page *page() const { return m_bus->window()->findChild<Page *>(); }
    void typeInto(QAbstractSpinBox *box, const QString &text);
    // The user's close button on the synchronisation dialog, pressed once the job has
    // reached the count-th frame beginning with firstByte. The job waits on that frame
    // until the stop has reached the bus master's worker, so the stop meets it there
    // however late the window comes to press the button.
    void closeDialogAtFrame(quint8 firstByte, int count);
    // With the first unit's energy page shown and the unit keeping its readings back, ticks
    // the automatic refresh until the page says its readings are old, then unticks it.
    bool refreshFindsReadingsOld();
    bool jobsEnded();

    std::unique_ptr<WindowBus> m_bus;
    std::atomic<bool> m_frameReached {false};
};

void tst_MainWindowStoppedJobs::init()
{
    m_frameReached = false;
}

void tst_MainWindowStoppedJobs::cleanup()
{
    m_bus.reset();
}

void tst_MainWindowStoppedJobs::typeInto(QAbstractSpinBox *box, const QString &text)
{
    QVERIFY(box);
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void tst_MainWindowStoppedJobs::closeDialogAtFrame(quint8 firstByte, int count)
{
    m_frameReached = false;
    QThread *worker = m_bus->master()->thread();
    std::atomic<bool> *reached = &m_frameReached;
    m_bus->bus().faultAfter(firstByte, count, [worker, reached]() {
        *reached = true;
        QDeadlineTimer deadline(WaitMs);
        while (!worker->isInterruptionRequested() && !deadline.hasExpired())
            QThread::msleep(1);
    });
    auto answered = std::make_shared<bool>(false);
    m_bus->dialogs.answer("DeviceSyncDialog", [reached, answered](QDialog *dialog) {
        if (std::exchange(*answered, true))
            return;
        QVERIFY(QTest::qWaitFor([reached]() { return bool(*reached); }, WaitMs));
        auto *close = dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"));
        QVERIFY(close);
        close->click();
    });
}

bool tst_MainWindowStoppedJobs::jobsEnded()
{
    const QSharedPointer<Master> master = m_bus->master();
    if (!QTest::qWaitFor([&master]() { return !master->isBusy(); }, WaitMs))
        return false;
    // An idle master has posted its last report.
    QCoreApplication::sendPostedEvents();
    return true;
}

bool tst_MainWindowStoppedJobs::refreshFindsReadingsOld()
{
    setReadingsSilent(m_bus->gear(FirstUnit), true);
    auto *autoFlush = page<EnergyReporting>()->findChild<QCheckBox *>(QStringLiteral("autoFlush"));
    const auto *old = page<EnergyReporting>()->findChild<QLabel *>(QStringLiteral("RefreshState"));
    autoFlush->click();
    const bool said = QTest::qWaitFor([old]() { return !old->isHidden(); }, WaitMs);
    autoFlush->click();
    return said && jobsEnded();
}

void tst_MainWindowStoppedJobs::stoppedJobLeavesWhatAFailedOneLeaves_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("stopped");

    for (const char *job : {"group write all", "read all, energy page shown", "bank read"}) {
        QTest::newRow(QByteArray(job) + ", stopped") << QString::fromLatin1(job) << true;
        QTest::newRow(QByteArray(job) + ", run to its end") << QString::fromLatin1(job) << false;
    }
}

void tst_MainWindowStoppedJobs::stoppedJobLeavesWhatAFailedOneLeaves()
{
    QFETCH(QString, job);
    QFETCH(bool, stopped);

    // Two luminaires with energy reporting, read and put in group 0 with the group buttons.
    auto bus = std::make_unique<sim::SimBus>();
    for (int address : Units) {
        sim::ControlGear *unit = sim::BusPresets::addMultiPartUnit(*bus, quint8(address));
        putBankNumber(*unit, LuminaireBank, InputPowerLocation, InputPowerWidth, UnitInputPower);
        putActiveEnergy(*unit, OldReading);
    }
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    for (int address : Units) {
        QVERIFY(m_bus->addDevice(address));
        m_bus->select(m_bus->deviceNode(address));
        click("ParamUpdate");
        click("GroupButton_0");
        QVERIFY(m_bus->deviceNodeInGroup(Group, address));
    }
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    const QSharedPointer<Master> master = m_bus->master();
    sim::SimBus &simBus = m_bus->bus();
    auto *energy = page<EnergyReporting>()->findChild<QLabel *>(QStringLiteral("ActiveEnergy"));
    auto *old = page<EnergyReporting>()->findChild<QLabel *>(QStringLiteral("RefreshState"));

    if (job.startsWith(QLatin1String("read all"))) {
        // The page says its readings are old; then the unit answers again, counting on.
        m_bus->select(m_bus->deviceNode(FirstUnit));
        tabs()->setCurrentWidget(page<EnergyReporting>());
        QCOMPARE(energy->text(), QStringLiteral("11111Wh"));
        QVERIFY(refreshFindsReadingsOld());
        setReadingsSilent(m_bus->gear(FirstUnit), false);
        putActiveEnergy(m_bus->gear(FirstUnit), NewReading);
    } else if (job == QLatin1String("group write all")) {
        m_bus->select(m_bus->groupNode(Group));
        QWidget *basic = tabs()->widget(0);
        typeInto(basic->findChild<QDoubleSpinBox *>(QStringLiteral("PoweronLevelValue")),
                 QStringLiteral("50"));
        typeInto(basic->findChild<QDoubleSpinBox *>(QStringLiteral("FailureLevelValue")),
                 QStringLiteral("50"));
        tabs()->setCurrentWidget(page<LampInfomation>());
        typeInto(page<LampInfomation>()->findChild<QSpinBox *>(QStringLiteral("NomialInputPower")),
                 QString::number(TypedInputPower));
    } else {
        m_bus->select(m_bus->deviceNode(FirstUnit));
        m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(true);
        m_bus->widget<QSpinBox>("BankNumberSelect")->setValue(LuminaireBank);
        m_bus->widget<QSpinBox>("StartAddress")->setValue(0);
        m_bus->widget<QSpinBox>("BankOperLength")->setValue(BankReadLength);
    }
    QVERIFY(jobsEnded());

    simBus.setTiming(sim::SimBus::Timing::Dali);
    simBus.clearLog();
    MasterRecorder recorder(master.data());
    m_bus->dialogs.syncRuns.clear();
    if (job == QLatin1String("group write all")) {
        if (stopped)
            closeDialogAtFrame(GroupCommand, GroupWriteStopFrame);
        click("ParamWrite");
    } else if (job.startsWith(QLatin1String("read all"))) {
        if (stopped)
            closeDialogAtFrame(FirstUnitCommand, ReadAllStopFrame);
        click("ParamUpdate");
    } else {
        if (stopped)
            closeDialogAtFrame(FirstUnitCommand, BankReadStopFrame);
        click("BankRead");
    }
    QVERIFY(jobsEnded());
    simBus.setTiming(sim::SimBus::Timing::Instant);

    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
    QCOMPARE(bool(m_frameReached), stopped);
    // The user stopped the job: no error page and no message.
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->dialogs.messages.size(), 0);

    if (job == QLatin1String("group write all")) {
        for (int address : Units) {
            const QByteArray unit = "A" + QByteArray::number(address);
            sim::ControlGear &gear = m_bus->gear(address);
            // The levels go out before the parts' settings, and are not stopped part-way.
            QCOMPARE(int(gear.variables().powerOnLevel), HalfLevel);
            QCOMPARE(int(gear.variables().systemFailureLevel), HalfLevel);
            const quint64 held
                    = bankNumber(gear, LuminaireBank, InputPowerLocation, InputPowerWidth);
            QCOMPARE(held, stopped ? UnitInputPower : quint64(TypedInputPower));

            // What the window holds of the unit is what it holds, or not known.
            const QSharedPointer<DeviceData> record = master->device(address);
            QVERIFY(record);
            const QVariant power = record->value(QLatin1String(ParamKey::NomialInputPower));
            QVERIFY2(!power.isValid() || power.toULongLong() == held, unit);
            if (!stopped)
                QCOMPARE(power.toInt(), TypedInputPower);
            for (const char *key : {ParamKey::PoweronLevel, ParamKey::SystemFailureLevel}) {
                const QVariant level = record->value(QLatin1String(key));
                QVERIFY2(level.isValid() && level.toInt() == HalfLevel, unit + " " + key);
            }
            m_bus->select(m_bus->deviceNode(address));
            tabs()->setCurrentWidget(page<LampInfomation>());
            const auto *box = page<LampInfomation>()->findChild<QSpinBox *>(
                    QStringLiteral("NomialInputPower"));
            const QString shown = box->text();
            if (stopped)
                QVERIFY2(shown == QLatin1String("unknown") || shown == QLatin1String("100W"),
                         qPrintable(unit + " shows " + shown));
            else
                QCOMPARE(shown, QStringLiteral("4321W"));
        }
    } else if (job.startsWith(QLatin1String("read all"))) {
        // A stopped read is no read: the readings it did not reach stay marked as old.
        QCOMPARE(tabs()->currentWidget(), page<EnergyReporting>());
        QCOMPARE(dtr1Frames(simBus, EnergyBank), stopped ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(energy->text(),
                                  stopped ? QStringLiteral("11111Wh") : QStringLiteral("70000Wh"),
                                  WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(old->isHidden(), !stopped, WaitMs);
    } else {
        const int reads = readsOfFirstUnit(simBus);
        if (stopped)
            QVERIFY2(reads >= BankReadStopFrame && reads < BankReadLength,
                     qPrintable(QString::number(reads)));
        else
            QCOMPARE(reads, BankReadLength);
    }
    // Nor does the bus master report a stopped job as finished, to anyone.
    QCOMPARE(recorder.errors(), QList<int>());
    QCOMPARE(recorder.jobEnds(), stopped ? 0 : 1);
}

QTEST_MAIN(tst_MainWindowStoppedJobs)
#include "tst_mainwindow_stoppedjobs.moc"
