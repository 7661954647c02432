/*
 * Keeps a source row when the filter pattern is empty, when no source model is set, or when the
 * pattern matches the text of the key column, or of any column when the key column is negative.
 */
#include "sortfiltermodel.h"

SortFilterModel::SortFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{ }

SortFilterModel::~SortFilterModel() = default;

bool SortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QRegExp pattern = filterRegExp();
    if (pattern.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;

    const auto matches = [&](int column) {
        const QString text = source->index(sourceRow, column, sourceParent).data().toString();
        // A QRegExp passed to indexOf() matches anywhere in the text, so a partial hit keeps the
        // row.
        return text.indexOf(pattern) != -1;
    };
    if (filterKeyColumn() >= 0)
        return matches(filterKeyColumn());
    for (int column = 0; column < source->columnCount(sourceParent); ++column) {
        if (matches(column))
            return true;
    }
    return false;
}
