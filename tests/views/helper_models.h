#ifndef HELPER_MODELS_H
#define HELPER_MODELS_H

// Finding things in the views' models for the view tests: the index of a tree node, the
// units under a node, the cell of a unit's row in the table.

#include <QList>
#include <QModelIndex>

class NodeItem;
class TableView;
class TreeModel;

// The model index of the node, found by walking the rows from the root.
QModelIndex indexOf(const TreeModel &model, const NodeItem *node);

// The short addresses of the devices under the node, in the node's order.
QList<int> addressesIn(NodeItem *node);

// The cell in the given column of the table row that shows the unit at the address; invalid
// when no row shows it.
QModelIndex cellOf(const TableView &table, int address, int column);

#endif // HELPER_MODELS_H
