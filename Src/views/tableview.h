#ifndef TABLEVIEW_H
#define TABLEVIEW_H

// The device list of a bus or control-gear folder: state, name, address, GTIN, serial number
// and device types per device, with a column filter, renaming, readdressing and identify
// blinking of the current row's device.

#include <QHeaderView>
#include <QModelIndex>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVector>
#include <QWeakPointer>

class DeviceData;
class Master;
class NodeItem;
class Port;
class QAbstractItemView;
class SortFilterModel;

class TableView : public QTableView
{
    Q_OBJECT

public:
    enum Column {
        StateColumn = 0,
        NameColumn = 1,
        AddressColumn = 2,
        GtinColumn = 3,
        SerialColumn = 4,
        TypesColumn = 5,
        ColumnCount
    };
    // The role under which each row's state cell keeps the device the row was built from.
    static constexpr int DeviceRole = Qt::UserRole + 1;

    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    SortFilterModel *filterModel() const { return m_filterModel; }
    // Keeps the rows laid out while the tree's names and groups change.
    void watchTreeModel(QAbstractItemView *treeView);
    // Refills the table with the devices under the node (a bus node or a control-gear
    // folder); other nodes give an empty table.
    void showNode(NodeItem *node);

    // The address shown in the current row.
    uint currentAddress() const { return m_currentAddress; }

    // Identify blinking of the current row's device: switched off and to its maximum level
    // in turn, every period, until stopFlicker() switches it off.
    void startFlicker(int periodMs);
    void stopFlicker();
    bool isFlickering() const { return m_flickerTimer.isActive(); }

signals:
    void currentIndexChanged(const QModelIndex &index);
    // The blink ended without stopFlicker(): its device or its bus master went away, or the
    // current row's short address was deleted.
    void flickerStopped();
    // An address cell's edit gave the device another short address, or deleted it.
    void deviceReaddressed(const QSharedPointer<DeviceData> &device);
    // An address typed in a cell was not given to the unit: the text says why. The cell shows
    // the address the unit holds again.
    void addressNotChanged(const QString &text);

private slots:
    void m_updateTabel();
    void m_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                       const QVector<int> &roles = QVector<int>());
    void m_currentIndexChanged(const QModelIndex &index);
    void m_Flicker();

private:
    void setHeaders(QHeaderView::ResizeMode addressResizeMode);
    void appendDeviceRow(const QSharedPointer<DeviceData> &device);
    // The device the row of the item model was built from; null once it is gone.
    QSharedPointer<DeviceData> deviceOfRow(int row) const;
    // The device may be null: its record is gone, and so is its short address.
    void readdress(Master &master, const QSharedPointer<DeviceData> &device,
                   const QModelIndex &cell, const QString &text);
    // Writes the address the device holds into its address cell, after any edit of it.
    void showHeldAddress(const Master &master, const QSharedPointer<DeviceData> &device,
                         const QModelIndex &cell);
    void refuseAddress(const Master &master, const QSharedPointer<DeviceData> &device,
                       const QModelIndex &cell, const QString &reason);
    void setCurrentStateIcon(const QString &icon);
    // Ends a running blink as a stop does, before the current row's unit loses its short
    // address, and announces it through flickerStopped().
    void endFlickerBeforeDelete();

    QWeakPointer<Master> m_master;
    QStandardItemModel m_itemModel;
    SortFilterModel *m_filterModel = nullptr;
    uint m_currentAddress = 0;
    // Set while the table writes a cell itself, so that the write is not taken for an edit.
    bool m_writingCell = false;
    QTimer m_flickerTimer;
    // The short address the last blink went to; -1 before the first one of a run.
    int m_flickerAddress = -1;
};

#endif // TABLEVIEW_H
