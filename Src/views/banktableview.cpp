/*
 * Shows a bank's locations as a hex grid in a model the view owns as a member. setBankData copies
 * the locations, clears the model and rebuilds headers and rows. Each row has sixteen byte cells
 * and a closing text cell. Locations holding NoAnswer, and slots past the end of the data, show as
 * grey question marks.
 */
#include "banktableview.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>

namespace {

const int ByteColumnWidth = 50;
const char CharacterHeader[] = "ASCII";
const char NoAnswerText[] = "?";
const QColor NoAnswerBackground(0xee, 0xee, 0xee);
const QChar NoAnswerCharacter(QLatin1Char(' '));

QStandardItem *byteItem(uint16_t value)
{
    // Only the low byte is shown, as two upper-case hex digits: 0x1A3 shows "A3".
    auto *item = new QStandardItem(
            QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QStandardItem *noAnswerItem()
{
    auto *item = new QStandardItem(QString::fromLatin1(NoAnswerText));
    item->setTextAlignment(Qt::AlignCenter);
    // Selectable but not enabled, so it reads as missing.
    item->setFlags(Qt::ItemIsSelectable);
    item->setBackground(QBrush(NoAnswerBackground));
    return item;
}

} // namespace

BankTableView::BankTableView(QWidget *parent)
    : QTableView(parent)
{
    setModel(&m_model);
    setHeaders();
}

BankTableView::~BankTableView()
{
    // The model is a member and goes before the view's base: detach it first.
    setModel(nullptr);
}

void BankTableView::setHeaders()
{
    QStringList labels;
    for (int column = 0; column < LocationsPerRow; ++column)
        labels.append(QString::number(column, 16).toUpper());
    labels.append(QString::fromLatin1(CharacterHeader));
    m_model.setHorizontalHeaderLabels(labels);

    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < LocationsPerRow; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, ByteColumnWidth);
    }
    // The text column takes the remaining width, while the hex columns stay fixed at 50 pixels.
    header->setSectionResizeMode(CharacterColumn, QHeaderView::Stretch);
}

void BankTableView::setBankData(QList<uint16_t> &data)
{
    m_data = data;
    // clear() also drops the header labels, so setHeaders runs again after it.
    m_model.clear();
    setHeaders();

    // Rounds up: 20 locations give two rows, the second with four values and twelve grey cells.
    const int rows = (m_data.size() + LocationsPerRow - 1) / LocationsPerRow;
    for (int row = 0; row < rows; ++row) {
        QList<QStandardItem *> items;
        QString characters;
        for (int column = 0; column < LocationsPerRow; ++column) {
            // A missing or unanswered location still fills its column, so every row keeps
            // seventeen cells.
            if (m_data.isEmpty() || m_data.first() == NoAnswer) {
                if (!m_data.isEmpty())
                    m_data.removeFirst();
                items.append(noAnswerItem());
                characters.append(NoAnswerCharacter);
                continue;
            }
            // The rows consume the copy, so m_data is empty once the table is built.
            const uint16_t value = m_data.takeFirst();
            items.append(byteItem(value));
            // The whole 16-bit code: a location wider than a byte shows what it holds.
            characters.append(QChar(value));
        }
        auto *characterItem = new QStandardItem(characters);
        characterItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        items.append(characterItem);
        m_model.appendRow(items);
    }
}
