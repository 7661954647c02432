// The addressing commands of the main window: the target a group or folder is written to,
// the short-address change, the factory reset per target and the start of a bus search.

#include "helper_windowbus.h"

#include "gearbanks.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/restorefactorydialog.h"
#include "master/master.h"
#include "pages/basicdevicepage.h"
#include "sim/controlgearcodes.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

namespace {

using namespace sim::GearCode;

// The frames of a command to any address: the address byte of each, in order.
QList<int> addressBytesOf(const QVector<sim::SimBus::LogEntry> &log, quint8 opcode)
{
    // Collects the address byte of every 16-bit frame whose second byte is the given opcode, in
    // sending order and with repeats kept, so a command sent twice shows up twice; for unit 2 the
    // entry is (2 << 1) | SelectorBit.
    QList<int> bytes;
    for (const sim::SimBus::LogEntry &entry : log) {
        // Frames of other widths, such as backward frames, and frames with another opcode in their
        // low byte are skipped.
        if (entry.bits != 16 || (entry.frame & 0xFF) != opcode)
            continue;
        // In a 16-bit frame the address byte is the high byte.
        const int addressByte = int(entry.frame >> 8);
        // Commands only: DAPC frames and special commands carry other first bytes.
        if ((addressByte & SelectorBit)
            && (addressByte < SpecialFirst || addressByte > SpecialLast))
            bytes.append(addressByte);
    }
    return bytes;
}

// Matches a whole 16-bit frame exactly, address byte and data byte alike, so Broadcast << 8 finds
// only a broadcast with a zero second byte.
bool hasFrame(const QVector<sim::SimBus::LogEntry> &log, quint32 frame)
{
    for (const sim::SimBus::LogEntry &entry : log) {
        if (entry.bits == 16 && entry.frame == frame)
            return true;
    }
    return false;
}

// Compares only the first byte of the frame with the command and ignores the second byte, which
// special commands use as data.
bool hasSpecialCommand(const QVector<sim::SimBus::LogEntry> &log, quint8 command)
{
    for (const sim::SimBus::LogEntry &entry : log) {
        if (entry.bits == 16 && (entry.frame >> 8) == command)
            return true;
    }
    return false;
}

// Bank 1's OEM identification number, most significant byte first.
constexpr int OemBank = 1;
constexpr int OemNumberLocation = 9;
constexpr int OemNumberWidth = 8;
// All eight bytes 0xFF: the number bankNumber is expected to read back once a memory-bank reset
// has cleared the location.
constexpr quint64 OemNumberUnset = 0xFFFFFFFFFFFFFFFFull;

// Leaves the unit's bank 1 open for writing and holding the OEM identification number.
void putOemNumber(sim::ControlGear &unit, quint64 number)
{
    // bank is a local copy, so nothing reaches the unit until setBank at the end writes the whole
    // bank back.
    sim::MemoryBank bank = unit.bank(OemBank);
    bank.data[Bank::LockByte] = char(Bank::Unlocked);
    for (int i = 0; i < OemNumberWidth; ++i)
        bank.data[OemNumberLocation + i] = char(number >> (8 * (OemNumberWidth - 1 - i)));
    unit.setBank(OemBank, bank);
}

// The reset dialog's option boxes, in the order of their bits.
const char *const ResetBoxes[] = {"RestoreAllVar", "RestoreAllBanks", "RestoreAllGroups",
                                  "RestoreAllScenes", "DeleteAddress"};
// Must equal the number of names in ResetBoxes: resetBox indexes that array by bit with no range
// check.
constexpr int ResetBoxCount = 5;

// Looks the box up by its object name; bit is a position in ResetBoxes, from 0 to ResetBoxCount -
// 1.
QCheckBox *resetBox(QDialog *dialog, int bit)
{
    return dialog->findChild<QCheckBox *>(QLatin1String(ResetBoxes[bit]));
}

// Sets bit n when box n is enabled. 0x1F offers all five boxes. 0x1B (bits 0, 1, 3 and 4) leaves
// out RestoreAllGroups, as for group targets. 0x0F (bits 0 to 3) leaves out DeleteAddress, as for
// units without a short address.
int enabledMaskOf(QDialog *dialog)
{
    int mask = 0;
    for (int bit = 0; bit < ResetBoxCount; ++bit) {
        if (resetBox(dialog, bit)->isEnabled())
            mask |= 1 << bit;
    }
    return mask;
}

} // namespace

// Drives the main window through a WindowBus, whose simulated bus logs every frame sent. Each test
// picks a target in the tree or the address controls, lets a dialog hook answer the reset or
// search dialog, and then checks the log, the simulated units, the tree rows and the messages
// shown.
class tst_MainWindowAddressing : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from a new WindowBus built from fourUnits(), so no units, rows, log or
    // dialog answers carry over from an earlier test.
    void init();
    void cleanup();

    void addressingModeSetsTheBasicPagesTarget_data();
    void addressingModeSetsTheBasicPagesTarget();
    void factoryResetGoesToTheTargetWithItsOptions_data();
    void factoryResetGoesToTheTargetWithItsOptions();
    void cancelledFactoryResetSendsNothing();
    void factoryResetDeletingTheAddressTakesTheUnitsRows_data();
    void factoryResetDeletingTheAddressTakesTheUnitsRows();
    void failedFactoryResetKeepsTheUnitsRowsAndIsTold();
    void factoryResetLeavesTheWindowWithWhatTheUnitsHold_data();
    void factoryResetLeavesTheWindowWithWhatTheUnitsHold();
    void groupWriteAfterItsResetSendsOnlyWhatWasSetSince();
    void groupFactoryResetDoesAllThatWasTicked_data();
    void groupFactoryResetDoesAllThatWasTicked();
    void shortAddressChangeMovesTheUnit();
    void shortAddressChangeRedrawsTheUnitsTreeRows_data();
    void shortAddressChangeRedrawsTheUnitsTreeRows();
    void deletedAddressLeavesNoNodeWritingToItsNextHolder();
    void tableAddressTheBusRefusedIsToldAndShowsTheHeldAddress();
    void tableAddressOfADeletedUnitIsToldAndShowsWhatItHolds();
    void searchStartPassesTheChosenOptions_data();
    void searchStartPassesTheChosenOptions();
    void searchEndedAnyWayLeavesRowsOnlyForTheUnitsTheyShow_data();
    void searchEndedAnyWayLeavesRowsOnlyForTheUnitsTheyShow();
    void stoppedReaddressingTellsTheUnitsLeftWithoutAddress_data();
    void stoppedReaddressingTellsTheUnitsLeftWithoutAddress();

private:
    // Clicks the named button with the left mouse button, as a user would, so its signal handlers
    // run synchronously inside the call.
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    // The basic page is expected as the first tab of DevicePages; qobject_cast yields null if
    // another widget sits there.
    BasicDevicePage *basicPage() const
    {
        return qobject_cast<BasicDevicePage *>(m_bus->widget<QTabWidget>("DevicePages")->widget(0));
    }
    // Types the text into the address cell of the device table's row showing the address.
    void editTableAddress(int address, const QString &text);
    // Every node of the tree that shows the device.
    QList<NodeItem *> nodesOf(const QSharedPointer<DeviceData> &device) const;
    // Selects the node of a target description: "device", "group", "groups", "devices".
    void selectTarget(const QString &node, int method, int address);

    // Owned by the fixture; cleanup destroys it after every test.
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowAddressing::init()
{
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
}

void tst_MainWindowAddressing::cleanup()
{
    m_bus.reset();
}

// method is read only for the devices folder, and address is ignored for the groups folder and a
// group node beyond locating the node. The address is set after the mode because the mode changes
// the spin box's maximum (63 or 15), and QSpinBox clamps a value to its range.
void tst_MainWindowAddressing::selectTarget(const QString &node, int method, int address)
{
    if (node == QLatin1String("device")) {
        m_bus->select(m_bus->deviceNode(address));
    } else if (node == QLatin1String("group")) {
        m_bus->select(m_bus->groupNode(address));
    } else if (node == QLatin1String("groups")) {
        // On the groups folder the address spin box takes the group number instead of a short
        // address.
        m_bus->select(m_bus->model()->groupsFolder());
        m_bus->widget<QSpinBox>("DeviceAddressSelect")->setValue(address);
    } else {
        m_bus->select(m_bus->model()->devicesFolder());
        m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex(method);
        m_bus->widget<QSpinBox>("DeviceAddressSelect")->setValue(address);
    }
}

// Takes the first row whose address cell reads the number; a unit without a short address is found
// by passing NoShortAddress, whose cell shows 255.
void tst_MainWindowAddressing::editTableAddress(int address, const QString &text)
{
    auto *table = m_bus->widget<TableView>("DeviceTable");
    QAbstractItemModel *rows = table->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex cell = rows->index(row, TableView::AddressColumn);
        if (cell.data().toString() != QString::number(address))
            continue;
        // The row is made current before the edit, as a user's click would.
        table->setCurrentIndex(cell);
        // A failing QVERIFY or QFAIL here returns from this helper only; the test records the
        // failure and carries on past the call.
        QVERIFY(rows->setData(cell, text, Qt::EditRole));
        return;
    }
    QFAIL("no row shows the address");
}

// Searches only the direct children of the devices folder and of each group node, so a unit in one
// group yields two nodes.
QList<NodeItem *> tst_MainWindowAddressing::nodesOf(const QSharedPointer<DeviceData> &device) const
{
    QList<NodeItem *> parents {m_bus->model()->devicesFolder()};
    parents.append(m_bus->model()->groupsFolder()->children());
    QList<NodeItem *> found;
    for (NodeItem *parent : qAsConst(parents)) {
        for (NodeItem *node : parent->children()) {
            if (node->object() == device)
                found.append(node);
        }
    }
    return found;
}

// A maximum of -1 skips the range check for modes that hide the address input. For those modes the
// value is not typed, and the page must report address 0.
void tst_MainWindowAddressing::addressingModeSetsTheBasicPagesTarget_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("addressShown");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");

    QTest::newRow("short address") << 0 << 5 << 63 << true << 0 << 5;
    QTest::newRow("group") << 1 << 3 << 15 << true << 1 << 3;
    QTest::newRow("units without short address") << 2 << 0 << -1 << false << 2 << 0;
    QTest::newRow("broadcast") << 3 << 0 << -1 << false << 3 << 0;
}

void tst_MainWindowAddressing::addressingModeSetsTheBasicPagesTarget()
{
    QFETCH(int, method);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(bool, addressShown);
    QFETCH(int, way);
    QFETCH(int, address);

    auto *addressInput = m_bus->widget<QSpinBox>("DeviceAddressSelect");
    m_bus->select(m_bus->model()->devicesFolder());
    // Start from another mode, so that choosing this one is a change.
    m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex((method + 1) % 4);
    m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex(method);
    if (addressShown)
        addressInput->setValue(value);

    // isHidden is used because isVisible would be false for every widget of a window that is never
    // shown.
    QCOMPARE(!m_bus->widget<QWidget>("DeviceAddressSelectFrame")->isHidden(), addressShown);
    if (maximum >= 0)
        QCOMPARE(addressInput->maximum(), maximum);
    QCOMPARE(basicPage()->addressingWay(), way);
    QCOMPARE(basicPage()->address(), address);
}

void tst_MainWindowAddressing::factoryResetGoesToTheTargetWithItsOptions_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("addressByte");

    // The address byte is the target's address byte with SelectorBit set, as a command rather than
    // a level: unit 2 gives (2 << 1) | SelectorBit. Groups add GroupPattern.
    QTest::newRow("unit 2") << "device" << -1 << 2 << 0x1F << ((2 << 1) | SelectorBit);
    QTest::newRow("group 3") << "group" << -1 << 3 << 0x1B
                             << (GroupPattern | (3 << 1) | SelectorBit);
    QTest::newRow("groups folder, group 4")
            << "groups" << -1 << 4 << 0x1B << (GroupPattern | (4 << 1) | SelectorBit);
    QTest::newRow("devices folder, unit 1")
            << "devices" << 0 << 1 << 0x1F << ((1 << 1) | SelectorBit);
    QTest::newRow("devices folder, units without short address")
            << "devices" << 2 << 0 << 0x0F << (BroadcastUnaddressed | SelectorBit);
    QTest::newRow("devices folder, broadcast")
            << "devices" << 3 << 0 << 0x1F << (Broadcast | SelectorBit);
}

void tst_MainWindowAddressing::factoryResetGoesToTheTargetWithItsOptions()
{
    QFETCH(QString, node);
    QFETCH(int, method);
    QFETCH(int, address);
    QFETCH(int, offered);
    QFETCH(int, addressByte);

    // With all four units present, the broadcast rows reach more than one unit.
    for (int unit = 0; unit < 4; ++unit)
        QVERIFY(m_bus->addDevice(unit));
    int shownMask = -1;
    // The hook runs when the reset dialog opens. It records which boxes are enabled, ticks only
    // the memory-bank box and accepts.
    m_bus->dialogs.answer("RestoreFactoryDialog", [&shownMask](QDialog *dialog) {
        shownMask = enabledMaskOf(dialog);
        dialog->findChild<QCheckBox *>(QStringLiteral("RestoreAllBanks"))->setChecked(true);
        dialog->accept();
    });
    selectTarget(node, method, address);
    // Cleared after selecting, so only frames sent by the reset click are counted.
    m_bus->bus().clearLog();

    click("RestoreFactory");

    QCOMPARE(shownMask, offered);
    // RESET MEMORY BANK, sent twice, and nothing else was chosen.
    QCOMPARE(addressBytesOf(m_bus->bus().log(), ResetMemoryBank),
             (QList<int> {addressByte, addressByte}));
    // RESET goes out only with RestoreAllVar, which stays unticked here.
    QVERIFY(addressBytesOf(m_bus->bus().log(), Reset).isEmpty());
}

// A box is ticked before the rejection, so an empty log shows that cancelling sends no frames at
// all, not even queries.
void tst_MainWindowAddressing::cancelledFactoryResetSendsNothing()
{
    QVERIFY(m_bus->addDevice(0));
    m_bus->dialogs.answer("RestoreFactoryDialog", [](QDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("RestoreAllVar"))->setChecked(true);
        dialog->reject();
    });
    m_bus->select(m_bus->deviceNode(0));
    m_bus->bus().clearLog();

    click("RestoreFactory");
    QVERIFY(m_bus->bus().log().isEmpty());
}

void tst_MainWindowAddressing::factoryResetDeletingTheAddressTakesTheUnitsRows_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("withReset");

    // "device in group" is not a selectTarget description; the test selects the unit's row under
    // group 4 for it.
    QTest::newRow("the unit's row") << "device" << -1 << 2 << false;
    QTest::newRow("the unit's row in its group") << "device in group" << -1 << 2 << false;
    QTest::newRow("devices folder, short address 2") << "devices" << 0 << 2 << false;
    QTest::newRow("its group") << "group" << -1 << 4 << false;
    // RESET empties the unit's groups: the group must still reach it for the deletion.
    QTest::newRow("its group, reset too") << "group" << -1 << 4 << true;
    QTest::newRow("the unit's row, reset too") << "device" << -1 << 2 << true;
}

void tst_MainWindowAddressing::factoryResetDeletingTheAddressTakesTheUnitsRows()
{
    QFETCH(QString, node);
    QFETCH(int, method);
    QFETCH(int, address);
    QFETCH(bool, withReset);

    // Unit X at 2 is in group 4; the unit at 1 is in no group.
    const QSharedPointer<DeviceData> unitX = m_bus->addDevice(2);
    const QSharedPointer<DeviceData> other = m_bus->addDevice(1);
    QVERIFY(unitX && other);
    // Pointers to the simulated units are kept, since the unit at 2 is no longer reachable by that
    // address once it is deleted.
    sim::ControlGear *gearX = &m_bus->gear(2);
    sim::ControlGear *otherGear = &m_bus->gear(1);
    // The unit and the window's record both get group 4, and updateDevices then adds the unit's
    // row under group 4, giving two nodes.
    gearX->editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << 4; });
    unitX->setValue(QLatin1String(ParamKey::Group0To7), 1u << 4);
    m_bus->tree()->updateDevices();
    // A persistent index becomes invalid when its row is removed, which the checks after the reset
    // rely on.
    const QPersistentModelIndex oldRow = m_bus->indexOf(m_bus->deviceNode(2));
    QCOMPARE(oldRow.data().toString(), QStringLiteral("A2(A2)"));
    QCOMPARE(nodesOf(unitX).size(), 2);

    m_bus->dialogs.answer("RestoreFactoryDialog", [withReset](QDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("DeleteAddress"))->setChecked(true);
        dialog->findChild<QCheckBox *>(QStringLiteral("RestoreAllVar"))->setChecked(withReset);
        dialog->accept();
    });
    if (node == QLatin1String("device in group"))
        m_bus->select(m_bus->deviceNodeInGroup(4, 2));
    else
        selectTarget(node, method, address);

    click("RestoreFactory");

    QCOMPARE(gearX->shortAddress(), NoShortAddress);
    // Neither the bus master nor any row keeps the address the unit has no more.
    QVERIFY(!m_bus->master()->devices().values().contains(unitX));
    QVERIFY(!oldRow.isValid());
    QVERIFY(nodesOf(unitX).isEmpty());
    // The unit at 1 keeps its address, its record and its row.
    QCOMPARE(otherGear->shortAddress(), quint8(1));
    QCOMPARE(m_bus->master()->device(1), other);
    QCOMPARE(nodesOf(other).size(), 1);
    m_bus->select(m_bus->deviceNode(1));
    QCOMPARE(m_bus->tree()->currentIndex(), m_bus->indexOf(m_bus->deviceNode(1)));
    // The short-address list marks address 2 with the same unused suffix that
    // shortAddressChangeMovesTheUnit expects for an address just given up.
    QCOMPARE(m_bus->widget<QComboBox>("DeviceShortAddressSelect")->itemText(2),
             QStringLiteral("A2-未使用"));

    // A unit fitted already addressed at 2 is not written through the old row.
    sim::GearVariables fitted;
    // A unit with default settings arrives already holding address 2, the address the old row
    // showed.
    fitted.shortAddress = 2;
    sim::ControlGear *newcomer = m_bus->bus().addGear(sim::GearSettings(), fitted);
    // oldRow is invalid by now, so this selects nothing. The write that follows must not be routed
    // to the newcomer through the stale record, and both units keep the level of 254.
    m_bus->tree()->setCurrentIndex(oldRow);
    unitX->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    click("ParamWrite");
    QCOMPARE(newcomer->variables().maxLevel, quint8(254));
    QCOMPARE(otherGear->variables().maxLevel, quint8(254));
}

// With the bus failing, the reset with address deletion must change nothing in the window: same
// record, same current row, one node, and a single message titled after the reset.
void tst_MainWindowAddressing::failedFactoryResetKeepsTheUnitsRowsAndIsTold()
{
    const QSharedPointer<DeviceData> unitX = m_bus->addDevice(2);
    QVERIFY(unitX);
    m_bus->dialogs.answer("RestoreFactoryDialog", [](QDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("DeleteAddress"))->setChecked(true);
        dialog->accept();
    });
    m_bus->select(m_bus->deviceNode(2));
    const QPersistentModelIndex row = m_bus->tree()->currentIndex();

    m_bus->bus().setBusError(true);
    click("RestoreFactory");
    // Cleared again before the checks, so later tests of this fixture are not affected.
    m_bus->bus().setBusError(false);

    QCOMPARE(m_bus->gear(2).shortAddress(), quint8(2));
    QCOMPARE(m_bus->master()->device(2), unitX);
    QCOMPARE(m_bus->tree()->currentIndex(), QModelIndex(row));
    QCOMPARE(nodesOf(unitX).size(), 1);
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("恢复出厂"));
}

void tst_MainWindowAddressing::factoryResetLeavesTheWindowWithWhatTheUnitsHold_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("busyAfterReset");

    QTest::newRow("the unit") << "device" << -1 << false;
    QTest::newRow("broadcast from the devices folder") << "devices" << 3 << false;
    // The units cannot be read back: what the reset changed is not known.
    QTest::newRow("the unit, not answering after it") << "device" << -1 << true;
}

void tst_MainWindowAddressing::factoryResetLeavesTheWindowWithWhatTheUnitsHold()
{
    QFETCH(QString, node);
    QFETCH(int, method);
    QFETCH(bool, busyAfterReset);

    constexpr int UnitA = 0;
    constexpr int UnitB = 1;
    // How long unit A stays busy after a reset in the busy row; the test waits the same time
    // before writing again.
    static constexpr int SettleMs = 2000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A0 at max level 200, scene 0 at 100, in group 3; A1 in group 5.
    m_bus->gear(UnitA).editVariables([](sim::ControlGear::Variables &v) {
        v.maxLevel = 200;
        v.sceneLevels[0] = 100;
        v.groups = 1u << 3;
    });
    m_bus->gear(UnitB).editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << 5; });
    if (busyAfterReset) {
        m_bus->gear(UnitA).editSettings([](sim::ControlGear::Settings &s) {
            s.busyAfterReset = std::chrono::milliseconds(SettleMs);
        });
    }
    const QSharedPointer<DeviceData> unitA = m_bus->addDevice(UnitA);
    const QSharedPointer<DeviceData> unitB = m_bus->addDevice(UnitB);
    QVERIFY(unitA && unitB);
    // B is read first and A last, so the window holds both units' values and A's values are loaded
    // last.
    for (int unit : {UnitB, UnitA}) {
        m_bus->select(m_bus->deviceNode(unit));
        click("ParamUpdate");
    }
    QCOMPARE(unitA->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 200);
    QVERIFY(m_bus->deviceNodeInGroup(3, UnitA));
    QVERIFY(m_bus->deviceNodeInGroup(5, UnitB));

    m_bus->dialogs.answer("RestoreFactoryDialog", [](QDialog *dialog) {
        for (const char *box : {"RestoreAllVar", "RestoreAllGroups", "RestoreAllScenes"})
            dialog->findChild<QCheckBox *>(QLatin1String(box))->setChecked(true);
        dialog->accept();
    });
    // UnitA is passed as the address for the device row and, in the devices folder, as the spin
    // value, which broadcast mode ignores.
    selectTarget(node, method, UnitA);
    // Emptied so that only a read-back failure of this reset can fill it.
    m_bus->dialogs.syncErrors.clear();
    click("RestoreFactory");

    // Default level values after a reset: 254 for the maximum level, 255 for scene 0, and no
    // groups.
    QCOMPARE(m_bus->gear(UnitA).variables().maxLevel, quint8(254));
    QCOMPARE(m_bus->gear(UnitA).variables().groups, quint16(0));
    QCOMPARE(m_bus->gear(UnitA).variables().sceneLevels[0], quint8(255));
    QCOMPARE(m_bus->dialogs.syncErrors.isEmpty(), !busyAfterReset);
    const QVariant maxLevel = unitA->value(QLatin1String(ParamKey::MaxLevel));
    const QVariant scene0 = unitA->value(ParamKey::sceneLevelKey(0));
    const QVariant groups = unitA->value(QLatin1String(ParamKey::Group0To7));
    // When A cannot be read back, the old values are dropped rather than shown; otherwise the
    // values read back after the reset are shown.
    if (busyAfterReset) {
        QVERIFY(!maxLevel.isValid());
        QVERIFY(!scene0.isValid());
        QVERIFY(!groups.isValid());
    } else {
        QCOMPARE(maxLevel.toInt(), 254);
        QCOMPARE(scene0.toInt(), 255);
        QCOMPARE(groups.toInt(), 0);
    }
    // The tree and the shown unit's group buttons follow.
    QVERIFY(!m_bus->deviceNodeInGroup(3, UnitA));
    // Only the broadcast from the devices folder resets B as well, and so clears B's group 5 and
    // takes its row there away.
    const bool bReached = node == QLatin1String("devices");
    QCOMPARE(m_bus->deviceNodeInGroup(5, UnitB) == nullptr, bReached);
    m_bus->select(m_bus->deviceNode(UnitA));
    // Group button 3 of the shown unit must be unticked after the reset.
    QVERIFY(!m_bus->widget<QAbstractButton>("GroupButton_3")->isChecked());

    // What the user sets now goes out, and nothing of the picture before the reset.
    QTest::qWait(busyAfterReset ? SettleMs : 0);
    // After the wait above, A answers again. Only the new maximum level of 180 may go out; neither
    // group 3 nor scene 0 of 100 from before the reset may be written back.
    unitA->setValue(QLatin1String(ParamKey::MaxLevel), 180);
    click("ParamWrite");
    QCOMPARE(m_bus->gear(UnitA).variables().maxLevel, quint8(180));
    QCOMPARE(m_bus->gear(UnitA).variables().groups, quint16(0));
    QCOMPARE(m_bus->gear(UnitA).variables().sceneLevels[0], quint8(255));

    const QString project = dir.filePath(QStringLiteral("site.pro"));
    // Queued as the answer to the save prompt's file name.
    m_bus->promptAnswers << project;
    click("ProjectSaveButton");
    const QJsonObject saved = projectEntryData(project, UnitA);
    QCOMPARE(saved.value(QLatin1String(ParamKey::MaxLevel)).toInt(), 180);
    QVERIFY(!(saved.value(QLatin1String(ParamKey::Group0To7)).toInt() & (1 << 3)));
    // toInt(255) counts a missing scene key the same as the reset value 255.
    QVERIFY(saved.value(ParamKey::sceneLevelKey(0)).toInt(255) == 255);
}

// Values set on a group's page before a scene reset: the maximum level of 180 is still written
// afterwards, but scene 0 of 100, which the reset took away, is not.
void tst_MainWindowAddressing::groupWriteAfterItsResetSendsOnlyWhatWasSetSince()
{
    constexpr int Unit = 0;
    constexpr int Group = 3;
    m_bus->gear(Unit).editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << Group; });
    QVERIFY(m_bus->addDevice(Unit));
    m_bus->select(m_bus->groupNode(Group));
    const QSharedPointer<DeviceData> groupSet
            = m_bus->groupNode(Group)->objectAs<DeviceData>().toStrongRef();
    QVERIFY(groupSet);
    // Set on the group's page before the reset; only the scene is one the reset takes away.
    groupSet->setTypedValue(ParamKey::sceneLevelKey(0), 100);
    groupSet->setTypedValue(QLatin1String(ParamKey::MaxLevel), 180);

    m_bus->dialogs.answer("RestoreFactoryDialog", [](QDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("RestoreAllScenes"))->setChecked(true);
        dialog->accept();
    });
    click("RestoreFactory");
    QCOMPARE(m_bus->gear(Unit).variables().sceneLevels[0], quint8(255));

    m_bus->select(m_bus->groupNode(Group));
    click("ParamWrite");
    QCOMPARE(m_bus->gear(Unit).variables().maxLevel, quint8(180));
    QCOMPARE(m_bus->gear(Unit).variables().sceneLevels[0], quint8(255));
    // The group's page still shows what was set on it.
    QCOMPARE(groupSet->value(ParamKey::sceneLevelKey(0)).toInt(), 100);
}

// Builds 16 rows, one for each subset of the four offered boxes. Bit i of choice selects
// offeredBits[i]: choice 5 (0101) picks bits 0 and 3, giving options 9 and the row name
// RestoreAllVar+RestoreAllScenes.
void tst_MainWindowAddressing::groupFactoryResetDoesAllThatWasTicked_data()
{
    QTest::addColumn<int>("options");

    // Every choice the dialog offers a group: variables, memory banks, scenes, the address.
    const QList<int> offeredBits {0, 1, 3, 4};
    for (int choice = 0; choice < (1 << offeredBits.size()); ++choice) {
        int options = 0;
        QStringList names;
        for (int i = 0; i < offeredBits.size(); ++i) {
            if (choice & (1 << i)) {
                options |= 1 << offeredBits.at(i);
                names << QLatin1String(ResetBoxes[offeredBits.at(i)]);
            }
        }
        // The subset with no box ticked gets the row name "nothing".
        QTest::addRow("%s", names.isEmpty() ? "nothing" : qPrintable(names.join(QLatin1Char('+'))))
                << options;
    }
}

void tst_MainWindowAddressing::groupFactoryResetDoesAllThatWasTicked()
{
    QFETCH(int, options);

    // Units 0 and 1 in group 2, unit 2 in group 5; each at maximum level 200, scene 0 at
    // 100, and bank 1 open with an OEM number of its own.
    constexpr int Group = 2;
    constexpr int OtherGroup = 5;
    // Each unit gets FirstNumber plus its address, so the OEM numbers differ and a reset of the
    // wrong unit's bank shows.
    constexpr quint64 FirstNumber = 777000;
    const QList<int> members {0, 1};
    const int outsider = 2;
    // Held from here: a unit that lets go of its address is not found by it.
    QList<sim::ControlGear *> units;
    for (int unit : {0, 1, outsider}) {
        units.append(&m_bus->gear(unit));
        // The outsider's group is OtherGroup, so a reset sent to Group must not reach it.
        const quint16 groups = quint16(1u << (unit == outsider ? OtherGroup : Group));
        m_bus->gear(unit).editVariables([groups](sim::ControlGear::Variables &v) {
            v.maxLevel = 200;
            v.sceneLevels[0] = 100;
            v.groups = groups;
        });
        putOemNumber(m_bus->gear(unit), FirstNumber + quint64(unit));
        QVERIFY(m_bus->addDevice(unit));
    }
    m_bus->dialogs.answer("RestoreFactoryDialog", [options](QDialog *dialog) {
        for (int bit = 0; bit < ResetBoxCount; ++bit)
            resetBox(dialog, bit)->setChecked(options & (1 << bit));
        dialog->accept();
    });
    m_bus->select(m_bus->groupNode(Group));

    click("RestoreFactory");

    // options is built from the box positions, so these flags must have the same bit values as
    // those positions for the expectations to match.
    const bool variables = options & RestoreFactoryDialog::RestoreVariables;
    const bool scenes = options & RestoreFactoryDialog::RestoreScenes;
    const bool banks = options & RestoreFactoryDialog::RestoreMemoryBanks;
    const bool address = options & RestoreFactoryDialog::DeleteShortAddress;
    for (int unit : members) {
        const sim::ControlGear &gear = *units.at(unit);
        const sim::GearVariables v = gear.variables();
        QCOMPARE(int(v.maxLevel), variables ? 254 : 200);
        // Scene 0 returns to 255 when either the variables or the scenes are reset.
        QCOMPARE(int(v.sceneLevels[0]), variables || scenes ? 255 : 100);
        QCOMPARE(int(v.groups), variables ? 0 : 1 << Group);
        QCOMPARE(bankNumber(gear, OemBank, OemNumberLocation, OemNumberWidth),
                 banks ? OemNumberUnset : FirstNumber + quint64(unit));
        // Each member's index equals the address it started at, and deleting the address leaves
        // NoShortAddress.
        QCOMPARE(int(gear.shortAddress()), address ? int(NoShortAddress) : unit);
    }
    // The unit outside the group keeps everything.
    const sim::ControlGear &other = *units.at(outsider);
    QCOMPARE(int(other.variables().maxLevel), 200);
    QCOMPARE(int(other.variables().sceneLevels[0]), 100);
    QCOMPARE(int(other.variables().groups), 1 << OtherGroup);
    QCOMPARE(bankNumber(other, OemBank, OemNumberLocation, OemNumberWidth),
             FirstNumber + quint64(outsider));
    QCOMPARE(int(other.shortAddress()), outsider);
}

// Uses the combo box index as the address: index 12 is address 12. After saving, the list marks
// the new address as current, and the Save button stays disabled until another address is chosen.
void tst_MainWindowAddressing::shortAddressChangeMovesTheUnit()
{
    // A unit of the kind the tree lets the user choose.
    const QSharedPointer<DeviceData> device = m_bus->addDevice(1);
    QVERIFY(device);
    auto *list = m_bus->widget<QComboBox>("DeviceShortAddressSelect");
    auto *set = m_bus->widget<QPushButton>("Save_ShortAddress");
    m_bus->select(m_bus->deviceNode(1));

    list->setCurrentIndex(12);
    QVERIFY(set->isEnabled());
    click("Save_ShortAddress");

    QVERIFY(m_bus->bus().gearAtShortAddress(12));
    QVERIFY(!m_bus->bus().gearAtShortAddress(1));
    QCOMPARE(device->address(), 12);
    QCOMPARE(m_bus->master()->device(12), device);
    QCOMPARE(list->currentIndex(), 12);
    QCOMPARE(list->itemText(12), QStringLiteral("A12-当前"));
    QCOMPARE(list->itemText(1), QStringLiteral("A1-未使用"));
    QVERIFY(!set->isEnabled());
}

void tst_MainWindowAddressing::shortAddressChangeRedrawsTheUnitsTreeRows_data()
{
    // Each row runs the address change from one place, and both must redraw the same tree rows.
    QTest::addColumn<bool>("fromTable"); // the device table's address cell, else the page

    QTest::newRow("device page") << false;
    QTest::newRow("device table") << true;
}

void tst_MainWindowAddressing::shortAddressChangeRedrawsTheUnitsTreeRows()
{
    QFETCH(bool, fromTable);

    const QSharedPointer<DeviceData> device = m_bus->addDevice(0);
    QVERIFY(device);
    // The value 0x04 is group 2's bit, matching the group the tree adds the unit to next.
    device->setValue(QLatin1String(ParamKey::Group0To7), 0x04);
    QVERIFY(m_bus->tree()->addToGroup(m_bus->indexOf(m_bus->model()->groupsFolder()), 2, device));
    const QPersistentModelIndex listed = m_bus->indexOf(m_bus->deviceNode(0));
    const QPersistentModelIndex grouped = m_bus->indexOf(m_bus->deviceNodeInGroup(2, 0));
    QCOMPARE(listed.data().toString(), QStringLiteral("A0(A0)"));

    // The view redraws the rows the model names as changed.
    QList<QModelIndex> changed;
    // Records the column-0 sibling of every row in each changed range, so a row changed in any
    // column counts.
    QObject::connect(m_bus->model(), &QAbstractItemModel::dataChanged,
                     [&changed](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                             changed.append(topLeft.sibling(row, 0));
                     });
    if (fromTable) {
        // The bus node's table lists the single unit in row 0.
        m_bus->select(m_bus->model()->busNode());
        auto *table = m_bus->widget<TableView>("DeviceTable");
        const QModelIndex cell = table->model()->index(0, TableView::AddressColumn);
        table->setCurrentIndex(cell);
        QVERIFY(table->model()->setData(cell, QStringLiteral("10"), Qt::EditRole));
    } else {
        m_bus->select(m_bus->deviceNode(0));
        m_bus->widget<QComboBox>("DeviceShortAddressSelect")->setCurrentIndex(10);
        click("Save_ShortAddress");
    }

    QCOMPARE(device->address(), 10);
    QCOMPARE(listed.data().toString(), QStringLiteral("A10(A10)"));
    // Both the devices-folder row and the group-2 row of the unit must be named as changed, or one
    // of them would keep showing A0.
    QVERIFY(changed.contains(listed));
    QVERIFY(changed.contains(grouped));
}

// Address 64 is outside the range from 0 to 63, and the edit deletes the unit's short address.
// Address 2 is freed first, so the unit at 3 can then move there.
void tst_MainWindowAddressing::deletedAddressLeavesNoNodeWritingToItsNextHolder()
{
    const QSharedPointer<DeviceData> deleted = m_bus->addDevice(2);
    QVERIFY(deleted);
    QVERIFY(m_bus->addDevice(3));
    deleted->setValue(QLatin1String(ParamKey::Group0To7), 1u << 4);
    m_bus->tree()->updateDevices();
    sim::ControlGear *nextHolder = &m_bus->gear(3);
    const QPersistentModelIndex listed = m_bus->indexOf(m_bus->deviceNode(2));
    QCOMPARE(listed.data().toString(), QStringLiteral("A2(A2)"));
    QCOMPARE(nodesOf(deleted).size(), 2);

    m_bus->select(m_bus->model()->busNode());
    editTableAddress(2, QStringLiteral("64"));
    editTableAddress(3, QStringLiteral("2"));
    QCOMPARE(m_bus->bus().gearAtShortAddress(2), nextHolder);

    // Nothing the user reaches from the old node writes to the unit now at its address.
    m_bus->tree()->setCurrentIndex(listed);
    // The update runs from the stale index, so neither reading nor writing through it may reach
    // the unit now at 2.
    click("ParamUpdate");
    deleted->setValue(QLatin1String(ParamKey::MaxLevel), 100);
    click("ParamWrite");
    QCOMPARE(nextHolder->variables().maxLevel, quint8(254));
    // The deleted unit has left the tree, under the devices folder and its group alike.
    QVERIFY(!listed.isValid());
    QVERIFY(nodesOf(deleted).isEmpty());
}

// The failed edit keeps both units where they were and is reported once. The row still reads 1, so
// a second edit of row 1 reaches the unit, and because it succeeds it adds no message.
void tst_MainWindowAddressing::tableAddressTheBusRefusedIsToldAndShowsTheHeldAddress()
{
    QVERIFY(m_bus->addDevice(1));
    QVERIFY(m_bus->addDevice(3));
    m_bus->select(m_bus->model()->busNode());
    m_bus->bus().setBusError(true);
    editTableAddress(1, QStringLiteral("20"));
    m_bus->bus().setBusError(false);

    // QTRY_COMPARE waits, because the message may arrive after editTableAddress returns.
    QTRY_COMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("地址修改"));
    QVERIFY(m_bus->dialogs.messages.last().text.contains(QStringLiteral("1")));
    QCOMPARE(int(m_bus->gear(1).shortAddress()), 1);
    QCOMPARE(int(m_bus->gear(3).shortAddress()), 3);
    QVERIFY(m_bus->deviceNode(1));
    // The row shows the address the unit still holds, so the next edit goes to it.
    editTableAddress(1, QStringLiteral("20"));
    QCOMPARE(int(m_bus->bus().gearAtShortAddress(20)->shortAddress()), 20);
    QVERIFY(!m_bus->bus().gearAtShortAddress(1));
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
}

// 70 deletes the unit's short address, and with it the window's record of the unit; 7 typed
// in the same row then has no unit to go to: nothing is sent, the cell shows what the unit
// holds, and the user is told.
void tst_MainWindowAddressing::tableAddressOfADeletedUnitIsToldAndShowsWhatItHolds()
{
    QVERIFY(m_bus->addDevice(1));
    QVERIFY(m_bus->addDevice(3));
    sim::ControlGear *unit = &m_bus->gear(3);
    // A weak pointer, so the check below shows whether any owner still holds the record once the
    // address is deleted.
    const QWeakPointer<DeviceData> record = m_bus->master()->device(3);
    m_bus->select(m_bus->model()->busNode());
    QAbstractItemModel *rows = m_bus->widget<TableView>("DeviceTable")->model();
    const auto shownAddresses = [rows]() {
        QStringList addresses;
        for (int row = 0; row < rows->rowCount(); ++row)
            addresses.append(rows->index(row, TableView::AddressColumn).data().toString());
        addresses.sort();
        return addresses;
    };

    editTableAddress(3, QStringLiteral("70"));
    QCOMPARE(unit->shortAddress(), NoShortAddress);
    QVERIFY(!record.toStrongRef());
    // Sorted as strings; the unit without a short address shows 255.
    QCOMPARE(shownAddresses(), (QStringList {"1", "255"}));
    // Lets any queued message arrive before checking that the deletion told the user nothing.
    QCoreApplication::processEvents();
    QCOMPARE(m_bus->dialogs.messages.size(), 0);

    const int sent = m_bus->bus().log().size();
    editTableAddress(NoShortAddress, QStringLiteral("7"));
    QTRY_COMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("地址修改"));
    QCOMPARE(m_bus->dialogs.messages.last().text, QStringLiteral("该设备没有短地址,地址未修改!"));
    // An unchanged log size means the second edit sent no frame at all.
    QCOMPARE(m_bus->bus().log().size(), sent);
    QCOMPARE(unit->shortAddress(), NoShortAddress);
    QVERIFY(!m_bus->bus().gearAtShortAddress(7));
    QCOMPARE(shownAddresses(), (QStringList {"1", "255"}));
}

void tst_MainWindowAddressing::searchStartPassesTheChosenOptions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("identify");
    QTest::addColumn<QString>("title");

    // 0x101, 0xD01, 0x100 and 0x500.
    QTest::newRow("devices only") << 1 << false << false << QStringLiteral("仅搜索设备");
    QTest::newRow("devices only, reset and identify")
            << 1 << true << true << QStringLiteral("仅搜索设备");
    // Mode index 0 is the extended search and index 1 searches devices only.
    QTest::newRow("extended") << 0 << false << false << QStringLiteral("扩展搜索");
    QTest::newRow("extended, reset") << 0 << true << false << QStringLiteral("扩展搜索");
}

void tst_MainWindowAddressing::searchStartPassesTheChosenOptions()
{
    QFETCH(int, mode);
    QFETCH(bool, reset);
    QFETCH(bool, identify);
    QFETCH(QString, title);

    const QSharedPointer<Master> busMaster = m_bus->master();
    QString shownTitle;
    int overallSteps = -1;
    // The hook waits up to 20 s for the master to finish and then for the progress bar to fill,
    // which marks the last report. Then it clicks the stop button to confirm and close the dialog.
    m_bus->dialogs.answer("SearchDialog", [&](QDialog *dialog) {
        shownTitle = dialog->windowTitle();
        QVERIFY(QTest::qWaitFor([&busMaster]() { return !busMaster->isBusy(); }, 20000));
        // The search's last report has arrived when the step bar is full.
        auto *total = dialog->findChild<QProgressBar *>(QStringLiteral("TotalProgressBar"));
        QVERIFY(QTest::qWaitFor([total]() { return total->value() == total->maximum(); }));
        overallSteps = total->maximum();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("StopSearch_btn")),
                          Qt::LeftButton);
    });
    m_bus->widget<QComboBox>("SearchMode")->setCurrentIndex(mode);
    m_bus->widget<QCheckBox>("ParamReset")->setChecked(reset);
    m_bus->widget<QCheckBox>("DeviceIdentify")->setChecked(identify);
    m_bus->select(m_bus->model()->busNode());
    // Cleared after the options are set, so the log holds only the search's frames.
    m_bus->bus().clearLog();

    click("StartFind_btn");

    const QVector<sim::SimBus::LogEntry> log = m_bus->bus().log();
    QCOMPARE(shownTitle, title);
    // The base step counts in the overall progress, and an extended search has a second.
    QCOMPARE(overallSteps, mode == 0 ? 2 : 1);
    // The INITIALISE special command is sent only by the extended search.
    QCOMPARE(hasSpecialCommand(log, Initialise), mode == 0);
    // RESET frames are sent only when ParamReset is ticked.
    QCOMPARE(!addressBytesOf(log, Reset).isEmpty(), reset);
    // Identifying starts with every lamp off.
    QCOMPARE(hasFrame(log, quint32(Broadcast) << 8), identify);

    // Confirmed: the tree shows what was found, the bus node is current again.
    QCOMPARE(m_bus->tree()->currentIndex(), m_bus->indexOf(m_bus->model()->busNode()));
    // All four units have a row after a confirmed search.
    for (int address = 0; address < 4; ++address)
        QVERIFY(m_bus->deviceNode(address));
}

void tst_MainWindowAddressing::searchEndedAnyWayLeavesRowsOnlyForTheUnitsTheyShow_data()
{
    QTest::addColumn<QString>("endBy");

    QTest::newRow("confirm button") << QStringLiteral("confirm");
    QTest::newRow("close button") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("closed as a window") << QStringLiteral("window");
}

void tst_MainWindowAddressing::searchEndedAnyWayLeavesRowsOnlyForTheUnitsTheyShow()
{
    QFETCH(QString, endBy);

    // Unit B (at 1) draws the lowest random address, unit A (at 0) the next: re-addressing
    // every unit swaps the two and leaves the others where they were.
    const quint32 randomAddresses[] = {0x200000, 0x100000, 0x300000, 0x400000};
    for (int address = 0; address < 4; ++address) {
        QVERIFY(m_bus->addDevice(address));
        const quint32 random = randomAddresses[address];
        m_bus->gear(address).editSettings(
                [random](sim::ControlGear::Settings &s) { s.fixedRandomAddress = random; });
    }
    sim::ControlGear *unitA = &m_bus->gear(0);
    sim::ControlGear *unitB = &m_bus->gear(1);
    const QPersistentModelIndex oldRowA0 = m_bus->indexOf(m_bus->deviceNode(0));

    const QSharedPointer<Master> busMaster = m_bus->master();
    // The dialog is ended in the row's way only after the master is idle, so the re-addressing has
    // finished whichever way is used.
    m_bus->dialogs.answer("SearchDialog", [&busMaster, endBy](QDialog *dialog) {
        QVERIFY(QTest::qWaitFor([&busMaster]() { return !busMaster->isBusy(); }, 20000));
        if (endBy == QLatin1String("confirm"))
            dialog->findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
        else if (endBy == QLatin1String("close"))
            dialog->findChild<QAbstractButton *>(QStringLiteral("CloseButton"))->click();
        else if (endBy == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    // Mode index 2 re-addresses every unit, which is what moves A and B.
    m_bus->widget<QComboBox>("SearchMode")->setCurrentIndex(2);
    m_bus->select(m_bus->model()->busNode());

    click("StartFind_btn");

    QCOMPARE(unitB->shortAddress(), quint8(0));
    QCOMPARE(unitA->shortAddress(), quint8(1));
    // A's old row at 0 must go, since address 0 now belongs to B.
    QVERIFY(!oldRowA0.isValid());
    // Every row, in the tree and in the device table, shows the unit now at its address.
    for (int address = 0; address < 4; ++address) {
        // The number read from bank 0 at byte 3, six bytes wide, is what the row's Gtin value must
        // equal, which ties each row to the unit actually at its address.
        const QString unitGtin = QString::number(bankNumber(m_bus->gear(address), 0, 3, 6));
        NodeItem *node = m_bus->deviceNode(address);
        QVERIFY(node);
        const QSharedPointer<DeviceData> shown = node->objectAs<DeviceData>().toStrongRef();
        QCOMPARE(shown, busMaster->device(address));
        QCOMPARE(shown->value(QLatin1String(ParamKey::Gtin)).toString(), unitGtin);
    }
    QAbstractItemModel *table = m_bus->widget<TableView>("DeviceTable")->model();
    // Four units in the table, with no leftover row for A's old address.
    QCOMPARE(table->rowCount(), 4);
    for (int row = 0; row < table->rowCount(); ++row) {
        const int address = table->index(row, TableView::AddressColumn).data().toInt();
        QCOMPARE(table->index(row, TableView::GtinColumn).data().toString(),
                 QString::number(bankNumber(m_bus->gear(address), 0, 3, 6)));
    }

    // A maximum level written on row A0 goes to the unit it shows, B; A keeps its own.
    m_bus->select(m_bus->deviceNode(0));
    click("ParamUpdate");
    busMaster->device(0)->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    click("ParamWrite");
    QCOMPARE(unitB->variables().maxLevel, quint8(200));
    QCOMPARE(unitA->variables().maxLevel, quint8(254));
}

void tst_MainWindowAddressing::stoppedReaddressingTellsTheUnitsLeftWithoutAddress_data()
{
    QTest::addColumn<QString>("endBy");

    QTest::newRow("confirm button") << QStringLiteral("confirm");
    QTest::newRow("close button") << QStringLiteral("close");
}

void tst_MainWindowAddressing::stoppedReaddressingTellsTheUnitsLeftWithoutAddress()
{
    QFETCH(QString, endBy);

    // The units at 2 and 3 draw the lowest random addresses and are addressed first.
    const quint32 randomAddresses[] = {0x400000, 0x300000, 0x100000, 0x200000};
    QList<sim::ControlGear *> units;
    for (int address = 0; address < 4; ++address) {
        QVERIFY(m_bus->addDevice(address));
        const quint32 random = randomAddresses[address];
        m_bus->gear(address).editSettings(
                [random](sim::ControlGear::Settings &s) { s.fixedRandomAddress = random; });
        units.append(&m_bus->gear(address));
    }
    const QSharedPointer<Master> busMaster = m_bus->master();
    // The stop meets the search right after its second unit, as the worker sees it.
    const QMetaObject::Connection stopper = connect(
            busMaster.data(), &Master::signals_foundDevice, busMaster.data(),
            [](int address) {
                // Address 1 is the second address given out, so the stop comes right after the
                // second unit.
                if (address == 1)
                    QThread::currentThread()->requestInterruption();
            },
            Qt::DirectConnection);
    m_bus->dialogs.answer("SearchDialog", [&busMaster, endBy](QDialog *dialog) {
        QVERIFY(QTest::qWaitFor([&busMaster]() { return !busMaster->isBusy(); }, 20000));
        if (endBy == QLatin1String("confirm"))
            dialog->findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
        else
            dialog->findChild<QAbstractButton *>(QStringLiteral("CloseButton"))->click();
    });
    m_bus->widget<QComboBox>("SearchMode")->setCurrentIndex(2);
    m_bus->select(m_bus->model()->busNode());

    click("StartFind_btn");
    // Removed once the search is over, so no later emission in this test interrupts anything.
    disconnect(stopper);

    QList<int> addresses;
    for (sim::ControlGear *unit : qAsConst(units))
        addresses.append(unit->shortAddress());
    // Listed by the units' starting addresses 0 to 3.
    QCOMPARE(addresses, (QList<int> {NoShortAddress, NoShortAddress, 0, 1}));
    // One message, titled after the search, that names the two units left without an address.
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("设备搜索"));
    QCOMPARE(m_bus->dialogs.messages.last().text,
             QStringLiteral("搜索已停止,2台设备没有短地址,请用\"扩展搜索\"为其分配地址!"));
    // The tree lists the units that have an address, each at the address it has.
    QVERIFY(m_bus->deviceNode(0));
    QVERIFY(m_bus->deviceNode(1));
    QVERIFY(!m_bus->deviceNode(2));
    QVERIFY(!m_bus->deviceNode(3));
    // Only the two units with an address have a table row.
    QCOMPARE(m_bus->widget<TableView>("DeviceTable")->model()->rowCount(), 2);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_MainWindowAddressing)
#include "tst_mainwindow_addressing.moc"
