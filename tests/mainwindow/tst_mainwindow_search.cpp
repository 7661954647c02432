// A bus search started from the main window on a noisy bus: whatever one lost, garbled or
// spoilt frame (or an earlier search the bus broke off) did, the window ends listing each
// unit once, at the address it holds, with the record it had, and its last line names only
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

    const QString ended = QStringLiteral("查找结束!");
    const QList<int> none;
    const int extended = ExtendedSearch;
    const int plain = SearchDevicesOnly;
    const int readdress = ReassignAllAddresses;

    QTest::newRow("no fault") << extended << false << QList<int> {0, 1, 5, None} << QString()
                              << QList<int> {0, 1, 5, 2} << ended << none << none;

    // The first search breaks off between a unit's new address and its TERMINATE; the user
    // searches again as its last line asks.
    QTest::newRow("broken by a power loss, then again")
            << extended << false << QList<int> {None, None, None} << QStringLiteral("power")
            << QList<int> {0, 1, 2} << ended << none << none;
    QTest::newRow("broken by a power loss, then again, answers merging")
            << extended << true << QList<int> {None, None, None} << QStringLiteral("power")
            << QList<int> {0, 1, 2} << ended << none << none;
    QTest::newRow("broken by an unplugged interface, then again")
            << extended << false << QList<int> {None, None, None} << QStringLiteral("unplug")
            << QList<int> {0, 1, 2} << ended << none << none;

    // The scan's answer at 5 is lost once.
    QTest::newRow("scan answer lost, with a new unit")
            << extended << false << QList<int> {0, 1, 5, None} << QStringLiteral("scan lost")
            << QList<int> {0, 1, 5, 2} << ended << none << none;
    QTest::newRow("scan answer lost") << extended << false << QList<int> {0, 1, 5}
                                      << QStringLiteral("scan lost") << QList<int> {0, 1, 5}
                                      << ended << none << none;
    QTest::newRow("scan answer lost, devices only")
            << plain << false << QList<int> {0, 1, 5} << QStringLiteral("scan lost")
            << QList<int> {0, 1, 5} << ended << none << none;

    // The first unit misses one copy of the deletion and keeps its address.
    QTest::newRow("deletion missed by a unit")
            << readdress << false << QList<int> {10, 11, 12} << QStringLiteral("deletion")
            << QList<int> {10, 0, 1} << ended << none << none;
    // ... and its answer to the roll call at the end is lost too: the list cannot account
    // for every unit counted before.
    QTest::newRow("deletion missed by a unit, its answer at the end lost")
            << readdress << false << QList<int> {10, 11, 12}
            << QStringLiteral("deletion, end lost") << QList<int> {10, 0, 1}
            << QStringLiteral("查找结束!重新分配地址后有1台设备未找到,请重新搜索!") << none
            << QList<int> {10};

    // One answer at 0 garbled: nobody holds 0 twice.
    QTest::newRow("discovery's ask garbled")
            << extended << false << QList<int> {None, None} << QStringLiteral("free garbled")
            << QList<int> {0, 1} << ended << none << none;
    QTest::newRow("discovery's ask garbled, answers merging")
            << extended << true << QList<int> {None, None} << QStringLiteral("free garbled")
            << QList<int> {0, 1} << ended << none << none;
    QTest::newRow("scan answer garbled")
            << extended << false << QList<int> {0, None} << QStringLiteral("scan garbled")
            << QList<int> {0, 1} << ended << none << none;

    // The answer to the first byte of the identity read is lost once.
    QTest::newRow("identity byte lost") << extended << false << QList<int> {0}
                                        << QStringLiteral("identity") << QList<int> {0}
                                        << ended << none << none;
    QTest::newRow("identity byte lost, devices only")
            << plain << false << QList<int> {0} << QStringLiteral("identity") << QList<int> {0}
            << ended << none << none;
    // The unit answers none of the reads of its banks: its record stays as it was, and the
    // last line says it could not be read.
    QTest::newRow("identity never read")
            << extended << false << QList<int> {0, None} << QStringLiteral("identity silent")
            << QList<int> {0, 1}
            << QStringLiteral("查找结束!短地址A0的设备参数无法读取,请重新搜索!")
            << QList<int> {0} << none;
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

    auto simBus = std::make_unique<sim::SimBus>();
    simBus->setEqualAnswers(merging ? sim::SimBus::EqualAnswers::CleanAnswer
                                    : sim::SimBus::EqualAnswers::FramingError);
    quint32 random = 0x100000;
    for (const int address : qAsConst(before)) {
        sim::BusPresets::addLedUnit(*simBus, quint8(address), random);
        random += 0x100000;
    }
    WindowBus window(std::move(simBus));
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
    if (fault == QLatin1String("power")) {
        bus.losePowerAfter(VerifyShortAddress, 1);
    } else if (fault == QLatin1String("unplug")) {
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
    }

    if (fault == QLatin1String("power") || fault == QLatin1String("unplug")) {
        const SearchRun broken = search(window, mode);
        QVERIFY2(broken.lastLine.startsWith(QStringLiteral("DALI总线错误(")),
                 qPrintable(broken.lastLine));
        // The bus is back: power again, or the interface plugged in again and connected.
        bus.setBusError(false);
        window.usbInterface().plug();
        auto *status = window.widget<QLabel>("StatusText");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("设备已连接"), LinkTimeoutMs);
    }
    const SearchRun run = search(window, mode);
    QCOMPARE(run.lastLine, lastLine);

    QList<int> addresses;
    QList<int> held;
    for (sim::ControlGear *unit : qAsConst(units)) {
        addresses.append(unit->shortAddress());
        if (addresses.last() != None)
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
    QList<int> tableAddresses;
    for (int r = 0; r < table->rowCount(); ++r)
        tableAddresses.append(table->index(r, TableView::AddressColumn).data().toInt());
    std::sort(tableAddresses.begin(), tableAddresses.end());
    QCOMPARE(tableAddresses, held);

    for (int i = 0; i < units.size(); ++i) {
        if (after.at(i) == None || unlisted.contains(after.at(i)))
            continue;
        const QSharedPointer<DeviceData> record = busMaster->device(after.at(i));
        QVERIFY(record);
        QCOMPARE(record->value(QLatin1String(ParamKey::Gtin)).toString(),
                 QString::number(bankNumber(*units.at(i), 0, 3, 6)));
        // A unit found again where it was keeps its record, and the name it was given.
        if (before.at(i) == after.at(i)) {
            QCOMPARE(record, listed.value(i));
            QCOMPARE(record->name(), userName(i));
        }
    }
}

QTEST_MAIN(tst_MainWindowSearch)
#include "tst_mainwindow_search.moc"
