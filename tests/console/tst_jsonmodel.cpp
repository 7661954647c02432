// The sequence table's model on its own: what each column shows of an entry, and that
// insertions, removals, moves and resets keep the item-model contract.

#include "console/jsonmodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a minimal entry with only a name, enough for tests that track rows by name.
QJsonObject named(const QString &name)
{
    return QJsonObject {{QStringLiteral("name"), name}};
}

// Reads the name column of every row, top to bottom, so row order can be compared as one list.
QStringList names(const JsonModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, JsonModel::NameColumn).data().toString());
    return result;
}

} // namespace

class tst_JsonModel : public QObject
{
    Q_OBJECT

private slots:
    void showsEachColumn_data();
    void showsEachColumn();
    void headersAndFlags();
    void editsKeepTheModelContract();
    void movesSwapNeighboursOnly();
};

// Each row pairs one JSON entry with the text expected in every column, in the order NAME, CMD,
// ADDR, DATA, ACK, DELAY that headersAndFlags checks.
void tst_JsonModel::showsEachColumn_data()
{
    QTest::addColumn<QString>("entry"); // JSON
    QTest::addColumn<QStringList>("shown");

    // 65029 is 0xFE05, shown as six hex digits; ack -1 shows as "ACK Timeout".
    QTest::newRow("16-bit command")
            << R"json({"name":"RECALL MAX LEVEL","code":65029,"address":127,"addressing":3,
                  "commandType":0,"delay":20,"reTransfer":false,"ack":-1,"commandBit":0,
                  "param":0,"devType":0})json"
            << QStringList {"RECALL MAX LEVEL", "0x00FE05", "Broadcast", "0x00",
                            "ACK Timeout",      "20"};
    // With commandBit 1 the code keeps 24 bits: 785968 is 0x0BFE30. Data and ack show in lowercase
    // hex.
    QTest::newRow("24-bit short address")
            << R"json({"name":"QUERY DEVICE STATUS","code":785968,"address":5,"addressing":0,
                  "commandType":6,"delay":0,"ack":171,"commandBit":1,"param":10})json"
            << QStringList {"QUERY DEVICE STATUS", "0x0BFE30", "A5", "0x0a", "0xab", "0"};
    QTest::newRow("group, no answer expected")
            << R"json({"name":"OFF","code":34048,"address":2,"addressing":1,"commandType":0,
                  "ack":-2,"commandBit":0})json"
            << QStringList {"OFF", "0x008500", "G2", "0x00", "No ACK", "0"};
    // This command type shows "--" as its address despite addressing 3, and its param 85 as 0x55.
    QTest::newRow("special command ignores its addressing")
            << R"json({"name":"DTR0 (data)","code":41813,"addressing":3,"commandType":2,
                  "param":85,"ack":0,"commandBit":0})json"
            << QStringList {"DTR0 (data)", "0x00A355", "--", "0x55", "0x00", "0"};
    QTest::newRow("units without address")
            << R"json({"addressing":2,"commandBit":1})json"
            << QStringList {"", "0x000000", "Broadcast unaddressed", "0x00", "0x00", "0"};
    QTest::newRow("unknown addressing") << R"json({"addressing":9})json"
                                        << QStringList {"", "0x000000", "", "0x00", "0x00", "0"};
    // Values of the wrong JSON type count as missing: the name reads empty, the code 0, and the
    // string addressing gives A0.
    QTest::newRow("wrong types read as nothing")
            << R"json({"name":5,"code":"0x0100","addressing":"3","param":[1],"ack":null,
                  "delay":true})json"
            << QStringList {"", "0x000000", "A0", "0x00", "0x00", "0"};
    // With commandBit 0 the code is cut to 16 bits: 4294967295 shows as 0x00FFFF.
    QTest::newRow("code beyond its frame size")
            << R"json({"code":4294967295,"commandBit":0,"addressing":4})json"
            << QStringList {"", "0x00FFFF", "Special command", "0x00", "0x00", "0"};
}

void tst_JsonModel::showsEachColumn()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, shown);

    JsonModel model;
    const QJsonObject object = QJsonDocument::fromJson(entry.toUtf8()).object();
    // Catches a typo in the JSON text, which would otherwise parse to an empty object and test
    // nothing.
    QVERIFY(!object.isEmpty());
    model.setArray(QJsonArray {object});
    for (int column = 0; column < JsonModel::ColumnCount; ++column) {
        const QModelIndex cell = model.index(0, column);
        QCOMPARE(cell.data().toString(), shown.at(column));
        // Every cell is centred, whatever its column.
        QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
}

void tst_JsonModel::headersAndFlags()
{
    JsonModel model;
    model.insertEntry(0, named(QStringLiteral("OFF")));
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers.append(model.headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers, QStringList({"NAME", "CMD", "ADDR", "DATA", "ACK", "DELAY"}));
    // Cells are selectable but not editable; an invalid index has no flags.
    QCOMPARE(model.flags(model.index(0, 3)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
}

void tst_JsonModel::editsKeepTheModelContract()
{
    JsonModel model;
    // The tester checks every signal the edits below emit against the item-model rules and fails
    // the test through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QVERIFY(model.insertEntry(0, named("b")));
    // Out-of-range positions are clamped: -5 inserts at the front, 40 at the end.
    QVERIFY(model.insertEntry(-5, named("a")));
    QVERIFY(model.insertEntry(40, named("d")));
    QVERIFY(model.insertEntry(2, named("c")));
    QCOMPARE(names(model), QStringList({"a", "b", "c", "d"}));

    QVERIFY(!model.removeEntry(4));
    QVERIFY(!model.removeEntry(-1));
    QVERIFY(model.removeEntry(1));
    QCOMPARE(names(model), QStringList({"a", "c", "d"}));

    // moveEntry swaps neighbours: a,c,d becomes c,a,d, then rows 2 and 1 swap into c,d,a.
    QVERIFY(model.moveEntry(0, 1));
    QVERIFY(model.moveEntry(2, 1));
    QCOMPARE(names(model), QStringList({"c", "d", "a"}));

    // A non-object element still gets a row, shown with an empty name.
    model.setArray(QJsonArray {named("x"), 5, named("y")});
    QCOMPARE(names(model), QStringList({"x", "", "y"}));
    QVERIFY(model.clear());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.removeEntry(0));
}

void tst_JsonModel::movesSwapNeighboursOnly()
{
    JsonModel model;
    model.setArray(QJsonArray {named("a"), named("b"), named("c")});
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);

    // Moves farther than one row, off either end, or onto the same row are refused and emit no
    // rowsMoved.
    QVERIFY(!model.moveEntry(0, 2));
    QVERIFY(!model.moveEntry(0, -1));
    QVERIFY(!model.moveEntry(2, 3));
    QVERIFY(!model.moveEntry(1, 1));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(names(model), QStringList({"a", "b", "c"}));

    // A persistent index follows its entry, as the view's current row does.
    const QPersistentModelIndex b = model.index(1, 0);
    // Down one row and back up one; each move emits rowsMoved once.
    QVERIFY(model.moveEntry(1, 2));
    QCOMPARE(b.row(), 2);
    QVERIFY(model.moveEntry(2, 1));
    QCOMPARE(b.row(), 1);
    QCOMPARE(moves.count(), 2);
}

QTEST_MAIN(tst_JsonModel)
#include "tst_jsonmodel.moc"
