/*
 * Finds rows in the program's tree and device-list views, and units on the simulated bus, by short
 * address. Tree lookups map each index to its NodeItem through TreeModel::nodeOf and read the
 * address from the node's DeviceData. Device-list lookups read the text of the address column. Bus
 * lookups scan the gears by index.
 */
#include "helper_lookup.h"

#include "data/devicedata.h"
#include "sim/controlgear.h"
#include "sim/memorybank.h"
#include "sim/simbus.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"

#include <QAbstractItemView>

#include <functional>

namespace {

// shortAddresses leaves out every gear whose short address equals this value.
constexpr int NoShortAddress = 0xFF;

// Gives -1 when the node is null or its weak DeviceData reference yields no object, so such nodes
// never match an address of 0 or more.
int addressOf(const NodeItem *node)
{
    const QSharedPointer<DeviceData> data
            = node ? node->objectAs<DeviceData>().toStrongRef() : nullptr;
    return data ? data->address() : -1;
}

// Searches column 0 depth-first in pre-order, testing each row before its children, and the first
// hit ends the whole search. For a parent A with child A1, followed by B, the order is A, A1, B.
// An invalid index means nothing matched.
QModelIndex firstMatch(const QAbstractItemModel *model, const QModelIndex &parent,
                       const std::function<bool(const QModelIndex &)> &matches)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (matches(index))
            return index;
        const QModelIndex below = firstMatch(model, index, matches);
        if (below.isValid())
            return below;
    }
    return {};
}

} // namespace

namespace Lookup {

QModelIndex treeRow(QAbstractItemView *tree, int type, int address, int tag)
{
    if (!tree || !tree->model())
        return {};
    // A negative address or tag switches that test off. treeRow(tree, NodeItem::DeviceNode, 5)
    // returns the first device node showing address 5, whatever its tag.
    return firstMatch(tree->model(), QModelIndex(), [=](const QModelIndex &index) {
        const NodeItem *node = TreeModel::nodeOf(index);
        return node && node->type() == type && (address < 0 || addressOf(node) == address)
                && (tag < 0 || node->tag() == tag);
    });
}

QModelIndex childRow(QAbstractItemView *tree, const QModelIndex &parent, int address)
{
    if (!tree || !parent.isValid())
        return {};
    // Only the direct children of parent are searched, not deeper rows.
    for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
        const QModelIndex index = tree->model()->index(row, 0, parent);
        if (addressOf(TreeModel::nodeOf(index)) == address)
            return index;
    }
    return {};
}

QSet<int> addressesUnder(QAbstractItemView *tree, const QModelIndex &parent)
{
    QSet<int> found;
    if (!tree || !parent.isValid())
        return found;
    for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
        const NodeItem *node = TreeModel::nodeOf(tree->model()->index(row, 0, parent));
        // Only device rows count. A device row without data adds -1 to the set.
        if (node && node->type() == NodeItem::DeviceNode)
            found.insert(addressOf(node));
    }
    return found;
}

QSet<int> addressesListed(QAbstractItemView *table)
{
    QSet<int> found;
    if (!table || !table->model())
        return found;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        bool ok = false;
        // Cells whose text does not parse as an integer, such as empty ones, are skipped.
        const int address
                = table->model()->index(row, TableView::AddressColumn).data().toString().toInt(&ok);
        if (ok)
            found.insert(address);
    }
    return found;
}

QModelIndex listedRow(QAbstractItemView *table, int address)
{
    if (!table || !table->model())
        return {};
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, TableView::AddressColumn);
        // Compares text with the plain decimal form, so a cell reading "05" is not found for 5,
        // although addressesListed counts it.
        if (cell.data().toString() == QString::number(address))
            return cell;
    }
    return {};
}

sim::ControlGear *unitAt(sim::SimBus &bus, int address)
{
    for (int i = 0; i < bus.gearCount(); ++i) {
        // With duplicate addresses, the gear with the lowest index wins.
        if (bus.gear(i)->shortAddress() == address)
            return bus.gear(i);
    }
    return nullptr;
}

QSet<int> shortAddresses(sim::SimBus &bus)
{
    QSet<int> found;
    for (int i = 0; i < bus.gearCount(); ++i) {
        // A QSet, so gears sharing an address give one entry.
        if (bus.gear(i)->shortAddress() != NoShortAddress)
            found.insert(bus.gear(i)->shortAddress());
    }
    return found;
}

} // namespace Lookup
