/*
 * A table view that owns a model with the six sequence columns and sets their header sizes. The
 * name column can be resized by the user, the command through answer columns keep fixed widths,
 * and the delay column stretches to fill the rest.
 */
#include "instructionstable.h"

#include <QHeaderView>

namespace {

// Widths of the columns after the name; the name column is the user's to size.
const int CommandWidth = 100;
const int AddressWidth = 150;
const int DataWidth = 100;
const int AckWidth = 100;
const int DelayWidth = 100;

} // namespace

InstructionsTable::InstructionsTable(QWidget *parent)
    : QTableView(parent)
    , m_model(0, ColumnCount)
{
    m_model.setHorizontalHeaderLabels({QStringLiteral("NAME"), QStringLiteral("CMD"),
                                       QStringLiteral("ADDR"), QStringLiteral("DATA"),
                                       QStringLiteral("ACK"), QStringLiteral("DELAY")});
    setModel(&m_model);

    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
    // This relies on the enum order: CommandColumn through AckColumn are consecutive values.
    for (int column = CommandColumn; column <= AckColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->setSectionResizeMode(DelayColumn, QHeaderView::Stretch);
    const int widths[] = {CommandWidth, AddressWidth, DataWidth, AckWidth, DelayWidth};
    // widths[column - CommandColumn] maps CommandColumn to widths[0] and DelayColumn to widths[4];
    // the name column keeps its default width.
    for (int column = CommandColumn; column <= DelayColumn; ++column)
        header->resizeSection(column, widths[column - CommandColumn]);
}

InstructionsTable::~InstructionsTable() = default;
