#ifndef INSTRUCTIONSTABLE_H
#define INSTRUCTIONSTABLE_H

// The table of the command sequence on the console page: one row per sequence entry with
// its name, frame, address, data, last answer and delay.

#include "jsonmodel.h"

#include <QTableView>

class InstructionsTable : public QTableView
{
    Q_OBJECT

public:
    explicit InstructionsTable(QWidget *parent = nullptr);
    ~InstructionsTable() override;

    JsonModel *sequenceModel() { return &m_model; }

private:
    JsonModel m_model;
};

#endif // INSTRUCTIONSTABLE_H
