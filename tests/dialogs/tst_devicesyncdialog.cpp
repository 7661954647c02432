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
    void bankReadSucceedsAndStaysBound();
    void bankReadWithBadArgumentsFails();
    void bankWrite_data();
    void bankWrite();
    void errorTexts_data();
    void errorTexts();
    void rebindingKeepsOneConnectionEach();
    void endingBankReadEarlyStopsJob_data();
    void endingBankReadEarlyStopsJob();
    void escapeDuringLoadStopsJob();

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
    // Closing waited for the worker and let go of the master.
    QVERIFY(!m_fixture->master->isBusy());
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
    QVERIFY(!m_fixture->master->isBusy());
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

void tst_DeviceSyncDialog::bankReadSucceedsAndStaysBound()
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

    // Still bound: the next bank read needs no new binding.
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
    QTest::newRow("unknown") << 9 << ""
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

QTEST_MAIN(tst_DeviceSyncDialog)
#include "tst_devicesyncdialog.moc"
