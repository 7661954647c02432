#ifndef SORTFILTERMODEL_H
#define SORTFILTERMODEL_H

// The filter between the device table and its rows: keeps the rows whose text in the key
// column (or in any column) matches the user's pattern. It never sorts.

#include <QSortFilterProxyModel>

class SortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SortFilterModel(QObject *parent = nullptr);
    ~SortFilterModel() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

#endif // SORTFILTERMODEL_H
