// Tests of grouping in the tree on a simulated bus: drops onto group nodes and the group
// buttons send the group commands, and the tree and the stored masks follow only when the
// unit was told.

#include "helper_devices.h"
#include "helper_models.h"
#include "helper_viewbus.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include "data/paramkeys.h"
#include "master/master.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Drags a payload over the index and drops it there when the view lets it; returns whether
// the view accepted the drag at that place.
bool dropOnto(TreeView &view, const QModelIndex &target, QMimeData *payload)
{
    // The target row must be visible, otherwise its centre lands on some other place in the
    // viewport.
    const QPoint pos = view.visualRect(target).center();
    // Enter, move and drop follow the order of a real drag; each stage returns false as soon as
    // the view refuses, so a refused drag never reaches the drop.
    QDragEnterEvent enter(pos, Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    // The source must keep its node: the drop is never taken as done.
    return !drop.isAccepted();
}

bool dropText(TreeView &view, const QModelIndex &target, const QString &text)
{
    // The payload lives on the stack and is only read during the synchronous sendEvent calls.
    QMimeData payload;
    payload.setText(text);
    return dropOnto(view, target, &payload);
}

} // namespace

// The simulated bus is built once for the whole case, while init and cleanup rebuild the view and
// the devices around it, so each test starts from units in no group, a fresh device table and a
// bus without error.
class TestTreeViewGrouping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dropAddsTheDeviceToTheGroupOnce();
    void dropOntoASecondGroupKeepsTheFirst();
    void dropReadsOnlyTheAddressesOfThePayload_data();
    void dropReadsOnlyTheAddressesOfThePayload();
    void dragIsAcceptedOverGroupsOnly_data();
    void dragIsAcceptedOverGroupsOnly();
    void failedCommandChangesNothing();
    void groupButtonAddsAndRemoves();
    void uncheckingMovesTheCurrentRowAway();
    void groupButtonIgnoresGroupsAndFolders();
    void failedGroupButtonChangesNothing();
    void failedGroupButtonShowsWhatTheUnitHolds_data();
    void failedGroupButtonShowsWhatTheUnitHolds();
    void dropTellsWhichUnitsItCouldNotAdd();
    void treeGroupingChangesOnlyTheTree();

private:
    // Relies on group n sitting at row n of the groups folder.
    QModelIndex groupIndex(int group) const
    {
        return indexOf(*view->treeModel(), view->treeModel()->groupsFolder()->child(group));
    }
    // Rows of the devices folder follow address order, so rows 0, 1 and 2 are the devices at 0, 5
    // and 9.
    QModelIndex deviceIndex(int row) const
    {
        return indexOf(*view->treeModel(), view->treeModel()->devicesFolder()->child(row));
    }
    // The unit's own 16-bit group mask, bit n for group n: after joining group 3 it reads 1 << 3 =
    // 8.
    quint16 unitGroups(int address) const
    {
        return bus->bus().gearAtShortAddress(quint8(address))->variables().groups;
    }
    // Used as a marker: commandsSince reads the commands logged after a recorded size, and an
    // unchanged size means nothing was sent.
    int logSize() const { return bus->bus().log().size(); }
    // Re-reads the master's table into the tree and shows it.
    void showTree();
    void clickGroupButton(int group, bool checked);

    // Held by unique_ptr so they can be destroyed and rebuilt at a chosen point rather than with
    // the test object.
    std::unique_ptr<SimMasterFixture> bus;
    std::unique_ptr<TreeView> view;
    // Handles to the master's devices at 0, 5 and 9, refreshed by init so checks read the stored
    // masks of the devices the current view shows.
    QSharedPointer<DeviceData> device0;
    QSharedPointer<DeviceData> device5;
    QSharedPointer<DeviceData> device9;
};

void TestTreeViewGrouping::initTestCase()
{
    initLumoraResources();
    // Units answer at short addresses 0, 5 and 9; every test relies on connect succeeding here.
    bus = std::make_unique<SimMasterFixture>(ledBus({0, 5, 9}));
    QVERIFY(bus->connect());
}

void TestTreeViewGrouping::cleanupTestCase()
{
    // Releases the bus after the last test, while the test application is still running.
    bus.reset();
}

void TestTreeViewGrouping::init()
{
    // Every test starts from units in no group and freshly found devices.
    for (int address : {0, 5, 9}) {
        // Clears each unit's own group mask so no membership carries over from an earlier test.
        bus->bus().gearAtShortAddress(quint8(address))->editVariables([](sim::GearVariables &v) {
            v.groups = 0;
        });
    }
    // Empties the master's table, so the devices entered below are its only ones and their stored
    // masks start with no group keys.
    for (const QSharedPointer<DeviceData> &device : bus->master->devices())
        bus->master->removeDevice(device);
    device0 = enterDevice(*bus->master, 0);
    device5 = enterDevice(*bus->master, 5);
    device9 = enterDevice(*bus->master, 9, {8});
    view = std::make_unique<TreeView>();
    // The master must be set before showTree, since updateDevices rebuilds from it.
    view->setMaster(bus->master);
    // As the main window's form sets the tree up.
    view->setDragEnabled(true);
    // Drops must be accepted by the widget and default to a copy, so dragging a device onto a
    // group keeps its node where it was.
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::CopyAction);
    // Tall enough for every group and device row, so visualRect gives a point that hits them.
    view->resize(300, 900);
    showTree();
}

void TestTreeViewGrouping::cleanup()
{
    view.reset();
    device0.reset();
    device5.reset();
    device9.reset();
    // Restores the bus even when a failed check returned from a test before it cleared the error
    // itself, so the next init can reach the units.
    bus->bus().setBusError(false);
}

void TestTreeViewGrouping::showTree()
{
    // Rebuilds the tree from the master's table before showing, so stored masks changed by a test
    // appear as group nodes.
    view->updateDevices();
    view->show();
    // Rows have no usable visual rectangle until the window is exposed, and drops and clicks need
    // one.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestTreeViewGrouping::clickGroupButton(int group, bool checked)
{
    // A throwaway button named as the form's group buttons are; it starts in the opposite state,
    // so click() toggles it to checked and emits clicked with that value to the view's slot.
    QPushButton button;
    button.setObjectName(QStringLiteral("GroupButton_%1").arg(group));
    button.setCheckable(true);
    button.setChecked(!checked);
    connect(&button, &QPushButton::clicked, view.get(), &TreeView::group_Button_toggled);
    button.click();
}

void TestTreeViewGrouping::dropAddsTheDeviceToTheGroupOnce()
{
    // Only commands logged from here on are compared.
    const int from = logSize();
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("5-")));

    const BusCommand add {5, Opcode::AddToGroup + 3};
    // Dropping address 5 on group 3 sends the add-to-group command to 5 twice, sets bit 3 in the
    // unit and stores 8 in the device's low-byte mask.
    QCOMPARE(commandsSince(bus->bus(), from), QList<BusCommand>({add, add}));
    QCOMPARE(unitGroups(5), quint16(1 << 3));
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(3)), QList<int>({5}));
    QCOMPARE(device5->value(ParamKey::Group0To7).toInt(), 8);

    // A device already in the group is not told again.
    const int again = logSize();
    // Device 5 is already in group 3, so the second drop sends nothing and adds no second node.
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("5-")));
    QCOMPARE(logSize(), again);
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(3)), QList<int>({5}));
}

void TestTreeViewGrouping::dropOntoASecondGroupKeepsTheFirst()
{
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("5-")));
    const int from = logSize();
    QVERIFY(dropText(*view, groupIndex(9), QStringLiteral("5-")));

    // Group 9 lies in the high byte: the unit gains bit 9, Group8To15 becomes 1 << (9 - 8) = 2,
    // and Group0To7 keeps 8 from group 3.
    const BusCommand add {5, Opcode::AddToGroup + 9};
    QCOMPARE(commandsSince(bus->bus(), from), QList<BusCommand>({add, add}));
    QCOMPARE(unitGroups(5), quint16((1 << 3) | (1 << 9)));
    QCOMPARE(device5->value(ParamKey::Group8To15).toInt(), 2);
    QCOMPARE(device5->value(ParamKey::Group0To7).toInt(), 8);
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(3)), QList<int>({5}));
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(9)), QList<int>({5}));

    // The tree rebuilt from the stored masks looks the same.
    view->updateDevices();
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(3)), QList<int>({5}));
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(9)), QList<int>({5}));
}

void TestTreeViewGrouping::dropReadsOnlyTheAddressesOfThePayload_data()
{
    // The payload is read as fields each ended by a dash; a field that is not a number, names no
    // device or lacks its closing dash groups nothing.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QList<int>>("grouped");

    // Grouped addresses appear in payload order, 9 before 5.
    QTest::newRow("two devices") << "9-5-" << QList<int>({9, 5});
    QTest::newRow("junk before an address") << "x-5-" << QList<int>({5});
    QTest::newRow("junk only") << "abc-" << QList<int>();
    QTest::newRow("empty part") << "-" << QList<int>();
    // The leading dash closes an empty first field, leaving 5 as a whole field.
    QTest::newRow("negative") << "-5-" << QList<int>({5});
    QTest::newRow("no device there") << "42-" << QList<int>();
    QTest::newRow("no closing dash") << "5" << QList<int>();
}

void TestTreeViewGrouping::dropReadsOnlyTheAddressesOfThePayload()
{
    QFETCH(QString, payload);
    QFETCH(QList<int>, grouped);

    QVERIFY(dropText(*view, groupIndex(6), payload));
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(6)), grouped);
    for (int address : {0, 5, 9}) {
        const bool member = grouped.contains(address);
        // Every listed unit holds exactly bit 6, which is 64, and every other unit no group.
        QCOMPARE(unitGroups(address), quint16(member ? 1 << 6 : 0));
    }
    // Junk never reads as address 0.
    QVERIFY(!device0->contains(ParamKey::Group0To7));
}

void TestTreeViewGrouping::dragIsAcceptedOverGroupsOnly_data()
{
    QTest::addColumn<QString>("target");
    // Only a text/plain payload over a group node is accepted.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("group") << "group"
                           << "text/plain" << true;
    QTest::newRow("device") << "device"
                            << "text/plain" << false;
    QTest::newRow("devices folder") << "folder"
                                    << "text/plain" << false;
    QTest::newRow("bus") << "bus"
                         << "text/plain" << false;
    // The same bytes under another format are refused.
    QTest::newRow("group, other payload") << "group"
                                          << "text/uri-list" << false;
}

void TestTreeViewGrouping::dragIsAcceptedOverGroupsOnly()
{
    QFETCH(QString, target);
    QFETCH(QString, format);
    QFETCH(bool, accepted);

    const TreeModel &model = *view->treeModel();
    const QHash<QString, QModelIndex> indexes {
            {"group", groupIndex(2)},
            {"device", deviceIndex(1)},
            {"folder", indexOf(model, model.devicesFolder())},
            {"bus", indexOf(model, model.busNode())},
    };
    const QModelIndex before = indexOf(model, model.controlGearFolder());
    // A known current index, so a move of the current row during the drag can be seen.
    view->setCurrentIndex(before);

    QMimeData payload;
    // setData stores the bytes under the given format only, so the uri-list row carries no
    // text/plain data.
    payload.setData(format, QByteArrayLiteral("5-"));
    const int from = logSize();
    QCOMPARE(dropOnto(*view, indexes.value(target), &payload), accepted);
    // Over a group the group becomes current, so its page shows while the drag passes.
    QCOMPARE(view->currentIndex(), accepted ? indexes.value(target) : before);
    QCOMPARE(unitGroups(5), quint16(accepted ? 1 << 2 : 0));
    // A refused drag sends nothing to the bus.
    if (!accepted)
        QCOMPARE(logSize(), from);
}

void TestTreeViewGrouping::failedCommandChangesNothing()
{
    // With the bus failing the drag still goes through the view, but the add commands fail.
    bus->bus().setBusError(true);
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("5-")));
    bus->bus().setBusError(false);

    // The failed command leaves unit, tree and stored mask as they were; the device has no group
    // key at all.
    QCOMPARE(unitGroups(5), quint16(0));
    QCOMPARE(view->treeModel()->groupsFolder()->child(3)->childCount(), 0);
    QVERIFY(!device5->contains(ParamKey::Group0To7));
}

void TestTreeViewGrouping::groupButtonAddsAndRemoves()
{
    // Row 1 of the devices folder is the device at 5; the group button acts on the current row.
    view->setCurrentIndex(deviceIndex(1));
    int from = logSize();
    clickGroupButton(12, true);

    const BusCommand add {5, Opcode::AddToGroup + 12};
    // As with a drop the command goes out twice; group 12 is bit 4 of the high byte, so Group8To15
    // becomes 16.
    QCOMPARE(commandsSince(bus->bus(), from), QList<BusCommand>({add, add}));
    QCOMPARE(unitGroups(5), quint16(1 << 12));
    QCOMPARE(device5->value(ParamKey::Group8To15).toInt(), 16);
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(12)), QList<int>({5}));

    from = logSize();
    clickGroupButton(12, false);
    // Unchecking sends the remove command twice and clears both masks and the group node.
    const BusCommand remove {5, Opcode::RemoveFromGroup + 12};
    QCOMPARE(commandsSince(bus->bus(), from), QList<BusCommand>({remove, remove}));
    QCOMPARE(unitGroups(5), quint16(0));
    QCOMPARE(device5->value(ParamKey::Group8To15).toInt(), 0);
    QCOMPARE(view->treeModel()->groupsFolder()->child(12)->childCount(), 0);
}

void TestTreeViewGrouping::uncheckingMovesTheCurrentRowAway()
{
    // Stored mask and unit agree on group 12, bit 4 of the high byte, so the rebuilt tree shows
    // device 5 under group 12.
    device5->setValue(ParamKey::Group8To15, 1 << 4);
    bus->bus().gearAtShortAddress(5)->editVariables(
            [](sim::GearVariables &v) { v.groups = 1 << 12; });
    showTree();
    const QModelIndex inGroup
            = indexOf(*view->treeModel(), view->treeModel()->groupsFolder()->child(12)->child(0));
    view->setCurrentIndex(inGroup);

    // The current row is the group 12 entry being removed; as the group's only child it hands the
    // current index to the group node itself.
    clickGroupButton(12, false);
    QCOMPARE(unitGroups(5), quint16(0));
    QCOMPARE(view->currentIndex(), groupIndex(12));
    QCOMPARE(view->treeModel()->groupsFolder()->child(12)->childCount(), 0);
}

void TestTreeViewGrouping::groupButtonIgnoresGroupsAndFolders()
{
    // With a group node or a folder current, the button sends no command and adds no node.
    for (const QModelIndex &current :
         {groupIndex(3), indexOf(*view->treeModel(), view->treeModel()->devicesFolder())}) {
        view->setCurrentIndex(current);
        const int from = logSize();
        clickGroupButton(3, true);
        QCOMPARE(logSize(), from);
        QCOMPARE(view->treeModel()->groupsFolder()->child(3)->childCount(), 0);
    }
}

void TestTreeViewGrouping::failedGroupButtonChangesNothing()
{
    // Device 5 is stored in group 1, low byte 2, while its unit holds no group; with the bus
    // failing, both leaving group 1 and joining group 4 fail.
    device5->setValue(ParamKey::Group0To7, 1 << 1);
    showTree();
    view->setCurrentIndex(deviceIndex(1));
    bus->bus().setBusError(true);

    clickGroupButton(1, false);
    clickGroupButton(4, true);
    bus->bus().setBusError(false);

    // Neither failed click touched the stored mask or the tree.
    QCOMPARE(device5->value(ParamKey::Group0To7).toInt(), 2);
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(1)), QList<int>({5}));
    QCOMPARE(view->treeModel()->groupsFolder()->child(4)->childCount(), 0);
}

void TestTreeViewGrouping::failedGroupButtonShowsWhatTheUnitHolds_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("checked"); // the state the click gave the button

    // The unit at 0 is in group 5 only.
    QTest::newRow("join 9") << 9 << true;
    QTest::newRow("leave 5") << 5 << false;
}

// Bus power lost: the button goes back to the membership the unit holds, and the user is told.
void TestTreeViewGrouping::failedGroupButtonShowsWhatTheUnitHolds()
{
    QFETCH(int, group);
    QFETCH(bool, checked);

    // Stored mask and unit both hold group 5 only, 1 << 5 = 32.
    device0->setValue(ParamKey::Group0To7, 1 << 5);
    bus->bus().gearAtShortAddress(0)->editVariables(
            [](sim::GearVariables &v) { v.groups = 1 << 5; });
    showTree();
    view->setCurrentIndex(deviceIndex(0));
    // Records the message telling the user that the change did not happen.
    QSignalSpy told(view.get(), &TreeView::groupNotChanged);

    QPushButton button;
    button.setObjectName(QStringLiteral("GroupButton_%1").arg(group));
    button.setCheckable(true);
    // Starts opposite to checked, so the click toggles it to checked.
    button.setChecked(!checked);
    connect(&button, &QPushButton::clicked, view.get(), &TreeView::group_Button_toggled);
    bus->bus().setBusError(true);
    button.click();
    bus->bus().setBusError(false);

    // After the failure the button is set back to the membership the unit holds.
    QCOMPARE(button.isChecked(), !checked);
    QCOMPARE(unitGroups(0), quint16(1 << 5));
    QCOMPARE(device0->value(ParamKey::Group0To7).toInt(), 1 << 5);
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(5)), QList<int>({0}));
    QCOMPARE(view->treeModel()->groupsFolder()->child(9)->childCount(), 0);
    QCOMPARE(told.count(), 1);
    // The message names the unit by its address, as A0.
    QVERIFY(told.first().first().toString().contains(QStringLiteral("A0")));
}

// Dropped with the bus down, the units already in the group are not told again and not named;
// every unit the drop could not add is.
void TestTreeViewGrouping::dropTellsWhichUnitsItCouldNotAdd()
{
    // With the bus working, address 0 joins group 3 first.
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("0-")));
    QSignalSpy told(view.get(), &TreeView::groupNotChanged);
    bus->bus().setBusError(true);
    // Address 0 is already in group 3, so only 5 and 9 are tried, and both fail.
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("0-5-9-")));
    bus->bus().setBusError(false);

    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(3)), QList<int>({0}));
    QCOMPARE(unitGroups(5), quint16(0));
    QCOMPARE(unitGroups(9), quint16(0));
    // One message covers every unit the drop could not add.
    QCOMPARE(told.count(), 1);
    const QString text = told.first().first().toString();
    QVERIFY2(text.contains(QStringLiteral("A5")) && text.contains(QStringLiteral("A9"))
                     && !text.contains(QStringLiteral("A0")),
             qPrintable(text));

    // Nothing refused, nothing said.
    QVERIFY(dropText(*view, groupIndex(3), QStringLiteral("5-")));
    QCOMPARE(told.count(), 1);
    QCOMPARE(unitGroups(5), quint16(1 << 3));
}

void TestTreeViewGrouping::treeGroupingChangesOnlyTheTree()
{
    // addToGroup and removeFromGroup take the groups folder index, a group number and a device,
    // and change only the group nodes of the tree.
    TreeModel &model = *view->treeModel();
    const QModelIndex groups = indexOf(model, model.groupsFolder());
    const int from = logSize();

    QVERIFY(view->addToGroup(groups, 2, device5));
    // Adding a member again still returns true without making a second node.
    QVERIFY(view->addToGroup(groups, 2, device5));
    QCOMPARE(addressesIn(model.groupsFolder()->child(2)), QList<int>({5}));
    // Removing a device that is not in the group returns false.
    QVERIFY(!view->removeFromGroup(groups, 2, device9));
    QVERIFY(view->removeFromGroup(groups, 2, device5));
    QCOMPARE(model.groupsFolder()->child(2)->childCount(), 0);
    // An invalid folder index is refused by both.
    QVERIFY(!view->addToGroup(QModelIndex(), 2, device5));
    QVERIFY(!view->removeFromGroup(QModelIndex(), 2, device5));

    // A missing group node is made again for the group.
    QVERIFY(model.removeRows(15, 1, groups));
    // With no node for group 15 there is nothing to remove from.
    QVERIFY(!view->removeFromGroup(groups, 15, device5));
    QVERIFY(view->addToGroup(groups, 15, device5));
    NodeItem *made = model.groupsFolder()->child(15);
    QCOMPARE(made->name(), QStringLiteral("G15"));
    QCOMPARE(made->tag(), 15);
    // The remade group node carries a DeviceData whose address is the group number.
    QCOMPARE(made->objectAs<DeviceData>().toStrongRef()->address(), 15);
    QCOMPARE(addressesIn(made), QList<int>({5}));

    // No command reached the bus and the device's stored mask gained no group key.
    QCOMPARE(logSize(), from);
    QVERIFY(!device5->contains(ParamKey::Group0To7));
}

QTEST_MAIN(TestTreeViewGrouping)
#include "tst_treeview_grouping.moc"
