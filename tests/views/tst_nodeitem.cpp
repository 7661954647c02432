// Tests of the bus tree's node: navigation, ownership of children and shared objects.

#include "views/nodeitem.h"

#include "data/devicedata.h"
#include "data/virtual102data.h"

#include <QPointer>
#include <QScopedPointer>
#include <QtTest>

namespace {

// root -> bus -> control-gear folder -> (groups folder -> group 3 -> device 5,
//                                         devices folder -> device 5)
struct SmallTree
{
    // appendChild returns the new child. The same DeviceData is shared by the node under the group
    // and the node under the devices folder.
    SmallTree()
    {
        bus = root.appendChild(QStringLiteral("DALI-USB"), NodeItem::BusNode,
                               QSharedPointer<QObject>::create(), NodeItem::NoTag);
        gearFolder = bus->appendChild(QStringLiteral("gear"), NodeItem::ControlGearFolder, {},
                                      NodeItem::NoTag);
        groupsFolder = gearFolder->appendChild(QStringLiteral("groups"), NodeItem::GroupsFolder, {},
                                               NodeItem::NoTag);
        // The group node holds a Virtual102Data, and its tag is the group number 3.
        group = groupsFolder->appendChild(QStringLiteral("Group 3"), NodeItem::GroupNode,
                                          QSharedPointer<Virtual102Data>::create(3), 3);
        devicesFolder = gearFolder->appendChild(QStringLiteral("devices"), NodeItem::DevicesFolder,
                                                {}, NodeItem::NoTag);
        device = QSharedPointer<DeviceData>::create(DeviceData::Class102, 5);
        deviceInGroup = group->appendChild(QStringLiteral("A5"), NodeItem::DeviceNode, device,
                                           NodeItem::NoTag);
        deviceInFolder = devicesFolder->appendChild(QStringLiteral("A5"), NodeItem::DeviceNode,
                                                    device, NodeItem::NoTag);
    }

    // The raw pointers below are valid only while the root and the nodes under it live.
    NodeItem root;
    NodeItem *bus;
    NodeItem *gearFolder;
    NodeItem *groupsFolder;
    NodeItem *group;
    NodeItem *devicesFolder;
    NodeItem *deviceInGroup;
    NodeItem *deviceInFolder;
    // The struct's own reference to the device, which a test can drop to see what the nodes alone
    // keep alive.
    QSharedPointer<DeviceData> device;
};

} // namespace

class TestNodeItem : public QObject
{
    Q_OBJECT

private slots:
    void rootHasItsOwnIdentity();
    void ancestorOfTypeWalksUpAtMostToTheRoot_data();
    void ancestorOfTypeWalksUpAtMostToTheRoot();
    void childAndRemoveChildRefuseIndexesOutOfRange();
    void rowIsThePositionInTheParent();
    void objectAsCastsTheSharedObject();
    void deletingAGroupKeepsTheDevicesData();
};

void TestNodeItem::rootHasItsOwnIdentity()
{
    const NodeItem root;
    QCOMPARE(root.type(), int(NodeItem::RootNode));
    QCOMPARE(root.name(), QStringLiteral("root node"));
    QCOMPARE(root.tag(), -1);
    QCOMPARE(root.state(), 1);
    QVERIFY(!root.parentNode());
    QVERIFY(!root.object());
}

void TestNodeItem::ancestorOfTypeWalksUpAtMostToTheRoot_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // Type -1 asks for the parent, and the root has none. An empty expected name maps to nullptr.
    QTest::newRow("parent of root") << "root" << -1 << "";
    QTest::newRow("parent of device") << "deviceInGroup" << -1 << "group";
    QTest::newRow("itself") << "deviceInGroup" << int(NodeItem::DeviceNode) << "deviceInGroup";
    // The walk starts at the node itself. From deviceInGroup, bus is four steps up (group, groups
    // folder, gear folder, bus) and root is five.
    QTest::newRow("bus four up") << "deviceInGroup" << int(NodeItem::BusNode) << "bus";
    QTest::newRow("root five up") << "deviceInGroup" << int(NodeItem::RootNode) << "root";
    QTest::newRow("no such ancestor")
            << "deviceInGroup" << int(NodeItem::ControlDeviceFolder) << "";
    // The walk only goes upward, so a type that exists only below the start node is never found.
    QTest::newRow("not below") << "bus" << int(NodeItem::GroupNode) << "";
}

void TestNodeItem::ancestorOfTypeWalksUpAtMostToTheRoot()
{
    QFETCH(QString, from);
    QFETCH(int, type);
    QFETCH(QString, expected);

    SmallTree tree;
    const QHash<QString, NodeItem *> nodes {
            {"root", &tree.root},
            {"bus", tree.bus},
            {"group", tree.group},
            {"deviceInGroup", tree.deviceInGroup},
    };
    // Names missing from the hash, such as the empty one, give nullptr, which stands for no
    // ancestor.
    QCOMPARE(nodes.value(from)->ancestorOfType(type), nodes.value(expected, nullptr));
}

void TestNodeItem::childAndRemoveChildRefuseIndexesOutOfRange()
{
    SmallTree tree;
    // The gear folder has two children, so only 0 and 1 are valid indexes.
    QVERIFY(!tree.gearFolder->child(-1));
    QVERIFY(!tree.gearFolder->child(2));
    QCOMPARE(tree.gearFolder->child(1), tree.devicesFolder);

    QVERIFY(!tree.gearFolder->removeChild(2));
    QVERIFY(!tree.gearFolder->removeChild(-1));
    QCOMPARE(tree.gearFolder->childCount(), 2);

    // QPointer needs a QObject; its going null shows that removeChild deleted the folder.
    QPointer<NodeItem> devices(tree.devicesFolder);
    QVERIFY(tree.gearFolder->removeChild(1));
    QCOMPARE(tree.gearFolder->childCount(), 1);
    QVERIFY(devices.isNull());
}

void TestNodeItem::rowIsThePositionInTheParent()
{
    SmallTree tree;
    QCOMPARE(tree.root.row(), -1);
    QCOMPARE(tree.bus->row(), 0);
    QCOMPARE(tree.devicesFolder->row(), 1);
    QCOMPARE(tree.bus->parentNode(), &tree.root);
}

void TestNodeItem::objectAsCastsTheSharedObject()
{
    // objectAs gives a null weak pointer when the held object is not of the type asked for.
    SmallTree tree;
    // The bus node here holds a plain object, which is no device data.
    QVERIFY(tree.bus->objectAs<DeviceData>().isNull());
    QVERIFY(tree.gearFolder->objectAs<DeviceData>().isNull());
    QCOMPARE(tree.deviceInFolder->objectAs<DeviceData>().toStrongRef(), tree.device);

    // The cast to DeviceData succeeds for the group's Virtual102Data, which reports class
    // ClassVirtual102.
    const QSharedPointer<DeviceData> groupSet = tree.group->objectAs<DeviceData>().toStrongRef();
    QVERIFY(groupSet);
    QCOMPARE(groupSet->deviceClass(), int(DeviceData::ClassVirtual102));
    QVERIFY(tree.group->objectAs<Virtual102Data>());
}

void TestNodeItem::deletingAGroupKeepsTheDevicesData()
{
    SmallTree tree;
    QPointer<NodeItem> nodeInGroup(tree.deviceInGroup);
    QWeakPointer<DeviceData> device = tree.device.toWeakRef();
    // Dropping the struct's reference leaves the two device nodes as the only holders, so the weak
    // pointer shows when both are gone.
    tree.device.reset();

    // Removing the group at index 0 deletes it together with the device node under it.
    QVERIFY(tree.groupsFolder->removeChild(0));
    QVERIFY(nodeInGroup.isNull());
    // The devices folder still holds the device.
    QVERIFY(device.toStrongRef());

    // With the last node that held the device gone, the data is freed.
    tree.devicesFolder->removeAllChildren();
    QCOMPARE(tree.devicesFolder->childCount(), 0);
    QVERIFY(device.isNull());
}

QTEST_GUILESS_MAIN(TestNodeItem)
#include "tst_nodeitem.moc"
