/*
 * Locates tree nodes and table cells in the views' models, going by node rows and by the text of
 * the address column.
 */
#include "helper_models.h"

#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"

#include "data/devicedata.h"

QModelIndex indexOf(const TreeModel &model, const NodeItem *node)
{
    QList<int> rows;
    // The root has no parent, so it adds no row; e.g. a node at row 1 under the root's child at
    // row 0 gives rows [0, 1].
    for (const NodeItem *n = node; n && n->parentNode(); n = n->parentNode())
        rows.prepend(n->row());
    QModelIndex index;
    for (int row : rows)
        index = model.index(row, 0, index);
    return index;
}

QList<int> addressesIn(NodeItem *node)
{
    QList<int> addresses;
    for (NodeItem *child : node->children())
        addresses.append(child->objectAs<DeviceData>().toStrongRef()->address());
    return addresses;
}

QModelIndex cellOf(const TableView &table, int address, int column)
{
    const QAbstractItemModel *model = table.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // The comparison is by text, so the address column must show the plain decimal number. The
        // first matching row wins.
        if (model->index(row, TableView::AddressColumn).data().toString()
            == QString::number(address))
            return model->index(row, column);
    }
    return QModelIndex();
}
