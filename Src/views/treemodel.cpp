/*
 * Serves a one-column tree of NodeItems with a fixed shape: the root, one bus node, a control-gear
 * folder, and under that a groups folder with one node per group followed by a devices folder.
 * setDevices() rebuilds the device nodes, listing each device once under the devices folder and
 * once under every group in its stored mask, with all of those nodes sharing one DeviceData.
 * deviceChanged() and removeDevice() find every node that shares a record by comparing pointers.
 * Device nodes take their text and icon from the shared record, and the other nodes from their own
 * names. Each index carries its node pointer, so an index is valid only while the node's parent
 * still owns it.
 */
#include "treemodel.h"

#include "devicetypes.h"
#include "groupmask.h"
#include "nodeitem.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/virtual102data.h"

#include <QMimeData>

#include <algorithm>

namespace {

const char BusNodeName[] = "DALI-USB";
const char GroupNamePattern[] = "Group %1";
const char DeviceNodeNamePattern[] = "A%1";
const char DeviceDisplayPattern[] = "%1(A%2)";
const char GroupDisplaySuffix[] = "(G%1)";
// Used once for each dragged device; for example, addresses 3 and 12 give "3-12-".
const char DragAddressPattern[] = "%1-";
const char PlainTextMime[] = "text/plain";

// Selectable only, with no editing, dragging or dropping; flags() also returns these for any node
// whose state is not the default.
const Qt::ItemFlags PlainFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
const Qt::ItemFlags DraggableDeviceFlags
        = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
const Qt::ItemFlags GroupFlags
        = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;

// The node's shared object when it is a DeviceData; otherwise null. The node must not be null.
QSharedPointer<DeviceData> deviceOf(const NodeItem *node)
{
    return node->objectAs<DeviceData>().toStrongRef();
}

// For example, address 5 gives "A5". The tree shows this name only when the node's object is no
// DeviceData; otherwise the display text reads the address live.
QString deviceNodeName(const DeviceData &device)
{
    return QString::fromLatin1(DeviceNodeNamePattern).arg(device.address());
}

} // namespace

TreeModel::TreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    // One map serves node types (bus and group) and the keys from deviceIconKey(); folders and the
    // root have no entry, so they get an empty icon.
    m_icons.insert(NodeItem::BusNode, QIcon(QStringLiteral(":/icon/Orvel_Hub.png")));
    m_icons.insert(NodeItem::GroupNode, QIcon(QStringLiteral(":/icon/group-01.png")));
    m_icons.insert(ColourDeviceIcon, QIcon(QStringLiteral(":/icon/DT8.png")));
    m_icons.insert(LedDeviceIcon, QIcon(QStringLiteral(":/icon/lamp-on.png")));
    m_icons.insert(MultiDeviceIcon, QIcon(QStringLiteral(":/icon/MultiDevice.png")));
    m_icons.insert(LedColourDeviceIcon, QIcon(QStringLiteral(":/icon/DT6AndDT8.png")));
    m_icons.insert(LuminaireDeviceIcon, QIcon(QStringLiteral(":/icon/D4i.png")));
    m_icons.insert(UnknownDeviceIcon, QIcon(QStringLiteral(":/icon/unknownDevice.png")));

    // The model owns the root, and deleting it in the destructor deletes the whole tree.
    m_root = new NodeItem();
    m_busNode = m_root->appendChild(QString::fromLatin1(BusNodeName), NodeItem::BusNode, {},
                                    NodeItem::NoTag);
    m_controlGearFolder = m_busNode->appendChild(tr("控制装置"), NodeItem::ControlGearFolder, {},
                                                 NodeItem::NoTag);
    m_controlGearFolder->setState(ControlGearFolderState);
    // The groups folder is appended first, so it is child 0 of the control-gear folder and the
    // devices folder is child 1. Group node n sits at row n with tag n, which setDevices() relies
    // on when it calls child(group).
    m_groupsFolder = m_controlGearFolder->appendChild(
            tr("DALI组"), NodeItem::GroupsFolder,
            QSharedPointer<Virtual102Data>::create(Virtual102Data::GroupsFolderAddress),
            NodeItem::NoTag);
    for (int group = 0; group < GroupMask::GroupCount; ++group) {
        m_groupsFolder->appendChild(QString::fromLatin1(GroupNamePattern).arg(group),
                                    NodeItem::GroupNode,
                                    QSharedPointer<Virtual102Data>::create(group), group);
    }
    m_devicesFolder = m_controlGearFolder->appendChild(
            tr("设备"), NodeItem::DevicesFolder,
            QSharedPointer<Virtual102Data>::create(Virtual102Data::DevicesFolderAddress),
            NodeItem::NoTag);
}

TreeModel::~TreeModel()
{
    delete m_root;
}

NodeItem *TreeModel::nodeOf(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    return static_cast<NodeItem *>(index.internalPointer());
}

QModelIndex TreeModel::rootIndex() const
{
    // parent() never returns this index, because children of the root report an invalid parent
    // instead.
    return createIndex(0, 0, m_root);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Each index is created at column 0, so a request for any column gives the column-0 item.
    Q_UNUSED(column)
    const NodeItem *parentNode = parent.isValid() ? nodeOf(parent) : m_root;
    if (!parentNode)
        return QModelIndex();
    NodeItem *child = parentNode->child(row);
    if (!child)
        return QModelIndex();
    return createIndex(row, 0, child);
}

QModelIndex TreeModel::parent(const QModelIndex &index) const
{
    const NodeItem *node = nodeOf(index);
    if (!node)
        return QModelIndex();
    NodeItem *parentNode = node->parentNode();
    // Children of the root get an invalid parent, which is what a view expects of top-level rows.
    if (!parentNode || parentNode == m_root)
        return QModelIndex();
    return createIndex(parentNode->row(), 0, parentNode);
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    const NodeItem *node = parent.isValid() ? nodeOf(parent) : m_root;
    return node ? node->childCount() : 0;
}

int TreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

// With fewer than two types, LED gives the LED icon, colour control gives the colour icon, and
// anything else gives the unknown icon. With two or more types, any luminaire part wins; otherwise
// {Led, ColourControl} gives the combined icon, LED alone gives LED, and colour alone gives
// colour.
int TreeModel::deviceIconKey(const QList<int> &deviceTypes)
{
    const bool led = deviceTypes.contains(DeviceType::Led);
    const bool colour = deviceTypes.contains(DeviceType::ColourControl);
    if (deviceTypes.size() < 2) {
        if (led)
            return LedDeviceIcon;
        return colour ? ColourDeviceIcon : UnknownDeviceIcon;
    }
    if (std::any_of(deviceTypes.cbegin(), deviceTypes.cend(), DeviceType::isLuminairePart))
        return LuminaireDeviceIcon;
    if (led)
        return colour ? LedColourDeviceIcon : LedDeviceIcon;
    // Several types, none of which has an icon of its own.
    return colour ? ColourDeviceIcon : MultiDeviceIcon;
}

// A device node displays as, for example, "Hall(A5)" for name "Hall" at address 5; without a
// record it falls back to the node's own name.
QVariant TreeModel::deviceData(const NodeItem *node, int role) const
{
    const QSharedPointer<DeviceData> device = deviceOf(node);
    switch (role) {
    case Qt::DisplayRole:
        if (!device)
            return node->name();
        return QString::fromLatin1(DeviceDisplayPattern).arg(device->name()).arg(device->address());
    case Qt::DecorationRole:
        return m_icons.value(
                deviceIconKey(device ? device->intList(ParamKey::DeviceTypes) : QList<int>()));
    case Qt::EditRole:
        return device ? device->name() : node->name();
    default:
        return QVariant();
    }
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    const NodeItem *node = nodeOf(index);
    if (!node)
        return QVariant();
    // NodeStateRole is answered for every node type, before the device branch runs.
    if (role == NodeStateRole)
        return node->state();
    if (node->type() == NodeItem::DeviceNode)
        return deviceData(node, role);

    switch (role) {
    case Qt::DisplayRole:
        // The group with tag 3 and the default name shows as "Group 3(G3)".
        if (node->type() == NodeItem::GroupNode)
            return node->name() + QString::fromLatin1(GroupDisplaySuffix).arg(node->tag());
        return node->name();
    case Qt::EditRole:
        return node->name();
    case Qt::DecorationRole:
        if (node->type() == NodeItem::RootNode)
            return QVariant();
        // Folders have no entry and so show an empty icon.
        return m_icons.value(node->type());
    default:
        return QVariant();
    }
}

// An empty name, or any role other than edit and NodeStateRole, changes nothing, but the method
// still emits dataChanged and returns true.
bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    NodeItem *node = nodeOf(index);
    if (!node)
        return false;
    if (role == Qt::EditRole) {
        const QString name = value.toString();
        if (!name.isEmpty()) {
            // A device node's new name goes to the shared record, so every node that lists this
            // device reads it from there.
            const QSharedPointer<DeviceData> device
                    = node->type() == NodeItem::DeviceNode ? deviceOf(node) : nullptr;
            if (device)
                device->setName(name);
            else
                node->setName(name);
        }
    } else if (role == NodeStateRole) {
        node->setState(value.toInt());
    }
    emit dataChanged(index, index, {role});
    return true;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("名称");
    return QVariant();
}

// Only device nodes add text, so a selection without devices yields an empty text; the caller
// takes ownership of the new QMimeData.
QMimeData *TreeModel::mimeData(const QModelIndexList &indexes) const
{
    QString text;
    for (const QModelIndex &index : indexes) {
        const NodeItem *node = nodeOf(index);
        const QSharedPointer<DeviceData> device = node ? deviceOf(node) : nullptr;
        if (device)
            text += QString::fromLatin1(DragAddressPattern).arg(device->address());
    }
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(PlainTextMime), text.toUtf8());
    return mime;
}

// Changes nothing and accepts every drop.
bool TreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                             const QModelIndex &parent)
{
    // Grouping needs the bus; the tree view carries drops out itself.
    Q_UNUSED(data)
    Q_UNUSED(action)
    Q_UNUSED(row)
    Q_UNUSED(column)
    Q_UNUSED(parent)
    return true;
}

bool TreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    NodeItem *parentNode = nodeOf(parent);
    // An invalid parent maps to null, so rows directly under the root can never be removed here.
    if (!parentNode || parentNode == m_root || count <= 0 || row < 0)
        return false;
    // Only rows that exist are announced and removed.
    count = qMin(count, parentNode->childCount() - row);
    if (count <= 0)
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Each removal shifts the next child into the same row, so removing at row count times takes
    // out the whole range.
    for (int i = 0; i < count; ++i)
        parentNode->removeChild(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    const NodeItem *node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // A node marked with any non-default state is only selectable, whatever its type.
    if (node->state() != NodeItem::DefaultState)
        return PlainFlags;
    switch (node->type()) {
    case NodeItem::DeviceNode: {
        const QSharedPointer<DeviceData> device = deviceOf(node);
        // A device node without a record gets an empty list and so shows as disabled.
        const QList<int> types = device ? device->intList(ParamKey::DeviceTypes) : QList<int>();
        // Only LED and colour gear can be grouped from the tree; other units show disabled.
        if (types.contains(DeviceType::Led) || types.contains(DeviceType::ColourControl))
            return DraggableDeviceFlags;
        return Qt::NoItemFlags;
    }
    case NodeItem::GroupNode:
        return GroupFlags;
    default:
        return PlainFlags;
    }
}

bool TreeModel::appendNode(const QModelIndex &parent, const QString &name, int type,
                           const QSharedPointer<QObject> &object, int tag)
{
    // The parent must be valid, so this never appends directly under the root.
    NodeItem *parentNode = nodeOf(parent);
    if (!parentNode)
        return false;
    const int row = parentNode->childCount();
    beginInsertRows(parent, row, row);
    parentNode->appendChild(name, type, object, tag);
    endInsertRows();
    return true;
}

// Reset wraps the whole rebuild, so indexes held from before become invalid. The devices are
// sorted stably by address, so equal addresses keep their input order. A membership of 0x0005 puts
// the device under groups 0 and 2 as well as under the devices folder.
void TreeModel::setDevices(QList<QSharedPointer<DeviceData>> devices)
{
    beginResetModel();
    m_devicesFolder->removeAllChildren();
    for (int group = 0; group < GroupMask::GroupCount; ++group) {
        if (NodeItem *groupNode = m_groupsFolder->child(group))
            groupNode->removeAllChildren();
    }

    // Null entries are dropped first because the sort's comparison dereferences each pointer.
    devices.removeAll(QSharedPointer<DeviceData>());
    std::stable_sort(devices.begin(), devices.end(),
                     [](const QSharedPointer<DeviceData> &a, const QSharedPointer<DeviceData> &b) {
                         return a->address() < b->address();
                     });
    for (const QSharedPointer<DeviceData> &device : qAsConst(devices)) {
        const QString name = deviceNodeName(*device);
        const quint16 groups = GroupMask::membership(*device);
        for (int group = 0; group < GroupMask::GroupCount; ++group) {
            if (!(groups & (1u << group)))
                continue;
            if (NodeItem *groupNode = m_groupsFolder->child(group))
                groupNode->appendChild(name, NodeItem::DeviceNode, device, NodeItem::NoTag);
        }
        m_devicesFolder->appendChild(name, NodeItem::DeviceNode, device, NodeItem::NoTag);
    }
    endResetModel();
}

void TreeModel::deviceChanged(const DeviceData *device)
{
    if (!device)
        return;
    // setDevices() places device nodes only under the devices folder and under the group nodes, so
    // only those children are searched.
    QList<NodeItem *> parents {m_devicesFolder};
    parents.append(m_groupsFolder->children());
    for (NodeItem *parentNode : qAsConst(parents)) {
        for (NodeItem *node : parentNode->children()) {
            if (node->object().data() != device)
                continue;
            // The row comes from the node's position in its parent, which matches what index()
            // would build.
            const QModelIndex changed = createIndex(node->row(), 0, node);
            emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
        }
    }
}

void TreeModel::removeDevice(const DeviceData *device)
{
    if (!device)
        return;
    QList<NodeItem *> parents {m_devicesFolder};
    parents.append(m_groupsFolder->children());
    for (NodeItem *parentNode : qAsConst(parents)) {
        const QModelIndex parent = createIndex(parentNode->row(), 0, parentNode);
        // The loop runs backwards so that a removal never shifts a row that is still to be
        // checked.
        for (int row = parentNode->childCount() - 1; row >= 0; --row) {
            if (parentNode->child(row)->object().data() == device)
                removeRows(row, 1, parent);
        }
    }
}
