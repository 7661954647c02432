// The search dialog driving a real bus master on a simulated bus: the progress bars and the
// status line, the list of found devices, and the ways a run ends.

#include "dialogs/searchdialog.h"
#include "helper_modal.h"
#include "lumoraresources.h"
#include "simmasterfixture.h"

#include "data/paramkeys.h"
#include "master/searchoption.h"
#include "port/portregistry.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

QStringList row(QDialog *dialog, int r)
{
    const QAbstractItemModel *model
            = dialog->findChild<QTableView *>(QStringLiteral("tableView"))->model();
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(r, c).data().toString();
    return cells;
}

int rowCount(QDialog *dialog)
{
    const QAbstractItemModel *model
            = dialog->findChild<QTableView *>(QStringLiteral("tableView"))->model();
    return model ? model->rowCount() : 0;
}

struct Bars
{
    int totalMax = -1;
    int totalValue = -1;
    int resMax = -1;
    int resValue = -1;
    QString log;
};

Bars bars(QDialog *dialog)
{
    Bars b;
    auto *total = dialog->findChild<QProgressBar *>(QStringLiteral("TotalProgressBar"));
    auto *res = dialog->findChild<QProgressBar *>(QStringLiteral("ResProgressBar"));
    b.totalMax = total->maximum();
    b.totalValue = total->value();
    b.resMax = res->maximum();
    b.resValue = res->value();
    b.log = dialog->findChild<QLabel *>(QStringLiteral("LogText"))->text();
    return b;
}

// What a search run through the dialog ended with: the last line and the devices listed.
struct SearchRun
{
    int result = -1;
    QString lastLine;
    QStringList rows; // the first cell of each row, sorted
};

// Runs a search of the mode through a new dialog and confirms once the search has ended.
SearchRun runSearch(SimMasterFixture &fixture, int mode)
{
    fixture.master->setSearchOption(mode | BaseStep);
    SearchDialog dialog;
    dialog.setMaster(fixture.master);

    SearchRun run;
    const QSharedPointer<Master> master = fixture.master;
    whenReady(
            &dialog,
            [&dialog, &master]() {
                const Bars b = bars(&dialog);
                return dialog.isVisible() && !master->isBusy() && b.totalValue == b.totalMax;
            },
            [&]() {
                run.lastLine = bars(&dialog).log;
                for (int r = 0; r < rowCount(&dialog); ++r)
                    run.rows << row(&dialog, r).first();
                run.rows.sort();
                dialog.findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
            },
            60000);
    run.result = dialog.startSearch();
    return run;
}

QVariantList list(std::initializer_list<int> values)
{
    QVariantList result;
    for (int v : values)
        result << v;
    return result;
}

} // namespace

class tst_SearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutMasterReturnsAtOnce();
    void runShowsProgressAndEnds_data();
    void runShowsProgressAndEnds();
    void searchListsUnitsItAddresses();
    void escapeStopsWorkingMaster();
    void lastLineTellsWhatTheSearchLeft_data();
    void lastLineTellsWhatTheSearchLeft();
    void searchListsEachUnitOnceAtTheAddressItHolds_data();
    void searchListsEachUnitOnceAtTheAddressItHolds();
    void startClearsPreviousResults();
    void foundDeviceRows_data();
    void foundDeviceRows();
    void unknownAddressAddsNoRow();
    void rebindingKeepsOneConnectionEach();
    void progressBars_data();
    void progressBars();
    void longLastLineIsShownWhole();

private:
    std::unique_ptr<SimMasterFixture> m_fixture;
};

void tst_SearchDialog::initTestCase()
{
    initLumoraResources();
}

void tst_SearchDialog::init()
{
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneAddressedUnit());
    QVERIFY(m_fixture->connect());
    m_fixture->master->setSearchOption(ExtendedSearch | BaseStep);
}

void tst_SearchDialog::cleanup()
{
    m_fixture.reset();
}

void tst_SearchDialog::withoutMasterReturnsAtOnce()
{
    SearchDialog dialog;
    QCOMPARE(dialog.startSearch(), -1);
    QVERIFY(dialog.isHidden());

    QWeakPointer<Master> gone;
    {
        QSharedPointer<Master> temporary(new Master(PortRegistry::UsbPortType));
        gone = temporary;
    }
    dialog.setMaster(gone);
    QCOMPARE(dialog.startSearch(), -1);
    QVERIFY(dialog.isHidden());
    dialog.foundDevice(0);
    dialog.stop();
}

void tst_SearchDialog::runShowsProgressAndEnds_data()
{
    QTest::addColumn<QString>("endBy");
    QTest::addColumn<int>("result");
    QTest::newRow("confirm") << "confirm" << 1;
    QTest::newRow("close button") << "close" << 0;
    QTest::newRow("Escape") << "escape" << 0;
}

void tst_SearchDialog::runShowsProgressAndEnds()
{
    QFETCH(QString, endBy);
    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);

    Bars last;
    int rows = -1;
    QStringList headers;
    QList<int> widths;
    whenReady(
            &dialog,
            [&dialog]() {
                return dialog.isVisible() && bars(&dialog).log == QStringLiteral("查找结束!");
            },
            [&]() {
                last = bars(&dialog);
                rows = rowCount(&dialog);
                auto *view = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
                for (int c = 0; c < 4; ++c) {
                    headers << view->model()->headerData(c, Qt::Horizontal).toString();
                    widths << view->columnWidth(c);
                }
                if (endBy == QLatin1String("confirm"))
                    dialog.findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
                else if (endBy == QLatin1String("close"))
                    dialog.findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
                else
                    QTest::keyClick(&dialog, Qt::Key_Escape);
            });
    const int result = dialog.startSearch();

    QTEST(result, "result");
    QVERIFY(dialog.isHidden());
    QVERIFY(!m_fixture->master->isBusy());
    // The final report fills both bars: both phases done, 64 of 64 addresses.
    QCOMPARE(last.totalMax, 2);
    QCOMPARE(last.totalValue, 2);
    QCOMPARE(last.resMax, 64);
    QCOMPARE(last.resValue, 64);
    QCOMPARE(rows, m_fixture->master->devices().size());
    QCOMPARE(headers,
             (QStringList {QStringLiteral("设备"), QStringLiteral("GTIN"), QStringLiteral("SN"),
                           QStringLiteral("类型")}));
    QCOMPARE(widths.mid(0, 3), (QList<int> {80, 150, 150}));
}

void tst_SearchDialog::searchListsUnitsItAddresses()
{
    // Two units without a short address: the search gives them addresses and lists both.
    SimMasterFixture fixture(sim::BusPresets::twoUnaddressedUnits());
    QVERIFY(fixture.connect());
    fixture.master->setSearchOption(ExtendedSearch | BaseStep);
    SearchDialog dialog;
    dialog.setMaster(fixture.master);

    QStringList names;
    QStringList hints;
    QObject watcher;
    connect(fixture.master.data(), &Master::signals_searchProgress, &watcher,
            [&hints](int, int, int, int, const QString &hint) { hints << hint; });
    whenReady(
            &dialog,
            [&dialog]() {
                return dialog.isVisible() && bars(&dialog).log == QStringLiteral("查找结束!");
            },
            [&]() {
                for (int r = 0; r < rowCount(&dialog); ++r)
                    names << row(&dialog, r).first();
                dialog.findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
            },
            60000);
    QCOMPARE(dialog.startSearch(), 1);

    names.sort();
    QCOMPARE(names, (QStringList {QStringLiteral("A0"), QStringLiteral("A1")}));
    QCOMPARE(fixture.master->devices().size(), 2);
    QCOMPARE(hints.first(), QStringLiteral("正在查找设备..."));
    // The dialog and this watcher each get the master's last report as a queued call of its
    // own: the dialog's can show its end, and the run return, before the watcher's arrives.
    QTRY_COMPARE(hints.last(), QStringLiteral("查找结束!"));
}

void tst_SearchDialog::escapeStopsWorkingMaster()
{
    // The master is still busy with a long bank read when the search is asked for, and
    // Escape comes before either ends: both must be over when the run returns.
    m_fixture->bus().setTiming(sim::SimBus::Timing::Dali);
    QList<uint16_t> values;
    m_fixture->master->readBank(DeviceData::Class102, 0, 0, 0, 200, &values);

    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);
    whenModalShown(&dialog, [](QDialog *d) {
        QTest::qWait(100);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(dialog.startSearch(), 0);
    QVERIFY(!m_fixture->master->isBusy());
    const int read = values.size();
    QVERIFY(read < 200);
    QTest::qWait(200);
    QCOMPARE(values.size(), read);
}

void tst_SearchDialog::lastLineTellsWhatTheSearchLeft_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shortAddresses");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("addressesAfter");
    QTest::addColumn<QString>("lastLine");

    const int none = 255;
    const QString incomplete
            = QStringLiteral("DALI总线错误(-9),设备列表不完整,请检查DALI总线后重新搜索!");
    const QString ended = QStringLiteral("查找结束!");
    QTest::newRow("devices only, a spare on a unit's address")
            << int(SearchDevicesOnly) << QList<int> {0, 4, 4} << QString() << QList<int> {0, 4, 4}
            << QStringLiteral("查找结束!短地址A4被多个设备同时使用,请重新分配地址!");
    QTest::newRow("extended search, a short in the scan")
            << int(ExtendedSearch) << QList<int> {0, 1, 2, none} << QStringLiteral("short")
            << QList<int> {0, 1, 2, none} << incomplete;
    QTest::newRow("re-addressing, the deletion lost")
            << int(ReassignAllAddresses) << QList<int> {0, 1, none} << QStringLiteral("deletion")
            << QList<int> {0, 1, none} << incomplete;

    // The first unit's confirmation of its new address 0 does not come through once: it is
    // asked again, and every unit ends with an address of its own.
    const QList<int> threeUnits {0, 1, 2};
    const QList<int> threeNewUnits {none, none, none};
    for (const QString &noise : {QStringLiteral("lost"), QStringLiteral("garbled")}) {
        QTest::addRow("re-addressing, a confirmation %s once", qPrintable(noise))
                << int(ReassignAllAddresses) << threeUnits << noise << threeUnits << ended;
        QTest::addRow("extended search, a confirmation %s once", qPrintable(noise))
                << int(ExtendedSearch) << threeNewUnits << noise << threeUnits << ended;
    }
    // A unit that never confirms keeps no address, and the others are still addressed.
    const QString oneLeft
            = QStringLiteral("查找结束!1台设备没有短地址,请用\"扩展搜索\"为其分配地址!");
    QTest::newRow("re-addressing, a unit never confirming")
            << int(ReassignAllAddresses) << threeUnits << QStringLiteral("never")
            << QList<int> {none, 0, 1} << oneLeft;
    QTest::newRow("extended search, a unit never confirming")
            << int(ExtendedSearch) << threeNewUnits << QStringLiteral("never")
            << QList<int> {none, 0, 1} << oneLeft;
    // Two units drawing one random address both take the address and answer together:
    // neither keeps it.
    QTest::newRow("extended search, two units on one random address")
            << int(ExtendedSearch) << threeNewUnits << QStringLiteral("shared")
            << QList<int> {none, none, 0}
            << QStringLiteral("查找结束!至少2台设备没有短地址,请用\"扩展搜索\"为其分配地址!");
}

void tst_SearchDialog::lastLineTellsWhatTheSearchLeft()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shortAddresses);
    QFETCH(QString, fault);
    QFETCH(QList<int>, addressesAfter);
    QFETCH(QString, lastLine);

    auto simBus = std::make_unique<sim::SimBus>();
    quint32 random = 0x100000;
    for (int address : qAsConst(shortAddresses)) {
        sim::BusPresets::addPlainUnit(*simBus, quint8(address), random);
        random += 0x100000;
    }
    SimMasterFixture fixture(std::move(simBus));
    QVERIFY(fixture.connect());
    sim::SimBus &bus = fixture.bus();
    using namespace sim::GearCode;
    // The confirmation of short address 0, which the first unit is given.
    const quint32 verifyFirstAddress = (quint32(VerifyShortAddress) << 8) | 0x01;
    if (fault == QLatin1String("deletion")) {
        fixture.installation.interface().loseRequestsOf(
                (quint32(Broadcast | SelectorBit) << 8) | SetShortAddress, 16);
    } else if (fault == QLatin1String("short")) {
        fixture.shortTheScanAfterAddressOne();
    } else if (fault == QLatin1String("lost")) {
        bus.spoilAnswers(verifyFirstAddress, 16, sim::SimBus::AnswerNoise::Lost);
    } else if (fault == QLatin1String("garbled")) {
        bus.spoilAnswers(verifyFirstAddress, 16, sim::SimBus::AnswerNoise::Garbled);
    } else if (fault == QLatin1String("never")) {
        bus.gear(0)->editSettings([](sim::GearSettings &s) {
            s.silentCodes.insert(quint16(VerifyShortAddress << 8));
        });
    } else if (fault == QLatin1String("shared")) {
        const quint32 firstRandom = *bus.gear(0)->settings().fixedRandomAddress;
        bus.gear(1)->editSettings(
                [firstRandom](sim::GearSettings &s) { s.fixedRandomAddress = firstRandom; });
    }
    const SearchRun run = runSearch(fixture, mode);
    QCOMPARE(run.result, 1);
    bus.setBusError(false);

    QCOMPARE(run.lastLine, lastLine);
    QList<int> addresses;
    for (int i = 0; i < bus.gearCount(); ++i)
        addresses.append(bus.gear(i)->shortAddress());
    QCOMPARE(addresses, addressesAfter);
}

// Three LED units (new ones in the extended search, at 0, 1 and 2 before a re-addressing),
// the first found given 0, and one frame spoilt by noise on the wire.
void tst_SearchDialog::searchListsEachUnitOnceAtTheAddressItHolds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("addressesAfter");
    QTest::addColumn<QString>("lastLine");

    const int none = 255;
    const QList<int> threeUnits {0, 1, 2};
    const QString ended = QStringLiteral("查找结束!");
    for (const int mode : {int(ExtendedSearch), int(ReassignAllAddresses)}) {
        const char *name = mode == ExtendedSearch ? "extended search" : "re-addressing";
        QTest::addRow("%s, no noise", name) << mode << QString() << threeUnits << ended;
        // The three confirmations of address 0 are lost, and the first unit does not take
        // the PROGRAM SHORT ADDRESS MASK that takes the address back: it keeps 0.
        QTest::addRow("%s, a unit keeping the address taken back", name)
                << mode << QStringLiteral("kept") << threeUnits << ended;
        // The first unit confirms 0 but does not take its WITHDRAW: it takes part in the
        // next binary search again.
        QTest::addRow("%s, a WITHDRAW not taken", name)
                << mode << QStringLiteral("withdraw") << threeUnits << ended;
        // The first unit never confirms and is withdrawn without an address; the answer to
        // the presence query at the end is lost once.
        QTest::addRow("%s, a unit left unaddressed, the end's answer lost", name)
                << mode << QStringLiteral("end lost") << QList<int> {none, 0, 1}
                << QStringLiteral("查找结束!1台设备没有短地址,请用\"扩展搜索\"为其分配地址!");
        QTest::addRow("%s, the end's answer garbled", name)
                << mode << QStringLiteral("end garbled") << threeUnits << ended;
        // A lost COMPARE answer ends the first binary search on a random address nobody
        // drew; nobody confirms the address given there, yet every unit is addressed next.
        QTest::addRow("%s, a COMPARE answer lost", name)
                << mode << QStringLiteral("compare") << threeUnits << ended;
    }
}

void tst_SearchDialog::searchListsEachUnitOnceAtTheAddressItHolds()
{
    QFETCH(int, mode);
    QFETCH(QString, fault);
    QFETCH(QList<int>, addressesAfter);
    QFETCH(QString, lastLine);

    const int none = 255;
    const QList<int> addressesBefore = mode == ReassignAllAddresses ? QList<int> {0, 1, 2}
                                                                    : QList<int> {none, none, none};
    auto simBus = std::make_unique<sim::SimBus>();
    quint32 random = 0x100000;
    for (const int address : addressesBefore) {
        sim::BusPresets::addLedUnit(*simBus, quint8(address), random);
        random += 0x100000;
    }
    SimMasterFixture fixture(std::move(simBus));
    QVERIFY(fixture.connect());
    sim::SimBus &bus = fixture.bus();

    // The records of the units found before, which a re-addressing keeps for each unit it
    // finds again at its address.
    if (mode == ReassignAllAddresses) {
        fixture.master->setSearchOption(SearchDevicesOnly | BaseStep);
        fixture.master->startSearch();
        QVERIFY(fixture.waitIdle(60000));
        QCOMPARE(fixture.master->devices().size(), 3);
    }
    const Master::DeviceTable before = fixture.master->devices();

    using namespace sim::GearCode;
    const quint32 verifyAddress0 = (quint32(VerifyShortAddress) << 8) | 0x01;
    const quint32 programMask = (quint32(ProgramShortAddress) << 8) | Mask;
    const quint32 withdraw = quint32(Withdraw) << 8;
    const quint32 compare = quint32(Compare) << 8;
    const quint32 unaddressedPresent
            = (quint32(BroadcastUnaddressed | SelectorBit) << 8) | QueryControlGearPresent;
    // Arms noise on the answer to the frame sent next after the first frame of the kind.
    auto spoilAfterFirst = [&bus](quint8 firstByte, quint32 frame,
                                  sim::SimBus::AnswerNoise noise) {
        bus.faultAfter(firstByte, 1,
                       [&bus, frame, noise]() { bus.spoilAnswers(frame, 16, noise); });
    };
    if (fault == QLatin1String("kept")) {
        bus.spoilAnswers(verifyAddress0, 16, sim::SimBus::AnswerNoise::Lost, 3);
        bus.spoilForward(programMask, 16, 0);
    } else if (fault == QLatin1String("withdraw")) {
        bus.spoilForward(withdraw, 16, 0);
    } else if (fault == QLatin1String("end lost")) {
        bus.gear(0)->editSettings([](sim::GearSettings &s) {
            s.silentCodes.insert(quint16(VerifyShortAddress << 8));
        });
        spoilAfterFirst(Terminate, unaddressedPresent, sim::SimBus::AnswerNoise::Lost);
    } else if (fault == QLatin1String("end garbled")) {
        spoilAfterFirst(Terminate, unaddressedPresent, sim::SimBus::AnswerNoise::Garbled);
    } else if (fault == QLatin1String("compare")) {
        spoilAfterFirst(Compare, compare, sim::SimBus::AnswerNoise::Lost);
    }

    const SearchRun run = runSearch(fixture, mode);
    QCOMPARE(run.result, 1);
    QCOMPARE(run.lastLine, lastLine);

    QList<int> addresses;
    QList<int> held;
    for (int i = 0; i < bus.gearCount(); ++i) {
        addresses.append(bus.gear(i)->shortAddress());
        if (addresses.last() != none)
            held.append(addresses.last());
    }
    QCOMPARE(addresses, addressesAfter);
    std::sort(held.begin(), held.end());
    // One row per unit, at the address it holds, in the dialog and in the table the window's
    // tree and device table are built from.
    QStringList heldNames;
    for (const int address : qAsConst(held))
        heldNames << QStringLiteral("A%1").arg(address);
    QCOMPARE(run.rows, heldNames);
    QList<int> keys = fixture.master->devices().keys();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, held);
    // A unit found again at the address it held keeps its record.
    for (int i = 0; i < bus.gearCount(); ++i) {
        const int address = addressesBefore.at(i);
        if (address != none && addressesAfter.at(i) == address)
            QVERIFY(fixture.master->device(address) == before.value(address));
    }
}

void tst_SearchDialog::startClearsPreviousResults()
{
    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 5);
    dialog.foundDevice(5);
    dialog.searchProgress(2, 1, 64, 30, QStringLiteral("正在扫描地址(64/30)..."));
    QCOMPARE(rowCount(&dialog), 1);

    // Captured as soon as the dialog shows, before any report of the new search.
    int rowsAtStart = -1;
    Bars atStart;
    whenShown(&dialog, [&]() {
        rowsAtStart = rowCount(&dialog);
        atStart = bars(&dialog);
    });
    whenReady(
            &dialog,
            [&dialog]() {
                return dialog.isVisible() && bars(&dialog).log == QStringLiteral("查找结束!");
            },
            [&dialog]() {
                dialog.findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
            });
    QCOMPARE(dialog.startSearch(), 1);
    QCOMPARE(rowsAtStart, 0);
    QCOMPARE(atStart.log, QString());
    QCOMPARE(atStart.totalMax, 1);
    QCOMPARE(atStart.totalValue, 0);
    QCOMPARE(atStart.resMax, 0); // busy
}

void tst_SearchDialog::foundDeviceRows_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QStringList>("cells");

    const QString gtin = QLatin1String(ParamKey::Gtin);
    const QString serial = QLatin1String(ParamKey::IdentifyNum);
    const QString types = QLatin1String(ParamKey::DeviceTypes);
    QTest::newRow("LED with bus power supply")
            << QVariantHash {{gtin, quint64(4012345678901)},
                             {serial, quint64(123456789)},
                             {types, list({6, 49})}}
            << QStringList {"A7", "4012345678901", "123456789", "DT6;"};
    QTest::newRow("colour and LED")
            << QVariantHash {{types, list({6, 8})}} << QStringList {"A7", "0", "0", "DT6;DT8;"};
    QTest::newRow("no types") << QVariantHash {{types, QVariantList()}}
                              << QStringList {"A7", "0", "0", ""};
    QTest::newRow("nothing known") << QVariantHash() << QStringList {"A7", "0", "0", ""};
    QTest::newRow("input devices")
            << QVariantHash {{types, list({200, 52, 207})}}
            << QStringList {"A7", "0", "0", "301 push button;333 manual configuration;"};
    QTest::newRow("largest numbers")
            << QVariantHash {{gtin, quint64(0xFFFFFFFFFFFF)}, {serial, quint64(0xFFFFFFFFFFFFFFFF)}}
            << QStringList {"A7", "281474976710655", "18446744073709551615", ""};
}

void tst_SearchDialog::foundDeviceRows()
{
    QFETCH(QVariantHash, params);
    QFETCH(QStringList, cells);

    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);
    const QSharedPointer<DeviceData> device
            = m_fixture->master->createDevice(DeviceData::Class102, 7);
    device->setParams(params);
    // As the master reports it, from its own thread.
    emit m_fixture->master->signals_foundDevice(7);
    QCOMPARE(rowCount(&dialog), 1);
    QCOMPARE(row(&dialog, 0), cells);
    const QAbstractItemModel *model
            = dialog.findChild<QTableView *>(QStringLiteral("tableView"))->model();
    QCOMPARE(model->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    // The same address reported again gives a second, identical row.
    dialog.foundDevice(7);
    QCOMPARE(rowCount(&dialog), 2);
    QCOMPARE(row(&dialog, 1), cells);
}

void tst_SearchDialog::unknownAddressAddsNoRow()
{
    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);
    dialog.foundDevice(12);
    QCOMPARE(rowCount(&dialog), 0);
}

void tst_SearchDialog::rebindingKeepsOneConnectionEach()
{
    SearchDialog dialog;
    dialog.setMaster(m_fixture->master);
    dialog.setMaster(m_fixture->master);
    m_fixture->master->createDevice(DeviceData::Class102, 3);
    emit m_fixture->master->signals_foundDevice(3);
    QCOMPARE(rowCount(&dialog), 1);

    QueuedCallCounter calls(&dialog);
    int reports = 0;
    QObject counter;
    connect(m_fixture->master.data(), &Master::signals_searchProgress, &counter,
            [&reports]() { ++reports; });
    whenReady(
            &dialog,
            [&dialog]() {
                return dialog.isVisible() && bars(&dialog).log == QStringLiteral("查找结束!");
            },
            [&dialog]() {
                QTest::qWait(50);
                dialog.findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
            });
    QCOMPARE(dialog.startSearch(), 1);
    // One queued call per report of the search.
    QCOMPARE(calls.count, reports + rowCount(&dialog));

    // A new master replaces the old one: the old one's reports no longer arrive.
    SimMasterFixture other(sim::BusPresets::oneAddressedUnit());
    dialog.setMaster(other.master);
    emit m_fixture->master->signals_searchProgress(1, 0, 64, 3, QStringLiteral("old"));
    emit other.master->signals_searchProgress(1, 0, 64, 5, QStringLiteral("new"));
    QCOMPARE(bars(&dialog).log, QStringLiteral("new"));
}

void tst_SearchDialog::progressBars_data()
{
    QTest::addColumn<QList<int>>("report");
    QTest::addColumn<QList<int>>("shown"); // total max, value, current max, value

    QTest::newRow("scanning") << QList<int> {2, 0, 64, 17} << QList<int> {2, 0, 64, 17};
    QTest::newRow("no scan running: busy bar")
            << QList<int> {2, 1, 0, 0} << QList<int> {2, 1, 0, 0};
    QTest::newRow("finished") << QList<int> {1, 1, 64, 64} << QList<int> {1, 1, 64, 64};
}

void tst_SearchDialog::progressBars()
{
    QFETCH(QList<int>, report);
    QFETCH(QList<int>, shown);
    SearchDialog dialog;
    dialog.searchProgress(report.at(0), report.at(1), report.at(2), report.at(3),
                          QStringLiteral("正在发现设备..."));
    const Bars b = bars(&dialog);
    QCOMPARE((QList<int> {b.totalMax, b.totalValue, b.resMax, b.resValue}), shown);
    QCOMPARE(b.log, QStringLiteral("正在发现设备..."));
}

// The longest end a search reports: doubled addresses and units left without one. The user
// must read all of it, in a dialog no wider than before.
void tst_SearchDialog::longLastLineIsShownWhole()
{
    SearchDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int width = dialog.width();
    const QString text = QStringLiteral(
            "查找结束!短地址A4、A17、A63被多个设备同时使用,请重新分配地址!"
            "至少2台设备没有短地址,请用\"扩展搜索\"为其分配地址!");
    dialog.searchProgress(1, 1, 64, 64, text);
    QApplication::processEvents();

    const auto *log = dialog.findChild<QLabel *>(QStringLiteral("LogText"));
    QVERIFY(log);
    QCOMPARE(log->text(), text);
    QCOMPARE(dialog.width(), width);
    QVERIFY(log->width() >= log->sizeHint().width() || log->hasHeightForWidth());
    QVERIFY2(log->height() >= log->heightForWidth(log->width()),
             "the last line is cut off");
    QVERIFY(log->geometry().right() <= log->parentWidget()->contentsRect().right());
}

QTEST_MAIN(tst_SearchDialog)
#include "tst_searchdialog.moc"
