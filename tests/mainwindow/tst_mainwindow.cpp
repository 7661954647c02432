// Tests of the main window on a simulated installation: its form and slot wiring, the state
// it starts in, the link state it shows, tree navigation, tool pages, help, the language
// switch and its teardown.

#include "lumoraresources.h"
#include "mainwindow/mainwindow.h"
#include "master/corestartup.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "mainwindow/programentry.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "simbusfixture.h"
#include "mainwindow/softwaresettings.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// This shared limit applies to both waitForStatus and waitForLink.
const int ConnectTimeoutMs = 10000;

// Receives the URLs the window hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // The URLs are kept in the order the window hands them over.
    QList<QUrl> urls;

public slots:
    // setUrlHandler looks this slot up by the name "open", so the slot must keep that name and its
    // QUrl parameter.
    void open(const QUrl &url) { urls.append(url); }
};

bool isInsideDialog(const QObject *object)
{
    // Walks from the object up through its parents and is true if any of them is a QDialog. This
    // keeps a dialog's child whose name matches a window widget's from counting as a second
    // sender.
    for (const QObject *o = object; o; o = o->parent()) {
        if (qobject_cast<const QDialog *>(o))
            return true;
    }
    return false;
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyFormSlotFindsItsSender();
    void formWidgets_data();
    void formWidgets();
    void startsOnTheBusWithTheFormsInitialState();
    void linkStateFollowsTheInterface();
    void busShortChangesOnlyTextAndColour();
    void searchFollowsTheLinkOnceBlinkingEnds();
    void blinkEndedByItsDeviceGoingLeavesTheBlinkingState();
    void deletingTheBlinkingUnitsAddressEndsTheBlink_data();
    void deletingTheBlinkingUnitsAddressEndsTheBlink();
    void treeNavigationSwitchesPages();
    void toolPagesSwitchTheWorkPages();
    void helpOpensOnlyAManualThatExists();
    void languageSwitchStoresTheChoiceAndRestarts();
    void dialogCloseButtonsCloseOnlyTheirDialog_data();
    void dialogCloseButtonsCloseOnlyTheirDialog();
    void destroyingTheWindowClosesQuickDimming();
    void firstShowFitsTheScreen();
    void captionDoubleClickMaximisesAndRestores_data();
    void captionDoubleClickMaximisesAndRestores();

private:
    // Unlike ConsoleWindow::widget, a missing name here only produces a warning and yields
    // nullptr.
    template<class T> T *widget(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no widget %s", name);
        return found;
    }
    TreeView *tree() const { return widget<TreeView>("treeView"); }
    TreeModel *model() const { return qobject_cast<TreeModel *>(tree()->model()); }
    QModelIndex indexOf(NodeItem *node) const;
    QSharedPointer<Master> master() const;
    QString statusText() const { return widget<QLabel>("StatusText")->text(); }
    bool waitForStatus(const QString &text) const;
    bool waitForLink() const;
    // Lists the bus's unit at the address on the device list and makes its row current.
    void chooseDeviceRow(int address);

    std::unique_ptr<SimBusFixture> m_bus;
    std::unique_ptr<MainWindow> m_window;
};

// Uses the same recursive root-down construction as the helpers: a null node or the root gives the
// root index.
QModelIndex tst_MainWindow::indexOf(NodeItem *node) const
{
    if (!node || node->type() == NodeItem::RootNode)
        return model()->rootIndex();
    return model()->index(node->row(), 0, indexOf(node->parentNode()));
}

QSharedPointer<Master> tst_MainWindow::master() const
{
    return model()->busNode()->objectAs<Master>().toStrongRef();
}

bool tst_MainWindow::waitForStatus(const QString &text) const
{
    // qWaitFor keeps the event loop running between checks, so the window can update its label
    // while the test waits.
    return QTest::qWaitFor([&]() { return statusText() == text; }, ConnectTimeoutMs);
}

// Both labels must agree. The status alone would pass as soon as the port opens, before the
// interface can carry frames.
bool tst_MainWindow::waitForLink() const
{
    // The window shows an open interface as connected at once; the interface's report
    // after the handshake brings the firmware version.
    auto *firmware = widget<QLabel>("DeviceFirmwareVersion");
    return QTest::qWaitFor(
            [&]() {
                return statusText() == QStringLiteral("设备已连接") && !firmware->text().isEmpty()
                        && firmware->text() != QStringLiteral("-");
            },
            ConnectTimeoutMs);
}

void tst_MainWindow::initTestCase()
{
    // Runs once for the whole test case, while init runs before every test.
    initCoreLibrary();
    initLumoraResources();
}

void tst_MainWindow::init()
{
    // The settings file is removed so that each test starts from fresh settings;
    // startsOnTheBusWithTheFormsInitialState checks that the window writes it again.
    QFile::remove(SoftwareSettings::DefaultPath);
    m_bus = std::make_unique<SimBusFixture>(sim::BusPresets::demoBus());
    m_bus->registerAsUsbPort();
    m_window = std::make_unique<MainWindow>();
    // Selecting a unit would otherwise read it from the bus through a modal dialog.
    widget<QAbstractButton>("AutoLoading")->setChecked(false);
    m_window->show();
}

void tst_MainWindow::cleanup()
{
    // The window is destroyed before the bus, in the same order as ConsoleWindow's destructor.
    m_window.reset();
    m_bus.reset();
}

void tst_MainWindow::everyFormSlotFindsItsSender()
{
    QList<QObject *> candidates;
    // findChildren searches recursively, so widgets nested inside frames and pages are candidates.
    // Objects without a name can never match an on_ slot, so they are skipped.
    for (QObject *child : m_window->findChildren<QObject *>()) {
        if (!child->objectName().isEmpty() && !isInsideDialog(child))
            candidates.append(child);
    }

    const QMetaObject *meta = m_window->metaObject();
    int checked = 0;
    // Starting at methodOffset limits the loop to methods that MainWindow itself declares, not the
    // ones it inherits from QWidget.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        const QByteArray name = slot.name();
        if (slot.methodType() != QMetaMethod::Slot || !name.startsWith("on_"))
            continue;
        ++checked;
        QStringList senders;
        for (QObject *child : qAsConst(candidates)) {
            // For example, take the slot on_Save_ShortAddress_clicked() and the widget
            // Save_ShortAddress. The prefix is "on_Save_ShortAddress_", the remainder is
            // "clicked()", and the signal name is "clicked". A widget named "Save" would instead
            // leave "ShortAddress_clicked", and since no widget has that signal, it would not
            // count.
            const QByteArray prefix = "on_" + child->objectName().toLatin1() + '_';
            if (!name.startsWith(prefix))
                continue;
            const QByteArray signalSignature
                    = slot.methodSignature().mid(prefix.size()); // "clicked()", "toggled(bool)"
            const QByteArray signalName = signalSignature.left(signalSignature.indexOf('('));
            const QMetaObject *childMeta = child->metaObject();
            // The loop starts at 0, so inherited signals such as QAbstractButton::clicked are
            // found too. checkConnectArgs accepts a slot that takes fewer arguments than the
            // signal provides.
            for (int s = 0; s < childMeta->methodCount(); ++s) {
                const QMetaMethod signal = childMeta->method(s);
                if (signal.methodType() == QMetaMethod::Signal && signal.name() == signalName
                    && QMetaObject::checkConnectArgs(signal, slot)) {
                    senders.append(child->objectName());
                    // Overloaded signals with the same name still add the widget only once.
                    break;
                }
            }
        }
        // Exactly one sender is required: a slot with none would never be called, and two senders
        // would mean two widgets claim the same slot.
        QVERIFY2(senders.size() == 1,
                 qPrintable(QStringLiteral("%1 has %2 senders: %3")
                                    .arg(QLatin1String(slot.methodSignature()))
                                    .arg(senders.size())
                                    .arg(senders.join(QLatin1Char(',')))));
    }
    // This guards against a pass with nothing checked, for example if no on_ slots were found at
    // all.
    QVERIFY(checked > 0);
}

void tst_MainWindow::formWidgets_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QVariant>("maximum");
    QTest::addColumn<int>("items"); // combo box entries, -1 elsewhere

    // Bounds are stored as doubles so that integer boxes, double boxes and sliders all compare in
    // the same way.
    const auto range = [](const char *name, const char *cls, double lo, double hi) {
        QTest::newRow(name) << QString::fromLatin1(cls) << QVariant(lo) << QVariant(hi) << -1;
    };
    const auto combo = [](const char *name, int items) {
        QTest::newRow(name) << QStringLiteral("QComboBox") << QVariant() << QVariant() << items;
    };
    const auto plain = [](const char *name, const char *cls) {
        QTest::newRow(name) << QString::fromLatin1(cls) << QVariant() << QVariant() << -1;
    };

    plain("treeView", "TreeView");
    plain("DeviceTable", "TableView");
    plain("Bank_TableView", "BankTableView");
    plain("InstructionTableView", "InstructionsTable");
    plain("StartPosiniton_btn", "QPushButton");
    plain("DeviceInfomation", "QGroupBox");
    plain("OENSN_Read", "QPushButton");
    plain("OENSN_Write", "QPushButton");
    plain("ToolBar_language", "QToolButton");
    plain("ToolPage", "QStackedWidget");
    plain("PageStacked", "QStackedWidget");
    plain("DevicePages", "QTabWidget");
    plain("InstructionSplitter", "QSplitter");
    range("IntervalTime", "QSpinBox", 1, 120);
    range("DeviceAddressSelect", "QSpinBox", 0, 63);
    range("LightValue", "QDoubleSpinBox", 0, 100);
    range("LightSlider", "QSlider", 0, 254);
    range("ColorTempValue", "QSpinBox", 1000, 20000);
    range("ColorTempSlider", "QSlider", 50, 10000);
    range("ExecuteCount", "QSpinBox", 0, 1000);
    range("AddressInput", "QSpinBox", 0, 63);
    range("Instruction102Code", "QSpinBox", 0, 65535);
    range("Instruction103Code", "QSpinBox", 0, 429496729);
    range("LightValue_2", "QDoubleSpinBox", 0, 100);
    range("LightSlider_2", "QSlider", 0, 254);
    range("InstructionParam", "QSpinBox", 0, 255);
    range("DTR0Input", "QSpinBox", 0, 255);
    range("DTR1Input", "QSpinBox", 0, 255);
    range("DTR2Input", "QSpinBox", 0, 255);
    range("SendDelay", "QSpinBox", 0, 999999999);
    range("InstructionACK", "QSpinBox", -1, 255);
    range("BankDeviceAddress", "QSpinBox", 0, 63);
    range("BankNumberSelect", "QSpinBox", 0, 254);
    range("StartAddress", "QSpinBox", 0, 254);
    range("BankOperLength", "QSpinBox", 1, 254);
    combo("SearchMode", 3);
    combo("FilterItemSelect", 5);
    combo("AddressingMethodSelect", 4);
    combo("AddressingSelect", 4);
    combo("ControlGearSelect", 3);
    combo("InputDeviceSelect", 5);
    combo("InstanceAddressingSelect", 9);
    combo("InstanceNumber", 32);
    combo("BankDeviceSelect", 2);
    combo("DeviceShortAddressSelect", 64);
}

void tst_MainWindow::formWidgets()
{
    QFETCH(QString, className);
    QFETCH(QVariant, minimum);
    QFETCH(QVariant, maximum);
    QFETCH(int, items);

    // The row's data tag doubles as the widget's object name.
    QWidget *found = m_window->findChild<QWidget *>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(found);
    // The class name is compared exactly, so a subclass of the expected class fails.
    QCOMPARE(QString::fromLatin1(found->metaObject()->className()), className);
    // Only range rows carry a valid minimum; combo and plain rows skip the bounds check.
    if (minimum.isValid()) {
        QCOMPARE(found->property("minimum").toDouble(), minimum.toDouble());
        QCOMPARE(found->property("maximum").toDouble(), maximum.toDouble());
    }
    // This is reached after the exact class check, so for combo rows the cast yields the
    // QComboBox.
    if (items >= 0)
        QCOMPARE(qobject_cast<QComboBox *>(found)->count(), items);
}

void tst_MainWindow::startsOnTheBusWithTheFormsInitialState()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarvik Lumora"));
    // init removed the file, so its presence shows that the window wrote it on start.
    QVERIFY(QFile::exists(SoftwareSettings::DefaultPath));

    // The bus node is selected: its device list is shown.
    QCOMPARE(tree()->currentIndex(), indexOf(model()->busNode()));
    QCOMPARE(widget<QStackedWidget>("PageStacked")->currentIndex(), 0);
    QCOMPARE(widget<QStackedWidget>("ToolPage")->currentIndex(), 0);
    QCOMPARE(widget<QTabWidget>("DevicePages")->count(), 0);

    // Filling the short-address list runs no slot: the "set" button stays disabled.
    auto *shortAddresses = widget<QComboBox>("DeviceShortAddressSelect");
    // The list holds one entry per short address from 0 to 63, which is the 64 items formWidgets
    // expects.
    QCOMPARE(shortAddresses->itemText(0), QStringLiteral("A0-未使用"));
    QCOMPARE(shortAddresses->itemText(63), QStringLiteral("A63-未使用"));
    QVERIFY(!widget<QAbstractButton>("Save_ShortAddress")->isEnabled());

    // The language of the new settings file is checked in the language menu.
    const QList<QAction *> languages = widget<QToolButton>("ToolBar_language")->menu()->actions();
    // The first entry is the checked one, because the settings file was just created by the
    // window.
    QCOMPARE(languages.size(), 2);
    QCOMPARE(languages.at(0)->text(), QStringLiteral("中文"));
    QVERIFY(languages.at(0)->isChecked());
    QVERIFY(!languages.at(1)->isChecked());

    // The OEM inputs take digits only, up to 15 and 19 of them.
    auto *gtin = widget<QLineEdit>("OEM_GTIN");
    // Eighteen characters are typed, ending in a letter. Only the first 15 digits are kept.
    QTest::keyClicks(gtin, QStringLiteral("12345678901234567x"));
    QCOMPARE(gtin->text(), QStringLiteral("123456789012345"));
    auto *serial = widget<QLineEdit>("OEM_IdentifyNumber");
    QTest::keyClicks(serial, QStringLiteral("123456789012345678901"));
    // Twenty-one digits are typed, and only 19 are kept.
    QCOMPARE(serial->text().size(), 19);

    // Hexadecimal inputs show capitals.
    QCOMPARE(widget<QWidget>("DTR0Input")->font().capitalization(), QFont::AllUppercase);
}

void tst_MainWindow::linkStateFollowsTheInterface()
{
    auto *icon = widget<QToolButton>("ConnectStateIcon");
    auto *firmware = widget<QLabel>("DeviceFirmwareVersion");
    auto *search = widget<QWidget>("DeviceSearchGroupBox");
    const QModelIndex bus = indexOf(model()->busNode());

    QVERIFY(waitForLink());
    QVERIFY(icon->isChecked());
    QCOMPARE(firmware->text(),
             master()->port().toStrongRef()->deviceInfo("firmwareVersion").toString());
    QVERIFY(!firmware->text().isEmpty());
    // Bit 0 of the node's state follows the link: it is set while linked and cleared after the
    // unplug below.
    QVERIFY(bus.data(NodeStateRole).toInt() & 1);
    QVERIFY(search->isEnabled());
    QVERIFY(tree()->isExpanded(bus));
    QVERIFY(!widget<QLabel>("DevicePng")->pixmap(Qt::ReturnByValue).isNull());

    // After the unplug, the status text, icon, firmware label, node state, search box and tree
    // expansion must all fall back together.
    m_bus->installation.interface().unplug();
    QVERIFY(waitForStatus(QStringLiteral("设备已断开")));
    QVERIFY(!icon->isChecked());
    QCOMPARE(firmware->text(), QStringLiteral("-"));
    QVERIFY(!(bus.data(NodeStateRole).toInt() & 1));
    QVERIFY(!search->isEnabled());
    QVERIFY(!tree()->isExpanded(bus));

    m_bus->installation.interface().plug();
    // Plugging back in goes through the handshake again, so the full link condition is waited for
    // once more.
    QVERIFY(waitForLink());
    QVERIFY(icon->isChecked());
    QVERIFY(bus.data(NodeStateRole).toInt() & 1);
    QVERIFY(search->isEnabled());
}

void tst_MainWindow::busShortChangesOnlyTextAndColour()
{
    QVERIFY(waitForLink());
    auto *bar = widget<QWidget>("StatusBar");
    // The colour is read while linked so that recovery can be compared against it below.
    const QColor connectedColour = bar->palette().color(QPalette::Window);

    m_bus->bus().setBusError(true);
    QVERIFY(waitForStatus(QStringLiteral("DALI-BUS短路")));
    // On a short, only the status text and the bar colour change. The icon, the search box and the
    // firmware label keep their linked state.
    QCOMPARE(bar->palette().color(QPalette::Window), QColor("#ff9a00"));
    QVERIFY(widget<QToolButton>("ConnectStateIcon")->isChecked());
    QVERIFY(widget<QWidget>("DeviceSearchGroupBox")->isEnabled());
    QVERIFY(widget<QLabel>("DeviceFirmwareVersion")->text() != QStringLiteral("-"));

    // The bus in order again reads as usable, shown as connected.
    m_bus->bus().setBusError(false);
    QVERIFY(waitForStatus(QStringLiteral("设备已连接")));
    QCOMPARE(bar->palette().color(QPalette::Window), connectedColour);
}

void tst_MainWindow::chooseDeviceRow(int address)
{
    // The device goes only into the master's table, with nothing read from the bus; updateDevices
    // then gives it a node.
    QVERIFY(master()->createDevice(DeviceData::Class102, address));
    tree()->updateDevices();
    // Selecting the bus node shows the device list. On a fresh master the list holds exactly the
    // one row created above.
    tree()->setCurrentIndex(indexOf(model()->busNode()));
    auto *table = widget<TableView>("DeviceTable");
    QCOMPARE(table->model()->rowCount(), 1);
    table->setCurrentIndex(table->model()->index(0, TableView::NameColumn));
    // The blink button is enabled once a row is current.
    QVERIFY(widget<QWidget>("StartPosiniton_btn")->isEnabled());
}

void tst_MainWindow::searchFollowsTheLinkOnceBlinkingEnds()
{
    auto *blink = widget<QAbstractButton>("StartPosiniton_btn");
    auto *search = widget<QWidget>("DeviceSearchGroupBox");
    QVERIFY(waitForLink());
    chooseDeviceRow(3);

    // Unplugged while blinking: ending the blink keeps the search off.
    QTest::mouseClick(blink, Qt::LeftButton);
    // While blinking, the search box is disabled.
    QVERIFY(blink->isChecked());
    QVERIFY(!search->isEnabled());
    m_bus->installation.interface().unplug();
    QVERIFY(waitForStatus(QStringLiteral("设备已断开")));
    // The blink is stopped while the link is down, so the search box stays off. The tree is
    // enabled again all the same.
    QTest::mouseClick(blink, Qt::LeftButton);
    QVERIFY(!blink->isChecked());
    QVERIFY(!search->isEnabled());
    QVERIFY(widget<QWidget>("treeView")->isEnabled());

    // Plugged in again while blinking: the search waits for the blink to end.
    QTest::mouseClick(blink, Qt::LeftButton);
    m_bus->installation.interface().plug();
    QVERIFY(waitForLink());
    // A link that returns during a blink does not re-enable the search box; only ending the blink
    // does.
    QVERIFY(!search->isEnabled());
    QTest::mouseClick(blink, Qt::LeftButton);
    QVERIFY(search->isEnabled());
}

void tst_MainWindow::blinkEndedByItsDeviceGoingLeavesTheBlinkingState()
{
    auto *blink = widget<QAbstractButton>("StartPosiniton_btn");
    auto *table = widget<TableView>("DeviceTable");
    QVERIFY(waitForLink());
    chooseDeviceRow(3);
    QTest::mouseClick(blink, Qt::LeftButton);
    QVERIFY(table->isFlickering());
    // A blink disables the tree, so the selection cannot change under it.
    QVERIFY(!widget<QWidget>("treeView")->isEnabled());

    // The unit leaves the bus master's table: the next tick ends the blink.
    master()->removeDevice(master()->device(3));
    // The log is cleared so the check at the end covers only what the single tick sends.
    m_bus->bus().clearLog();
    // invokeMethod with the default connection type calls the tick directly in this thread, so its
    // effects are visible on the next line. The call only succeeds if m_Flicker is invokable under
    // that name.
    QVERIFY(QMetaObject::invokeMethod(table, "m_Flicker"));

    QVERIFY(!table->isFlickering());
    QVERIFY(!blink->isChecked());
    QCOMPARE(blink->text(), QStringLiteral("开始"));
    // Every control the blink disabled is enabled again.
    for (const char *name : {"treeView", "ToolBar_device", "ToolBar_debug", "ProjectImportButton",
                             "ProjectSaveButton", "IntervalTime", "FilterKey",
                             "DeviceSearchGroupBox"}) {
        QVERIFY2(widget<QWidget>(name)->isEnabled(), name);
    }
    // The tick that ended the blink sent no frame, because the unit was already gone from the
    // table.
    QVERIFY(m_bus->bus().log().isEmpty());
}

void tst_MainWindow::deletingTheBlinkingUnitsAddressEndsTheBlink_data()
{
    QTest::addColumn<QString>("typed");

    // Both values lie outside the short addresses 0 to 63, and either one is expected to leave the
    // unit without a short address.
    QTest::newRow("64") << QStringLiteral("64");
    QTest::newRow("255") << QStringLiteral("255");
}

void tst_MainWindow::deletingTheBlinkingUnitsAddressEndsTheBlink()
{
    QFETCH(QString, typed);
    using namespace sim::GearCode;

    auto *blink = widget<QAbstractButton>("StartPosiniton_btn");
    auto *table = widget<TableView>("DeviceTable");
    QVERIFY(waitForLink());
    chooseDeviceRow(1);
    sim::ControlGear *unit = m_bus->bus().gearAtShortAddress(1);
    QVERIFY(unit);
    QTest::mouseClick(blink, Qt::LeftButton);
    // Blink until the unit has been lit by the blink, so that switching it off shows.
    int ticks = 0;
    // The loop runs at most two ticks. After the first tick, a level of 0 raises ticks to 1 and
    // allows a second tick; the next check raises it to 2 and stops.
    do {
        QVERIFY(QMetaObject::invokeMethod(table, "m_Flicker"));
    } while (unit->actualLevel() == 0 && ++ticks < 2);
    QVERIFY(unit->actualLevel() > 0);
    // The log is cleared so that the frames checked below are only those caused by the address
    // edit.
    m_bus->bus().clearLog();

    // The address cell of row 0, beside the current name cell.
    const QModelIndex cell = table->currentIndex().sibling(0, TableView::AddressColumn);
    QVERIFY(table->model()->setData(cell, typed, Qt::EditRole));

    QCOMPARE(unit->shortAddress(), NoShortAddress);
    // The blink ends: the window leaves the blinking state.
    QVERIFY(!table->isFlickering());
    QVERIFY(!blink->isChecked());
    QCOMPARE(blink->text(), QStringLiteral("开始"));
    for (const char *name : {"treeView", "ToolBar_device", "ToolBar_debug", "ProjectImportButton",
                             "ProjectSaveButton", "IntervalTime", "FilterKey",
                             "DeviceSearchGroupBox"}) {
        QVERIFY2(widget<QWidget>(name)->isEnabled(), name);
    }
    // The unit is told OFF, as on the user's stop, while its short address still reaches it
    // alone.
    const quint32 offToUnit = (((1u << 1) | SelectorBit) << 8) | Off;
    const QVector<sim::SimBus::LogEntry> log = m_bus->bus().log();
    QVERIFY(!log.isEmpty());
    // The first frame must be the OFF to the unit, sent before its address is deleted, while the
    // address still reaches that unit alone.
    QCOMPARE(log.first().frame, offToUnit);
    // No other frame switches anything off: no second OFF, none to other units.
    for (int i = 1; i < log.size(); ++i) {
        // A frame counts as a command when its address byte has the selector bit and falls outside
        // SpecialFirst to SpecialLast. No such frame may carry Off in its low byte.
        const quint8 addressByte = quint8(log.at(i).frame >> 8);
        const bool command = (addressByte & SelectorBit)
                && (addressByte < SpecialFirst || addressByte > SpecialLast);
        QVERIFY(!(command && (log.at(i).frame & 0xFF) == Off));
    }
    QCOMPARE(unit->actualLevel(), quint8(0));
}

void tst_MainWindow::treeNavigationSwitchesPages()
{
    // An LED unit: the tree offers only the units it can group.
    const QSharedPointer<DeviceData> unit = master()->createDevice(1, 3);
    QVERIFY(unit);
    QVERIFY(unit->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6}));
    tree()->updateDevices();

    auto *pages = widget<QStackedWidget>("PageStacked");
    auto *info = widget<QWidget>("DeviceInfo");
    auto *search = widget<QWidget>("DeviceSearchGroupBox");
    auto *dimming = widget<QWidget>("LightDimmingSettingFrame");

    // The control-gear folder shows page 0 without the device info and search boxes.
    tree()->setCurrentIndex(indexOf(model()->controlGearFolder()));
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(info->isHidden());
    QVERIFY(search->isHidden());

    // The bus node also shows page 0, but with the device info and search boxes visible.
    tree()->setCurrentIndex(indexOf(model()->busNode()));
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(!info->isHidden());
    QVERIFY(!search->isHidden());

    NodeItem *device = model()->devicesFolder()->child(0);
    QVERIFY(device);
    // A device shows page 1 with the dimming frame and both parameter update buttons enabled.
    tree()->setCurrentIndex(indexOf(device));
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(!dimming->isHidden());
    QVERIFY(widget<QWidget>("ParamUpdate")->isEnabled());
    QVERIFY(widget<QWidget>("SingleParamUpdate")->isEnabled());

    // The groups folder keeps page 1 but hides the dimming frame, disables parameter updates and
    // sets the addressing method to index 1.
    tree()->setCurrentIndex(indexOf(model()->groupsFolder()));
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(dimming->isHidden());
    QVERIFY(!widget<QWidget>("ParamUpdate")->isEnabled());
    QCOMPARE(widget<QComboBox>("AddressingMethodSelect")->currentIndex(), 1);

    // On the memory-bank editor a selection only decides the editor's own target inputs.
    pages->setCurrentIndex(3);
    tree()->setCurrentIndex(indexOf(device));
    QCOMPARE(pages->currentIndex(), 3);
    QVERIFY(!widget<QWidget>("BankDeviceSelect")->isEnabled());
    QVERIFY(!widget<QWidget>("BankDeviceAddress")->isEnabled());
    tree()->setCurrentIndex(indexOf(model()->groupsFolder()->child(0)));
    QCOMPARE(pages->currentIndex(), 3);
    QVERIFY(widget<QWidget>("BankDeviceSelect")->isEnabled());
    QVERIFY(widget<QWidget>("BankDeviceAddress")->isEnabled());
}

void tst_MainWindow::toolPagesSwitchTheWorkPages()
{
    auto *pages = widget<QStackedWidget>("PageStacked");
    auto *tools = widget<QStackedWidget>("ToolPage");
    auto *treeFrame = widget<QWidget>("DeviceTreeFrame");
    auto *bankButton = widget<QToolButton>("BankToolButton");

    // The debug tool shows tool page 1 and work page 2, and hides the tree.
    QTest::mouseClick(widget<QAbstractButton>("ToolBar_debug"), Qt::LeftButton);
    QCOMPARE(tools->currentIndex(), 1);
    QCOMPARE(pages->currentIndex(), 2);
    QVERIFY(treeFrame->isHidden());

    // With the bank tool button checked, the debug tool opens page 3 and shows the tree.
    bankButton->setChecked(true);
    QTest::mouseClick(widget<QAbstractButton>("ToolBar_debug"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 3);
    QVERIFY(!treeFrame->isHidden());

    QTest::mouseClick(widget<QAbstractButton>("ToolBar_device"), Qt::LeftButton);
    QCOMPARE(tools->currentIndex(), 0);
    QVERIFY(widget<QAbstractButton>("ToolBar_device")->isChecked());
    QVERIFY(!widget<QAbstractButton>("ToolBar_debug")->isChecked());
    // Going back to the device tools shows the page for whatever node is current.
    QCOMPARE(pages->currentIndex(), 0); // the bus node is still selected
    QVERIFY(!treeFrame->isHidden());

    // The device tools show the node selected meanwhile on the bank editor, as a selection
    // there would: the control-gear folder by its device list, without the bus's boxes.
    QTest::mouseClick(widget<QAbstractButton>("ToolBar_debug"), Qt::LeftButton);
    tree()->setCurrentIndex(indexOf(model()->controlGearFolder()));
    QCOMPARE(pages->currentIndex(), 3);
    QTest::mouseClick(widget<QAbstractButton>("ToolBar_device"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(widget<QWidget>("DeviceInfo")->isHidden());
    QVERIFY(widget<QWidget>("DeviceSearchGroupBox")->isHidden());

    QTest::mouseClick(widget<QAbstractButton>("ToolBar_debug"), Qt::LeftButton);
    tree()->setCurrentIndex(indexOf(model()->busNode()));
    QTest::mouseClick(widget<QAbstractButton>("ToolBar_device"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(!widget<QWidget>("DeviceInfo")->isHidden());
    QVERIFY(!widget<QWidget>("DeviceSearchGroupBox")->isHidden());
}

void tst_MainWindow::helpOpensOnlyAManualThatExists()
{
    UrlCatcher catcher;
    // The window's file URLs are caught by UrlCatcher instead of opening a viewer.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto *help = widget<QAbstractButton>("ToolBar_help");

    // Without the doc folder, a click on help opens nothing.
    QTest::mouseClick(help, Qt::LeftButton);
    QVERIFY(catcher.urls.isEmpty());

    // Empty files in a doc folder under the working directory are enough for the manuals to count
    // as existing.
    QVERIFY(QDir().mkpath(QStringLiteral("doc")));
    for (const char *name : {"doc/Lumora_ch.pdf", "doc/Lumora_en.pdf"}) {
        QFile manual(QString::fromLatin1(name));
        QVERIFY(manual.open(QIODevice::WriteOnly));
    }
    QTest::mouseClick(help, Qt::LeftButton);
    // Checking the second language action switches help to the second manual.
    widget<QToolButton>("ToolBar_language")->menu()->actions().at(1)->setChecked(true);
    QTest::mouseClick(help, Qt::LeftButton);
    // The handler and folder are cleaned up before the comparisons, which return early on failure
    // and would otherwise leave them behind.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDir(QStringLiteral("doc")).removeRecursively();

    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.at(0),
             QUrl::fromLocalFile(QDir::current().absoluteFilePath("doc/Lumora_ch.pdf")));
    QCOMPARE(catcher.urls.at(1),
             QUrl::fromLocalFile(QDir::current().absoluteFilePath("doc/Lumora_en.pdf")));
}

void tst_MainWindow::languageSwitchStoresTheChoiceAndRestarts()
{
    auto *button = widget<QToolButton>("ToolBar_language");
    QAction *english = button->menu()->actions().at(1);
    QEventLoop loop;
    // What the button reports when the entry is chosen from its menu.
    QTimer::singleShot(0, button, [button, english]() { emit button->triggered(english); });
    QCOMPARE(loop.exec(), ProgramEntry::RestartExitCode);

    const QJsonObject stored = SoftwareSettings::load();
    QCOMPARE(SoftwareSettings::language(stored), SoftwareSettings::English);
    QCOMPARE(stored.value("magic").toString(), QStringLiteral("Tarvik"));
    // The stored settings must carry exactly nine keys.
    QCOMPARE(stored.size(), 9);
}

void tst_MainWindow::dialogCloseButtonsCloseOnlyTheirDialog_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::newRow("search") << QStringLiteral("SearchDialog");
    QTest::newRow("synchronisation") << QStringLiteral("DeviceSyncDialog");
}

void tst_MainWindow::dialogCloseButtonsCloseOnlyTheirDialog()
{
    QFETCH(QString, dialogClass);
    QDialog *dialog = nullptr;
    // If several dialogs share the class name, the last one found is used.
    for (QDialog *child : m_window->findChildren<QDialog *>()) {
        if (QLatin1String(child->metaObject()->className()) == dialogClass)
            dialog = child;
    }
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    dialog->findChild<QAbstractButton *>(QStringLiteral("CloseButton"))->click();
    // QTRY_VERIFY polls with the event loop running, so a close that happens later still passes.
    // The main window must stay visible throughout.
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(m_window->isVisible());
}

void tst_MainWindow::destroyingTheWindowClosesQuickDimming()
{
    QTest::mouseClick(widget<QAbstractButton>("QuickDimming"), Qt::LeftButton);
    // QPointer becomes null when the dialog is deleted, which is what the final check relies on.
    QPointer<QWidget> dialog;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != m_window.get() && top->inherits("QuickDimming"))
            dialog = top;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());

    // Destroying the window must delete the top-level quick-dimming dialog along with it.
    m_window.reset();
    QVERIFY(!dialog);
}

void tst_MainWindow::firstShowFitsTheScreen()
{
    // The offscreen screen (800 x 600) is smaller than the form (1432 x 892), and narrower
    // than the window can be made.
    const QRect available = m_window->screen()->availableGeometry();
    const QSize formSize(1432, 892);
    QVERIFY(formSize.width() > available.width() && formSize.height() > available.height());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // For example, 1432 x 892 bounded to the available 800 x 600 gives 800 x 600. That is then
    // widened to the window's minimum size, which is wider than the screen.
    QCOMPARE(m_window->size(),
             formSize.boundedTo(available.size()).expandedTo(m_window->minimumSize()));
    // The height is not raised by the minimum, so it equals the available height.
    QCOMPARE(m_window->height(), available.height());
    QCOMPARE(m_window->pos(), available.topLeft());
}

void tst_MainWindow::captionDoubleClickMaximisesAndRestores_data()
{
    // Points are given in window coordinates, measured from the window's top-left corner.
    QTest::addColumn<QPoint>("at"); // in the window
    QTest::addColumn<bool>("toggles");

    QTest::newRow("caption part") << QPoint(300, 20) << true;
    QTest::newRow("caption part, first column") << QPoint(90, 20) << true;
    // At the same height, x 40 (the program name) does not toggle, while x 90 and x 300 (the
    // caption part) do.
    QTest::newRow("program name") << QPoint(40, 20) << false;
    QTest::newRow("below the title bar") << QPoint(300, 60) << false;
}

void tst_MainWindow::captionDoubleClickMaximisesAndRestores()
{
    QFETCH(QPoint, at);
    QFETCH(bool, toggles);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!m_window->isMaximized());

    QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // QTRY_COMPARE waits for a window state that may change after the event loop turns.
    QTRY_COMPARE(m_window->isMaximized(), toggles);
    if (!toggles)
        return;
    // A second double-click at the same point restores the window.
    QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(!m_window->isMaximized());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
