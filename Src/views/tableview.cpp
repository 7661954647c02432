#include "tableview.h"

#include "devicetypes.h"
#include "nodeitem.h"
#include "sortfiltermodel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/deviceoperinterface.h"
#include "master/master.h"

#include <QHeaderView>
#include <QIcon>

namespace {

struct ColumnLayout
{
    int width;
    QHeaderView::ResizeMode resizeMode;
};

// Widths and resize modes of the state to serial-number columns; the types column
// stretches as the last one.
const ColumnLayout ColumnLayouts[] = {
        {80, QHeaderView::Fixed},        {120, QHeaderView::Interactive},
        {80, QHeaderView::Fixed}, // the address column; see setHeaders()
        {200, QHeaderView::Interactive}, {200, QHeaderView::Interactive},
};

const char LampOffIcon[] = ":/icon/lampOff.png";
const char TypeNamePattern[] = "%1;";

QStandardItem *centredItem(const QString &text, Qt::ItemFlags flags)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(flags);
    return item;
}

// An unsigned 64-bit parameter in decimal; 0 when absent.
QString numberText(const DeviceData &device, const char *key)
{
    return QString::number(device.value(QString::fromLatin1(key), 0).toULongLong());
}

} // namespace

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
    m_filterModel = new SortFilterModel(this);
    m_filterModel->setSourceModel(&m_itemModel);
    setModel(m_filterModel);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TableView::m_currentIndexChanged);
    connect(&m_flickerTimer, &QTimer::timeout, this, &TableView::m_Flicker);
    connect(&m_itemModel, &QAbstractItemModel::dataChanged, this, &TableView::m_dataChanged);
    setHeaders(QHeaderView::Fixed);
}

TableView::~TableView()
{
    m_flickerTimer.stop();
    // The item model is a member and goes before the view's base: detach both models first.
    setModel(nullptr);
    m_filterModel->setSourceModel(nullptr);
}

void TableView::setHeaders(QHeaderView::ResizeMode addressResizeMode)
{
    m_itemModel.setHorizontalHeaderLabels({tr("状态"), tr("名称"), tr("地址"),
                                           QStringLiteral("GTIN"), QStringLiteral("SN"),
                                           tr("类型")});
    QHeaderView *header = horizontalHeader();
    int column = 0;
    for (const ColumnLayout &layout : ColumnLayouts) {
        header->resizeSection(column, layout.width);
        header->setSectionResizeMode(
                column, column == AddressColumn ? addressResizeMode : layout.resizeMode);
        ++column;
    }
}

void TableView::watchTreeModel(QAbstractItemView *treeView)
{
    if (!treeView || !treeView->model())
        return;
    QAbstractItemModel *treeModel = treeView->model();
    connect(treeModel, &QAbstractItemModel::dataChanged, this, &TableView::m_updateTabel);
    connect(treeModel, &QAbstractItemModel::layoutChanged, this, &TableView::m_updateTabel);
    connect(treeModel, &QAbstractItemModel::rowsRemoved, this, &TableView::m_updateTabel);
    connect(treeModel, &QAbstractItemModel::rowsInserted, this, &TableView::m_updateTabel);
}

void TableView::m_updateTabel()
{
    doItemsLayout();
}

void TableView::m_currentIndexChanged(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_currentAddress = index.sibling(index.row(), AddressColumn).data().toString().toUInt();
    emit currentIndexChanged(index);
}

void TableView::showNode(NodeItem *node)
{
    m_itemModel.clear();
    setHeaders(QHeaderView::Interactive);
    if (!node)
        return;

    setCurrentIndex(QModelIndex());
    emit currentIndexChanged(QModelIndex());

    const NodeItem *bus = node->ancestorOfType(NodeItem::BusNode);
    m_master = bus ? bus->objectAs<Master>() : QWeakPointer<Master>();

    QList<QSharedPointer<DeviceData>> devices;
    switch (node->type()) {
    case NodeItem::BusNode:
        if (const QSharedPointer<Master> master = m_master.toStrongRef())
            devices = master->devices().values();
        break;
    case NodeItem::ControlGearFolder:
    case NodeItem::ControlDeviceFolder:
        // The folder's second child lists every device of the folder.
        if (NodeItem *devicesFolder = node->child(1)) {
            for (NodeItem *child : devicesFolder->children())
                devices.append(child->objectAs<DeviceData>().toStrongRef());
        }
        break;
    default:
        break;
    }
    for (const QSharedPointer<DeviceData> &device : qAsConst(devices)) {
        if (device)
            appendDeviceRow(device);
    }
}

void TableView::appendDeviceRow(const QSharedPointer<DeviceData> &record)
{
    const DeviceData &device = *record;
    const Qt::ItemFlags readOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Qt::ItemFlags editable = readOnly | Qt::ItemIsEditable;

    QString types;
    for (int type : device.intList(QString::fromLatin1(ParamKey::DeviceTypes))) {
        const QString name = deviceTypeNames().value(type);
        if (!name.isEmpty())
            types += QString::fromLatin1(TypeNamePattern).arg(name);
    }

    auto *state = new QStandardItem(QIcon(QString::fromLatin1(LampOffIcon)), QString());
    // Edits in the row act on this device, whatever number its address cell shows.
    state->setData(QVariant::fromValue(record.toWeakRef()), DeviceRole);
    auto *typesItem = new QStandardItem(types);
    typesItem->setFlags(readOnly);
    m_itemModel.appendRow({
            state,
            centredItem(device.name(), editable),
            centredItem(QString::number(device.address()), editable),
            centredItem(numberText(device, ParamKey::Gtin), readOnly),
            centredItem(numberText(device, ParamKey::IdentifyNum), readOnly),
            typesItem,
    });
}

QSharedPointer<DeviceData> TableView::deviceOfRow(int row) const
{
    return m_itemModel.index(row, StateColumn)
            .data(DeviceRole)
            .value<QWeakPointer<DeviceData>>()
            .toStrongRef();
}

void TableView::m_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                              const QVector<int> &roles)
{
    Q_UNUSED(bottomRight)
    // Only the user's edits count; icons and the table's own writes do not.
    if (!roles.contains(Qt::EditRole) || m_writingCell)
        return;
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (!master)
        return;
    // The edited cell's own row names the device, not the number its address cell shows. It
    // is null once the record is gone, as a deleted short address takes it out of the window.
    const QSharedPointer<DeviceData> device = deviceOfRow(topLeft.row());
    const QString text = topLeft.data().toString();
    switch (topLeft.column()) {
    case NameColumn:
        // A name the filter no longer shows (the edit made the filter hide its row) is not
        // taken.
        if (device && m_filterModel->mapFromSource(topLeft).isValid())
            device->setName(text);
        break;
    case AddressColumn:
        // An address typed for the unit is meant for it, even when the filter then hides the
        // row.
        readdress(*master, device, topLeft, text);
        break;
    default:
        break;
    }
}

void TableView::readdress(Master &master, const QSharedPointer<DeviceData> &device,
                          const QModelIndex &cell, const QString &text)
{
    bool ok = false;
    const uint address = text.trimmed().toUInt(&ok);
    // Junk or a negative number must never read as address 0.
    if (!ok) {
        showHeldAddress(master, device, cell);
        return;
    }
    // A unit whose short address was deleted (or that a new search replaced) is no longer
    // reached at any short address, whether or not the window still keeps its record.
    if (!device || master.devices().value(device->address()) != device) {
        refuseAddress(master, device, cell, tr("该设备没有短地址,地址未修改!"));
        return;
    }
    const int oldAddress = device->address();
    // Two units on one short address could no longer be told apart.
    if (address < uint(Master::ShortAddressCount)) {
        const QSharedPointer<DeviceData> holder = master.devices().value(int(address));
        if (holder && holder != device) {
            refuseAddress(master, device, cell,
                          tr("地址%1已被其他设备占用,设备地址%2未修改!").arg(address).arg(oldAddress));
            return;
        }
    }
    // 64 and above delete the short address, whatever the number.
    const int newAddress = int(qMin(address, uint(DeviceOperInterface::NoShortAddress)));
    if (newAddress >= Master::ShortAddressCount)
        endFlickerBeforeDelete();
    if (!master.setShortAddress(device, newAddress)) {
        refuseAddress(master, device, cell,
                      tr("地址修改失败,设备仍在地址%1,请检查电气连接是否正常后重试!")
                              .arg(oldAddress));
        return;
    }
    showHeldAddress(master, device, cell);
    emit deviceReaddressed(device);
}

void TableView::showHeldAddress(const Master &master, const QSharedPointer<DeviceData> &device,
                                const QModelIndex &cell)
{
    // A device the bus master no longer lists under its address has no short address.
    const int held = device && master.devices().value(device->address()) == device
            ? device->address()
            : DeviceOperInterface::NoShortAddress;
    if (QStandardItem *item = m_itemModel.itemFromIndex(cell)) {
        m_writingCell = true;
        item->setText(QString::number(held));
        m_writingCell = false;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_filterModel->mapToSource(current).row() == cell.row())
        m_currentAddress = uint(held);
}

void TableView::refuseAddress(const Master &master, const QSharedPointer<DeviceData> &device,
                              const QModelIndex &cell, const QString &reason)
{
    showHeldAddress(master, device, cell);
    emit addressNotChanged(reason);
}
