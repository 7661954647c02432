// Grouping in the tree: drag and drop onto a group node and the main window's group buttons.
// The unit is told first; the tree and the stored masks follow only when it took the command.

#include "treeview.h"

#include "groupmask.h"
#include "nodeitem.h"
#include "treemodel.h"

#include "data/devicedata.h"
#include "data/virtual102data.h"
#include "master/deviceoperinterface.h"
#include "master/master.h"

#include <QAbstractButton>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPersistentModelIndex>

namespace {

// dragMoveEvent refuses any payload that does not carry this format.
const char DragFormat[] = "text/plain";
// dropEvent reads the payload text as short addresses, each followed by this separator, as in
// "3-7-".
const QChar AddressSeparator(QLatin1Char('-'));
// The group number is what follows this separator in the button's object name, as in GroupButton_5
// for group 5.
const QChar ButtonNumberSeparator(QLatin1Char('_'));
// A group node created on demand is named after its number, as in G3.
const char CreatedGroupNamePattern[] = "G%1";
// Device rows are named after the short address, as in A12; the same name is used in the refusal
// messages.
const char DeviceNodeNamePattern[] = "A%1";
// Under a class folder the groups folder is row 0 and the devices folder row 1; both the buttons
// and the drop rely on these rows.
const int DevicesFolderRow = 1;
const int GroupsFolderRow = 0;
const char DeviceListSeparator[] = "、";

// A node whose object has gone gives null here, which never equals the non-null devices passed in.
bool showsDevice(const NodeItem *node, const QSharedPointer<DeviceData> &device)
{
    return node->objectAs<DeviceData>().toStrongRef() == device;
}

// The interface is chosen by the device's class; it is null without a master or once the master no
// longer holds it.
QSharedPointer<DeviceOperInterface> operationsFor(const QSharedPointer<Master> &master,
                                                  const DeviceData &device)
{
    if (!master)
        return {};
    return master->operInterface(device.deviceClass()).toStrongRef();
}

} // namespace

QModelIndex TreeView::findDeviceIndex(const QModelIndex &parent, int address) const
{
    const int rows = m_treeModel->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = m_treeModel->index(row, 0, parent);
        const QSharedPointer<DeviceData> device
                = TreeModel::nodeOf(child)->objectAs<DeviceData>().toStrongRef();
        // Only the first direct child with the address counts; rows without device data are passed
        // over.
        if (device && device->address() == address)
            return child;
    }
    return QModelIndex();
}

bool TreeView::addToGroup(const QModelIndex &groupsFolder, int group,
                          const QSharedPointer<DeviceData> &device)
{
    NodeItem *folder = TreeModel::nodeOf(groupsFolder);
    if (!folder || !device)
        return false;

    QModelIndex groupIndex;
    for (int row = 0; row < folder->childCount(); ++row) {
        // Groups are found by their tag, not by their row, because the folder may hold them in any
        // order.
        if (folder->child(row)->tag() == group) {
            groupIndex = m_treeModel->index(row, 0, groupsFolder);
            break;
        }
    }
    // A missing group gets a new node carrying its own parameter set; being appended, it is the
    // folder's last child.
    if (!groupIndex.isValid()) {
        m_treeModel->appendNode(
                groupsFolder, QString::fromLatin1(CreatedGroupNamePattern).arg(group),
                NodeItem::GroupNode, QSharedPointer<Virtual102Data>::create(group), group);
        groupIndex = m_treeModel->index(folder->childCount() - 1, 0, groupsFolder);
    }

    NodeItem *groupNode = TreeModel::nodeOf(groupIndex);
    for (const NodeItem *child : groupNode->children()) {
        // A device already in the group counts as success and no second row is added.
        if (showsDevice(child, device))
            return true;
    }
    return m_treeModel->appendNode(
            groupIndex, QString::fromLatin1(DeviceNodeNamePattern).arg(device->address()),
            NodeItem::DeviceNode, device, NodeItem::NoTag);
}

bool TreeView::removeFromGroup(const QModelIndex &groupsFolder, int group,
                               const QSharedPointer<DeviceData> &device)
{
    NodeItem *folder = TreeModel::nodeOf(groupsFolder);
    if (!folder || !device)
        return false;

    QModelIndex groupIndex;
    // Only the first GroupCount rows are searched, so a group beyond them is reported as absent.
    const int searched = qMin(folder->childCount(), GroupMask::GroupCount);
    for (int row = 0; row < searched; ++row) {
        if (folder->child(row)->tag() == group) {
            groupIndex = m_treeModel->index(row, 0, groupsFolder);
            break;
        }
    }
    if (!groupIndex.isValid())
        return false;

    const NodeItem *groupNode = TreeModel::nodeOf(groupIndex);
    int row = 0;
    while (row < groupNode->childCount() && !showsDevice(groupNode->child(row), device))
        ++row;
    if (row == groupNode->childCount())
        return false;

    const QModelIndex deviceIndex = m_treeModel->index(row, 0, groupIndex);
    // The current index is moved off before the row goes, as in removeDevice.
    if (currentIndex() == deviceIndex)
        setCurrentIndex(neighbourIndex(deviceIndex));
    return m_treeModel->removeRows(row, 1, groupIndex);
}

void TreeView::group_Button_toggled(bool state)
{
    const QObject *button = sender();
    // sender is null when the slot is called directly, and nothing is done then.
    if (!button)
        return;
    const QString buttonName = button->objectName();
    const int separator = buttonName.indexOf(ButtonNumberSeparator);
    bool ok = false;
    const int group = buttonName.mid(separator + 1).toInt(&ok);
    // For a name without the separator, mid takes the whole name; the separator check rejects it.
    // With 16 groups, GroupButton_16 is out of range.
    if (separator < 0 || !ok || group < 0 || group >= GroupMask::GroupCount)
        return;

    // Persistent, so the index stays right while rows change during the bus command.
    const QPersistentModelIndex current = currentIndex();
    const NodeItem *node = TreeModel::nodeOf(current);
    const QSharedPointer<DeviceData> device
            = node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();
    if (!device)
        return;
    int folderType = 0;
    switch (device->deviceClass()) {
    case DeviceData::Class102:
        folderType = NodeItem::ControlGearFolder;
        break;
    case DeviceData::Class103:
        folderType = NodeItem::ControlDeviceFolder;
        break;
    default:
        // A group's or folder's parameter set has no group buttons to speak of.
        return;
    }
    // Invalid when the current node has no folder of that type above it; no operations are fetched
    // then, so the toggle counts as refused.
    const QPersistentModelIndex groupsFolder
            = m_treeModel->index(GroupsFolderRow, 0, findParentIndex(current, folderType));
    // A device the tree cannot show in a group is not grouped on the bus either.
    const QSharedPointer<DeviceOperInterface> operations = groupsFolder.isValid()
            ? operationsFor(masterAbove(current), *device)
            : QSharedPointer<DeviceOperInterface>();
    // The unit is told first; the tree and the stored mask change only when it took the command.
    const bool done = operations
            && (state ? operations->addToGroup(device->address(), group)
                      : operations->removeFromGroup(device->address(), group));
    if (!done) {
        // The button goes back to the membership the unit holds.
        if (auto *groupButton = qobject_cast<QAbstractButton *>(sender()))
            groupButton->setChecked(GroupMask::storedMask(*device, group)
                                    & GroupMask::bitOf(group));
        emit groupNotChanged(
                tr("设备%1的分组%2未改变,请检查电气连接是否正常后重试!")
                        .arg(QString::fromLatin1(DeviceNodeNamePattern).arg(device->address()))
                        .arg(group));
        return;
    }
    // The return values are not checked: the bus already took the change, and the mask is stored
    // either way.
    if (state)
        addToGroup(groupsFolder, group, device);
    else
        removeFromGroup(groupsFolder, group, device);
    GroupMask::store(*device, group, state);
}

void TreeView::startDrag(Qt::DropActions supportedActions)
{
    // In the internal-move mode the main window sets, Qt's own drag would offer no action at
    // all (it takes copy away and the model offers only copy). Grouping copies: the dragged
    // device stays where it is.
    Q_UNUSED(supportedActions)
    QModelIndexList dragged;
    // Only selected rows the model lets be dragged go into the payload; with none the drag does
    // not start.
    for (const QModelIndex &index : selectedIndexes()) {
        if (m_treeModel->flags(index) & Qt::ItemIsDragEnabled)
            dragged.append(index);
    }
    if (dragged.isEmpty())
        return;
    QMimeData *payload = m_treeModel->mimeData(dragged);
    if (!payload)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    drag->setPixmap(viewport()->grab(visualRect(dragged.first())));
    // Copy is both the only allowed and the default action, so the source rows are never moved.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void TreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Every entry is accepted as a copy; dragMoveEvent then decides per position.
    setFocus();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // Lets a collapsed node open while the drag rests on it, and the view scroll.
    QTreeView::dragMoveEvent(event);

    // The acceptance set after the base call overrides whatever the base call decided.
    const QModelIndex index = indexAt(event->pos());
    const NodeItem *node = TreeModel::nodeOf(index);
    if (!event->mimeData()->formats().contains(QString::fromLatin1(DragFormat)) || !node
        || node->type() != NodeItem::GroupNode) {
        event->ignore();
        return;
    }
    // The main window shows the group's page while the drag passes over it.
    setCurrentIndex(index);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TreeView::dropEvent(QDropEvent *event)
{
    // The drop is never accepted, so the drag source keeps its node whatever happens here.
    event->ignore();

    const QPersistentModelIndex target = indexAt(event->pos());
    const NodeItem *targetNode = TreeModel::nodeOf(target);
    if (!targetNode || targetNode->type() != NodeItem::GroupNode)
        return;
    // A group node's tag is its group number, the same one addToGroup searches for.
    const int group = targetNode->tag();
    // The target's parent is the groups folder and its grandparent the class folder; row 1 of that
    // folder holds the devices.
    const QPersistentModelIndex devicesFolder
            = m_treeModel->index(DevicesFolderRow, 0, target.parent().parent());

    QStringList parts = event->mimeData()->text().split(AddressSeparator);
    // The text ends with a separator: the last part is not an address.
    parts.removeLast();
    QStringList refused;
    for (const QString &part : qAsConst(parts)) {
        // Nodes may have gone while a unit was being told.
        if (!target.isValid() || !devicesFolder.isValid())
            break;
        bool ok = false;
        // Parts that are not decimal numbers are skipped, not refused.
        const uint address = part.toUInt(&ok, 10);
        if (!ok)
            continue;
        const QModelIndex deviceIndex = findDeviceIndex(devicesFolder, int(address));
        // Addresses not under the devices folder are skipped, and so are devices already in the
        // group: no duplicate row, no bus command.
        if (!deviceIndex.isValid() || findDeviceIndex(target, int(address)).isValid())
            continue;
        const QSharedPointer<DeviceData> device
                = TreeModel::nodeOf(deviceIndex)->objectAs<DeviceData>().toStrongRef();
        const QSharedPointer<DeviceOperInterface> operations
                = device ? operationsFor(masterAbove(target), *device) : nullptr;
        const QString name = QString::fromLatin1(DeviceNodeNamePattern).arg(address);
        // A part is refused when it has no device data or operations, or when the unit declines
        // the command.
        if (!operations || !operations->addToGroup(int(address), group)) {
            refused.append(name);
            continue;
        }
        // The target is checked again because it may have gone while the unit was being told.
        if (!target.isValid())
            break;
        m_treeModel->appendNode(target, name, NodeItem::DeviceNode, device, NodeItem::NoTag);
        // The row is appended before the mask is stored, and only after the unit has taken the
        // command.
        GroupMask::store(*device, group, true);
    }
    // Skipped and already grouped addresses are not listed; only the refused names go into one
    // message.
    if (!refused.isEmpty())
        emit groupNotChanged(tr("设备%1未加入分组%2,请检查电气连接是否正常后重试!")
                                     .arg(refused.join(QString::fromUtf8(DeviceListSeparator)))
                                     .arg(group));
}
