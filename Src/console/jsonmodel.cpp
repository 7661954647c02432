/*
 * Presents a QJsonArray of sequence entries as a six-column read-only table whose array lives in
 * the model itself. Every row change is wrapped in Qt's begin and end notifications, so attached
 * views stay in step with the array. Cell text is built on each request from the entry's fields
 * through SequenceEntry's readers, so a missing or mistyped field shows as 0 or as blank text.
 * setArray and clear reset the whole model, while insertEntry, removeEntry and moveEntry change a
 * single row.
 */
#include "jsonmodel.h"

#include "dali/dali_instruction.h"
#include "sequenceentry.h"

namespace {

// Enough hex digits for a 24-bit frame; a 16-bit frame 0xFE05 shows as 0x00FE05.
const int CodeDigits = 6;
const int ByteDigits = 2;
const int Hex = 16;
const QChar Zero = QLatin1Char('0');

} // namespace

JsonModel::JsonModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headers({QStringLiteral("NAME"), QStringLiteral("CMD"), QStringLiteral("ADDR"),
               QStringLiteral("DATA"), QStringLiteral("ACK"), QStringLiteral("DELAY")})
{ }

JsonModel::~JsonModel() = default;

QJsonObject JsonModel::entry(int row) const
{
    if (row < 0 || row >= entries.size())
        return {};
    return entries.at(row).toObject();
}

void JsonModel::setArray(const QJsonArray &array)
{
    beginResetModel();
    entries = array;
    endResetModel();
}

bool JsonModel::insertEntry(int row, const QJsonObject &entry)
{
    // Row -3 inserts at 0; row 10 in a four-entry array inserts at 4, appending. Insertion always
    // succeeds.
    const int at = qBound(0, row, entries.size());
    beginInsertRows(QModelIndex(), at, at);
    entries.insert(at, entry);
    endInsertRows();
    return true;
}

bool JsonModel::removeEntry(int row)
{
    if (row < 0 || row >= entries.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    entries.removeAt(row);
    endRemoveRows();
    return true;
}

bool JsonModel::clear()
{
    beginResetModel();
    entries = QJsonArray();
    endResetModel();
    return true;
}

bool JsonModel::moveEntry(int from, int to)
{
    // Only adjacent rows may swap: from 2 to 4 returns false.
    if (from < 0 || from >= entries.size() || to < 0 || to >= entries.size()
        || qAbs(from - to) != 1)
        return false;
    // Announced as a move so that the view's current row follows the entry.
    if (from < to) {
        // Qt counts the destination in the rows before the move, so moving row 2 below row 3 names
        // row 4; naming row 3 would be a move onto itself.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to + 1);
        const QJsonValue moved = entries.takeAt(from);
        entries.insert(to, moved);
    } else {
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
        // Moving row 3 up to 2 takes out the neighbour at 2 and puts it back at 3, which gives the
        // same swap.
        const QJsonValue neighbour = entries.takeAt(to);
        entries.insert(from, neighbour);
    }
    endMoveRows();
    return true;
}

int JsonModel::rowCount(const QModelIndex &parent) const
{
    // A table: the cells have no children.
    return parent.isValid() ? 0 : entries.size();
}

int JsonModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags JsonModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are not editable in the view; entries change only through array() or the row methods.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant JsonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers fall through to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant JsonModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes outside the table, so entries.at below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // An item that is no entry sends nothing: it shows no frame, address or answer.
        if (!entries.at(index.row()).isObject())
            return QString();
        return displayText(entry(index.row()), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QString JsonModel::displayText(const QJsonObject &entry, int column) const
{
    using namespace SequenceEntry;
    const auto hexByte = [](qint64 value) {
        return QStringLiteral("0x%1").arg(value, ByteDigits, Hex, Zero);
    };

    switch (column) {
    case NameColumn:
        return text(entry, Name);
    case CommandColumn:
        // frame() first cuts the code to the entry's width; toUpper touches only the digits, so
        // the prefix stays "0x".
        return QStringLiteral("0x")
                + QStringLiteral("%1").arg(frame(entry), CodeDigits, Hex, Zero).toUpper();
    case AddressColumn:
        // Special commands show "--" whatever their addressing field holds.
        if (integer(entry, CommandType) == DALI_Instruction::TypeSpecial)
            return QStringLiteral("--");
        switch (integer(entry, Addressing)) {
        case DALI_Instruction::ShortAddress:
            // Address 5 shows as A5; group 3 shows as G3.
            return QStringLiteral("A%1").arg(integer(entry, Address));
        case DALI_Instruction::GroupAddress:
            return QStringLiteral("G%1").arg(integer(entry, Address));
        case DALI_Instruction::BroadcastUnaddressed:
            return tr("Broadcast unaddressed");
        case DALI_Instruction::Broadcast:
            return tr("Broadcast");
        case DALI_Instruction::SpecialCommand:
            return tr("Special command");
        default:
            return QString();
        }
    case DataColumn:
        // At least two digits; larger values show in full, so 0x1FF appears as 0x1ff.
        return hexByte(integer(entry, Param));
    case AckColumn: {
        const qint64 ack = integer(entry, Ack);
        // -1 shows as a timeout, any other negative value, such as NoAck (-2), as "No ACK", and a
        // missing ack reads as 0 and shows 0x00.
        if (ack == AckTimeout)
            return QStringLiteral("ACK Timeout");
        if (ack < 0)
            return QStringLiteral("No ACK");
        return hexByte(ack);
    }
    case DelayColumn:
        // The raw value, even when negative; only delayMs clamps it.
        return QString::number(integer(entry, Delay));
    default:
        return QString();
    }
}
