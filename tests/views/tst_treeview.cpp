// Tests of the bus tree view: its model and menu, binding to the bus master, rebuilding,
// the current-node signal, the context menu and the index helpers.

#include "helper_devices.h"
#include "helper_models.h"
#include "helper_viewbus.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include "master/master.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QtTest>

namespace {

// Every index below the parent, depth first.
QModelIndexList allIndexes(const QAbstractItemModel *model, const QModelIndex &parent)
{
    // Pre-order walk over column 0: each row's index is appended before the indexes of its own
    // subtree, and an invalid parent starts from the top-level rows, so an empty model gives an
    // empty list.
    QModelIndexList indexes;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        indexes.append(index);
        indexes.append(allIndexes(model, index));
    }
    return indexes;
}

} // namespace

// Each test slot builds its own TreeView on the stack, so no view, model or selection carries over
// between tests; each _data slot feeds rows to the slot of the same name.
class TestTreeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewShowsTheBusNodeAtTheTop();
    void viewOwnsItsMenuAndStyle();
    void setMasterPutsTheMasterOnTheBusNode();
    void updateDevicesRebuildsFromTheMaster();
    void currentChangeIsAnnouncedOnce();
    void findParentIndexFindsTheNearestOfAType_data();
    void findParentIndexFindsTheNearestOfAType();
    void neighbourIndexPicksTheRowToMoveTo();
    void contextMenuOpensOnDeviceNodesOnly_data();
    void contextMenuOpensOnDeviceNodesOnly();
    void menuActionsAreForwarded();

private:
    // A view with devices 1, 2 and 3 in group 0 and device 1 alone in group 5.
    void fillTree(TreeView &view);
};

void TestTreeView::initTestCase()
{
    initLumoraResources();
    // QSignalSpy can store only arguments whose type the meta-type system knows;
    // menuActionsAreForwarded reads the spied QAction pointer back with value<QAction *>().
    qRegisterMetaType<QAction *>();
}

void TestTreeView::fillTree(TreeView &view)
{
    // Replaces whatever the model held with these three devices; the groups they land in come from
    // the last argument of makeDevice.
    view.treeModel()->setDevices(
            {makeDevice(1, {6}, 0x21), makeDevice(2, {6}, 0x01), makeDevice(3, {6}, 0x01)});
    // Expanding matters to the tests that click or right-click: a row hidden under a collapsed
    // parent has no usable visual rectangle, so its centre would not hit it.
    view.expandAll();
}

void TestTreeView::viewShowsTheBusNodeAtTheTop()
{
    TreeView view;
    // The view's model is its own TreeModel, so indexes built from treeModel() can be used
    // directly with the view.
    QCOMPARE(view.model(), static_cast<QAbstractItemModel *>(view.treeModel()));
    QCOMPARE(TreeModel::nodeOf(view.rootIndex())->type(), int(NodeItem::RootNode));
    // The root index is a hidden RootNode whose single row is the bus node, so the bus node is the
    // top visible item.
    QCOMPARE(view.model()->rowCount(view.rootIndex()), 1);
    QCOMPARE(TreeModel::nodeOf(view.model()->index(0, 0, view.rootIndex())),
             view.treeModel()->busNode());
}

void TestTreeView::viewOwnsItsMenuAndStyle()
{
    // QPointer turns null when its object is destroyed, which lets the checks after the block
    // prove the view deleted both the menu and the style.
    QPointer<QMenu> menu;
    QPointer<QStyle> style;
    {
        TreeView view;
        menu = view.contextMenu();
        style = view.style();
        // Lower-cased so the comparison does not depend on the case of the style's object name.
        QCOMPARE(style->objectName().toLower(), QStringLiteral("windows"));
        QCOMPARE(menu->parent(), &view);
        QCOMPARE(style->parent(), &view);

        QStringList texts;
        QList<int> data;
        // Collects the texts and integer data of the actions in order; the data 1, 2 and 3 is what
        // receivers of signals_trigger find on the action.
        for (QAction *action : view.menuActions()) {
            texts.append(action->text());
            data.append(action->data().toInt());
        }
        QCOMPARE(texts, QStringList({"加载配置", "保存配置", "删除"}));
        QCOMPARE(data, QList<int>({1, 2, 3}));
        // The context menu holds exactly the view's actions, in the same order.
        QCOMPARE(menu->actions(), view.menuActions());

        // The main window's style sheet wraps the style; the view still goes cleanly.
        view.setStyleSheet(QStringLiteral("QTreeView::item:selected { background: gray; }"));
        // Showing and exposing the window makes the style sheet take effect before the view is
        // destroyed, so destruction runs with the wrapping style in place.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // The view's destructor ran at the end of the block.
    QVERIFY(menu.isNull());
    QVERIFY(style.isNull());
}

void TestTreeView::setMasterPutsTheMasterOnTheBusNode()
{
    SimMasterFixture bus(ledBus({}));
    // A weak reference does not keep the master alive, so it reports whether any strong owner is
    // left.
    QWeakPointer<Master> watched = bus.master.toWeakRef();
    {
        TreeView view;
        view.setMaster(bus.master);
        // The bus node carries the master itself; a null objectAs<DeviceData> shows it is not
        // taken for a device.
        QCOMPARE(view.treeModel()->busNode()->objectAs<Master>().toStrongRef(), bus.master);
        QVERIFY(view.treeModel()->busNode()->objectAs<DeviceData>().isNull());
        // Drops the fixture's own reference, so from here only owners inside the view can keep the
        // master.
        bus.master.reset();
        // The view and the bus node keep the master alive.
        QVERIFY(watched.toStrongRef());
    }
    // With the view destroyed no strong reference remains and the master is freed.
    QVERIFY(watched.isNull());
}

void TestTreeView::updateDevicesRebuildsFromTheMaster()
{
    SimMasterFixture bus(ledBus({}));
    TreeView view;
    view.setMaster(bus.master);
    // A device the master does not have: the rebuild below must drop it, since the tree is rebuilt
    // from the master's table and not merged with what it showed.
    view.treeModel()->setDevices({makeDevice(9, {6}, 1)});

    view.updateDevices();
    QCOMPARE(view.treeModel()->devicesFolder()->childCount(), 0);
    // All 16 group nodes, 0 to 15, exist and stay empty after a rebuild from a master with no
    // devices.
    for (int group = 0; group < 16; ++group)
        QCOMPARE(view.treeModel()->groupsFolder()->child(group)->childCount(), 0);
    // After a rebuild every node that has children is left expanded.
    for (const QModelIndex &index : allIndexes(view.model(), QModelIndex())) {
        if (view.model()->hasChildren(index))
            QVERIFY(view.isExpanded(index));
    }

    // The address-4 device is expected both in the devices folder and under group 2.
    const auto device = enterDevice(*bus.master, 4, {6}, 0x04);
    // Entered after address 4, yet it takes row 0: child(1) below is the address-4 device, so the
    // devices folder is ordered by address and not by entry.
    enterDevice(*bus.master, 2);
    view.updateDevices();
    NodeItem *devices = view.treeModel()->devicesFolder();
    QCOMPARE(devices->childCount(), 2);
    QCOMPARE(devices->child(1)->objectAs<DeviceData>().toStrongRef(), device);
    QCOMPARE(view.treeModel()
                     ->groupsFolder()
                     ->child(2)
                     ->child(0)
                     ->objectAs<DeviceData>()
                     .toStrongRef(),
             device);
    // The rebuild also expands the groups folder and the group that gained a device.
    QVERIFY(view.isExpanded(indexOf(*view.treeModel(), view.treeModel()->groupsFolder())));
    QVERIFY(view.isExpanded(
            indexOf(*view.treeModel(), view.treeModel()->groupsFolder()->child(2))));
}

void TestTreeView::currentChangeIsAnnouncedOnce()
{
    TreeView view;
    fillTree(view);
    // Tall enough that both folder rows are inside the viewport, so their visual rectangles can be
    // clicked.
    view.resize(300, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex first = indexOf(*view.treeModel(), view.treeModel()->groupsFolder());
    const QModelIndex second = indexOf(*view.treeModel(), view.treeModel()->devicesFolder());
    // Made current before the spy exists, so only the click below is counted.
    view.setCurrentIndex(first);
    QSignalSpy changes(&view, &TreeView::currentIndexChange);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(second).center());
    QCOMPARE(changes.count(), 1);
    // The signal's first argument is the new current index and the second the previous one.
    QCOMPARE(changes.at(0).at(0).toModelIndex(), second);
    QCOMPARE(changes.at(0).at(1).toModelIndex(), first);
}

void TestTreeView::findParentIndexFindsTheNearestOfAType_data()
{
    // Each row starts from the device under group 5 and names, by a key of the hash in the test,
    // the index expected for the node type; an empty key makes QHash::value return an invalid
    // index, meaning no node of that type lies on the way up.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // A device node matches its own type, so the search starts at the given index and not at its
    // parent.
    QTest::newRow("itself") << int(NodeItem::DeviceNode) << "device";
    QTest::newRow("group") << int(NodeItem::GroupNode) << "group";
    QTest::newRow("control-gear folder") << int(NodeItem::ControlGearFolder) << "gear";
    QTest::newRow("bus") << int(NodeItem::BusNode) << "bus";
    // Neither folder is an ancestor of a device inside a group, so nothing is found.
    QTest::newRow("control-device folder") << int(NodeItem::ControlDeviceFolder) << "";
    QTest::newRow("devices folder") << int(NodeItem::DevicesFolder) << "";
}

void TestTreeView::findParentIndexFindsTheNearestOfAType()
{
    QFETCH(int, type);
    QFETCH(QString, expected);

    TreeView view;
    fillTree(view);
    const TreeModel &model = *view.treeModel();
    const QHash<QString, QModelIndex> indexes {
            {"device", indexOf(model, model.groupsFolder()->child(5)->child(0))},
            {"group", indexOf(model, model.groupsFolder()->child(5))},
            {"gear", indexOf(model, model.controlGearFolder())},
            {"bus", indexOf(model, model.busNode())},
    };
    QCOMPARE(view.findParentIndex(indexes.value("device"), type), indexes.value(expected));
    // An invalid start index gives an invalid result.
    QVERIFY(!view.findParentIndex(QModelIndex(), NodeItem::BusNode).isValid());
}

void TestTreeView::neighbourIndexPicksTheRowToMoveTo()
{
    TreeView view;
    fillTree(view);
    const TreeModel &model = *view.treeModel();
    const QModelIndex group0 = indexOf(model, model.groupsFolder()->child(0));
    const QModelIndex group5 = indexOf(model, model.groupsFolder()->child(5));

    // The only child: its parent.
    QCOMPARE(view.neighbourIndex(model.index(0, 0, group5)), group5);
    // The first of three: the second; the third: the second.
    QCOMPARE(view.neighbourIndex(model.index(0, 0, group0)), model.index(1, 0, group0));
    QCOMPARE(view.neighbourIndex(model.index(2, 0, group0)), model.index(1, 0, group0));
    // An invalid index falls back to the view's root index.
    QCOMPARE(view.neighbourIndex(QModelIndex()), view.rootIndex());
}

void TestTreeView::contextMenuOpensOnDeviceNodesOnly_data()
{
    // An empty node name stands for a point in the viewport below the last row.
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("opens");

    QTest::newRow("device in devices folder") << "deviceInFolder" << true;
    QTest::newRow("device in group") << "deviceInGroup" << true;
    QTest::newRow("group") << "group" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("bus") << "bus" << false;
    QTest::newRow("empty space") << "" << false;
}

void TestTreeView::contextMenuOpensOnDeviceNodesOnly()
{
    QFETCH(QString, node);
    QFETCH(bool, opens);

    TreeView view;
    fillTree(view);
    // Tall enough that every expanded row fits with empty space left below the last one.
    view.resize(300, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const TreeModel &model = *view.treeModel();
    const QHash<QString, QModelIndex> indexes {
            {"deviceInFolder", indexOf(model, model.devicesFolder()->child(2))},
            {"deviceInGroup", indexOf(model, model.groupsFolder()->child(0)->child(1))},
            {"group", indexOf(model, model.groupsFolder()->child(3))},
            {"folder", indexOf(model, model.devicesFolder())},
            {"bus", indexOf(model, model.busNode())},
    };
    // Two pixels above the viewport's bottom edge lies below every row, so the empty-space case
    // hits no index.
    const QPoint pos = node.isEmpty() ? QPoint(150, view.viewport()->height() - 2)
                                      : view.visualRect(indexes.value(node)).center();
    // Guards the data: a named node must be hit and empty space must not, or the row would test
    // the wrong case.
    QVERIFY(node.isEmpty() == !view.indexAt(pos).isValid());
    // All actions start hidden, so the check at the end shows which ones the view made visible
    // when it opened the menu.
    for (QAction *action : view.menuActions())
        action->setVisible(false);

    bool opened = false;
    // A zero-delay timer runs at the next event pass, inside the menu's own loop if the menu is
    // run modally or in processEvents below otherwise; it records whether the active popup is this
    // view's menu and closes it so the test does not block.
    QTimer::singleShot(0, &view, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = popup == view.contextMenu();
            popup->close();
        }
    });
    // Emitting the signal directly calls the view's handler as a right click would, without
    // synthesising mouse events.
    emit view.customContextMenuRequested(pos);
    QCoreApplication::processEvents();
    QCOMPARE(opened, opens);
    // Actions are visible exactly when the menu opened: shown on device nodes, left hidden
    // everywhere else.
    for (QAction *action : view.menuActions())
        QCOMPARE(action->isVisible(), opens);
}

void TestTreeView::menuActionsAreForwarded()
{
    TreeView view;
    QSignalSpy triggers(&view, &TreeView::signals_trigger);
    view.menuActions().at(2)->trigger();
    QCOMPARE(triggers.count(), 1);
    // The view passes on the very action that was triggered, so its data is the third action's 3.
    QAction *action = triggers.at(0).at(0).value<QAction *>();
    QCOMPARE(action->data().toInt(), 3);
}

QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
