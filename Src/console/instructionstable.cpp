#include "instructionstable.h"

#include <QHeaderView>

namespace {

// The name column starts wide enough for most command names; the user sizes it from there.
const int NameWidth = 280;
// Widths of the columns after the name.
const int CommandWidth = 100;
const int AddressWidth = 150;
const int DataWidth = 100;
const int AckWidth = 100;
const int DelayWidth = 100;

} // namespace

InstructionsTable::InstructionsTable(QWidget *parent)
    : QTableView(parent)
{
    setModel(&m_model);

    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(JsonModel::NameColumn, QHeaderView::Interactive);
    header->resizeSection(JsonModel::NameColumn, NameWidth);
    for (int column = JsonModel::CommandColumn; column <= JsonModel::AckColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->setSectionResizeMode(JsonModel::DelayColumn, QHeaderView::Stretch);
    const int widths[] = {CommandWidth, AddressWidth, DataWidth, AckWidth, DelayWidth};
    for (int column = JsonModel::CommandColumn; column <= JsonModel::DelayColumn; ++column)
        header->resizeSection(column, widths[column - JsonModel::CommandColumn]);
}

InstructionsTable::~InstructionsTable() = default;
