// A bus search started from the main window on a noisy bus: whatever one lost, garbled or
// spoilt frame (or an earlier search the bus broke off, in this program or in one closed
// since) did, the window ends listing each unit once, at the address it holds, with the
// record it had or one read from it, never another unit's, and its last line names only
// what the bus confirmed.

#include "helper_windowbus.h"

#include "gearbanks.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "master/searchoption.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using namespace sim::GearCode;

constexpr int None = NoShortAddress;
const int SearchTimeoutMs = 120000;
const int LinkTimeoutMs = 30000;

quint32 commandTo(int shortAddress, quint8 opcode)
{
    return (quint32((shortAddress << 1) | SelectorBit) << 8) | opcode;
}

// What the search dialog showed at the end of a run.
struct SearchRun
{
    QString lastLine;
    QStringList rows; // the first cell of each row, sorted
};

QString userName(int index)
{
    return QStringLiteral("Office %1").arg(index + 1);
}

} // namespace

class tst_MainWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchListsWhatTheBusAnswersAtItsEnd_data();
    void searchListsWhatTheBusAnswersAtItsEnd();

private:
    // Starts a search of the mode from the window and confirms it once it has ended.
    SearchRun search(WindowBus &window, int mode);
};

SearchRun tst_MainWindowSearch::search(WindowBus &window, int mode)
{
    SearchRun run;
    // Held weakly: the handler lives as long as the window's dialogs, and the master must
    // go with the window, before the simulated interface its port reads.
    const QWeakPointer<Master> weakMaster = window.master();
    window.dialogs.answer("SearchDialog", [&run, weakMaster](QDialog *dialog) {
        const QSharedPointer<Master> busMaster = weakMaster.toStrongRef();
        QVERIFY(busMaster);
        auto *total = dialog->findChild<QProgressBar *>(QStringLiteral("TotalProgressBar"));
        QVERIFY(QTest::qWaitFor(
                [&]() { return !busMaster->isBusy() && total->value() == total->maximum(); },
                SearchTimeoutMs));
        run.lastLine = dialog->findChild<QLabel *>(QStringLiteral("LogText"))->text();
        const QAbstractItemModel *rows
                = dialog->findChild<QTableView *>(QStringLiteral("tableView"))->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            run.rows << rows->index(r, 0).data().toString();
        run.rows.sort();
        dialog->findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
    });
    window.widget<QComboBox>("SearchMode")->setCurrentIndex(mode);
    window.select(window.model()->busNode());
    QTest::mouseClick(window.widget<QAbstractButton>("StartFind_btn"), Qt::LeftButton);
    return run;
}

// LED units with spread random addresses (the first the lowest), at the short addresses
// given; those with an address are listed in the window under a name the user gave them.
// Then one fault on the wire, and a search.
void tst_MainWindowSearch::searchListsWhatTheBusAnswersAtItsEnd_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("merging");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QString>("lastLine");
    // Held addresses whose unit could not be read (listed in the window with the record it
    // had, but not in the search's list), and those the window does not list at all.
    QTest::addColumn<QList<int>>("unread");
    QTest::addColumn<QList<int>>("unlisted");
    // "参数重置" ticked; the order of the units' random addresses (each unit's rank, the
    // lowest 0), in the order of the units when it is not theirs.
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QList<int>>("randomRanks");

    const QString ended = QStringLiteral("查找结束!");
    const QList<int> none;
    const int extended = ExtendedSearch;
    const int plain = SearchDevicesOnly;
    const int readdress = ReassignAllAddresses;

    QTest::newRow("no fault") << extended << false << QList<int> {0, 1, 5, None} << QString()
                              << QList<int> {0, 1, 5, 2} << ended << none << none << false << none;

    // The first search breaks off between a unit's new address and its TERMINATE; the user
    // searches again as its last line asks.
    QTest::newRow("broken by a power loss, then again")
            << extended << false << QList<int> {None, None, None} << QStringLiteral("power")
            << QList<int> {0, 1, 2} << ended << none << none << false << none;
    QTest::newRow("broken by a power loss, then again, answers merging")
            << extended << true << QList<int> {None, None, None} << QStringLiteral("power")
            << QList<int> {0, 1, 2} << ended << none << none << false << none;
    QTest::newRow("broken by an unplugged interface, then again")
            << extended << false << QList<int> {None, None, None} << QStringLiteral("unplug")
            << QList<int> {0, 1, 2} << ended << none << none << false << none;

    // The scan's answer at 5 is lost once.
    QTest::newRow("scan answer lost, with a new unit")
            << extended << false << QList<int> {0, 1, 5, None} << QStringLiteral("scan lost")
            << QList<int> {0, 1, 5, 2} << ended << none << none << false << none;
    QTest::newRow("scan answer lost") << extended << false << QList<int> {0, 1, 5}
                                      << QStringLiteral("scan lost") << QList<int> {0, 1, 5}
                                      << ended << none << none << false << none;
    QTest::newRow("scan answer lost, devices only")
            << plain << false << QList<int> {0, 1, 5} << QStringLiteral("scan lost")
            << QList<int> {0, 1, 5} << ended << none << none << false << none;

    // The first unit misses one copy of the deletion and keeps its address.
    QTest::newRow("deletion missed by a unit")
            << readdress << false << QList<int> {10, 11, 12} << QStringLiteral("deletion")
            << QList<int> {10, 0, 1} << ended << none << none << false << none;
    // ... and its answer to the roll call at the end is lost too: the list cannot account
    // for every unit counted before.
    QTest::newRow("deletion missed by a unit, its answer at the end lost")
            << readdress << false << QList<int> {10, 11, 12}
            << QStringLiteral("deletion, end lost") << QList<int> {10, 0, 1}
            << QStringLiteral("查找结束!重新分配地址后有1台设备未找到,请重新搜索!") << none
            << QList<int> {10} << false << none;

    // One answer at 0 garbled: nobody holds 0 twice.
    QTest::newRow("discovery's ask garbled")
            << extended << false << QList<int> {None, None} << QStringLiteral("free garbled")
            << QList<int> {0, 1} << ended << none << none << false << none;
    QTest::newRow("discovery's ask garbled, answers merging")
            << extended << true << QList<int> {None, None} << QStringLiteral("free garbled")
            << QList<int> {0, 1} << ended << none << none << false << none;
    QTest::newRow("scan answer garbled")
            << extended << false << QList<int> {0, None} << QStringLiteral("scan garbled")
            << QList<int> {0, 1} << ended << none << none << false << none;

    // The answer to the first byte of the identity read is lost once.
    QTest::newRow("identity byte lost") << extended << false << QList<int> {0}
                                        << QStringLiteral("identity") << QList<int> {0}
                                        << ended << none << none << false << none;
    QTest::newRow("identity byte lost, devices only")
            << plain << false << QList<int> {0} << QStringLiteral("identity") << QList<int> {0}
            << ended << none << none << false << none;
    // The unit answers none of the reads of its banks: its record stays as it was, and the
    // last line says it could not be read.
    QTest::newRow("identity never read")
            << extended << false << QList<int> {0, None} << QStringLiteral("identity silent")
            << QList<int> {0, 1}
            << QStringLiteral("查找结束!短地址A0的设备参数无法读取,请重新搜索!")
            << QList<int> {0} << none << false << none;

    // The first search breaks off as above, and the user closes the program and starts it
    // again before searching: what the port had left to send is gone with the program.
    QTest::newRow("broken by a power loss, program started again")
            << extended << false << QList<int> {None, None, None}
            << QStringLiteral("power, restart") << QList<int> {0, 1, 2} << ended << none << none
            << false << none;
    QTest::newRow("broken by an unplugged interface, program started again")
            << extended << false << QList<int> {None, None, None}
            << QStringLiteral("unplug, restart") << QList<int> {0, 1, 2} << ended << none << none
            << false << none;

    // Noise at the unit at 0 spoils one forward frame of its identity read for it alone: the
    // first READ MEMORY LOCATION, or the DTR0 that sets where the read begins.
    QTest::newRow("identity's first read missed by the unit")
            << extended << false << QList<int> {0} << QStringLiteral("read missed")
            << QList<int> {0} << ended << none << none << false << none;
    QTest::newRow("identity's first read missed by the unit, devices only")
            << plain << false << QList<int> {0} << QStringLiteral("read missed")
            << QList<int> {0} << ended << none << none << false << none;
    QTest::newRow("identity's location missed by the unit")
            << extended << false << QList<int> {0} << QStringLiteral("preset missed")
            << QList<int> {0} << ended << none << none << false << none;
    QTest::newRow("identity's location missed by the unit, devices only")
            << plain << false << QList<int> {0} << QStringLiteral("preset missed")
            << QList<int> {0} << ended << none << none << false << none;

    // Re-addressing moves the unit that was at 1 to 0 and the one that was at 2 to 1; the
    // one now at 1 cannot be read. Its row must not show what was held for 1 before.
    const QString unreadAt1 = QStringLiteral("查找结束!短地址A1的设备参数无法读取,请重新搜索!");
    QTest::newRow("re-addressed unit unread")
            << readdress << false << QList<int> {0, 1, 2} << QStringLiteral("reads at 1 lost")
            << QList<int> {2, 0, 1} << unreadAt1 << QList<int> {1} << none << false
            << QList<int> {2, 0, 1};
    QTest::newRow("re-addressed unit unread, units reset")
            << readdress << false << QList<int> {0, 1, 2} << QStringLiteral("reads at 1 lost")
            << QList<int> {2, 0, 1} << unreadAt1 << QList<int> {1} << none << true
            << QList<int> {2, 0, 1};
    // The unit at 2 has gone from the bus; a new unit is given 2 and cannot be read.
    QTest::newRow("new unit unread where a gone one was")
            << extended << false << QList<int> {0, 1, 2, None}
            << QStringLiteral("2 gone, reads at 2 lost") << QList<int> {0, 1, 2, 2}
            << QStringLiteral("查找结束!短地址A2的设备参数无法读取,请重新搜索!")
            << QList<int> {2} << none << false << none;
}

void tst_MainWindowSearch::searchListsWhatTheBusAnswersAtItsEnd()
{
    QFETCH(int, mode);
    QFETCH(bool, merging);
    QFETCH(QList<int>, before);
    QFETCH(QString, fault);
    QFETCH(QList<int>, after);
    QFETCH(QString, lastLine);
    QFETCH(QList<int>, unread);
    QFETCH(QList<int>, unlisted);
    QFETCH(bool, reset);
    QFETCH(QList<int>, randomRanks);

    auto simBus = std::make_unique<sim::SimBus>();
    simBus->setEqualAnswers(merging ? sim::SimBus::EqualAnswers::CleanAnswer
                                    : sim::SimBus::EqualAnswers::FramingError);
    constexpr quint32 RandomStep = 0x100000;
    for (int i = 0; i < before.size(); ++i) {
        const int rank = randomRanks.isEmpty() ? i : randomRanks.at(i);
        sim::BusPresets::addLedUnit(*simBus, quint8(before.at(i)), RandomStep * quint32(rank + 1));
    }
    WindowBus window(std::move(simBus));
    window.widget<QCheckBox>("ParamReset")->setChecked(reset);
    sim::SimBus &bus = window.bus();
    QList<sim::ControlGear *> units;
    for (int i = 0; i < bus.gearCount(); ++i)
        units.append(bus.gear(i));

    // What the window listed before, named by the user.
    QHash<int, QSharedPointer<DeviceData>> listed;
    for (int i = 0; i < before.size(); ++i) {
        if (before.at(i) == None)
            continue;
        const QSharedPointer<DeviceData> record = window.addDevice(before.at(i));
        QVERIFY(record);
        record->setName(userName(i));
        listed.insert(i, record);
    }
    window.tree()->updateDevices();

    const quint32 present0 = commandTo(0, QueryControlGearPresent);
    if (fault.startsWith(QLatin1String("power"))) {
        bus.losePowerAfter(VerifyShortAddress, 1);
    } else if (fault.startsWith(QLatin1String("unplug"))) {
        sim::SimUsbInterface &usb = window.usbInterface();
        bus.faultAfter(VerifyShortAddress, 1, [&usb]() { usb.unplug(); });
    } else if (fault == QLatin1String("scan lost")) {
        bus.spoilAnswers(commandTo(5, QueryControlGearPresent), 16,
                         sim::SimBus::AnswerNoise::Lost);
    } else if (fault.startsWith(QLatin1String("deletion"))) {
        bus.spoilForward((quint32(Broadcast | SelectorBit) << 8) | SetShortAddress, 16, 0);
        if (fault.endsWith(QLatin1String("end lost"))) {
            const quint32 present10 = commandTo(10, QueryControlGearPresent);
            bus.faultAfter(Randomise, 1, [&bus, present10]() {
                bus.spoilAnswers(present10, 16, sim::SimBus::AnswerNoise::Lost);
            });
        }
    } else if (fault == QLatin1String("free garbled")) {
        // Armed once the scan is over: the discovery's ask before it gives out 0.
        bus.faultAfter(Randomise, 1, [&bus, present0]() {
            bus.spoilAnswers(present0, 16, sim::SimBus::AnswerNoise::Garbled);
        });
    } else if (fault == QLatin1String("scan garbled")) {
        bus.spoilAnswers(present0, 16, sim::SimBus::AnswerNoise::Garbled);
    } else if (fault == QLatin1String("identity")) {
        bus.spoilAnswers(commandTo(0, ReadMemoryLocation), 16, sim::SimBus::AnswerNoise::Lost);
    } else if (fault == QLatin1String("identity silent")) {
        bus.spoilAnswers(commandTo(0, ReadMemoryLocation), 16, sim::SimBus::AnswerNoise::Lost,
                         1000);
    } else if (fault == QLatin1String("read missed")) {
        bus.spoilForward(commandTo(0, ReadMemoryLocation), 16, 0);
    } else if (fault == QLatin1String("preset missed")) {
        constexpr quint8 IdentityFirstLocation = 3;
        bus.spoilForward((quint32(Dtr0) << 8) | IdentityFirstLocation, 16, 0);
    } else if (fault == QLatin1String("reads at 1 lost")) {
        bus.spoilAnswers(commandTo(1, ReadMemoryLocation), 16, sim::SimBus::AnswerNoise::Lost,
                         1000);
    } else if (fault == QLatin1String("2 gone, reads at 2 lost")) {
        // Its supply fails right after one last answer.
        units.at(2)->editSettings([](sim::ControlGear::Settings &s) { s.answersBeforeLoss = 1; });
        bus.forward(commandTo(2, QueryControlGearPresent), 16);
        QVERIFY(units.at(2)->lost());
        bus.spoilAnswers(commandTo(2, ReadMemoryLocation), 16, sim::SimBus::AnswerNoise::Lost,
                         1000);
    }

    const bool restart = fault.endsWith(QLatin1String(", restart"));
    if (fault.startsWith(QLatin1String("power")) || fault.startsWith(QLatin1String("unplug"))) {
        const SearchRun broken = search(window, mode);
        QVERIFY2(broken.lastLine.startsWith(QStringLiteral("DALI总线错误(")),
                 qPrintable(broken.lastLine));
        // The bus is back: power again, or the interface plugged in again and connected;
        // or the user closes the program first and starts it again once the bus is back.
        if (restart)
            window.closeWindow();
        bus.setBusError(false);
        window.usbInterface().plug();
        if (restart)
            window.openWindow();
        auto *status = window.widget<QLabel>("StatusText");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("设备已连接"), LinkTimeoutMs);
    }
    const SearchRun run = search(window, mode);
    QCOMPARE(run.lastLine, lastLine);

    QList<int> addresses;
    QList<int> held;
    for (sim::ControlGear *unit : qAsConst(units)) {
        addresses.append(unit->shortAddress());
        // A unit gone from the bus holds its address no more.
        if (addresses.last() != None && !unit->lost())
            held.append(addresses.last());
    }
    QCOMPARE(addresses, after);
    for (const int address : qAsConst(unlisted))
        held.removeAll(address);
    std::sort(held.begin(), held.end());

    // One row per unit at the address it holds, in the dialog, the tree and the table, each
    // showing the record of the unit there.
    const QSharedPointer<Master> busMaster = window.master();
    QStringList readNames;
    for (const int address : qAsConst(held)) {
        if (!unread.contains(address))
            readNames << QStringLiteral("A%1").arg(address);
    }
    QCOMPARE(run.rows, readNames);
    QList<int> treeAddresses;
    NodeItem *devices = window.model()->devicesFolder();
    for (int r = 0; r < devices->childCount(); ++r) {
        const QSharedPointer<DeviceData> shown
                = devices->child(r)->objectAs<DeviceData>().toStrongRef();
        QVERIFY(shown);
        treeAddresses.append(shown->address());
        QCOMPARE(shown, busMaster->device(shown->address()));
    }
    std::sort(treeAddresses.begin(), treeAddresses.end());
    QCOMPARE(treeAddresses, held);
    QAbstractItemModel *table = window.widget<TableView>("DeviceTable")->model();
    QHash<int, QStringList> tableRows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (const int column : {TableView::NameColumn, TableView::GtinColumn,
                                 TableView::SerialColumn})
            cells << table->index(r, column).data().toString();
        tableRows.insert(table->index(r, TableView::AddressColumn).data().toInt(), cells);
    }
    QList<int> tableAddresses = tableRows.keys();
    std::sort(tableAddresses.begin(), tableAddresses.end());
    QCOMPARE(tableAddresses, held);

    for (int i = 0; i < units.size(); ++i) {
        if (after.at(i) == None || unlisted.contains(after.at(i)) || units.at(i)->lost())
            continue;
        const int address = after.at(i);
        const QSharedPointer<DeviceData> record = busMaster->device(address);
        QVERIFY(record);
        const QString gtin = record->value(QLatin1String(ParamKey::Gtin)).toString();
        const QString number = record->value(QLatin1String(ParamKey::IdentifyNum)).toString();
        // A unit found again where it was keeps its record, and the name it was given; but
        // for one that could not be read, only where the search gave nobody that address.
        const bool foundAgain = before.at(i) == address
                && !(unread.contains(address) && mode == ReassignAllAddresses);
        if (foundAgain) {
            QCOMPARE(record, listed.value(i));
            QCOMPARE(record->name(), userName(i));
        } else {
            QCOMPARE(record->name(), QStringLiteral("A%1").arg(address));
        }
        // The unit's own identity, or none where it could not be read: never another unit's.
        if (unread.contains(address) && !foundAgain) {
            QCOMPARE(gtin, QString());
            QCOMPARE(number, QString());
        } else {
            QCOMPARE(gtin, QString::number(bankNumber(*units.at(i), 0, 3, 6)));
            QCOMPARE(number, QString::number(bankNumber(*units.at(i), 0, 11, 8)));
        }
        QCOMPARE(tableRows.value(address).value(0), record->name());
    }
}

QTEST_MAIN(tst_MainWindowSearch)
#include "tst_mainwindow_search.moc"
