#ifndef JSONMODEL_H
#define JSONMODEL_H

// The command sequence as a table: one row per sequence entry of a JSON array, with its name,
// frame, address, data, last answer and delay. The main window edits the entries in place.
// An element that is not an object (a note in a hand-written file) is kept as it is and
// shows as an empty row.

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class JsonModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn = 0,
        CommandColumn = 1,
        AddressColumn = 2,
        DataColumn = 3,
        AckColumn = 4,
        DelayColumn = 5,
        ColumnCount
    };

    explicit JsonModel(QObject *parent = nullptr);
    ~JsonModel() override;

    // The entries themselves. Whoever changes one through here repaints the view.
    QJsonArray &array() { return entries; }
    // The entry of a row; a row out of range or an element that is not an object reads as
    // an empty entry.
    QJsonObject entry(int row) const;

    void setArray(const QJsonArray &array);
    // Inserts before row; a negative row inserts at the top, a row past the end appends.
    bool insertEntry(int row, const QJsonObject &entry);
    // False, and nothing removed, for a row that does not exist.
    bool removeEntry(int row);
    bool clear();
    // Swaps the entry at from with its neighbour at to (from + 1 or from - 1); false, and
    // nothing moved, for any other pair.
    bool moveEntry(int from, int to);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString displayText(const QJsonObject &entry, int column) const;

    QJsonArray entries;
    const QStringList headers;
};

#endif // JSONMODEL_H
