// Tests of the device table: the rows of a control-gear folder, the cells, the column filter
// and the current row's address.

#include "helper_devices.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/sortfiltermodel.h"
#include "views/tableview.h"
#include "views/treemodel.h"

#include "data/paramkeys.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads the display text of one column, row by row, from whatever model it is given. The tests
// pass the view's model, so rows hidden by the filter are left out.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Collects one horizontal header title for each column the model reports.
QStringList headers(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int section = 0; section < model->columnCount(); ++section)
        texts.append(model->headerData(section, Qt::Horizontal).toString());
    return texts;
}

// The six titles in column order. Tests compare against these after each showNode, to show that
// changing the node keeps the columns.
const QStringList Headers {"状态", "名称", "地址", "GTIN", "SN", "类型"};

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshTableHasTheSixColumns();
    void folderListsItsDevicesInTreeOrder();
    void otherNodesGiveAnEmptyTable_data();
    void otherNodesGiveAnEmptyTable();
    void showNodeResetsTheCurrentRow();
    void cellsShowTheDevice_data();
    void cellsShowTheDevice();
    void filterMatchesWithinTheKeyColumn_data();
    void filterMatchesWithinTheKeyColumn();
    void currentRowGivesTheShownAddress();
};

void TestTableView::initTestCase()
{
    initLumoraResources();
}

void TestTableView::freshTableHasTheSixColumns()
{
    TableView view;
    // The tester checks the model's consistency for the rest of the test and reports any breach as
    // a QtTest failure.
    QAbstractItemModelTester tester(view.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(view.model()), Headers);
    QHeaderView *header = view.horizontalHeader();
    // Before any node is shown, the state column is 80 wide, the name column 120 and column 4 is
    // 200. Only sections 0 to 2 have their resize modes checked.
    QCOMPARE(header->sectionSize(0), 80);
    QCOMPARE(header->sectionSize(1), 120);
    QCOMPARE(header->sectionSize(4), 200);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Fixed);
    // The view's model is its filter model, so every index the tests take from view.model() is a
    // proxy index, not an index of the underlying item model.
    QCOMPARE(view.model(), static_cast<QAbstractItemModel *>(view.filterModel()));
}

void TestTableView::folderListsItsDevicesInTreeOrder()
{
    TreeModel tree;
    // The devices are given out of order so that the table's own order can be checked.
    tree.setDevices({makeDevice(9), makeDevice(2), makeDevice(40)});
    TableView view;
    QAbstractItemModelTester tester(view.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    view.showNode(tree.controlGearFolder());
    // The rows come out as 2, 9, 40, which is numeric order of the addresses; text order would put
    // 40 before 9.
    QCOMPARE(column(view.model(), TableView::AddressColumn), QStringList({"2", "9", "40"}));
    QCOMPARE(headers(view.model()), Headers);
    // Showing a folder changes the layout: the address column becomes Interactive and section 3 is
    // 200 wide, where the fresh table had section 4 at that width.
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    QCOMPARE(view.horizontalHeader()->sectionSize(3), 200);
}

void TestTableView::otherNodesGiveAnEmptyTable_data()
{
    QTest::addColumn<int>("node");
    QTest::newRow("group") << 0;
    QTest::newRow("device") << 1;
    QTest::newRow("devices folder") << 2;
    QTest::newRow("null") << 3;
}

void TestTableView::otherNodesGiveAnEmptyTable()
{
    QFETCH(int, node);
    TreeModel tree;
    // The third argument gives group 0 a device child, which the node list below reaches through
    // child(0)->child(0).
    tree.setDevices({makeDevice(1, {6}, 1)});
    // Data rows 0 to 3 pick, in order, a group node, a device node under that group, the devices
    // folder and null.
    NodeItem *nodes[] = {tree.groupsFolder()->child(0), tree.groupsFolder()->child(0)->child(0),
                         tree.devicesFolder(), nullptr};
    TableView view;
    // The table holds one row first, so the zero checked below shows that showNode empties a table
    // that was already filled.
    view.showNode(tree.controlGearFolder());
    QCOMPARE(view.model()->rowCount(), 1);

    view.showNode(nodes[node]);
    QCOMPARE(view.model()->rowCount(), 0);
    QCOMPARE(headers(view.model()), Headers);
}

void TestTableView::showNodeResetsTheCurrentRow()
{
    TreeModel tree;
    tree.setDevices({makeDevice(1), makeDevice(2)});
    TableView view;
    view.showNode(tree.controlGearFolder());
    // Row 1 is made current so that showing the folder again has a current row to clear.
    view.setCurrentIndex(view.model()->index(1, 1));
    QSignalSpy current(&view, &TableView::currentIndexChanged);

    // Showing even the same folder again clears the current row, and the change is signalled once
    // with an invalid index.
    view.showNode(tree.controlGearFolder());
    QCOMPARE(current.count(), 1);
    QVERIFY(!current.at(0).at(0).toModelIndex().isValid());
    QVERIFY(!view.currentIndex().isValid());

    // With no current row left, showing null emits no further currentIndexChanged.
    view.showNode(nullptr);
    QCOMPARE(current.count(), 1);
}

void TestTableView::cellsShowTheDevice_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QVariant>("gtin");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("gtinText");

    // The type cell lists each known type followed by a semicolon, in the order given. The GTIN
    // cell shows the stored number in decimal.
    QTest::newRow("DT6 and DT8") << QList<int>({6, 8}) << QVariant(quint64(12345678901234ull))
                                 << "DT6;DT8;"
                                 << "12345678901234";
    // Types 49 and 52 appear as Part 250 and Part 253. Without a stored GTIN, the cell shows 0.
    QTest::newRow("luminaire parts")
            << QList<int>({49, 52, 8}) << QVariant() << "Part 250;Part 253;DT8;"
            << "0";
    QTest::newRow("no types") << QList<int>() << QVariant() << ""
                              << "0";
    // Types 9 and 200 give no text, so the cell is empty even though the device has types.
    QTest::newRow("unnamed types") << QList<int>({9, 200}) << QVariant() << ""
                                   << "0";
    // 0xFFFFFFFFFFFF is 2^48 − 1, which the cell shows as 281474976710655.
    QTest::newRow("largest GTIN") << QList<int>({7}) << QVariant(quint64(0xFFFFFFFFFFFFull))
                                  << "DT7;"
                                  << "281474976710655";
}

void TestTableView::cellsShowTheDevice()
{
    QFETCH(QList<int>, types);
    QFETCH(QVariant, gtin);
    QFETCH(QString, typeText);
    QFETCH(QString, gtinText);

    // The only device is at address 17, so it is row 0. Its name, GTIN and identify number are all
    // set before the tree is built.
    const auto device = makeDevice(17, types);
    device->setName(QStringLiteral("Hall"));
    // An invalid QVariant leaves the GTIN unset, which is the case the expected text 0 covers.
    if (gtin.isValid())
        device->setValue(ParamKey::Gtin, gtin);
    device->setValue(ParamKey::IdentifyNum, quint64(987654321));
    TreeModel tree;
    tree.setDevices({device});
    TableView view;
    view.showNode(tree.controlGearFolder());

    const QAbstractItemModel *model = view.model();
    // The state column has no text. Its content is the 24×24 icon, which for this device must
    // match the lamp-off image.
    QCOMPARE(model->index(0, 0).data().toString(), QString());
    const QImage state = qvariant_cast<QIcon>(model->index(0, 0).data(Qt::DecorationRole))
                                 .pixmap(24, 24)
                                 .toImage();
    QVERIFY(!state.isNull());
    QCOMPARE(state, QIcon(QStringLiteral(":/icon/lampOff.png")).pixmap(24, 24).toImage());
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Hall"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("17"));
    QCOMPARE(model->index(0, 3).data().toString(), gtinText);
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("987654321"));
    QCOMPARE(model->index(0, 5).data().toString(), typeText);
    // Only the name cell's alignment is checked, and it is centred.
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    const Qt::ItemFlags readOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Name and address cells are editable, while GTIN and type cells are only selectable and
    // enabled. Column 4's flags are not checked.
    QCOMPARE(model->flags(model->index(0, 1)), readOnly | Qt::ItemIsEditable);
    QCOMPARE(model->flags(model->index(0, 2)), readOnly | Qt::ItemIsEditable);
    QCOMPARE(model->flags(model->index(0, 3)), readOnly);
    QCOMPARE(model->flags(model->index(0, 5)), readOnly);
}

void TestTableView::filterMatchesWithinTheKeyColumn_data()
{
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("addresses");

    // The devices are 1, 5 (DT8), 10 named Hall, 21 and 33 (DT6 and DT8). An empty pattern keeps
    // every row.
    QTest::newRow("empty pattern") << 2 << "" << QStringList({"1", "5", "10", "21", "33"});
    // A pattern matches anywhere in the cell text, so 1 keeps 1, 10 and 21.
    QTest::newRow("digit anywhere") << 2 << "1" << QStringList({"1", "10", "21"});
    QTest::newRow("anchored") << 2 << "^1$" << QStringList({"1"});
    QTest::newRow("type name") << 5 << "DT8" << QStringList({"5", "33"});
    // The expression is built case-sensitive, so dt6 matches no DT6 cell.
    QTest::newRow("case-sensitive") << 5 << "dt6" << QStringList();
    QTest::newRow("name") << 1 << "Hall" << QStringList({"10"});
    // Key column -1 makes the proxy search all columns, and 3 then keeps only the row of 33.
    QTest::newRow("any column") << -1 << "3" << QStringList({"33"});
}

void TestTableView::filterMatchesWithinTheKeyColumn()
{
    QFETCH(int, keyColumn);
    QFETCH(QString, pattern);
    QFETCH(QStringList, addresses);

    TreeModel tree;
    const auto hall = makeDevice(10);
    hall->setName(QStringLiteral("Hall"));
    tree.setDevices(
            {makeDevice(1), makeDevice(5, {8}), hall, makeDevice(21), makeDevice(33, {6, 8})});
    TableView view;
    QAbstractItemModelTester tester(view.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.showNode(tree.controlGearFolder());

    view.filterModel()->setFilterKeyColumn(keyColumn);
    // Setting the expression filters again at once, so the address column read next holds only the
    // rows that passed.
    view.filterModel()->setFilterRegExp(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
    QCOMPARE(column(view.model(), TableView::AddressColumn), addresses);
}

void TestTableView::currentRowGivesTheShownAddress()
{
    TreeModel tree;
    tree.setDevices({makeDevice(3), makeDevice(14), makeDevice(41)});
    TableView view;
    view.showNode(tree.controlGearFolder());
    // Filtering the address column on 4 leaves 14 and 41, in that order.
    view.filterModel()->setFilterKeyColumn(TableView::AddressColumn);
    view.filterModel()->setFilterRegExp(QRegExp(QStringLiteral("4")));
    QSignalSpy current(&view, &TableView::currentIndexChanged);

    // Row 1 of the filtered table is address 41, not the item model's row 1 (address 14).
    view.setCurrentIndex(view.model()->index(1, TableView::NameColumn));
    // currentAddress follows proxy row 1 to the underlying device, so it gives 41.
    QCOMPARE(view.currentAddress(), 41u);
    // Setting the current index emits currentIndexChanged once, carrying the proxy index that was
    // set.
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.at(0).at(0).toModelIndex(), view.model()->index(1, TableView::NameColumn));
}

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
