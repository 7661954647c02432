/*
 * Wires the bus tree's view to its own TreeModel and offers view-side helpers for walking and
 * pruning it. The constructor builds the model, the fixed style and the device context menu.
 * setMaster hands the master to the model's bus node, and each rebuild refills the device rows
 * from that master. removeDevice and neighbourIndex cooperate so the current index never sits on a
 * row that is about to go.
 */
#include "treeview.h"

#include "nodeitem.h"
#include "treemodel.h"

#include "master/master.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>

namespace {

const char ViewStyle[] = "windows";

} // namespace

TreeView::TreeView(QWidget *parent)
    : QTreeView(parent)
{
    // The model has no QObject parent, so the destructor deletes it itself.
    m_treeModel = new TreeModel();
    setModel(m_treeModel);
    setRootIndex(m_treeModel->rootIndex());

    // create returns null when the style is unavailable; the view then keeps its default style.
    // Parenting the style to the view deletes it with the view.
    if (QStyle *viewStyle = QStyleFactory::create(QString::fromLatin1(ViewStyle))) {
        viewStyle->setParent(this);
        setStyle(viewStyle);
    }

    m_contextMenu = new QMenu(this);
    const struct
    {
        MenuAction action;
        QString text;
    } entries[] = {
            {LoadDeviceFileAction, tr("加载配置")},
            {SaveDeviceFileAction, tr("保存配置")},
            {DeleteDeviceAction, tr("删除")},
    };
    for (const auto &entry : entries) {
        QAction *action = m_contextMenu->addAction(entry.text);
        // The enum value stored here is what the main window reads back from the action passed on
        // by signals_trigger.
        action->setData(int(entry.action));
        m_menuActions.append(action);
    }
    connect(m_contextMenu, &QMenu::triggered, this, &TreeView::menu_trigger);
    // This signal only comes when the view's context menu policy is Qt::CustomContextMenu.
    connect(this, &QWidget::customContextMenuRequested, this,
            &TreeView::on_treeView_customContextMenuRequested);
}

TreeView::~TreeView()
{
    // The view must not show a model that is being deleted.
    setModel(nullptr);
    delete m_treeModel;
}

void TreeView::setMaster(const QSharedPointer<Master> &master)
{
    m_master = master;
    m_treeModel->busNode()->setObject(master);
}

void TreeView::updateDevices()
{
    rebuildFromMaster();
}

void TreeView::rebuildFromMaster()
{
    // Without a master the rows stay as they are, but the layout is still redone and every node
    // opened.
    if (m_master)
        m_treeModel->setDevices(m_master->devices().values());
    doItemsLayout();
    expandAll();
}

QSharedPointer<Master> TreeView::masterAbove(const QModelIndex &index) const
{
    // The bus node's object is the master given to setMaster; a node whose master has gone yields
    // null.
    NodeItem *bus = TreeModel::nodeOf(findParentIndex(index, NodeItem::BusNode));
    return bus ? bus->objectAs<Master>().toStrongRef() : QSharedPointer<Master>();
}

QModelIndex TreeView::findParentIndex(const QModelIndex &index, int type) const
{
    for (QModelIndex i = index; i.isValid(); i = i.parent()) {
        const NodeItem *node = TreeModel::nodeOf(i);
        // An index whose node cannot be found ends the walk with no match.
        if (!node)
            return QModelIndex();
        if (node->type() == type)
            return i;
    }
    return QModelIndex();
}

QModelIndex TreeView::neighbourIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return rootIndex();
    const QModelIndex parent = index.parent();
    const int siblings = m_treeModel->rowCount(parent);
    // Worked cases with three siblings: row 0 gives row 1, row 2 gives row 1; an only child gives
    // its parent.
    if (siblings <= 1)
        return parent;
    if (index.row() == 0)
        return m_treeModel->index(1, 0, parent);
    if (index.row() >= siblings)
        return rootIndex();
    return m_treeModel->index(index.row() - 1, 0, parent);
}

void TreeView::removeDevice(const DeviceData *device)
{
    if (!device)
        return;
    // One row per parent shows the device, so the neighbour of the current row shows
    // another device or is the parent itself.
    const QModelIndex current = currentIndex();
    const NodeItem *node = TreeModel::nodeOf(current);
    // Only a current row showing this very device is moved; any other current row survives the
    // removal untouched.
    if (node && node->type() == NodeItem::DeviceNode && node->object().data() == device)
        setCurrentIndex(neighbourIndex(current));
    m_treeModel->removeDevice(device);
}

void TreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Only announced: the main window decides what a new current node shows, and the tree
    // does not scroll on its own.
    emit currentIndexChange(current, previous);
}

void TreeView::menu_trigger(QAction *action)
{
    emit signals_trigger(action);
}

void TreeView::on_treeView_customContextMenuRequested(const QPoint &pos)
{
    const NodeItem *node = TreeModel::nodeOf(indexAt(pos));
    if (!node || node->type() != NodeItem::DeviceNode)
        return;
    for (QAction *action : qAsConst(m_menuActions))
        action->setVisible(true);
    // The menu opens at the cursor, not at pos, which is in viewport coordinates.
    m_contextMenu->exec(QCursor::pos());
}
