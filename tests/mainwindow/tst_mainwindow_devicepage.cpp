// The device page of the main window as each kind of tree node shows it: the tabs, the
// identity rows, the group buttons, the short-address list, the addressing frame, and what
// the page's commands do with a node that addresses no unit.

#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "pages/basicdevicepage.h"
#include "pages/devicepage.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QtTest>

namespace {

const int ColourTemperatureType = 0x20;
const int MaskColour = 255;

// The titles as the tabs show them; empty when a tab would take one of its letters for a
// shortcut.
QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) {
        QString text = tabs->tabText(i);
        // A single ampersand before a character makes that character the tab's mnemonic. Returning
        // an empty list then makes any QCOMPARE against the expected titles fail, so a stray
        // shortcut letter shows up as a test failure.
        if (!QKeySequence::mnemonic(text).isEmpty())
            return {};
        // A doubled ampersand is how tab text writes a literal one and yields no mnemonic.
        // Collapsing it gives the title as it reads on screen, so the Part 253 tab stored with
        // "&&" compares equal to the single-ampersand title in the data rows.
        titles.append(text.replace(QLatin1String("&&"), QLatin1String("&")));
    }
    return titles;
}

} // namespace

// Each test function runs against a fresh WindowBus built in init. The private helpers find
// widgets by object name, so they always reach whatever the window holds after the latest
// selection.
class tst_MainWindowDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceShowsItsPartsAndIdentity_data();
    void deviceShowsItsPartsAndIdentity();
    void colourTemperatureControlsFollowTheUnit();
    void storedGroupsSetButtonsAndTreeWithoutBusTraffic();
    void groupButtonsWithTheBusDownShowWhatTheUnitHolds();
    void shortAddressListMarksTheAddressesInUse();
    void groupsAndFoldersShowTheirParameterSet_data();
    void groupsAndFoldersShowTheirParameterSet();
    void pageLimitsBoundTheDimmingSliders_data();
    void pageLimitsBoundTheDimmingSliders();
    void tabSwitchRemembersTheTabWithoutBusTraffic();
    void nodeWithoutTargetLeavesThePageCommandsIdle();
    void redrawThatTakesTheShownNodeOutOfItsGroupStops();
    void selectionMovedToTheGroupByItsLoadShowsTheGroup();

private:
    QTabWidget *tabs() const { return m_bus->widget<QTabWidget>("DevicePages"); }
    // Maps a group number to the button's object name, e.g. 5 gives "GroupButton_5"; the tests use
    // numbers 0 to 15.
    bool buttonChecked(int group) const
    {
        return m_bus
                ->widget<QAbstractButton>(qPrintable(QStringLiteral("GroupButton_%1").arg(group)))
                ->isChecked();
    }

    // Created in init and destroyed in cleanup, so no window, tree or stored unit state carries
    // over from one test function to the next.
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowDevicePage::init()
{
    // The four units are added at addresses 0 to 3. The data rows below expect 0 to be the LED, 1
    // the tunable white unit and 2 the luminaire; the short-address test marks all four as in use.
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
    // QVERIFY inside init aborts the test function if any address cannot be added.
    for (int address = 0; address < 4; ++address)
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowDevicePage::cleanup()
{
    // Destroying the bus here tears the window down before the next init builds another.
    m_bus.reset();
}

// The type text lists every part followed by "; ", including the last, e.g. the luminaire gives
// DT6 then Parts 250 to 253.
void tst_MainWindowDevicePage::deviceShowsItsPartsAndIdentity_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("typeText");

    // The basic tab comes first for every kind of unit.
    const QString basic = QStringLiteral("基本设置(Part 102)");
    QTest::newRow("LED") << 0 << QStringList {basic, QStringLiteral("DT6设备(Part 207)")}
                         << QStringLiteral("DT6; ");
    QTest::newRow("tunable white") << 1 << QStringList {basic, QStringLiteral("DT8设备(Part 209)")}
                                   << QStringLiteral("DT8; ");
    QTest::newRow("luminaire") << 2
                               << QStringList {basic,
                                               QStringLiteral("DT6设备(Part 207)"),
                                               QStringLiteral("总线电源(Part 250)"),
                                               QStringLiteral("灯具信息(Part 251)"),
                                               QStringLiteral("能源管理(Part 252)"),
                                               QStringLiteral("诊断&维护(Part 253)")}
                               << QStringLiteral("DT6; Part 250; Part 251; Part 252; Part 253; ");
}

void tst_MainWindowDevicePage::deviceShowsItsPartsAndIdentity()
{
    QFETCH(int, address);
    QFETCH(QStringList, tabs);
    QFETCH(QString, typeText);

    // The identity labels are compared against the unit's stored values rather than fixed strings,
    // so the rows need not repeat them.
    const QSharedPointer<DeviceData> device = m_bus->master()->device(address);
    m_bus->select(m_bus->deviceNode(address));

    // Index 1 of PageStacked is the device page in every test in this file.
    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 1);
    QCOMPARE(tabTitles(this->tabs()), tabs);
    QCOMPARE(m_bus->widget<QLabel>("DeviceType")->text(), typeText);
    QCOMPARE(m_bus->widget<QLabel>("GTIN")->text(),
             device->value(QLatin1String(ParamKey::Gtin)).toString());
    QVERIFY(m_bus->widget<QLabel>("GTIN")->text() != QStringLiteral("000000000"));
    QCOMPARE(m_bus->widget<QLabel>("IdentifyNumber")->text(),
             device->value(QLatin1String(ParamKey::IdentifyNum)).toString());
    QCOMPARE(m_bus->widget<QLabel>("FirmwareVersion")->text(),
             device->value(QLatin1String(ParamKey::FirmwareVer)).toString());

    // Device mode of the information box: the unit's own rows, reading, no counting up.
    QVERIFY(!m_bus->widget<QWidget>("GTIN")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("DeviceShortAddressSelect")->isHidden());
    // In device mode reading is offered and counting up the identify number is not; group mode
    // below reverses both.
    QVERIFY(m_bus->widget<QWidget>("OENSN_Read")->isEnabled());
    QVERIFY(!m_bus->widget<QWidget>("OEM_IdentifyNumber_inc")->isEnabled());
    QVERIFY(!m_bus->widget<QWidget>("DeviceGroupButtons")->isHidden());
    QVERIFY(m_bus->widget<QWidget>("AddressingFrame")->isHidden());

    // The basic page writes to the unit.
    auto *basic = qobject_cast<BasicDevicePage *>(this->tabs()->widget(0));
    QVERIFY(basic);
    // Way 0 together with the unit's own address; group nodes give way 1, and the devices folder
    // with broadcast gives way 3.
    QCOMPARE(basic->addressingWay(), 0);
    QCOMPARE(basic->address(), address);
}

void tst_MainWindowDevicePage::colourTemperatureControlsFollowTheUnit()
{
    // The widgets are fetched once before any selection and checked again after later selections,
    // so the page must reuse the same slider and value widgets.
    auto *slider = m_bus->widget<QSlider>("ColorTempSlider");
    auto *value = m_bus->widget<QWidget>("ColorTempValue");
    const QSharedPointer<DeviceData> tunable = m_bus->master()->device(1);
    // The current value is tagged as a colour temperature and 250 lies between coolest 160 and
    // warmest 360, so the slider must show range 160..360 with value 250.
    tunable->setParams(
            {{QLatin1String(ParamKey::CurColourValue), QVariantList {ColourTemperatureType, 250}},
             {QLatin1String(ParamKey::ColourTcCoolest), 160},
             {QLatin1String(ParamKey::ColourTcWarmest), 360}});

    m_bus->select(m_bus->deviceNode(1));
    QVERIFY(!slider->isHidden());
    QVERIFY(!value->isHidden());
    QCOMPARE(slider->minimum(), 160);
    QCOMPARE(slider->maximum(), 360);
    QCOMPARE(slider->value(), 250);

    // Unit 0 is the LED, which has no colour-temperature controls to show.
    m_bus->select(m_bus->deviceNode(0));
    QVERIFY(slider->isHidden());
    QVERIFY(value->isHidden());

    // A unit without a colour temperature set changes nothing of the controls.
    tunable->setValue(QLatin1String(ParamKey::CurColourValue), QVariantList {MaskColour});
    tunable->setValue(QLatin1String(ParamKey::ColourTcCoolest), 200);
    m_bus->select(m_bus->deviceNode(1));
    QVERIFY(slider->isHidden());
    QCOMPARE(slider->minimum(), 160);
}

void tst_MainWindowDevicePage::storedGroupsSetButtonsAndTreeWithoutBusTraffic()
{
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    // 0x05 sets bits 0 and 2, so the stored groups are 0 and 2, and 8 to 15 are cleared.
    device->setValue(QLatin1String(ParamKey::Group0To7), 0x05);
    device->setValue(QLatin1String(ParamKey::Group8To15), 0);
    // The tree still shows the unit in group 3, from before.
    QVERIFY(m_bus->tree()->addToGroup(m_bus->indexOf(m_bus->model()->groupsFolder()), 3, device));
    // Clearing the log leaves only traffic caused by the selection below.
    m_bus->bus().clearLog();

    m_bus->select(m_bus->deviceNode(0));

    // For each of the 16 groups, the button and the tree node must both match the stored bits: the
    // stale group-3 node goes, and nodes in groups 0 and 2 are present.
    for (int group = 0; group < 16; ++group) {
        const bool member = group == 0 || group == 2;
        QCOMPARE(buttonChecked(group), member);
        QCOMPARE(m_bus->deviceNodeInGroup(group, 0) != nullptr, member);
    }
    QVERIFY(m_bus->bus().log().isEmpty());
}

void tst_MainWindowDevicePage::groupButtonsWithTheBusDownShowWhatTheUnitHolds()
{
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    // 1 << 5 is 32, group 5 alone, set both in the stored data and in the simulated gear;
    // updateDevices lets the tree reflect it before selection.
    device->setValue(QLatin1String(ParamKey::Group0To7), 1 << 5);
    m_bus->gear(0).editVariables([](sim::GearVariables &v) { v.groups = 1 << 5; });
    m_bus->tree()->updateDevices();
    m_bus->select(m_bus->deviceNode(0));
    QVERIFY(buttonChecked(5));

    // With the bus failing, clicking 9 tries to add the group and clicking 5 tries to remove it,
    // and both fail. The error is cleared afterwards so the checks below run on a working bus.
    m_bus->bus().setBusError(true);
    for (int group : {9, 5}) {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(
                                  qPrintable(QStringLiteral("GroupButton_%1").arg(group))),
                          Qt::LeftButton);
    }
    m_bus->bus().setBusError(false);

    // QTRY_COMPARE waits because the messages may arrive after the clicks return; one message is
    // expected per failed click, each naming unit A0.
    QTRY_COMPARE(m_bus->dialogs.messages.size(), 2);
    for (const DialogAnswerer::Message &message : qAsConst(m_bus->dialogs.messages)) {
        QCOMPARE(message.title, QStringLiteral("分组"));
        QVERIFY(message.text.contains(QStringLiteral("A0")));
    }
    // After the failures the buttons fall back to what the gear holds, 9 unchecked and 5 checked,
    // and the gear and tree still hold group 5 only.
    QVERIFY(!buttonChecked(9));
    QVERIFY(buttonChecked(5));
    QCOMPARE(m_bus->gear(0).variables().groups, quint16(1 << 5));
    QVERIFY(m_bus->deviceNodeInGroup(5, 0));
    QVERIFY(!m_bus->deviceNodeInGroup(9, 0));
}

void tst_MainWindowDevicePage::shortAddressListMarksTheAddressesInUse()
{
    auto *list = m_bus->widget<QComboBox>("DeviceShortAddressSelect");
    auto *set = m_bus->widget<QPushButton>("Save_ShortAddress");
    // The cast gives access to each item's enabled flag; QVERIFY fails if the combo uses another
    // model type.
    auto *items = qobject_cast<QStandardItemModel *>(list->model());
    QVERIFY(items);

    m_bus->select(m_bus->deviceNode(2));
    // Unit 2's own address is current and selectable. Addresses 0, 1 and 3 belong to the other
    // units and are disabled, and 4 up to at least 63 are free and enabled.
    QCOMPARE(list->currentIndex(), 2);
    QCOMPARE(list->itemText(2), QStringLiteral("A2-当前"));
    QVERIFY(items->item(2)->isEnabled());
    for (int used : {0, 1, 3}) {
        QCOMPARE(list->itemText(used), QStringLiteral("A%1-已使用").arg(used));
        QVERIFY(!items->item(used)->isEnabled());
    }
    QCOMPARE(list->itemText(4), QStringLiteral("A4-未使用"));
    QCOMPARE(list->itemText(63), QStringLiteral("A63-未使用"));
    QVERIFY(items->item(63)->isEnabled());
    // Saving is offered only for an address other than the unit's current one.
    QVERIFY(!set->isEnabled());

    // A free address such as 40 enables saving. Going back to 2, or to index -1 with nothing
    // chosen, disables it again.
    list->setCurrentIndex(40);
    QVERIFY(set->isEnabled());
    list->setCurrentIndex(2);
    QVERIFY(!set->isEnabled());
    list->setCurrentIndex(-1);
    QVERIFY(!set->isEnabled());
}

void tst_MainWindowDevicePage::groupsAndFoldersShowTheirParameterSet_data()
{
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<int>("methodIndex"); // of AddressingMethodSelect, -1 as it is
    QTest::addColumn<bool>("methodShown");
    QTest::addColumn<int>("consoleAddressing");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");

    // A group node takes its own number, 3, with way 1. The groups folder takes way 1 with the
    // address typed in, 5. The devices folder, set to method index 3, shows the method frame and
    // gives way 3 with address 0.
    QTest::newRow("group 3") << int(NodeItem::GroupNode) << -1 << false << 1 << 1 << 3;
    QTest::newRow("groups folder") << int(NodeItem::GroupsFolder) << -1 << false << 1 << 1 << 5;
    QTest::newRow("devices folder, broadcast")
            << int(NodeItem::DevicesFolder) << 3 << true << 0 << 3 << 0;
}

void tst_MainWindowDevicePage::groupsAndFoldersShowTheirParameterSet()
{
    QFETCH(int, nodeType);
    QFETCH(int, methodIndex);
    QFETCH(bool, methodShown);
    QFETCH(int, consoleAddressing);
    QFETCH(int, way);
    QFETCH(int, address);

    NodeItem *node = nullptr;
    switch (nodeType) {
    case NodeItem::GroupNode:
        node = m_bus->groupNode(3);
        break;
    case NodeItem::GroupsFolder:
        node = m_bus->model()->groupsFolder();
        break;
    // The default branch covers the devices folder row.
    default:
        node = m_bus->model()->devicesFolder();
        break;
    }
    // The OEM GTIN is stored on the node's own data object before selection, so the OEM_GTIN field
    // must show it once the node is selected.
    node->objectAs<DeviceData>().toStrongRef()->setValue(QLatin1String(ParamKey::OemGtin),
                                                         QStringLiteral("4711"));
    m_bus->select(node);
    // A row with -1 leaves the method combo as the selection set it.
    if (methodIndex >= 0)
        m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex(methodIndex);
    // The groups folder writes to the group the address input names.
    if (nodeType == NodeItem::GroupsFolder)
        m_bus->widget<QSpinBox>("DeviceAddressSelect")->setValue(address);

    // In group mode the page offers two tabs: the basic one and Part 251.
    QCOMPARE(tabTitles(tabs()),
             (QStringList {QStringLiteral("基本设置(Part 102)"),
                           QStringLiteral("灯具信息(Part 251)")}));
    auto *basic = qobject_cast<BasicDevicePage *>(tabs()->widget(0));
    QVERIFY(basic);
    // The basic page is bound to the node's own data object, not to any unit's.
    QCOMPARE(basic->deviceData().toStrongRef(), node->objectAs<DeviceData>().toStrongRef());
    QCOMPARE(basic->addressingWay(), way);
    QCOMPARE(basic->address(), address);
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_GTIN")->text(), QStringLiteral("4711"));
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_IdentifyNumber")->text(), QStringLiteral("000000000"));

    // Group mode: no unit rows, no reading, counting up offered, addressing instead of
    // group buttons.
    QVERIFY(m_bus->widget<QWidget>("GTIN")->isHidden());
    QVERIFY(m_bus->widget<QWidget>("DeviceShortAddressSelect")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("OENSN_Read")->isEnabled());
    QVERIFY(m_bus->widget<QWidget>("OEM_IdentifyNumber_inc")->isEnabled());
    QVERIFY(m_bus->widget<QWidget>("DeviceGroupButtons")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("AddressingFrame")->isHidden());
    QCOMPARE(!m_bus->widget<QWidget>("AddressingSelectFrame")->isHidden(), methodShown);
    QCOMPARE(m_bus->widget<QComboBox>("AddressingSelect")->currentIndex(), consoleAddressing);
    // The address input is editable except on a group node, whose address is fixed by the group it
    // stands for.
    QCOMPARE(m_bus->widget<QSpinBox>("DeviceAddressSelect")->isEnabled(),
             nodeType != NodeItem::GroupNode);
}

void tst_MainWindowDevicePage::pageLimitsBoundTheDimmingSliders_data()
{
    QTest::addColumn<int>("pageKey");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("bound");

    // pageKey is the level() the wanted tab reports; key is the name emitted with the new value;
    // slider and bound name the widget and the property expected to take that value.
    QTest::newRow("minimum level") << 1002 << "minLevel"
                                   << "LightSlider"
                                   << "minimum";
    QTest::newRow("maximum level") << 1002 << "maxLevel"
                                   << "LightSlider"
                                   << "maximum";
    QTest::newRow("coolest") << 8 << "colourTcCoolest"
                             << "ColorTempSlider"
                             << "minimum";
    QTest::newRow("warmest") << 8 << "colourTcWarmest"
                             << "ColorTempSlider"
                             << "maximum";
}

void tst_MainWindowDevicePage::pageLimitsBoundTheDimmingSliders()
{
    QFETCH(int, pageKey);
    QFETCH(QString, key);
    QFETCH(QString, slider);
    QFETCH(QString, bound);

    // Each row's page must be found among unit 1's tabs, otherwise QVERIFY below fails.
    m_bus->select(m_bus->deviceNode(1));
    DevicePage *page = nullptr;
    // The loop keeps the last tab whose level matches and leaves page null when none does.
    for (int i = 0; i < tabs()->count(); ++i) {
        auto *candidate = qobject_cast<DevicePage *>(tabs()->widget(i));
        if (candidate && candidate->level() == pageKey)
            page = candidate;
    }
    QVERIFY(page);
    // Emitting the signal directly drives the window's handler with 120, as an edit on that page
    // would.
    emit page->valueChanged(key, 120);
    // The bound is read through the property system by name, e.g. "maximum" of LightSlider for the
    // maxLevel row.
    QCOMPARE(m_bus->widget<QSlider>(qPrintable(slider))->property(qPrintable(bound)).toInt(), 120);
}

void tst_MainWindowDevicePage::tabSwitchRemembersTheTabWithoutBusTraffic()
{
    // The luminaire has six tabs, so index 3 exists.
    const QSharedPointer<DeviceData> luminaire = m_bus->master()->device(2);
    m_bus->select(m_bus->deviceNode(2));
    m_bus->bus().clearLog();

    // Switching tabs stores the index on the unit without reading it from the bus or starting a
    // sync run.
    tabs()->setCurrentIndex(3);
    QCOMPARE(luminaire->pageIndex(), 3);
    QVERIFY(m_bus->bus().log().isEmpty());
    QVERIFY(m_bus->dialogs.syncRuns.isEmpty());

    // Selecting another unit and coming back restores the stored tab.
    m_bus->select(m_bus->deviceNode(0));
    m_bus->select(m_bus->deviceNode(2));
    QCOMPARE(tabs()->currentIndex(), 3);

    // A tab the unit no longer has leaves the first one current.
    luminaire->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6});
    m_bus->select(m_bus->deviceNode(0));
    m_bus->select(m_bus->deviceNode(2));
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(luminaire->pageIndex(), 3);

    // A switch on a group stores nothing.
    const QSharedPointer<DeviceData> group
            = m_bus->groupNode(0)->objectAs<DeviceData>().toStrongRef();
    m_bus->select(m_bus->groupNode(0));
    tabs()->setCurrentIndex(1);
    // The group's stored index stays 0 after switching to tab 1.
    QCOMPARE(group->pageIndex(), 0);
    QVERIFY(m_bus->bus().log().isEmpty());
}

void tst_MainWindowDevicePage::nodeWithoutTargetLeavesThePageCommandsIdle()
{
    int resetDialogs = 0;
    // Counts each RestoreFactoryDialog and rejects it, so a reset could not go ahead even if one
    // opened.
    m_bus->dialogs.answer("RestoreFactoryDialog", [&resetDialogs](QDialog *dialog) {
        ++resetDialogs;
        dialog->reject();
    });
    // With counting up on, an identify-number write that ran would change the field, so the field
    // still reading "77" shows that none ran.
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(true);
    // A unit is shown first so the device page holds a unit's state before the folder is selected.
    m_bus->select(m_bus->deviceNode(0));
    // The control-gear folder addresses no unit: the device page's commands, forced within
    // reach, do nothing for it.
    m_bus->select(m_bus->model()->controlGearFolder());
    // The device page is forced to front for a folder that would not otherwise show it.
    m_bus->widget<QStackedWidget>("PageStacked")->setCurrentIndex(1);
    m_bus->widget<QLineEdit>("OEM_IdentifyNumber")->setText(QStringLiteral("77"));
    m_bus->bus().clearLog();

    for (const char *command : {"RestoreFactory", "ParamWrite", "SingleParamWrite", "OEMGTIN_Write",
                                "OENSN_Write", "OEMGTIN_Read", "OENSN_Read", "Save_ShortAddress"}) {
        auto *button = m_bus->widget<QAbstractButton>(command);
        // Each button is enabled by hand so the click reaches its handler whatever state the page
        // left it in.
        button->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // No dialog, no sync run, no bus traffic and an unchanged identify field together show that
    // each command stayed idle.
    QCOMPARE(resetDialogs, 0);
    QVERIFY(m_bus->dialogs.syncRuns.isEmpty());
    QVERIFY(m_bus->bus().log().isEmpty());
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_IdentifyNumber")->text(), QStringLiteral("77"));
}

void tst_MainWindowDevicePage::redrawThatTakesTheShownNodeOutOfItsGroupStops()
{
    // Units 0 and 1 in group 0; the page shows unit 0 there.
    const QModelIndex groupsFolder = m_bus->indexOf(m_bus->model()->groupsFolder());
    for (int address : {0, 1}) {
        const QSharedPointer<DeviceData> device = m_bus->master()->device(address);
        // 0x01 is bit 0, group 0 alone, stored for both units so the tree and the stored data
        // agree before the change below.
        device->setValue(QLatin1String(ParamKey::Group0To7), 0x01);
        QVERIFY(m_bus->tree()->addToGroup(groupsFolder, 0, device));
    }
    m_bus->select(m_bus->deviceNodeInGroup(0, 0));
    // The group-0 button is checked because the shown unit is stored in group 0.
    QVERIFY(buttonChecked(0));

    // The unit left the group meanwhile: the redraw takes its node out of the group, the
    // neighbour is shown instead, and the rest of the page is the neighbour's.
    m_bus->master()->device(0)->setValue(QLatin1String(ParamKey::Group0To7), 0x02);
    // The slot is called by name; invokeMethod returns false if the window has no such invokable
    // method, which QVERIFY reports.
    QVERIFY(QMetaObject::invokeMethod(m_bus->window(), "deviceParameFinish"));

    const NodeItem *shown = TreeModel::nodeOf(m_bus->tree()->currentIndex());
    QVERIFY(shown);
    // The group's remaining member, unit 1, is now current. The page follows it: the group-0
    // button is checked, group 1 is not, and the short-address list shows address 1.
    QCOMPARE(shown->objectAs<DeviceData>().toStrongRef(), m_bus->master()->device(1));
    QVERIFY(!m_bus->deviceNodeInGroup(0, 0));
    // Unit 0's node moved from group 0 to group 1, matching its stored bits.
    QVERIFY(m_bus->deviceNodeInGroup(1, 0));
    QVERIFY(buttonChecked(0));
    QVERIFY(!buttonChecked(1));
    QCOMPARE(m_bus->widget<QComboBox>("DeviceShortAddressSelect")->currentIndex(), 1);
}

void tst_MainWindowDevicePage::selectionMovedToTheGroupByItsLoadShowsTheGroup()
{
    // The tree still has unit 0 in group 0, alone; on the bus it is in no group.
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    device->setValue(QLatin1String(ParamKey::Group0To7), 0x01);
    QVERIFY(m_bus->tree()->addToGroup(m_bus->indexOf(m_bus->model()->groupsFolder()), 0,
                                      device));
    // Auto loading makes the selection below load the unit, which is the single sync run counted
    // next.
    m_bus->widget<QCheckBox>("AutoLoading")->setChecked(true);

    m_bus->select(m_bus->deviceNodeInGroup(0, 0));

    // Loading the unit took it out of the group and the selection moved to the group.
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
    QVERIFY(!m_bus->deviceNodeInGroup(0, 0));
    QCOMPARE(TreeModel::nodeOf(m_bus->tree()->currentIndex()), m_bus->groupNode(0));
    // The page is the group's, whole.
    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 1);
    // Every unit-only control is hidden or disabled, and the addressing frame replaces the group
    // buttons, as for a group selected directly.
    QVERIFY(m_bus->widget<QWidget>("DeviceShortAddressSelect")->isHidden());
    QVERIFY(m_bus->widget<QWidget>("GTIN")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("OEMGTIN_Read")->isEnabled());
    QVERIFY(!m_bus->widget<QWidget>("OENSN_Read")->isEnabled());
    QVERIFY(m_bus->widget<QWidget>("OEM_IdentifyNumber_inc")->isEnabled());
    QVERIFY(m_bus->widget<QWidget>("DeviceGroupButtons")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("AddressingFrame")->isHidden());
    QVERIFY(m_bus->widget<QWidget>("LightDimmingSettingFrame")->isHidden());
    QVERIFY(!m_bus->widget<QWidget>("ParamUpdate")->isEnabled());
    auto *basic = qobject_cast<BasicDevicePage *>(tabs()->widget(0));
    QVERIFY(basic);
    // Way 1 with address 0: the group's number, as for any group node.
    QCOMPARE(basic->addressingWay(), 1);
    QCOMPARE(basic->address(), 0);
}

QTEST_MAIN(tst_MainWindowDevicePage)
#include "tst_mainwindow_devicepage.moc"
