#ifndef INSTRUCTIONSTABLE_H
#define INSTRUCTIONSTABLE_H

// The table of the command sequence on the console page: one row per sequence entry with
// its name, frame, address, data, last answer and delay.

#include <QStandardItemModel>
#include <QTableView>

class InstructionsTable : public QTableView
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

    explicit InstructionsTable(QWidget *parent = nullptr);
    ~InstructionsTable() override;

private:
    QStandardItemModel m_model;
};

#endif // INSTRUCTIONSTABLE_H
