// The synchronisation dialog driving a real bus master on a simulated bus: loads, saves and
// bank transfers that succeed or fail, the error texts, and ending a job early.

#include "dialogs/devicesyncdialog.h"
#include "helper_modal.h"
#include "lumoraresources.h"
#include "simmasterfixture.h"

#include "data/paramkeys.h"
#include "master/operationlevel.h"
#include "port/port.h"
#include "port/portregistry.h"
#include "sim/buspresets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int BusyPage = 0;
constexpr int ErrorPage = 1;
// Where the unit keeps its rated lamp life (IEC 62386-253).
constexpr int MaintenanceBank = 207;
constexpr int LampLifeLocation = 4;

// What the dialog showed at one moment.
struct Shown
{
    int page = -1;
    QString title;
    QString windowTitle;
    QString state;
    QString error;
    bool busyBar = false;
};

Shown capture(QDialog *dialog)
{
    Shown shown;
    shown.page
            = dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex();
    shown.title = dialog->findChild<QLabel *>(QStringLiteral("TitleText"))->text();
    shown.windowTitle = dialog->windowTitle();
    shown.state = dialog->findChild<QLabel *>(QStringLiteral("StateHint"))->text();
    shown.error = dialog->findChild<QLabel *>(QStringLiteral("ErrorHnt"))->text();
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    shown.busyBar = bar->minimum() == 0 && bar->maximum() == 0;
    return shown;
}

int currentPage(QDialog *dialog)
{
    return dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex();
}

// Waits for the error page of the dialog, notes what it shows and closes it the given way.
void closeErrorPage(DeviceSyncDialog *dialog, Shown *shown, bool byCloseButton = false)
{
    whenReady(
            dialog, [dialog]() { return dialog->isVisible() && currentPage(dialog) == ErrorPage; },
            [dialog, shown, byCloseButton]() {
                *shown = capture(dialog);
                if (byCloseButton)
                    dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
                else
                    dialog->findChild<QPushButton *>(QStringLiteral("OK_pushbutton"))->click();
            });
}

// Ends a modal run that went on too long, so a broken dialog fails the test instead of
// hanging it.
struct Watchdog
{
    explicit Watchdog(QDialog *dialog, int ms = 20000)
    {
        QTimer::singleShot(ms, dialog, [this, dialog]() {
            fired = true;
            dialog->hide();
        });
    }
    bool fired = false;
};

// Holds the bus from another thread until released, so that a job started meanwhile is
// certainly still running when the next one is requested. It lets go by itself after a
// while, so that a dialog that waits for that job fails the test instead of hanging it.
class BusHold
{
public:
    explicit BusHold(const QSharedPointer<Port> &port)
        : m_thread([port, this]() {
            const Port::TransactionLock lock = port->lockTransactions();
            m_held = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_released && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        })
    {
        while (!m_held)
            QThread::msleep(1);
    }
    ~BusHold() { release(); }
    void release()
    {
        m_released = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_held {false};
    std::atomic<bool> m_released {false};
    std::thread m_thread;
};

// Notes every time the dialog shows its error page, and closes it as a user would.
struct ErrorPageWatch
{
    explicit ErrorPageWatch(DeviceSyncDialog *dialog) { watch(dialog); }
    void watch(DeviceSyncDialog *dialog)
    {
        whenReady(
                dialog,
                [dialog]() { return dialog->isVisible() && currentPage(dialog) == ErrorPage; },
                [this, dialog]() {
                    shown.append(capture(dialog));
                    dialog->findChild<QPushButton *>(QStringLiteral("OK_pushbutton"))->click();
                    watch(dialog);
                },
                60000);
    }
    QList<Shown> shown;
};

QStringList sortedKeys(const DeviceData &data)
{
    QStringList keys = data.params().keys();
    keys.sort();
    return keys;
}

} // namespace

class tst_DeviceSyncDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutMasterNothingHappens();
    void loadSucceedsAndClosesItself();
    void loadFailureShowsErrorUntilUserCloses();
    void saveSucceeds();
    void saveFailureShowsError();
    void bankReadSucceeds();
    void bankReadWithBadArgumentsFails();
    void bankWrite_data();
    void bankWrite();
    void errorTexts_data();
    void errorTexts();
    void rebindingKeepsOneConnectionEach();
    void endingBankReadEarlyStopsJob_data();
    void endingBankReadEarlyStopsJob();
    void escapeDuringLoadStopsJob();
    void jobBehindBackgroundLoadEndsWithItsOwnOutcome_data();
    void jobBehindBackgroundLoadEndsWithItsOwnOutcome();
    void laterBackgroundJobsNeverReachTheDialog();
    void closingWhileWaitingLeavesTheOtherJobAlone();

private:
    std::unique_ptr<SimMasterFixture> m_fixture;
};

void tst_DeviceSyncDialog::initTestCase()
{
    initLumoraResources();
}

void tst_DeviceSyncDialog::init()
{
    // The error texts need no bus; every other test gets a fresh one.
    if (QByteArray(QTest::currentTestFunction()) == "errorTexts")
        return;
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
}

void tst_DeviceSyncDialog::cleanup()
{
    m_fixture.reset();
}

void tst_DeviceSyncDialog::withoutMasterNothingHappens()
{
    DeviceSyncDialog dialog;
    QVERIFY(!dialog.setMaster(QWeakPointer<Master>()));
    QList<uint16_t> values;
    QVERIFY(!dialog.readBank(DeviceData::Class102, 0, 0, 0, 3, &values));
    dialog.load(m_fixture->master->createDevice(DeviceData::Class102, 0), 0, -1);
    QVERIFY(dialog.isHidden());
    QVERIFY(values.isEmpty());

    // A master that is gone counts as none.
    QWeakPointer<Master> gone;
    {
        QSharedPointer<Master> temporary(new Master(PortRegistry::UsbPortType));
        gone = temporary;
    }
    QVERIFY(!dialog.setMaster(gone));
    dialog.save(QSharedPointer<DeviceData>(new DeviceData(DeviceData::Class102, 0)), 0, -1);
    QVERIFY(dialog.isHidden());
}

void tst_DeviceSyncDialog::loadSucceedsAndClosesItself()
{
    DeviceSyncDialog dialog;
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 0);
    m_fixture->master->setOperationLevel(QueryDeviceTypes);
    QVERIFY(dialog.setMaster(m_fixture->master));

    Shown busy;
    whenShown(&dialog, [&]() { busy = capture(&dialog); });
    Watchdog watchdog(&dialog);
    dialog.load(device, 0, -1);

    QVERIFY(!watchdog.fired);
    QVERIFY(dialog.isHidden());
    QCOMPARE(busy.page, BusyPage);
    QCOMPARE(busy.title, QStringLiteral("从设备加载参数"));
    QCOMPARE(busy.state, QStringLiteral("正在加载设备数据，请稍后..."));
    QVERIFY(busy.busyBar);
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)),
             (QList<int> {6, 49, 50, 51, 52}));
    // Closing let go of the master: without a new binding the next load does nothing.
    QVERIFY(m_fixture->waitIdle());
    dialog.load(device, 0, -1);
    QVERIFY(dialog.isHidden());
}

void tst_DeviceSyncDialog::loadFailureShowsErrorUntilUserCloses()
{
    DeviceSyncDialog dialog;
    // No unit answers at address 9.
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 9);
    m_fixture->master->setOperationLevel(QueryDeviceTypes);
    QVERIFY(dialog.setMaster(m_fixture->master));

    bool returned = false;
    bool returnedWhileShown = true;
    Shown error;
    whenReady(
            &dialog,
            [&dialog]() { return dialog.isVisible() && currentPage(&dialog) == ErrorPage; },
            [&]() {
                returnedWhileShown = returned;
                error = capture(&dialog);
                // The page stays until the user acts.
                QTest::qWait(100);
                dialog.findChild<QPushButton *>(QStringLiteral("OK_pushbutton"))->click();
            });
    Watchdog watchdog(&dialog);
    dialog.load(device, 0, -1);
    returned = true;

    QVERIFY(!watchdog.fired);
    QVERIFY(!returnedWhileShown);
    QCOMPARE(error.page, ErrorPage);
    QCOMPARE(error.windowTitle, QStringLiteral("加载错误"));
    QCOMPARE(error.error, QStringLiteral("加载错误,请检查电气连接是否正常后重试!"));
    QVERIFY(dialog.isHidden());

    // The next job starts on the busy page again.
    QVERIFY(dialog.setMaster(m_fixture->master));
    Shown busy;
    whenShown(&dialog, [&]() { busy = capture(&dialog); });
    closeErrorPage(&dialog, &error);
    dialog.load(device, 0, -1);
    QCOMPARE(busy.page, BusyPage);
}

void tst_DeviceSyncDialog::saveSucceeds()
{
    DeviceSyncDialog dialog;
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 0);
    device->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    m_fixture->master->setOperationLevel(BasicParameters);
    QVERIFY(dialog.setMaster(m_fixture->master));

    Shown busy;
    whenShown(&dialog, [&]() { busy = capture(&dialog); });
    Watchdog watchdog(&dialog);
    dialog.save(device, 0, -1);

    QVERIFY(!watchdog.fired);
    QVERIFY(dialog.isHidden());
    QCOMPARE(busy.title, QStringLiteral("保存参数到设备"));
    QCOMPARE(busy.state, QStringLiteral("正在保存设备数据，请稍后..."));
    QVERIFY(m_fixture->waitIdle());
    QCOMPARE(int(m_fixture->bus().gear(0)->variables().maxLevel), 200);
}

void tst_DeviceSyncDialog::saveFailureShowsError()
{
    DeviceSyncDialog dialog;
    // The master has no loader for this device class, so the save fails.
    const QSharedPointer<DeviceData> device(new DeviceData(5, 0));
    m_fixture->master->setOperationLevel(BasicParameters);
    QVERIFY(dialog.setMaster(m_fixture->master));

    Shown error;
    closeErrorPage(&dialog, &error, true);
    Watchdog watchdog(&dialog);
    dialog.save(device, 0, -1);

    QVERIFY(!watchdog.fired);
    QCOMPARE(error.windowTitle, QStringLiteral("保存错误"));
    QCOMPARE(error.error, QStringLiteral("保存错误,请检查电气连接是否正常后重试!"));
    QVERIFY(dialog.isHidden());
}

void tst_DeviceSyncDialog::bankReadSucceeds()
{
    DeviceSyncDialog dialog;
    QVERIFY(dialog.setMaster(m_fixture->master));
    QList<uint16_t> values;
    Shown busy;
    whenShown(&dialog, [&]() { busy = capture(&dialog); });
    Watchdog watchdog(&dialog);
    QVERIFY(dialog.readBank(DeviceData::Class102, 0, 0, 0, 3, &values));

    QVERIFY(!watchdog.fired);
    QCOMPARE(busy.windowTitle, QStringLiteral("读BANK"));
    QCOMPARE(busy.state, QStringLiteral("正在加载BANK数据，请稍后..."));
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0), uint16_t(m_fixture->bus().gear(0)->bank(0).at(0)));

    // The master is still known: the next bank read needs no new binding.
    values.clear();
    QVERIFY(dialog.readBank(DeviceData::Class102, 0, 1, 0, 2, &values));
    QCOMPARE(values.size(), 2);
}

void tst_DeviceSyncDialog::bankReadWithBadArgumentsFails()
{
    DeviceSyncDialog dialog;
    QVERIFY(dialog.setMaster(m_fixture->master));
    QList<uint16_t> values;
    Shown error;
    closeErrorPage(&dialog, &error);
    Watchdog watchdog(&dialog);
    QVERIFY(!dialog.readBank(DeviceData::Class102, 0, 0, -1, 3, &values));

    QVERIFY(!watchdog.fired);
    QCOMPARE(error.windowTitle, QStringLiteral("BANK错误"));
    QCOMPARE(error.error, QStringLiteral("BANK操作参数错误,请检查长度和偏移量后重试操作!"));
    QVERIFY(values.isEmpty());
}

void tst_DeviceSyncDialog::bankWrite_data()
{
    QTest::addColumn<bool>("busError");
    QTest::newRow("written") << false;
    QTest::newRow("bus error") << true;
}

void tst_DeviceSyncDialog::bankWrite()
{
    QFETCH(bool, busError);
    DeviceSyncDialog dialog;
    QVERIFY(dialog.setMaster(m_fixture->master));
    m_fixture->bus().setBusError(busError);

    Shown busy;
    Shown error;
    whenShown(&dialog, [&]() { busy = capture(&dialog); });
    if (busError)
        closeErrorPage(&dialog, &error);
    Watchdog watchdog(&dialog);
    dialog.writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, 0, 1, 9,
                     QList<uint16_t> {0x12, 0x34});

    QVERIFY(!watchdog.fired);
    QVERIFY(dialog.isHidden());
    QCOMPARE(busy.windowTitle, QStringLiteral("写BANK"));
    QCOMPARE(busy.state, QStringLiteral("正在保存BANK数据，请稍后..."));
    if (busError) {
        QCOMPARE(error.windowTitle, QStringLiteral("BANK写入错误"));
        QCOMPARE(error.error, QStringLiteral("BANK写入错误,请检查电气连接是否正常后重试!"));
    } else {
        QCOMPARE(int(m_fixture->bus().gear(0)->bank(1).at(9)), 0x12);
        QCOMPARE(int(m_fixture->bus().gear(0)->bank(1).at(10)), 0x34);
    }
}

void tst_DeviceSyncDialog::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("load") << 0 << "加载错误"
                          << "加载错误,请检查电气连接是否正常后重试!";
    QTest::newRow("save") << 1 << "保存错误"
                          << "保存错误,请检查电气连接是否正常后重试!";
    QTest::newRow("bank read") << 2 << "BANK读取错误"
                               << "BANK读取错误,请检查电气连接是否正常后重试!";
    QTest::newRow("bank write") << 3 << "BANK写入错误"
                                << "BANK写入错误,请检查电气连接是否正常后重试!";
    QTest::newRow("bank arguments") << 4 << "BANK错误"
                                    << "BANK操作参数错误,请检查长度和偏移量后重试操作!";
    QTest::newRow("no such bank") << 5 << "BANK错误"
                                  << "指定的BANK可能不存在,请确认该BANK是否存在后重试操作!";
    QTest::newRow("beyond the bank") << 6 << "BANK错误"
                                     << "指定的偏移量超出了BANK的真实大小!";
    QTest::newRow("scene load") << 7 << "场景加载错误"
                                << "场景加载出错,请检查光标位置处的设备是否存在!";
    QTest::newRow("scene save") << 8 << "场景保存错误"
                                << "场景保存出错,请检查电气连接是否正常后重试!";
    QTest::newRow("colour not sent") << 9 << "颜色未写入"
                                     << "其余参数已写入。";
    QTest::newRow("unknown") << 10 << ""
                             << "";
}

void tst_DeviceSyncDialog::errorTexts()
{
    QFETCH(int, code);
    DeviceSyncDialog dialog;
    Shown error;
    closeErrorPage(&dialog, &error);
    Watchdog watchdog(&dialog);
    // An error that arrives with no job waiting opens the dialog by itself.
    dialog.errorHandle(Master::ErrorCode(code));

    QVERIFY(!watchdog.fired);
    QCOMPARE(error.page, ErrorPage);
    QTEST(error.windowTitle, "title");
    QTEST(error.error, "text");
    QVERIFY(dialog.isHidden());
}

void tst_DeviceSyncDialog::rebindingKeepsOneConnectionEach()
{
    DeviceSyncDialog dialog;
    QueuedCallCounter calls(&dialog);
    for (int i = 0; i < 3; ++i)
        QVERIFY(dialog.setMaster(m_fixture->master));
    QList<uint16_t> values;
    QVERIFY(dialog.readBank(DeviceData::Class102, 0, 0, 0, 1, &values));
    QTest::qWait(50);
    QCOMPARE(calls.count, 1); // one accept

    // One error, one call: counted while the error page is up.
    for (int i = 0; i < 3; ++i)
        QVERIFY(dialog.setMaster(m_fixture->master));
    calls.count = 0;
    const QSharedPointer<DeviceData> missing
            = m_fixture->master->createDevice(DeviceData::Class102, 9);
    m_fixture->master->setOperationLevel(QueryDeviceTypes);
    int errorCalls = -1;
    whenReady(
            &dialog,
            [&dialog]() { return dialog.isVisible() && currentPage(&dialog) == ErrorPage; },
            [&]() {
                QTest::qWait(50);
                errorCalls = calls.count;
                dialog.findChild<QPushButton *>(QStringLiteral("OK_pushbutton"))->click();
            });
    Watchdog watchdog(&dialog);
    dialog.load(missing, 0, -1);
    QVERIFY(!watchdog.fired);
    QCOMPARE(errorCalls, 1);
}

void tst_DeviceSyncDialog::endingBankReadEarlyStopsJob_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close button") << false;
}

void tst_DeviceSyncDialog::endingBankReadEarlyStopsJob()
{
    QFETCH(bool, byEscape);
    // On a bus at DALI speed, 200 locations take seconds.
    m_fixture->bus().setTiming(sim::SimBus::Timing::Dali);
    DeviceSyncDialog dialog;
    QVERIFY(dialog.setMaster(m_fixture->master));
    QList<uint16_t> values;
    whenModalShown(&dialog, [byEscape](QDialog *d) {
        QTest::qWait(150);
        if (byEscape)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    });
    Watchdog watchdog(&dialog);
    QVERIFY(!dialog.readBank(DeviceData::Class102, 0, 0, 0, 200, &values));

    // The job ended before the call returned, and nothing writes the list any more.
    QVERIFY(!watchdog.fired);
    QVERIFY(!m_fixture->master->isBusy());
    const int read = values.size();
    QVERIFY(read < 200);
    QTest::qWait(300);
    QCOMPARE(values.size(), read);
    // What the stopped job reported does not bring the dialog back.
    QVERIFY(dialog.isHidden());
    QVERIFY(!QApplication::activeModalWidget());

    // A new job can start and runs to its end.
    m_fixture->bus().setTiming(sim::SimBus::Timing::Instant);
    QVERIFY(dialog.setMaster(m_fixture->master));
    values.clear();
    QVERIFY(dialog.readBank(DeviceData::Class102, 0, 0, 0, 2, &values));
    QCOMPARE(values.size(), 2);
}

void tst_DeviceSyncDialog::escapeDuringLoadStopsJob()
{
    // Another thread holds the bus for a while, so the load is still waiting for it when
    // the user presses Escape; the load then fails, as no unit has address 9.
    const QSharedPointer<Port> port = m_fixture->port();
    std::atomic<bool> held {false};
    std::thread holder([port, &held]() {
        const Port::TransactionLock lock = port->lockTransactions();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    });
    while (!held)
        QThread::msleep(1);

    DeviceSyncDialog dialog;
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 9);
    m_fixture->master->setOperationLevel(QueryDeviceTypes);
    QVERIFY(dialog.setMaster(m_fixture->master));
    whenModalShown(&dialog, [](QDialog *d) {
        QTest::qWait(150);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    Watchdog watchdog(&dialog);
    dialog.load(device, 0, -1);
    // The job had ended when the call returned; nothing writes the device's parameters.
    const bool busyAfterReturn = m_fixture->master->isBusy();
    holder.join();
    QVERIFY(!watchdog.fired);
    QVERIFY(!busyAfterReturn);
    const QVariantHash params = device->params();
    // The failure of the job the user ended does not reopen the dialog.
    bool reopened = false;
    whenReady(
            &dialog, [&dialog]() { return dialog.isVisible(); },
            [&]() {
                reopened = true;
                dialog.close();
            },
            500);
    QTest::qWait(400);
    QVERIFY(!reopened);
    QCOMPARE(device->params(), params);
    QVERIFY(dialog.isHidden());
}

void tst_DeviceSyncDialog::jobBehindBackgroundLoadEndsWithItsOwnOutcome_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("backgroundFails");
    QTest::addColumn<bool>("jobFails");

    QTest::newRow("load") << false << false << false;
    QTest::newRow("load behind a failing load") << false << true << false;
    QTest::newRow("save") << true << false << false;
    QTest::newRow("save that fails") << true << false << true;
}

void tst_DeviceSyncDialog::jobBehindBackgroundLoadEndsWithItsOwnOutcome()
{
    QFETCH(bool, save);
    QFETCH(bool, backgroundFails);
    QFETCH(bool, jobFails);
    const QSharedPointer<Master> master = m_fixture->master;
    DeviceSyncDialog dialog;
    ErrorPageWatch errors(&dialog);
    Watchdog watchdog(&dialog, 60000);

    // What the dialog's load stores when it runs alone. Two of the unit's parts are enough
    // to have a part loader left after the first job has ended.
    const QVariantList unitTypes {6u, 52u};
    const QSharedPointer<DeviceData> alone(new DeviceData(DeviceData::Class102, 0));
    alone->setValue(QLatin1String(ParamKey::DeviceTypes), unitTypes);
    if (!save) {
        master->setOperationLevel(AllParameters);
        QVERIFY(dialog.setMaster(master));
        dialog.load(alone, 0, -1);
        QVERIFY(errors.shown.isEmpty());
        QVERIFY(sortedKeys(*alone).size() > 40);
    }

    // At DALI speed the dialog's job lasts long after the first job's end has arrived.
    m_fixture->bus().setTiming(sim::SimBus::Timing::Dali);
    // The energy page's refresh: a part-252 load without a dialog, of the unit at 0 or of a
    // unit that is not there.
    const QSharedPointer<DeviceData> refreshed(
            new DeviceData(DeviceData::Class102, backgroundFails ? 9 : 0));
    refreshed->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {51u});
    // A device class without a loader makes the save fail. A save writes the maximum level
    // first and the lamp life (part 253) last.
    const QSharedPointer<DeviceData> device(
            new DeviceData(jobFails ? 5 : int(DeviceData::Class102), 0));
    constexpr int WrittenMaxLevel = 200;
    constexpr int WrittenLampLife = 0x21;
    device->setValue(QLatin1String(ParamKey::DeviceTypes), unitTypes);
    if (save) {
        device->setValue(QLatin1String(ParamKey::MaxLevel), WrittenMaxLevel);
        device->setValue(QLatin1String(ParamKey::LampLife), WrittenLampLife);
    }
    MasterRecorder recorder(master.data());
    BusHold hold(m_fixture->port());
    master->setOperationLevel(Part252Parameters);
    master->load(refreshed, DALI_Instruction::ShortAddress, -1);

    master->setOperationLevel(AllParameters);
    QVERIFY(dialog.setMaster(master));
    whenShown(&dialog, [&hold, master]() {
        hold.release();
        // As a refresh tick between the two jobs would: the dialog's job keeps the level it
        // was asked with.
        master->setOperationLevel(Part252Parameters);
    });
    if (save)
        dialog.save(device, 0, -1);
    else
        dialog.load(device, 0, -1);
    QVERIFY(m_fixture->waitIdle());

    QVERIFY(!watchdog.fired);
    QVERIFY(dialog.isHidden());
    // Both jobs ran to their end, each with its own outcome.
    QCOMPARE(recorder.jobEnds(), 2);
    QCOMPARE(recorder.errors().size(), int(backgroundFails) + int(jobFails));
    if (jobFails) {
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.at(0).windowTitle, QStringLiteral("保存错误"));
    } else {
        // The background load's failure is not the dialog's.
        QVERIFY(errors.shown.isEmpty());
    }
    if (!save) {
        QCOMPARE(sortedKeys(*device), sortedKeys(*alone));
    } else if (!jobFails) {
        QCOMPARE(int(m_fixture->bus().gear(0)->variables().maxLevel), WrittenMaxLevel);
        QCOMPARE(int(m_fixture->bus().gear(0)->bank(MaintenanceBank).at(LampLifeLocation)),
                 WrittenLampLife);
    }
}

void tst_DeviceSyncDialog::laterBackgroundJobsNeverReachTheDialog()
{
    const QSharedPointer<Master> master = m_fixture->master;
    DeviceSyncDialog dialog;
    QVERIFY(dialog.setMaster(master));
    QList<uint16_t> values;
    QVERIFY(dialog.readBank(DeviceData::Class102, 0, 0, 0, 3, &values));

    // Loads without a dialog, a failing one and a succeeding one, and a bank read queued
    // behind them; at DALI speed each one's end arrives while the next one runs.
    m_fixture->bus().setTiming(sim::SimBus::Timing::Dali);
    bool shown = false;
    whenReady(
            &dialog, [&dialog]() { return dialog.isVisible(); },
            [&]() {
                shown = true;
                dialog.close();
            },
            60000);
    MasterRecorder recorder(master.data());
    const QSharedPointer<DeviceData> missing(new DeviceData(DeviceData::Class102, 9));
    const QSharedPointer<DeviceData> present(new DeviceData(DeviceData::Class102, 0));
    for (const QSharedPointer<DeviceData> &device : {missing, present})
        device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {51u});
    QList<uint16_t> queued;
    {
        BusHold hold(m_fixture->port());
        master->setOperationLevel(Part252Parameters);
        master->load(missing, DALI_Instruction::ShortAddress, -1);
        master->load(present, DALI_Instruction::ShortAddress, -1);
        master->readBank(DeviceData::Class102, 0, 0, 0, 2, &queued);
    }
    QVERIFY(recorder.waitForJobEnds(3, 30000));
    QVERIFY(m_fixture->waitIdle());

    QVERIFY(!shown);
    QVERIFY(dialog.isHidden());
    QCOMPARE(recorder.names(),
             (QStringList {QStringLiteral("error"), QStringLiteral("loaderFinish"),
                           QStringLiteral("readBankFinish")}));
    QCOMPARE(queued.size(), 2);
}

void tst_DeviceSyncDialog::closingWhileWaitingLeavesTheOtherJobAlone()
{
    const QSharedPointer<Master> master = m_fixture->master;
    const QSharedPointer<DeviceData> refreshed(new DeviceData(DeviceData::Class102, 0));
    refreshed->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {51u});
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    MasterRecorder recorder(master.data());
    BusHold hold(m_fixture->port());
    master->setOperationLevel(Part252Parameters);
    master->load(refreshed, DALI_Instruction::ShortAddress, -1);

    // The user gives up while the dialog still waits for the refresh to end.
    DeviceSyncDialog dialog;
    master->setOperationLevel(AllParameters);
    QVERIFY(dialog.setMaster(master));
    Shown waiting;
    whenModalShown(&dialog, [&waiting](QDialog *d) {
        waiting = capture(d);
        d->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    });
    Watchdog watchdog(&dialog);
    dialog.load(device, 0, -1);
    hold.release();
    QVERIFY(m_fixture->waitIdle());

    QVERIFY(!watchdog.fired);
    QCOMPARE(waiting.page, BusyPage);
    QVERIFY(dialog.isHidden());
    // The refresh ran to its end; the dialog's load never started.
    QCOMPARE(recorder.names(), QStringList {QStringLiteral("loaderFinish")});
    QVERIFY(refreshed->params().contains(QLatin1String(ParamKey::ActiveEnergy)));
    QVERIFY(device->params().isEmpty());
}

QTEST_MAIN(tst_DeviceSyncDialog)
#include "tst_devicesyncdialog.moc"
