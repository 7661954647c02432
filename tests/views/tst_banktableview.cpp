// Tests of the memory-bank hex table: byte cells, unanswered locations, the character column.

#include "views/banktableview.h"

#include <QHeaderView>
#include <QtTest>

namespace {

QList<uint16_t> values(std::initializer_list<uint16_t> list)
{
    return QList<uint16_t>(list);
}

QString cell(const BankTableView &view, int row, int column)
{
    // The display text of a cell; column 16 is the character column.
    return view.model()->index(row, column).data().toString();
}

// A location with no answer must meet all three tests: it shows ?, it is selectable but not
// enabled, and it has the #eeeeee background.
bool isNoAnswerCell(const BankTableView &view, int row, int column)
{
    const QModelIndex index = view.model()->index(row, column);
    return index.data().toString() == QLatin1String("?")
            && index.flags() == Qt::ItemFlags(Qt::ItemIsSelectable)
            && qvariant_cast<QBrush>(index.data(Qt::BackgroundRole)).color() == QColor("#eeeeee");
}

} // namespace

class TestBankTableView : public QObject
{
    Q_OBJECT

private slots:
    void emptyListGivesHeadersOnly();
    void valuesFillRowsOfSixteen();
    void byteCellsShowTheLowByteInHex_data();
    void byteCellsShowTheLowByteInHex();
    void unansweredLocationKeepsItsPlace();
    void newDataReplacesTheTable();
};

void TestBankTableView::emptyListGivesHeadersOnly()
{
    BankTableView view;
    QList<uint16_t> data;
    view.setBankData(data);

    // With no data there are no rows, but all 17 columns (16 byte columns and the character
    // column) and their headers are still set.
    QCOMPARE(view.model()->rowCount(), 0);
    QCOMPARE(view.model()->columnCount(), 17);
    QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("0"));
    QCOMPARE(view.model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("A"));
    QCOMPARE(view.model()->headerData(15, Qt::Horizontal).toString(), QStringLiteral("F"));
    QCOMPARE(view.model()->headerData(16, Qt::Horizontal).toString(), QStringLiteral("ASCII"));
    // Byte columns have a fixed width of 50, and the character column stretches over the rest.
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(3), QHeaderView::Fixed);
    QCOMPARE(view.horizontalHeader()->sectionSize(3), 50);
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(16), QHeaderView::Stretch);
}

void TestBankTableView::valuesFillRowsOfSixteen()
{
    BankTableView view;
    QList<uint16_t> data;
    // The 20 values fill one full row of 16 and four cells of the next. E.g. 'a' is 0x61, so cell
    // (0, 0) shows 61, and the 20th value, 't' (0x74), lands at row 1, column 3.
    for (int i = 0; i < 20; ++i)
        data.append(uint16_t('a' + i));
    view.setBankData(data);

    QCOMPARE(view.model()->rowCount(), 2);
    QCOMPARE(cell(view, 0, 0), QStringLiteral("61"));
    QCOMPARE(cell(view, 0, 16), QStringLiteral("abcdefghijklmnop"));
    QCOMPARE(cell(view, 1, 3), QStringLiteral("74"));
    QCOMPARE(view.model()->index(1, 3).flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(view.model()->index(1, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The 12 places after the data on the last row show as no-answer cells, and as spaces in the
    // character column.
    for (int column = 4; column < 16; ++column)
        QVERIFY2(isNoAnswerCell(view, 1, column), qPrintable(QString::number(column)));
    QCOMPARE(cell(view, 1, 16), QStringLiteral("qrst") + QString(12, QLatin1Char(' ')));
    QVERIFY(!(view.model()->index(0, 16).flags() & Qt::ItemIsEditable));
    // Vertical headers number the rows from 1.
    QCOMPARE(view.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
}

void TestBankTableView::byteCellsShowTheLowByteInHex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");

    // The text is the low byte as two upper-case hex digits, while the character column shows the
    // whole 16-bit value as one character; 0x263A shows 3A, but its character is U+263A.
    QTest::newRow("letter") << 0x41 << "41"
                            << "A";
    QTest::newRow("line feed") << 0x0A << "0A"
                               << "\n";
    QTest::newRow("zero") << 0x00 << "00" << QString(QChar(0));
    QTest::newRow("wide value") << 0x263A << "3A" << QString(QChar(0x263A));
    QTest::newRow("high byte") << 0xFE << "FE" << QString(QChar(0xFE));
}

void TestBankTableView::byteCellsShowTheLowByteInHex()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, character);

    BankTableView view;
    QList<uint16_t> data = values({uint16_t(value)});
    view.setBankData(data);
    QCOMPARE(cell(view, 0, 0), text);
    QCOMPARE(cell(view, 0, 16).at(0), character.at(0));
    QVERIFY(data.size() == 1); // the caller's list is left as it was
}

void TestBankTableView::unansweredLocationKeepsItsPlace()
{
    BankTableView view;
    // 0xFFFF marks a location that did not answer. It keeps its cell, so the next value stays at
    // column 2, and its place in the character column is a space.
    QList<uint16_t> data = values({0x31, 0xFFFF, 0x33});
    view.setBankData(data);

    QCOMPARE(cell(view, 0, 0), QStringLiteral("31"));
    QVERIFY(isNoAnswerCell(view, 0, 1));
    QCOMPARE(cell(view, 0, 2), QStringLiteral("33"));
    QCOMPARE(cell(view, 0, 16).left(3), QStringLiteral("1 3"));
}

void TestBankTableView::newDataReplacesTheTable()
{
    BankTableView view;
    QList<uint16_t> first;
    // 40 values make three rows (16, 16 and 8), so the second call must drop rows, not only
    // overwrite cells.
    for (int i = 0; i < 40; ++i)
        first.append(0x20);
    view.setBankData(first);
    QList<uint16_t> second = values({0x42});
    view.setBankData(second);

    QCOMPARE(view.model()->rowCount(), 1);
    QCOMPARE(cell(view, 0, 0), QStringLiteral("42"));
    QVERIFY(isNoAnswerCell(view, 0, 1));
    QCOMPARE(view.model()->columnCount(), 17);
    // Column widths are set again for the new data.
    QCOMPARE(view.horizontalHeader()->sectionSize(0), 50);
}

QTEST_MAIN(TestBankTableView)
#include "tst_banktableview.moc"
