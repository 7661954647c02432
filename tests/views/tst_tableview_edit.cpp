// Tests of the device table against a bus master on a simulated bus: the bus node's rows,
// renaming, and readdressing from the address cell.

#include "helper_models.h"
#include "helper_viewbus.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/sortfiltermodel.h"
#include "views/tableview.h"
#include "views/treemodel.h"

#include "data/paramkeys.h"
#include "master/master.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The GTIN each unit of the table is given, to tell its row by.
quint64 gtinOf(int address)
{
    return 111111ull * quint64(address);
}

} // namespace

class TestTableViewEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void busNodeListsEveryDeviceOfTheMaster();
    void busNodeWithoutMasterGivesAnEmptyTable();
    void nameEditRenamesTheDevice();
    void nameEditHiddenByTheFilterChangesNothing();
    void addressEdit_data();
    void addressEdit();
    void addressEditActsOnTheRowsOwnUnit();
    void addressEditOfAUnitWithoutShortAddressIsRefused();

private:
    // The cell in the column of the row that shows the GTIN, whatever its address cell says.
    QModelIndex cellOfGtin(quint64 gtin, int column) const;
    void editCell(const QModelIndex &cell, const QString &text);
    // Commits an edit of the cell as the item delegate does.
    void edit(int address, int column, const QString &text);
    int logSize() const { return bus->bus().log().size(); }

    std::unique_ptr<SimMasterFixture> bus;
    std::unique_ptr<TreeModel> tree;
    std::unique_ptr<TableView> table;
};

void TestTableViewEdit::initTestCase()
{
    initLumoraResources();
    bus = std::make_unique<SimMasterFixture>(ledBus({3, 7, 12}));
    QVERIFY(bus->connect());
}

void TestTableViewEdit::cleanupTestCase()
{
    bus.reset();
}

void TestTableViewEdit::init()
{
    bus->bus().setBusError(false);
    for (const QSharedPointer<DeviceData> &device : bus->master->devices())
        bus->master->removeDevice(device);
    // Earlier tests may have moved the unit at 7.
    const int addresses[] = {3, 7, 12};
    for (int i = 0; i < 3; ++i) {
        const int address = addresses[i];
        bus->bus().gear(i)->editVariables(
                [address](sim::GearVariables &v) { v.shortAddress = quint8(address); });
        enterDevice(*bus->master, address)->setValue(ParamKey::Gtin, gtinOf(address));
    }
    tree = std::make_unique<TreeModel>();
    showBus(*tree, bus->master);
    table = std::make_unique<TableView>();
    table->showNode(tree->busNode());
}

void TestTableViewEdit::cleanup()
{
    table.reset();
    tree.reset();
}

void TestTableViewEdit::edit(int address, int column, const QString &text)
{
    const QModelIndex cell = cellOf(*table, address, column);
    QVERIFY(cell.isValid());
    table->setCurrentIndex(cell);
    QVERIFY(table->model()->setData(cell, text, Qt::EditRole));
}

QModelIndex TestTableViewEdit::cellOfGtin(quint64 gtin, int column) const
{
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, TableView::GtinColumn).data().toString() == QString::number(gtin))
            return model->index(row, column);
    }
    return QModelIndex();
}

void TestTableViewEdit::editCell(const QModelIndex &cell, const QString &text)
{
    QVERIFY(cell.isValid());
    table->setCurrentIndex(cell);
    QVERIFY(table->model()->setData(cell, text, Qt::EditRole));
}

void TestTableViewEdit::busNodeListsEveryDeviceOfTheMaster()
{
    QAbstractItemModelTester tester(table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList addresses;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        addresses.append(table->model()->index(row, TableView::AddressColumn).data().toString());
    addresses.sort();
    QCOMPARE(addresses, QStringList({"12", "3", "7"}));
}

void TestTableViewEdit::busNodeWithoutMasterGivesAnEmptyTable()
{
    TreeModel unbound;
    unbound.setDevices(bus->master->devices().values());
    table->showNode(unbound.busNode());
    QCOMPARE(table->model()->rowCount(), 0);
    // Edits then reach no master.
    table->showNode(unbound.controlGearFolder());
    QCOMPARE(table->model()->rowCount(), 3);
    const int from = logSize();
    edit(7, TableView::AddressColumn, QStringLiteral("20"));
    QCOMPARE(logSize(), from);
    QVERIFY(bus->master->device(7));
}

void TestTableViewEdit::nameEditRenamesTheDevice()
{
    edit(7, TableView::NameColumn, QStringLiteral("Stairs"));
    QCOMPARE(bus->master->device(7)->name(), QStringLiteral("Stairs"));
    QCOMPARE(bus->master->device(3)->name(), QStringLiteral("A3"));
}

void TestTableViewEdit::nameEditHiddenByTheFilterChangesNothing()
{
    table->filterModel()->setFilterKeyColumn(TableView::NameColumn);
    table->filterModel()->setFilterRegExp(QRegExp(QStringLiteral("^A")));
    edit(7, TableView::NameColumn, QStringLiteral("Stairs"));
    QCOMPARE(bus->master->device(7)->name(), QStringLiteral("A7"));
}

void TestTableViewEdit::addressEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unitAddress");  // where the unit at 7 is afterwards
    QTest::addColumn<int>("tableKey");     // the device's key afterwards, -1 for none
    QTest::addColumn<QString>("cellText"); // the address cell afterwards
    QTest::addColumn<uint>("current");     // the table's current address afterwards
    QTest::addColumn<bool>("busError");
    QTest::addColumn<bool>("told"); // whether the table said the address was not changed

    QTest::newRow("free address") << "20" << 20 << 20 << "20" << 20u << false << false;
    QTest::newRow("junk") << "abc" << 7 << 7 << "7" << 7u << false << false;
    QTest::newRow("empty") << "" << 7 << 7 << "7" << 7u << false << false;
    QTest::newRow("negative") << "-3" << 7 << 7 << "7" << 7u << false << false;
    QTest::newRow("held by another device") << "12" << 7 << 7 << "7" << 7u << false << true;
    // Without a short address the unit holds 255, whatever number deleted it.
    QTest::newRow("64 deletes") << "64" << 255 << -1 << "255" << 255u << false << false;
    QTest::newRow("far above") << "4294967295" << 255 << -1 << "255" << 255u << false << false;
    // The delete never reached the unit: the device stays, with its row's address.
    QTest::newRow("64 on a failing bus") << "64" << 7 << 7 << "7" << 7u << true << true;
    QTest::newRow("20 on a failing bus") << "20" << 7 << 7 << "7" << 7u << true << true;
}

void TestTableViewEdit::addressEdit()
{
    QFETCH(QString, text);
    QFETCH(int, unitAddress);
    QFETCH(int, tableKey);
    QFETCH(QString, cellText);
    QFETCH(uint, current);
    QFETCH(bool, busError);
    QFETCH(bool, told);

    const QSharedPointer<DeviceData> device = bus->master->device(7);
    const QModelIndex cell = cellOf(*table, 7, TableView::AddressColumn);
    bus->bus().setBusError(busError);
    const int from = logSize();
    QSignalSpy readdressed(table.get(), &TableView::deviceReaddressed);
    QSignalSpy refused(table.get(), &TableView::addressNotChanged);
    edit(7, TableView::AddressColumn, text);
    bus->bus().setBusError(false);

    QCOMPARE(int(bus->bus().gear(1)->shortAddress()), unitAddress);
    if (unitAddress == 7 && !busError)
        QCOMPARE(logSize(), from); // refused before any frame
    QCOMPARE(bus->master->device(12)->address(), 12);
    if (tableKey >= 0) {
        QCOMPARE(bus->master->device(tableKey), device);
        QCOMPARE(device->address(), tableKey);
    } else {
        QVERIFY(!bus->master->devices().values().contains(device));
    }
    QCOMPARE(cell.data().toString(), cellText);
    QCOMPARE(table->currentAddress(), current);
    QCOMPARE(bus->master->devices().size(), tableKey >= 0 ? 3 : 2);
    // Only a change carried out is announced.
    QCOMPARE(readdressed.count(), unitAddress == 7 ? 0 : 1);
    QCOMPARE(refused.count(), told ? 1 : 0);
}

// The address filter shows only "3": the unit at 3 given 20 goes to 20 though its row is then
// hidden, and the row's later edits still reach that unit, not whichever holds its number.
void TestTableViewEdit::addressEditActsOnTheRowsOwnUnit()
{
    sim::ControlGear *unitA = bus->bus().gear(0); // at 3
    sim::ControlGear *unitB = bus->bus().gear(1); // at 7
    QSignalSpy refused(table.get(), &TableView::addressNotChanged);
    table->filterModel()->setFilterKeyColumn(TableView::AddressColumn);
    table->filterModel()->setFilterRegExp(QRegExp(QStringLiteral("3")));

    editCell(cellOfGtin(gtinOf(3), TableView::AddressColumn), QStringLiteral("20"));
    QVERIFY(!cellOfGtin(gtinOf(3), TableView::AddressColumn).isValid());
    QCOMPARE(int(unitA->shortAddress()), 20);
    QCOMPARE(int(unitB->shortAddress()), 7);
    QCOMPARE(bus->master->device(20)->value(ParamKey::Gtin).toULongLong(), gtinOf(3));

    table->filterModel()->setFilterRegExp(QRegExp());
    QCOMPARE(cellOfGtin(gtinOf(3), TableView::AddressColumn).data().toString(),
             QStringLiteral("20"));

    // 20 is taken now: the unit at 7 keeps its address and its cell says so.
    editCell(cellOfGtin(gtinOf(7), TableView::AddressColumn), QStringLiteral("20"));
    QCOMPARE(int(unitB->shortAddress()), 7);
    QCOMPARE(int(unitA->shortAddress()), 20);
    QCOMPARE(cellOfGtin(gtinOf(7), TableView::AddressColumn).data().toString(),
             QStringLiteral("7"));
    QCOMPARE(refused.count(), 1);

    editCell(cellOfGtin(gtinOf(3), TableView::AddressColumn), QStringLiteral("21"));
    QCOMPARE(int(unitA->shortAddress()), 21);
    QCOMPARE(int(unitB->shortAddress()), 7);
    QCOMPARE(cellOfGtin(gtinOf(3), TableView::AddressColumn).data().toString(),
             QStringLiteral("21"));
    QCOMPARE(table->currentAddress(), 21u);
    QCOMPARE(refused.count(), 1);
}

// 70 deletes the unit's short address; 7 typed in the same row then has no unit to reach
// by address: nothing is sent, and the cell shows that the unit has none.
void TestTableViewEdit::addressEditOfAUnitWithoutShortAddressIsRefused()
{
    QSignalSpy refused(table.get(), &TableView::addressNotChanged);
    editCell(cellOfGtin(gtinOf(7), TableView::AddressColumn), QStringLiteral("70"));
    QCOMPARE(int(bus->bus().gear(1)->shortAddress()), 255);
    QCOMPARE(refused.count(), 0);

    const int from = logSize();
    editCell(cellOfGtin(gtinOf(7), TableView::AddressColumn), QStringLiteral("7"));
    QCOMPARE(logSize(), from);
    QCOMPARE(int(bus->bus().gear(1)->shortAddress()), 255);
    QVERIFY(!bus->master->device(7));
    QCOMPARE(cellOfGtin(gtinOf(7), TableView::AddressColumn).data().toString(),
             QStringLiteral("255"));
    QCOMPARE(refused.count(), 1);
}

QTEST_MAIN(TestTableViewEdit)
#include "tst_tableview_edit.moc"
