#ifndef TABLEVIEW_H
#define TABLEVIEW_H

// The device list of a bus or control-gear folder: state, name, address, GTIN, serial number
// and device types per device, with a filter on one column.

#include <QHeaderView>
#include <QModelIndex>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVector>

class DeviceData;
class NodeItem;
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

signals:
    void currentIndexChanged(const QModelIndex &index);

private slots:
    void m_updateTabel();
    void m_currentIndexChanged(const QModelIndex &index);

private:
    void setHeaders(QHeaderView::ResizeMode addressResizeMode);
    void appendDeviceRow(const DeviceData &device);

    QStandardItemModel m_itemModel;
    SortFilterModel *m_filterModel = nullptr;
    uint m_currentAddress = 0;
};

#endif // TABLEVIEW_H
