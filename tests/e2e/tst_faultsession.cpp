// The user's session when things go wrong, in a real X display, on the demo installation: a
// unit that stops answering during the search, the interface unplugged during a read, a bus
// error during a write. After each fault the window has stayed responsive, has
// said what failed where the user looks for it, has lost no value, and works again once the
// fault is gone.

#include "helper_lookup.h"
#include "helper_session.h"

#include "master/master.h"
#include "sim/buspresets.h"
#include "sim/controlgear.h"
#include "sim/simbus.h"
#include "sim/simusbinterface.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// QVERIFY for a function that gives a value back.
#define QVERIFY_RETURN(condition, value) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__)) \
            return value; \
    } while (false)

namespace {

const char FirmwareOfTheInterface[] = "DALI-USB 1.0";
const int DemoUnits = 7;
const int LuminaireUnit = 2; // DT6 and parts 250 to 253
const int PlainUnit = 3;     // answers the search's scan, then no more
// QUERY DEVICE TYPE, which every unit found is asked first.
const quint16 QueryDeviceTypeCode = 0x0199;

// The GUI thread may be busy a while (a dialog closing waits for the worker's current frame)
// but never this long.
const int ResponsiveMs = 2000;
const int SearchTimeoutMs = 180000;
const char SearchEnd[] = "查找结束!";
const char SearchEndPlainUnitUnread[] = "查找结束!短地址A3的设备参数无法读取,请重新搜索!";
const char SearchBusError[] = "DALI总线错误";
const char UnreadableUnit[] = "无法读取当前设备参数!";
const char LoadError[] = "加载错误,请检查电气连接是否正常后重试!";
const char SaveError[] = "保存错误,请检查电气连接是否正常后重试!";
const char Connected[] = "设备已连接";
const char Disconnected[] = "设备已断开";
const char BusShort[] = "DALI-BUS短路";

} // namespace

class tst_FaultSession : public QObject
{
    Q_OBJECT

private slots:
    void aSessionWithFaults();

private:
    using Step = ProgramSession::Step;
    Step step(const char *name, void (tst_FaultSession::*action)())
    {
        return {QString::fromLatin1(name), [this, action]() {
                    (this->*action)();
                    QVERIFY2(m_session->longestStallMs() < ResponsiveMs,
                             qPrintable(QStringLiteral("the window stood still for %1 ms")
                                                .arg(m_session->longestStallMs())));
                }};
    }

    // The user's steps, in the order of the session.
    void seeTheProgramConnected();
    void searchWhileAUnitStopsAnswering();
    void searchAgainOnceTheUnitAnswers();
    void readTheLuminaireWhileTheInterfaceIsUnplugged();
    void plugTheInterfaceInAndReadAgain();
    void writeTheFadeRateDuringABusError();
    void writeAgainOnceTheBusIsSound();
    void closeTheProgram();

    // Helpers of the steps.
    QAbstractItemView *tree() const { return m_session->widget<QAbstractItemView>("treeView"); }
    QString statusText() const { return m_session->widget<QLabel>("StatusText")->text(); }
    // Runs a search to its end; gives the texts its dialog showed and the rows it listed.
    // Searches, and checks the dialog's last line once the search has ended.
    QStringList search(int *rowsFound, const char *lastLine = SearchEnd);
    void selectInTree(int type, int address = -1);

    std::unique_ptr<ProgramSession> m_session;
    int m_newFadeRate = -1;
};

void tst_FaultSession::aSessionWithFaults()
{
    const ProgramSession::Pass session {
            step("see the program connected", &tst_FaultSession::seeTheProgramConnected),
            step("search while a unit stops answering",
                 &tst_FaultSession::searchWhileAUnitStopsAnswering),
            step("search again once the unit answers",
                 &tst_FaultSession::searchAgainOnceTheUnitAnswers),
            step("read the luminaire while the interface is unplugged",
                 &tst_FaultSession::readTheLuminaireWhileTheInterfaceIsUnplugged),
            step("plug the interface in and read again",
                 &tst_FaultSession::plugTheInterfaceInAndReadAgain),
            step("write the fade rate during a bus error",
                 &tst_FaultSession::writeTheFadeRateDuringABusError),
            step("write again once the bus is sound",
                 &tst_FaultSession::writeAgainOnceTheBusIsSound),
            step("close the program", &tst_FaultSession::closeTheProgram),
    };

    m_session = std::make_unique<ProgramSession>(sim::BusPresets::demoBus());
    QCOMPARE(m_session->run({session}), 0);
}

QStringList tst_FaultSession::search(int *rowsFound, const char *lastLine)
{
    selectInTree(NodeItem::BusNode);
    // Every text the dialog's status line is given, in order: the line changes faster than
    // anyone could look at it.
    QStringList shown;
    const NodeItem *bus = TreeModel::nodeOf(Lookup::treeRow(tree(), NodeItem::BusNode));
    const QSharedPointer<Master> master
            = bus ? bus->objectAs<Master>().toStrongRef() : QSharedPointer<Master>();
    QVERIFY_RETURN(master, shown);
    QObject receiver;
    QObject::connect(master.data(), &Master::signals_searchProgress, &receiver,
                     [&shown](int, int, int, int, const QString &hint) { shown.append(hint); });

    m_session->onNextModal<QDialog>(
            [&](QDialog *dialog) {
                auto *log = ProgramSession::findIn<QLabel>(dialog, "LogText");
                QVERIFY(log);
                QVERIFY2(ProgramSession::waitFor(
                                 [&]() {
                                     return log->text().startsWith(QString::fromUtf8(SearchEnd))
                                             || log->text().startsWith(
                                                     QString::fromUtf8(SearchBusError));
                                 },
                                 SearchTimeoutMs),
                         qPrintable(shown.join(QLatin1String(", "))));
                QCOMPARE(log->text(), QString::fromUtf8(lastLine));
                auto *found = ProgramSession::findIn<QTableView>(dialog, "tableView");
                *rowsFound = found && found->model() ? found->model()->rowCount() : -1;
                m_session->screenshot(QStringLiteral("search"));
                ProgramSession::click(
                        ProgramSession::findIn<QPushButton>(dialog, "StopSearch_btn"));
            },
            SearchTimeoutMs);
    ProgramSession::click(m_session->widget<QToolButton>("StartFind_btn"));
    return shown;
}

void tst_FaultSession::selectInTree(int type, int address)
{
    const QModelIndex row = Lookup::treeRow(tree(), type, address);
    QVERIFY(row.isValid());
    const QStringList errors
            = ProgramSession::runJobs([&]() { ProgramSession::clickItem(tree(), row); });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

void tst_FaultSession::seeTheProgramConnected()
{
    // The firmware version shows once the interface has answered the handshake.
    auto *firmware = m_session->widget<QLabel>("DeviceFirmwareVersion");
    QVERIFY(ProgramSession::waitFor([&]() {
        return statusText() == QString::fromUtf8(Connected)
                && firmware->text() == FirmwareOfTheInterface;
    }));
}

void tst_FaultSession::searchWhileAUnitStopsAnswering()
{
    sim::ControlGear *plain = Lookup::unitAt(m_session->bus(), PlainUnit);
    QVERIFY(plain);
    plain->editSettings(
            [](sim::ControlGear::Settings &s) { s.silentCodes.insert(QueryDeviceTypeCode); });

    int rows = -1;
    const QStringList shown = search(&rows, SearchEndPlainUnitUnread);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(shown.contains(QString::fromUtf8(UnreadableUnit)), qPrintable(shown.join(", ")));
    // The others were found and addressed all the same.
    QCOMPARE(rows, DemoUnits - 1);
    QCOMPARE(Lookup::shortAddresses(m_session->bus()).size(), DemoUnits);
}

void tst_FaultSession::searchAgainOnceTheUnitAnswers()
{
    Lookup::unitAt(m_session->bus(), PlainUnit)->editSettings([](sim::ControlGear::Settings &s) {
        s.silentCodes.remove(QueryDeviceTypeCode);
    });
    int rows = -1;
    const QStringList shown = search(&rows);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(!shown.contains(QString::fromUtf8(UnreadableUnit)), qPrintable(shown.join(", ")));
    QCOMPARE(rows, DemoUnits);
    QCOMPARE(Lookup::addressesUnder(tree(), Lookup::treeRow(tree(), NodeItem::DevicesFolder)),
             Lookup::shortAddresses(m_session->bus()));
}

void tst_FaultSession::readTheLuminaireWhileTheInterfaceIsUnplugged()
{
    selectInTree(NodeItem::DeviceNode, LuminaireUnit);
    auto *gtin = m_session->widget<QLabel>("GTIN");
    const QString gtinShown = gtin->text();

    // The interface comes out once the read has begun.
    QTimer unplug;
    QObject::connect(&unplug, &QTimer::timeout, [&]() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("DeviceSyncDialog") && top->isVisible()) {
                m_session->interface().unplug();
                unplug.stop();
            }
        }
    });
    unplug.start(20);
    // At the bus's own pace, so that the read is still going when the interface comes out.
    m_session->bus().setTiming(sim::SimBus::Timing::Dali);
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("ParamUpdate"));
    m_session->bus().setTiming(sim::SimBus::Timing::Instant);
    QVERIFY(!m_session->interface().isPlugged());
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first(), QString::fromUtf8(LoadError));
    QVERIFY(ProgramSession::waitFor(
            [&]() { return statusText() == QString::fromUtf8(Disconnected); }));
    // What was read before is still there.
    QCOMPARE(gtin->text(), gtinShown);
    m_session->screenshot(QStringLiteral("unplugged"));
}

void tst_FaultSession::plugTheInterfaceInAndReadAgain()
{
    m_session->interface().plug();
    QVERIFY(ProgramSession::waitFor(
            [&]() { return statusText() == QString::fromUtf8(Connected); }));
    selectInTree(NodeItem::DeviceNode, LuminaireUnit);
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("ParamUpdate"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    const sim::ControlGear *unit = Lookup::unitAt(m_session->bus(), LuminaireUnit);
    QCOMPARE(m_session->widget<QAbstractSlider>("LightSlider")->maximum(),
             int(unit->variables().maxLevel));
}

void tst_FaultSession::writeTheFadeRateDuringABusError()
{
    auto *tabs = m_session->widget<QTabWidget>("DevicePages");
    QVERIFY(tabs);
    if (tabs->currentIndex() != 0) {
        const QStringList errors = ProgramSession::runJobs([&]() {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              tabs->tabBar()->tabRect(0).center());
        });
        QVERIFY(errors.isEmpty());
    }
    const sim::ControlGear *unit = Lookup::unitAt(m_session->bus(), LuminaireUnit);
    const int oldFadeRate = unit->variables().fadeRate;
    auto *fadeRate = m_session->widget<QAbstractSlider>("FadeRateSlider");
    QCOMPARE(fadeRate->value(), oldFadeRate);
    fadeRate->setFocus();
    QTest::keyClick(fadeRate, Qt::Key_Up);
    m_newFadeRate = fadeRate->value();
    QVERIFY(m_newFadeRate != oldFadeRate);

    m_session->bus().setBusError(true);
    QVERIFY(ProgramSession::waitFor([&]() { return statusText() == QString::fromUtf8(BusShort); }));
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("SingleParamWrite"));
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first(), QString::fromUtf8(SaveError));
    m_session->screenshot(QStringLiteral("bus-error"));
    // The unit kept its value, and the page the user's.
    QCOMPARE(int(unit->variables().fadeRate), oldFadeRate);
    QCOMPARE(fadeRate->value(), m_newFadeRate);
}

void tst_FaultSession::writeAgainOnceTheBusIsSound()
{
    m_session->bus().setBusError(false);
    QVERIFY(ProgramSession::waitFor(
            [&]() { return statusText() == QString::fromUtf8(Connected); }));
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("SingleParamWrite"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(int(Lookup::unitAt(m_session->bus(), LuminaireUnit)->variables().fadeRate),
             m_newFadeRate);
}

void tst_FaultSession::closeTheProgram()
{
    ProgramSession::click(m_session->widget<QToolButton>("CloseButton"));
}

QTEST_APPLESS_MAIN(tst_FaultSession)
#include "tst_faultsession.moc"
