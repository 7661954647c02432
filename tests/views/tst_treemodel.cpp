// Tests of the bus tree's item model: its fixed shape, device nodes rebuilt from the stored
// group masks, texts, flags, renaming, drag payload and row changes.

#include "helper_devices.h"
#include "helper_models.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"

#include "data/paramkeys.h"
#include "data/virtual102data.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Renders a decoration as a 24×24 image, so that icons can be compared by their pixels.
QImage iconImage(const QVariant &decoration)
{
    return qvariant_cast<QIcon>(decoration).pixmap(24, 24).toImage();
}

// Lists the names of a node's children in their order, which the tests use to check how device
// nodes are sorted.
QStringList childNames(NodeItem *node)
{
    QStringList names;
    for (NodeItem *child : node->children())
        names.append(child->name());
    return names;
}

} // namespace

class TestTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshModelHasTheFixedShape();
    void fixedNodesShowTheirNamesAndStates();
    void setDevicesFollowsTheStoredGroupMasks();
    void setDevicesSortsByAddressAndReplacesEarlierNodes();
    void deviceNodesShowNameAndAddress();
    void deviceIconFollowsDeviceTypes_data();
    void deviceIconFollowsDeviceTypes();
    void nodesShowTheirIcons_data();
    void nodesShowTheirIcons();
    void flagsAllowDraggingLedAndColourGearOntoGroups_data();
    void flagsAllowDraggingLedAndColourGearOntoGroups();
    void renamingADeviceRenamesItsData();
    void renamingAGroupKeepsItsParameterSetName();
    void emptyNameChangesNothingButIsAnnounced();
    void stateRoleStoresTheState();
    void indexIgnoresTheColumn();
    void headerHasOneTitle();
    void mimeDataCarriesTheAddresses();
    void removeRowsRefusesBadArguments();
    void removeRowsAnnouncesOnlyExistingRows();
    void appendNodeAnnouncesTheNewLastRow();
    void removeDeviceTakesEveryRowOfThatDeviceOnly();
};

void TestTreeModel::initTestCase()
{
    initLumoraResources();
}

void TestTreeModel::freshModelHasTheFixedShape()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The fixed shape is: the root holds the bus node, the bus node holds the control-gear folder,
    // and that folder holds the groups folder with 16 group nodes and an empty devices folder.
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex bus = model.index(0, 0);
    QCOMPARE(model.rowCount(bus), 1);
    const QModelIndex gear = model.index(0, 0, bus);
    QCOMPARE(model.rowCount(gear), 2);
    QCOMPARE(model.rowCount(model.index(0, 0, gear)), 16);
    QCOMPARE(model.rowCount(model.index(1, 0, gear)), 0);

    QCOMPARE(model.nodeOf(bus), model.busNode());
    QCOMPARE(model.nodeOf(gear), model.controlGearFolder());
    QCOMPARE(model.nodeOf(model.index(0, 0, gear)), model.groupsFolder());
    QCOMPARE(model.nodeOf(model.index(1, 0, gear)), model.devicesFolder());
    // The view's root index leads to the bus node as well.
    QCOMPARE(model.index(0, 0, model.rootIndex()), bus);

    // The folders and group nodes each carry a Virtual102Data object, and this lambda takes a
    // strong reference to it.
    const auto set = [](NodeItem *node) {
        return node->objectAs<Virtual102Data>().toStrongRef();
    };
    // The groups folder's object has address -1 and the devices folder's has 16. Group n has
    // address n and also tag n.
    QCOMPARE(set(model.groupsFolder())->address(), -1);
    QCOMPARE(set(model.devicesFolder())->address(), 16);
    for (int group = 0; group < 16; ++group) {
        NodeItem *node = model.groupsFolder()->child(group);
        QCOMPARE(node->tag(), group);
        QCOMPARE(set(node)->address(), group);
    }
    // The bus node has no object until a master is bound.
    QVERIFY(!model.busNode()->object());
}

void TestTreeModel::fixedNodesShowTheirNamesAndStates()
{
    TreeModel model;
    const QModelIndex bus = model.index(0, 0);
    const QModelIndex gear = model.index(0, 0, bus);
    const QModelIndex groups = model.index(0, 0, gear);
    QCOMPARE(bus.data().toString(), QStringLiteral("DALI-USB"));
    QCOMPARE(gear.data().toString(), QStringLiteral("控制装置"));
    QCOMPARE(groups.data().toString(), QStringLiteral("DALI组"));
    QCOMPARE(model.index(1, 0, gear).data().toString(), QStringLiteral("设备"));
    // A group node displays its name followed by (G and its number), while EditRole gives the bare
    // name for editing.
    QCOMPARE(model.index(3, 0, groups).data().toString(), QStringLiteral("Group 3(G3)"));
    QCOMPARE(model.index(3, 0, groups).data(Qt::EditRole).toString(), QStringLiteral("Group 3"));

    // The control-gear folder starts in state 257 and the other fixed nodes start in state 1.
    QCOMPARE(gear.data(NodeStateRole).toInt(), 257);
    QCOMPARE(bus.data(NodeStateRole).toInt(), 1);
    QCOMPARE(groups.data(NodeStateRole).toInt(), 1);
    QCOMPARE(model.index(15, 0, groups).data(NodeStateRole).toInt(), 1);

    // Neither the root index nor the control-gear folder has an icon, and an invalid index gives
    // no data.
    QVERIFY(!model.rootIndex().data(Qt::DecorationRole).isValid());
    QVERIFY(qvariant_cast<QIcon>(gear.data(Qt::DecorationRole)).isNull());
    QVERIFY(!QModelIndex().data().isValid());
}

void TestTreeModel::setDevicesFollowsTheStoredGroupMasks()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto device = makeDevice(5, {6}, 5, 1);
    model.setDevices({device, makeDevice(7)});

    QList<int> groupsOfFive;
    // Groups are scanned from 0 to 15, so the collected list comes out sorted. Every child found
    // must be the node of device 5.
    for (int group = 0; group < 16; ++group) {
        NodeItem *groupNode = model.groupsFolder()->child(group);
        for (NodeItem *child : groupNode->children()) {
            QCOMPARE(child->type(), int(NodeItem::DeviceNode));
            QCOMPARE(child->name(), QStringLiteral("A5"));
            QCOMPARE(child->objectAs<DeviceData>().toStrongRef(), device);
            groupsOfFive.append(group);
        }
    }
    // Device 5 sits only in groups 0, 2 and 8, and the devices folder lists both devices.
    QCOMPARE(groupsOfFive, QList<int>({0, 2, 8}));
    QCOMPARE(childNames(model.devicesFolder()), QStringList({"A5", "A7"}));
}

void TestTreeModel::setDevicesSortsByAddressAndReplacesEarlierNodes()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A device in groups is set first, so the next call has group nodes to clear.
    model.setDevices({makeDevice(30, {6}, 0xFF)});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // The null entry is skipped and the rest are sorted by address. The whole rebuild counts as
    // one model reset.
    model.setDevices({makeDevice(9), makeDevice(2), {}, makeDevice(40)});
    QCOMPARE(resets.count(), 1);
    QCOMPARE(childNames(model.devicesFolder()), QStringList({"A2", "A9", "A40"}));
    // The earlier device's group nodes are gone, and none of the new devices adds any.
    for (int group = 0; group < 16; ++group)
        QCOMPARE(model.groupsFolder()->child(group)->childCount(), 0);

    // An empty list empties the devices folder but keeps the 16 group nodes.
    model.setDevices({});
    QCOMPARE(model.devicesFolder()->childCount(), 0);
    QCOMPARE(model.groupsFolder()->childCount(), 16);
}

void TestTreeModel::deviceNodesShowNameAndAddress()
{
    TreeModel model;
    const auto device = makeDevice(5);
    model.setDevices({device});
    const QModelIndex node = indexOf(model, model.devicesFolder()->child(0));
    // The text is the name followed by (A and the address). With no name set, this device shows
    // A5.
    QCOMPARE(node.data().toString(), QStringLiteral("A5(A5)"));

    // The text is read from the device each time, so renaming the data shows without calling
    // setDevices.
    device->setName(QStringLiteral("Hall"));
    QCOMPARE(node.data().toString(), QStringLiteral("Hall(A5)"));
    QCOMPARE(node.data(Qt::EditRole).toString(), QStringLiteral("Hall"));
}

void TestTreeModel::deviceIconFollowsDeviceTypes_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("icon");

    // By example: 6 gives the LED icon, 8 the colour icon, 6 with 8 LED-colour, and 8 with 50
    // luminaire. 7 alone or 50 alone are unknown, 7 is ignored beside 6 or 8, and two types
    // without icons give the multi-device icon.
    QTest::newRow("none") << QList<int>() << int(TreeModel::UnknownDeviceIcon);
    QTest::newRow("DT6") << QList<int>({6}) << int(TreeModel::LedDeviceIcon);
    QTest::newRow("DT8") << QList<int>({8}) << int(TreeModel::ColourDeviceIcon);
    QTest::newRow("DT7") << QList<int>({7}) << int(TreeModel::UnknownDeviceIcon);
    QTest::newRow("part 251 alone") << QList<int>({50}) << int(TreeModel::UnknownDeviceIcon);
    QTest::newRow("DT6 and DT8") << QList<int>({6, 8}) << int(TreeModel::LedColourDeviceIcon);
    QTest::newRow("DT8 and part 251") << QList<int>({8, 50}) << int(TreeModel::LuminaireDeviceIcon);
    QTest::newRow("DT6 and DT7") << QList<int>({7, 6}) << int(TreeModel::LedDeviceIcon);
    QTest::newRow("DT7 and DT8") << QList<int>({7, 8}) << int(TreeModel::ColourDeviceIcon);
    QTest::newRow("two without icons") << QList<int>({7, 9}) << int(TreeModel::MultiDeviceIcon);
}

void TestTreeModel::deviceIconFollowsDeviceTypes()
{
    QFETCH(QList<int>, types);
    QFETCH(int, icon);
    // deviceIconKey is static, so the rule is checked without any model.
    QCOMPARE(TreeModel::deviceIconKey(types), icon);
}

void TestTreeModel::nodesShowTheirIcons_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QString>("icon");

    // These are the resource files the icon keys resolve to, checked through the node's
    // decoration.
    QTest::newRow("DT6") << QList<int>({6}) << "lamp-on.png";
    QTest::newRow("DT8") << QList<int>({8}) << "DT8.png";
    QTest::newRow("DT6 and DT8") << QList<int>({6, 8}) << "DT6AndDT8.png";
    QTest::newRow("D4i") << QList<int>({8, 50}) << "D4i.png";
    QTest::newRow("several others") << QList<int>({7, 9}) << "MultiDevice.png";
    QTest::newRow("unknown") << QList<int>() << "unknownDevice.png";
}

void TestTreeModel::nodesShowTheirIcons()
{
    QFETCH(QList<int>, types);
    QFETCH(QString, icon);

    TreeModel model;
    model.setDevices({makeDevice(5, types)});
    const QImage shown
            = iconImage(indexOf(model, model.devicesFolder()->child(0)).data(Qt::DecorationRole));
    // Two null images would compare equal, so the shown icon must first be shown to be real.
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, iconImage(QIcon(QStringLiteral(":/icon/") + icon)));

    // The bus node shows the hub icon and group 7 shows group-01, whatever the device's types.
    QCOMPARE(iconImage(model.index(0, 0).data(Qt::DecorationRole)),
             iconImage(QIcon(QStringLiteral(":/icon/Orvel_Hub.png"))));
    QCOMPARE(iconImage(indexOf(model, model.groupsFolder()->child(7)).data(Qt::DecorationRole)),
             iconImage(QIcon(QStringLiteral(":/icon/group-01.png"))));
}

void TestTreeModel::flagsAllowDraggingLedAndColourGearOntoGroups_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("flags");

    // As Qt item flags, 39 is selectable, editable, drag-enabled and enabled. DT7 alone and no
    // types give no flags at all.
    QTest::newRow("DT6") << QList<int>({6}) << 39;
    QTest::newRow("DT8 and part 251") << QList<int>({8, 50}) << 39;
    QTest::newRow("DT7") << QList<int>({7}) << 0;
    QTest::newRow("no types") << QList<int>() << 0;
}

void TestTreeModel::flagsAllowDraggingLedAndColourGearOntoGroups()
{
    QFETCH(QList<int>, types);
    QFETCH(int, flags);

    TreeModel model;
    model.setDevices({makeDevice(5, types)});
    const QModelIndex device = indexOf(model, model.devicesFolder()->child(0));
    QCOMPARE(int(model.flags(device)), flags);

    // Group nodes give 43, which has drop in place of drag. 33, on the bus node and both folders,
    // is only selectable and enabled.
    QCOMPARE(int(model.flags(indexOf(model, model.groupsFolder()->child(3)))), 43);
    QCOMPARE(int(model.flags(indexOf(model, model.busNode()))), 33);
    QCOMPARE(int(model.flags(indexOf(model, model.controlGearFolder()))), 33);
    QCOMPARE(int(model.flags(indexOf(model, model.devicesFolder()))), 33);

    // A node marked with any other state is plain.
    model.setData(device, 3, NodeStateRole);
    // Setting state 3 turns the device node's 39 into 33.
    QCOMPARE(int(model.flags(device)), 33);
}

void TestTreeModel::renamingADeviceRenamesItsData()
{
    TreeModel model;
    const auto device = makeDevice(5, {6}, 1);
    model.setDevices({device});
    // The rename goes through the device's node under group 0.
    const QModelIndex inGroup = indexOf(model, model.groupsFolder()->child(0)->child(0));

    // The new name is written to the DeviceData itself, which the node under the devices folder
    // shares.
    QVERIFY(model.setData(inGroup, QStringLiteral("Stairs")));
    QCOMPARE(device->name(), QStringLiteral("Stairs"));
    // The node under the devices folder shows the same device.
    QCOMPARE(indexOf(model, model.devicesFolder()->child(0)).data().toString(),
             QStringLiteral("Stairs(A5)"));
}

void TestTreeModel::renamingAGroupKeepsItsParameterSetName()
{
    TreeModel model;
    NodeItem *group = model.groupsFolder()->child(4);
    QVERIFY(model.setData(indexOf(model, group), QStringLiteral("Lobby")));
    QCOMPARE(group->name(), QStringLiteral("Lobby"));
    // The group node's own name changes and shows with (G4), while the name of the data behind it
    // stays A4.
    QCOMPARE(indexOf(model, group).data().toString(), QStringLiteral("Lobby(G4)"));
    QCOMPARE(group->objectAs<DeviceData>().toStrongRef()->name(), QStringLiteral("A4"));
}

void TestTreeModel::emptyNameChangesNothingButIsAnnounced()
{
    TreeModel model;
    const auto device = makeDevice(5);
    model.setDevices({device});
    const QModelIndex node = indexOf(model, model.devicesFolder()->child(0));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // An empty name still returns true and emits dataChanged once for the node with role EditRole,
    // but the device keeps A5.
    QVERIFY(model.setData(node, QString()));
    QCOMPARE(device->name(), QStringLiteral("A5"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), node);
    QCOMPARE(changes.at(0).at(2).value<QVector<int>>(), QVector<int>({Qt::EditRole}));

    // An invalid index returns false and emits no signal.
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
    QCOMPARE(changes.count(), 1);
}

void TestTreeModel::stateRoleStoresTheState()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex bus = model.index(0, 0);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // NodeStateRole writes the node's state as given and announces only that role.
    QVERIFY(model.setData(bus, 0, NodeStateRole));
    QCOMPARE(bus.data(NodeStateRole).toInt(), 0);
    QCOMPARE(model.busNode()->state(), 0);
    QCOMPARE(changes.at(0).at(2).value<QVector<int>>(), QVector<int>({NodeStateRole}));
}

void TestTreeModel::indexIgnoresTheColumn()
{
    TreeModel model;
    const QModelIndex bus = model.index(0, 0);
    // Any column gives the same index as column 0.
    QCOMPARE(model.index(0, 3, bus), model.index(0, 0, bus));
    // The bus node has one child, so row 1 under it is invalid, and the bus node itself has no
    // parent index.
    QVERIFY(!model.index(1, 0, bus).isValid());
    QVERIFY(!model.parent(bus).isValid());
}

void TestTreeModel::headerHasOneTitle()
{
    TreeModel model;
    // Only horizontal section 0, in display role, has a title.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
}

void TestTreeModel::mimeDataCarriesTheAddresses()
{
    TreeModel model;
    // Devices are sorted by address, so child 0 is 3 and child 1 is 12.
    model.setDevices({makeDevice(12), makeDevice(3)});
    QScopedPointer<QMimeData> mime(
            model.mimeData({indexOf(model, model.devicesFolder()->child(1))}));
    QVERIFY(mime->hasFormat(QStringLiteral("text/plain")));
    // Each address is followed by a dash, in the order the indexes are given, so two rows give
    // 3-12-.
    QCOMPARE(mime->text(), QStringLiteral("12-"));

    mime.reset(model.mimeData({indexOf(model, model.devicesFolder()->child(0)),
                               indexOf(model, model.devicesFolder()->child(1))}));
    QCOMPARE(mime->text(), QStringLiteral("3-12-"));
}

void TestTreeModel::removeRowsRefusesBadArguments()
{
    TreeModel model;
    model.setDevices({makeDevice(1)});
    QSignalSpy removals(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    const QModelIndex devices = indexOf(model, model.devicesFolder());

    // Each of these calls is refused with no removal signal: a count of 0, an invalid or root
    // parent, a negative row, and a row past the last.
    QVERIFY(!model.removeRows(0, 0, devices));
    QVERIFY(!model.removeRows(0, 1, QModelIndex()));
    QVERIFY(!model.removeRows(0, 1, model.rootIndex()));
    QVERIFY(!model.removeRows(-1, 1, devices));
    QVERIFY(!model.removeRows(1, 1, devices));
    QCOMPARE(removals.count(), 0);
    QCOMPARE(model.devicesFolder()->childCount(), 1);
}

void TestTreeModel::removeRowsAnnouncesOnlyExistingRows()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDevices({makeDevice(1), makeDevice(2), makeDevice(3)});
    const QModelIndex devices = indexOf(model, model.devicesFolder());
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // Asking for 5 rows from row 1 of 3 removes only rows 1 and 2, and the signal names rows 1 to
    // 2.
    QVERIFY(model.removeRows(1, 5, devices));
    QCOMPARE(removals.count(), 1);
    QCOMPARE(removals.at(0).at(1).toInt(), 1);
    QCOMPARE(removals.at(0).at(2).toInt(), 2);
    QCOMPARE(childNames(model.devicesFolder()), QStringList({"A1"}));
}

void TestTreeModel::removeDeviceTakesEveryRowOfThatDeviceOnly()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The unit that took the deleted unit's address shows the same address.
    const auto deleted = makeDevice(2, {6}, 0x05);
    // Both devices have address 2, so the rows to remove cannot be told apart by address;
    // removeDevice goes by the data pointer.
    const auto holder = makeDevice(2, {6}, 0x04);
    model.setDevices({makeDevice(1, {6}, 0x01), deleted, holder});

    model.removeDevice(deleted.data());

    QList<NodeItem *> parents {model.devicesFolder()};
    parents.append(model.groupsFolder()->children());
    int holderRows = 0;
    for (NodeItem *parent : qAsConst(parents)) {
        for (NodeItem *child : parent->children()) {
            QVERIFY(child->object() != deleted);
            holderRows += child->object() == holder ? 1 : 0;
        }
    }
    // holder keeps its two rows, one under the devices folder and one under a group, and group 0
    // is left with only A1.
    QCOMPARE(holderRows, 2);
    QCOMPARE(childNames(model.devicesFolder()), QStringList({"A1", "A2"}));
    QCOMPARE(childNames(model.groupsFolder()->child(0)), QStringList({"A1"}));
}

void TestTreeModel::appendNodeAnnouncesTheNewLastRow()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both devices share group 0, so the group already has two rows and an appended node lands at
    // row 2.
    model.setDevices({makeDevice(1, {6}, 1), makeDevice(2, {6}, 1)});
    const QModelIndex group = indexOf(model, model.groupsFolder()->child(0));
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    const auto device = makeDevice(3);
    // appendNode adds at the end and signals rowsInserted for that single row under the group.
    QVERIFY(model.appendNode(group, QStringLiteral("A3"), NodeItem::DeviceNode, device, -1));
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(inserts.at(0).at(0).toModelIndex(), group);
    QCOMPARE(inserts.at(0).at(1).toInt(), 2);
    QCOMPARE(inserts.at(0).at(2).toInt(), 2);
    QCOMPARE(model.groupsFolder()->child(0)->child(2)->objectAs<DeviceData>().toStrongRef(),
             device);

    // An invalid parent is refused.
    QVERIFY(!model.appendNode(QModelIndex(), QStringLiteral("x"), NodeItem::DeviceNode, device,
                              -1));
}

QTEST_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
