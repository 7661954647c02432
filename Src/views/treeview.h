#ifndef TREEVIEW_H
#define TREEVIEW_H

// The bus tree on the left of the main window: shows the bus master's devices under their
// groups, groups devices by drag and drop and by the group buttons, and saves projects.

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>
#include <QTreeView>

class DeviceData;
class Master;
class NodeItem;
class QAction;
class QMenu;
class TreeModel;

class TreeView : public QTreeView
{
    Q_OBJECT

public:
    // The data of the context menu's actions, by which the main window tells them apart.
    enum MenuAction {
        LoadDeviceFileAction = 1,
        SaveDeviceFileAction = 2,
        DeleteDeviceAction = 3,
    };

    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    TreeModel *treeModel() const { return m_treeModel; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QList<QAction *> menuActions() const { return m_menuActions; }

    // Binds the tree to its bus: the bus node holds the master from now on.
    void setMaster(const QSharedPointer<Master> &master);
    // Rebuilds the device nodes from the master's device table.
    void updateDevices();

    // The index itself or its nearest ancestor whose node has the type; invalid when none.
    QModelIndex findParentIndex(const QModelIndex &index, int type) const;
    // The index to make current before the index's row is removed.
    QModelIndex neighbourIndex(const QModelIndex &index) const;
    // The first child of parent that shows the device at the address; invalid when none.
    QModelIndex findDeviceIndex(const QModelIndex &parent, int address) const;

    // Tree side of grouping: no bus traffic, no change to the device's stored masks.
    bool addToGroup(const QModelIndex &groupsFolder, int group,
                    const QSharedPointer<DeviceData> &device);
    bool removeFromGroup(const QModelIndex &groupsFolder, int group,
                         const QSharedPointer<DeviceData> &device);
    // Removes every row of the device (it has no short address any more), moving the
    // current index off them first.
    void removeDevice(const DeviceData *device);

    // The bus as a project file: the master's devices, the sixteen group parameter sets and
    // the devices folder's set. Loading merges into what the master holds and rebuilds the
    // tree; it sends nothing to the bus.
    bool saveProject(const QString &path);
    bool loadProject(const QString &path);

signals:
    void currentIndexChange(const QModelIndex &index, const QModelIndex &previous);
    void signals_trigger(QAction *action);
    // A group button or a drop could not change a unit's groups on the bus: the text says
    // which units and which group.
    void groupNotChanged(const QString &text);

public slots:
    // Sent by the main window's group buttons, GroupButton_<n>.
    void group_Button_toggled(bool state);

protected slots:
    void on_treeView_customContextMenuRequested(const QPoint &pos);
    void menu_trigger(QAction *action);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // The master of the bus node above the index, or null.
    QSharedPointer<Master> masterAbove(const QModelIndex &index) const;
    void rebuildFromMaster();

    TreeModel *m_treeModel = nullptr;
    QMenu *m_contextMenu = nullptr;
    QList<QAction *> m_menuActions;
    QSharedPointer<Master> m_master;
};

#endif // TREEVIEW_H
