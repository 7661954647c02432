#ifndef TREEMODEL_H
#define TREEMODEL_H

// The item model of the bus tree: the bus, its control-gear folder with the sixteen DALI
// groups and all devices. Shows names and device icons, renames, and carries drag payloads.

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSharedPointer>

class DeviceData;
class NodeItem;

// The role under which a node's state word is read and written.
constexpr int NodeStateRole = Qt::UserRole + 1;

class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Keys of the icon table beyond the node types (the bus node's and the groups' icons are
    // keyed by their node type).
    enum DeviceIcon {
        ColourDeviceIcon = 1000,
        LedDeviceIcon = 1001,
        MultiDeviceIcon = 1002,
        LedColourDeviceIcon = 1003,
        LuminaireDeviceIcon = 1004,
        UnknownDeviceIcon = 1050,
    };

    // The state the control-gear folder is marked with: any state but the default one makes a
    // node plain (selectable and enabled only).
    static constexpr int ControlGearFolderState = 257;

    explicit TreeModel(QObject *parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The index of the invisible root; the tree view shows its children (the bus node).
    QModelIndex rootIndex() const;
    // The node an index of this model points at; null for an invalid index.
    static NodeItem *nodeOf(const QModelIndex &index);

    bool appendNode(const QModelIndex &parent, const QString &name, int type,
                    const QSharedPointer<QObject> &object, int tag);
    // Rebuilds every device node, under the devices folder and under the groups of each
    // device's stored group masks.
    void setDevices(QList<QSharedPointer<DeviceData>> devices);
    // Tells the views that every row of the device shows it anew (its name or address has
    // changed).
    void deviceChanged(const DeviceData *device);
    // Removes every row of the device, under the devices folder and under the groups (its
    // short address was deleted: nothing may act on the bus through its rows any more).
    void removeDevice(const DeviceData *device);

    NodeItem *busNode() const { return m_busNode; }
    NodeItem *controlGearFolder() const { return m_controlGearFolder; }
    NodeItem *devicesFolder() const { return m_devicesFolder; }
    NodeItem *groupsFolder() const { return m_groupsFolder; }

    // The table key of the icon for a device with these device types.
    static int deviceIconKey(const QList<int> &deviceTypes);

private:
    QVariant deviceData(const NodeItem *node, int role) const;

    NodeItem *m_root = nullptr;
    NodeItem *m_busNode = nullptr;
    NodeItem *m_controlGearFolder = nullptr;
    NodeItem *m_devicesFolder = nullptr;
    NodeItem *m_groupsFolder = nullptr;
    QHash<int, QIcon> m_icons;
};

#endif // TREEMODEL_H
