// A user's whole session with the simulated-bus program, in a real X display, on the demo
// installation. Each step is what the user does, followed by a look at what the window
// shows and at the simulated units' own state. Screenshots of the main screens go to the
// build folder (tests/e2e/screenshots).

#include "gearbanks.h"
#include "helper_lookup.h"
#include "helper_session.h"

#include "sim/buspresets.h"
#include "sim/controlgear.h"
#include "sim/memorybank.h"
#include "sim/simbus.h"
#include "sim/simusbinterface.h"
#include "views/nodeitem.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The first step waits until the window's firmware label shows exactly this text, so it must match
// what the simulated interface reports character for character.
const char FirmwareOfTheInterface[] = "DALI-USB 1.0";
// Level 229 is 50 % on the logarithmic dimming curve.
const char HalfLightPercent[] = "50";
// After HalfLightPercent is typed into the quick-dimming dialog, the dialog's slider must show
// this level, and each unit must stand at this level clamped into its own minimum and maximum.
const int HalfLightLevel = 229;
// Used only to check that the half-light level lies below the top level, so the half-light wait
// cannot pass on units left at their maximum by the step before.
const int MaxArcLevel = 254;

// The demo installation: four units with short addresses, three without.
const int DemoUnits = 7;
// Short addresses; the steps find these units through Lookup::unitAt, tree rows and list rows by
// these numbers.
const int LedUnit = 0;       // DT6
const int ColourUnit = 1;    // DT8, colour temperature
const int LuminaireUnit = 2; // DT6 and parts 250 to 253
const int PlainUnit = 3;     // no device type
// Group number 1: its bit in a unit's 16-bit group mask is 1 << 1 = 2, and its button's object
// name is GroupButton_1.
const int GroupOfTheTwo = 1; // the group the LED and colour units are put into

// Bounds both the wait for the search dialog's end text and the wait for the search dialog itself
// to appear.
const int SearchTimeoutMs = 60000;
// Bounds the wait for the looping sequence to finish both of its passes.
const int JobTimeoutMs = 60000;
// The search dialog's log label must equal this text when the search is over; it is read with
// fromUtf8 because it is not Latin-1.
const char SearchEnd[] = "查找结束!";

// Memory bank 0: the GTIN at 0x03, six bytes. Memory bank 1: the luminaire's year of
// manufacture at 0x13.
const int GtinLocation = 0x03;
// The GTIN label must equal the number bankNumber builds from the six bytes at 0x03 to 0x08 of
// bank 0.
const int GtinBytes = 6;
// In the bank table this location must show "?" instead of a hex byte.
const int ReservedLocation = 0x01;
// The luminaire information page writes its year into this bank, so the check reads bank 1 rather
// than bank 0.
const int LuminaireBank = 1;
// The year takes one byte, so it is compared with bankNumber over a length of 1.
const int YearLocation = 0x13;
// Typed into the year spin box; after the write, the byte at 0x13 of bank 1 must hold 24.
const int ManufactureYear = 24;

// The first pass saves to this file and the pass after the restart imports it, so the file must
// stay in the current folder between the two passes.
const char ProjectFileName[] = "session.pro";

// Returns false at the first gear for which holds is false, and true if all of them pass; a bus
// with no gear gives true. The broadcast checks call it inside waitFor, so it is polled until
// every unit agrees.
bool everyUnit(sim::SimBus &bus, const std::function<bool(const sim::ControlGear &)> &holds)
{
    // Walks the bus by index from 0 to gearCount() - 1, the order in which the bus holds its gear.
    for (int i = 0; i < bus.gearCount(); ++i) {
        if (!holds(*bus.gear(i)))
            return false;
    }
    // Reached only when no gear failed the predicate.
    return true;
}

} // namespace

// Has a single test slot that plays the whole session. The steps are member functions that share
// m_session, so each step sees the program and bus as the previous step left them.
class tst_UserSession : public QObject
{
    Q_OBJECT

private slots:
    // Builds the two passes, starts the session on the demo bus and checks that both passes ran.
    void aUsersWholeSession();

private:
    using Step = ProgramSession::Step;
    // Wraps a member-function pointer in a named Step. The lambda captures this, so the test
    // object must outlive the session's run.
    Step step(const char *name, void (tst_UserSession::*action)())
    {
        return {QString::fromLatin1(name), [this, action]() {
                    (this->*action)();
                }};
    }

    // The user's steps, in the order of the session.
    void seeTheProgramConnectedToTheInterface();
    // Must run before the device steps, since they look units up by the short addresses this
    // search gives out.
    void searchTheDemoBus();
    // Reads every part of the luminaire and compares the page with the simulated unit.
    void readAllParametersOfTheLuminaire();
    // Changes one value on the basic, LED, luminaire-information and colour pages, writes each
    // page and checks the unit took the value.
    void changeAndWriteAValueOnEveryPage();
    // Puts the LED unit into group 1 with its button and the colour unit by dragging; the import
    // after the restart checks both again.
    void groupTwoUnitsByButtonAndByDragAndDrop();
    // Starts and stops blinking on the plain unit and follows its level on the bus.
    void blinkOneUnit();
    // The console's answer must equal the LED unit's actual level.
    void sendAConsoleCommand();
    // Runs three commands twice and compares the frames logged on the bus.
    void runAThreeEntrySequenceLoop();
    // Drives all units through broadcast from the dialog's buttons and value field.
    void dimAllUnitsFromTheQuickDimmingDialog();
    // Reads 16 locations of bank 0 of the luminaire and compares each cell with the unit's bank.
    void readAMemoryBankIntoTheBankTable();
    // Must come before the language switch, because the second pass imports the file saved here.
    void saveTheProject();
    // The last step of the first pass; the next pass expects a restarted program in English.
    void switchTheLanguageToEnglish();
    // Checks the restart reconnected and that English is now the only checked language entry.
    void seeTheRestartedProgramInEnglish();
    // Imports the saved project and checks that units and the group come back.
    void importTheProjectAgain();
    // The last step of the second pass.
    void closeTheProgram();

    // Helpers of the steps.
    QAbstractItemView *tree() const { return m_session->widget<QAbstractItemView>("treeView"); }
    // address -1 is for rows that carry no short address, such as the bus node.
    void selectInTree(int type, int address = -1);
    // title is compared with the text the tab shows, after "&&" is read as "&".
    void showDeviceTab(const QString &title);
    // Writes the current device page as one bus job and fails on any error the job reports.
    void writeThisPage();
    // Resolved against the current folder at each call, so saving and importing use the same path
    // only while the current folder stays the same.
    QString projectPath() const { return QDir::current().absoluteFilePath(ProjectFileName); }

    // Lives across both passes so that later steps reach the same bus, interface and windows.
    std::unique_ptr<ProgramSession> m_session;
};

// run receives both passes and must return 0. passesRun must then be 2, so the second pass really
// ran; its first step checks that the interface was opened at least twice.
void tst_UserSession::aUsersWholeSession()
{
    // Order matters: the search gives the short addresses the later steps use, and the save comes
    // before the language switch so the file exists for the import.
    const ProgramSession::Pass firstStart {
            step("see the program connected to the interface",
                 &tst_UserSession::seeTheProgramConnectedToTheInterface),
            step("search the demo bus", &tst_UserSession::searchTheDemoBus),
            step("read all parameters of the luminaire",
                 &tst_UserSession::readAllParametersOfTheLuminaire),
            step("change and write a value on every page",
                 &tst_UserSession::changeAndWriteAValueOnEveryPage),
            step("group two units by button and by drag and drop",
                 &tst_UserSession::groupTwoUnitsByButtonAndByDragAndDrop),
            step("blink one unit", &tst_UserSession::blinkOneUnit),
            step("send a console command", &tst_UserSession::sendAConsoleCommand),
            step("run a three-entry sequence loop", &tst_UserSession::runAThreeEntrySequenceLoop),
            step("dim all units from the quick-dimming dialog",
                 &tst_UserSession::dimAllUnitsFromTheQuickDimmingDialog),
            step("read a memory bank into the bank table",
                 &tst_UserSession::readAMemoryBankIntoTheBankTable),
            step("save the project", &tst_UserSession::saveTheProject),
            step("switch the language to English", &tst_UserSession::switchTheLanguageToEnglish),
    };
    // These steps run on the program's new start, against the same simulated bus.
    const ProgramSession::Pass afterTheRestart {
            step("see the restarted program in English",
                 &tst_UserSession::seeTheRestartedProgramInEnglish),
            step("import the project again", &tst_UserSession::importTheProjectAgain),
            step("close the program", &tst_UserSession::closeTheProgram),
    };

    // The demo preset: seven units, three of them with no short address until the search.
    m_session = std::make_unique<ProgramSession>(sim::BusPresets::demoBus());
    // Runs the passes in order; a nonzero result means the session did not finish.
    QCOMPARE(m_session->run({firstStart, afterTheRestart}), 0);
    // Guards against a run that returns 0 without running the second pass.
    QCOMPARE(m_session->passesRun(), 2);
}

// Finds the tree row, clicks it while collecting the errors of the jobs the click starts, then
// waits until the tree reports that row as current.
void tst_UserSession::selectInTree(int type, int address)
{
    // An invalid index means no such row; the check below then fails with the type and address in
    // its message.
    const QModelIndex row = Lookup::treeRow(tree(), type, address);
    QVERIFY2(row.isValid(),
             qPrintable(QStringLiteral("no tree row of type %1 for address %2")
                                .arg(type)
                                .arg(address)));
    // With automatic loading on, a unit's page reads its part from the unit first.
    const QStringList errors
            = ProgramSession::runJobs([&]() { ProgramSession::clickItem(tree(), row); });
    // Any job error fails the step, with the collected texts joined one per line.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // Polled, because the current index can change after the jobs have finished.
    QVERIFY(ProgramSession::waitFor([&]() { return tree()->currentIndex() == row; }));
}

// Finds the tab by the text it shows, clicks it while collecting the errors of the jobs the click
// starts, and checks that it became current.
void tst_UserSession::showDeviceTab(const QString &title)
{
    // The device pages only exist while a device row is selected, so callers select the unit
    // first.
    auto *tabs = m_session->widget<QTabWidget>("DevicePages");
    QVERIFY(tabs);
    // Stays -1 when no title matches; with duplicate titles the last matching tab wins.
    int tab = -1;
    // Each tab's text is compared after "&&" becomes "&", so the title "诊断&维护(Part 253)" matches a
    // tab written with "&&".
    for (int i = 0; i < tabs->count(); ++i) {
        // A tab shows "&&" in its text as "&".
        if (tabs->tabText(i).replace(QLatin1String("&&"), QLatin1String("&")) == title)
            tab = i;
    }
    // With no match the message names the title that was looked for.
    QVERIFY2(tab >= 0, qPrintable(QStringLiteral("no tab %1").arg(title)));
    // The tab is already shown: a click would change nothing, so none is sent.
    if (tabs->currentIndex() == tab)
        return;
    // With automatic loading on, a new tab reads its part from the unit first.
    QTabBar *bar = tabs->tabBar();
    // The mouse is clicked at the centre of the tab's rectangle in the bar, inside runJobs so the
    // page's load finishes before the index check.
    const QStringList errors = ProgramSession::runJobs([&]() {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // Confirms that the click landed on the intended tab.
    QCOMPARE(tabs->currentIndex(), tab);
}

// The callers compare the simulated unit right after this returns, so they rely on clickJob
// returning only once the write job is done.
void tst_UserSession::writeThisPage()
{
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("SingleParamWrite"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

// Also the first check after the restart, where it is called again.
void tst_UserSession::seeTheProgramConnectedToTheInterface()
{
    // Both labels are named widgets of the main window; a null pointer fails the check below.
    auto *status = m_session->widget<QLabel>("StatusText");
    auto *firmware = m_session->widget<QLabel>("DeviceFirmwareVersion");
    QVERIFY(status && firmware);
    // Polls until both texts match; on a timeout the message shows what the two labels hold.
    QVERIFY2(ProgramSession::waitFor([&]() {
                 return status->text() == QStringLiteral("设备已连接")
                         && firmware->text() == QLatin1String(FirmwareOfTheInterface);
             }),
             qPrintable(status->text() + QLatin1Char(' ') + firmware->text()));
    // Also checks the simulated interface itself, not only the text the window shows.
    QVERIFY(m_session->interface().isPlugged());
    m_session->screenshot(QStringLiteral("connected"));
}

void tst_UserSession::searchTheDemoBus()
{
    // Selecting the bus node shows the search controls that this step uses.
    selectInTree(NodeItem::BusNode);
    auto *mode = m_session->widget<QComboBox>("SearchMode");
    QVERIFY(mode);
    // The search mode must be this entry before the search; the step does not change it.
    QCOMPARE(mode->currentText(), QStringLiteral("扩展搜索"));

    // Stays -1 if the dialog never appears or has no table model, and the count check below then
    // fails.
    int rowsFound = -1;
    // The handler is set before the start click because the dialog is modal; it runs while the
    // click is still being processed.
    m_session->onNextModal<QDialog>(
            [&](QDialog *dialog) {
                // The dialog must be of the search type, not some other modal.
                QVERIFY(dialog->inherits("SearchDialog"));
                auto *log = ProgramSession::findIn<QLabel>(dialog, "LogText");
                QVERIFY(log);
                // The search may take up to a minute; on a timeout the message holds the last log
                // text.
                QVERIFY2(ProgramSession::waitFor(
                                 [&]() { return log->text() == QString::fromUtf8(SearchEnd); },
                                 SearchTimeoutMs),
                         qPrintable(log->text()));
                auto *found = ProgramSession::findIn<QTableView>(dialog, "tableView");
                // Counts the rows in the result table while the dialog is still open.
                rowsFound = found && found->model() ? found->model()->rowCount() : -1;
                m_session->screenshot(QStringLiteral("search"));
                ProgramSession::click(
                        ProgramSession::findIn<QPushButton>(dialog, "StopSearch_btn"));
            },
            SearchTimeoutMs);
    // Failed checks inside the handler only leave the lambda, so the next line asks whether any of
    // them failed.
    ProgramSession::click(m_session->widget<QToolButton>("StartFind_btn"));
    QVERIFY(!QTest::currentTestFailed());
    // All seven units must be listed, including the three that had no short address.
    QCOMPARE(rowsFound, DemoUnits);

    // Every unit now has a short address of its own, and the tree and the list show them.
    const QSet<int> onTheBus = Lookup::shortAddresses(m_session->bus());
    QCOMPARE(onTheBus.size(), DemoUnits);
    // The tree is filled after the dialog closes, so the check is polled.
    QVERIFY(ProgramSession::waitFor([&]() {
        return Lookup::addressesUnder(tree(), Lookup::treeRow(tree(), NodeItem::DevicesFolder))
                == onTheBus;
    }));
    // The bus page's device list must show the same addresses as the bus.
    QCOMPARE(Lookup::addressesListed(m_session->widget<QAbstractItemView>("DeviceTable")),
             onTheBus);
    m_session->screenshot(QStringLiteral("device-list"));
}

void tst_UserSession::readAllParametersOfTheLuminaire()
{
    // Loads the luminaire's page first, then ParamUpdate reads all of its parameters.
    selectInTree(NodeItem::DeviceNode, LuminaireUnit);
    const QStringList errors
            = ProgramSession::clickJob(m_session->widget<QToolButton>("ParamUpdate"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

    // Null if no unit has this short address.
    const sim::ControlGear *unit = Lookup::unitAt(m_session->bus(), LuminaireUnit);
    QVERIFY(unit);
    // The label lists the types in order, each followed by "; ", the last one included.
    QCOMPARE(m_session->widget<QLabel>("DeviceType")->text(),
             QStringLiteral("DT6; Part 250; Part 251; Part 252; Part 253; "));
    // Six pages: basic, DT6 and parts 250 to 253, the tabs the next step visits.
    QCOMPARE(m_session->widget<QTabWidget>("DevicePages")->count(), 6);
    // The label shows the GTIN as a decimal number, compared with the six bank bytes read as one
    // number.
    QCOMPARE(m_session->widget<QLabel>("GTIN")->text(),
             QString::number(bankNumber(*unit, 0, GtinLocation, GtinBytes)));
    // The slider's range must equal the unit's minimum and maximum levels, and its value the
    // unit's actual level.
    auto *light = m_session->widget<QAbstractSlider>("LightSlider");
    QCOMPARE(light->minimum(), int(unit->variables().minLevel));
    QCOMPARE(light->maximum(), int(unit->variables().maxLevel));
    QCOMPARE(light->value(), int(unit->actualLevel()));
    m_session->screenshot(QStringLiteral("device-page"));
}

void tst_UserSession::changeAndWriteAValueOnEveryPage()
{
    // Not const: the checks read the unit's variables after each write.
    sim::ControlGear *luminaire = Lookup::unitAt(m_session->bus(), LuminaireUnit);
    QVERIFY(luminaire);

    // The basic page: the fade rate one step up.
    showDeviceTab(QStringLiteral("基本设置(Part 102)"));
    auto *fadeRate = m_session->widget<QAbstractSlider>("FadeRateSlider");
    // The page must show the unit's value before it is changed.
    QCOMPARE(fadeRate->value(), int(luminaire->variables().fadeRate));
    // Computed before the key press; if the slider were already at its maximum, Key_Up would not
    // move it and the comparison would fail.
    const int newFadeRate = fadeRate->value() + 1;
    // The key goes to the slider only while it has focus.
    fadeRate->setFocus();
    QTest::keyClick(fadeRate, Qt::Key_Up);
    QCOMPARE(fadeRate->value(), newFadeRate);
    // Until the write, only the page has the new value; the unit still holds the old one.
    writeThisPage();
    QCOMPARE(int(luminaire->variables().fadeRate), newFadeRate);
    m_session->screenshot(QStringLiteral("basic-page"));

    // The LED page: the linear dimming curve.
    showDeviceTab(QStringLiteral("DT6设备(Part 207)"));
    auto *linear = m_session->widget<QRadioButton>("LineDimming");
    // Before the click, the radio button's state must agree with the unit's curve, 1 meaning
    // linear.
    QCOMPARE(linear->isChecked(), luminaire->variables().dimmingCurve == 1);
    // On its round mark: the button may be wider than its text.
    ProgramSession::click(linear, QPoint(linear->height() / 2, linear->height() / 2));
    QVERIFY(linear->isChecked());
    writeThisPage();
    QCOMPARE(int(luminaire->variables().dimmingCurve), 1);
    m_session->screenshot(QStringLiteral("led-page"));

    // The luminaire information page: the year of manufacture.
    showDeviceTab(QStringLiteral("灯具信息(Part 251)"));
    auto *year = m_session->widget<QSpinBox>("Year");
    // The spin box must show the byte the unit holds before the new year is typed.
    QCOMPARE(quint64(year->value()),
             bankNumber(*luminaire, LuminaireBank, YearLocation, 1));
    ProgramSession::typeInto(year, QString::number(ManufactureYear));
    writeThisPage();
    // The year must now be in the unit's bank, not only in the spin box.
    QCOMPARE(bankNumber(*luminaire, LuminaireBank, YearLocation, 1),
             quint64(ManufactureYear));
    m_session->screenshot(QStringLiteral("luminaire-page"));

    // The bus power supply, energy and diagnostics pages show what the unit reports.
    showDeviceTab(QStringLiteral("总线电源(Part 250)"));
    // These three pages are only shown and photographed; their loads go through showDeviceTab,
    // which fails on any load error.
    m_session->screenshot(QStringLiteral("bus-power-page"));
    showDeviceTab(QStringLiteral("能源管理(Part 252)"));
    m_session->screenshot(QStringLiteral("energy-page"));
    // The "&" in this title matches because showDeviceTab collapses the tab's "&&".
    showDeviceTab(QStringLiteral("诊断&维护(Part 253)"));
    m_session->screenshot(QStringLiteral("diagnostics-page"));

    // The colour page of the colour unit: the warmest colour temperature one mirek cooler.
    sim::ControlGear *colour = Lookup::unitAt(m_session->bus(), ColourUnit);
    QVERIFY(colour);
    // Selecting another unit loads its pages; the colour page exists only for a unit with colour
    // control.
    selectInTree(NodeItem::DeviceNode, ColourUnit);
    showDeviceTab(QStringLiteral("DT8设备(Part 209)"));
    auto *warmest = m_session->widget<QAbstractSlider>("TcWarmestLimitSlider");
    QCOMPARE(warmest->value(), int(colour->variables().tcWarmest));
    // Down lowers the slider by one, so the expected value is the old one minus 1.
    const int newWarmest = warmest->value() - 1;
    warmest->setFocus();
    QTest::keyClick(warmest, Qt::Key_Down);
    QCOMPARE(warmest->value(), newWarmest);
    writeThisPage();
    QCOMPARE(int(colour->variables().tcWarmest), newWarmest);
    m_session->screenshot(QStringLiteral("colour-page"));
}

void tst_UserSession::groupTwoUnitsByButtonAndByDragAndDrop()
{
    // The LED unit joins the group with its group button...
    selectInTree(NodeItem::DeviceNode, LedUnit);
    // The button's name is built from the group number: GroupButton_1.
    auto *button = m_session->widget<QPushButton>(
            qPrintable(QStringLiteral("GroupButton_%1").arg(GroupOfTheTwo)));
    // The unit must not already be in the group, so the click is what sets the bit.
    QVERIFY(button && !button->isChecked());
    ProgramSession::click(button);
    QVERIFY(button->isChecked());
    // 1u << 1 gives 2, the bit of group 1 in the group mask.
    const quint16 groupBit = quint16(1u << GroupOfTheTwo);
    QVERIFY(Lookup::unitAt(m_session->bus(), LedUnit)->variables().groups & groupBit);
    // Finds the group row by its group number, with no short address.
    const QModelIndex group = Lookup::treeRow(tree(), NodeItem::GroupNode, -1, GroupOfTheTwo);
    QVERIFY(group.isValid());
    // The tree must show the LED unit alone under the group.
    QCOMPARE(Lookup::addressesUnder(tree(), group), QSet<int>({LedUnit}));

    // ... and the colour unit is dragged from the devices folder onto the group.
    const QModelIndex devices = Lookup::treeRow(tree(), NodeItem::DevicesFolder);
    // The drop must add the colour unit to the group on the bus itself.
    ProgramSession::dragOnto(tree(), Lookup::childRow(tree(), devices, ColourUnit), group);
    QVERIFY(Lookup::unitAt(m_session->bus(), ColourUnit)->variables().groups & groupBit);
    // Expands the group row before its child addresses are read.
    qobject_cast<QTreeView *>(tree())->expand(group);
    // Both units must be listed under the group.
    QCOMPARE(Lookup::addressesUnder(tree(), group), QSet<int>({LedUnit, ColourUnit}));
    // No other unit joined.
    for (const int address : {LuminaireUnit, PlainUnit})
        QCOMPARE(Lookup::unitAt(m_session->bus(), address)->variables().groups, quint16(0));
    // Taken after the checks, with the group expanded.
    m_session->screenshot(QStringLiteral("group"));
}

void tst_UserSession::blinkOneUnit()
{
    // The bus page holds the device table and the blink controls.
    selectInTree(NodeItem::BusNode);
    auto *table = m_session->widget<QAbstractItemView>("DeviceTable");
    // Picks the plain unit's row in the device list, so only that unit is blinked.
    ProgramSession::clickItem(table, Lookup::listedRow(table, PlainUnit));
    auto *start = m_session->widget<QPushButton>("StartPosiniton_btn");
    // The start button must be enabled once a unit is selected.
    QVERIFY(start->isEnabled());
    // Interval of 1, typed before the start so that the waits below see several changes within
    // their limits.
    ProgramSession::typeInto(m_session->widget<QSpinBox>("IntervalTime"), QStringLiteral("1"));

    const sim::ControlGear *unit = Lookup::unitAt(m_session->bus(), PlainUnit);
    ProgramSession::click(start);
    // While blinking, the button shows its stop text and the tree is disabled.
    QCOMPARE(start->text(), QStringLiteral("停止"));
    QVERIFY(!tree()->isEnabled());
    // Off and at its maximum in turn.
    QVERIFY(ProgramSession::waitFor([&]() { return unit->actualLevel() == 0; }));
    QVERIFY(ProgramSession::waitFor(
            [&]() { return unit->actualLevel() == unit->variables().maxLevel; }));
    QVERIFY(ProgramSession::waitFor([&]() { return unit->actualLevel() == 0; }));
    m_session->screenshot(QStringLiteral("blink"));

    // The second click stops the blinking.
    ProgramSession::click(start);
    // Stopping brings back the start text and the tree, and leaves the unit at 0.
    QCOMPARE(start->text(), QStringLiteral("开始"));
    QVERIFY(tree()->isEnabled());
    QCOMPARE(int(unit->actualLevel()), 0);
}

void tst_UserSession::sendAConsoleCommand()
{
    // Opens the debugging toolbar, where the console's controls are.
    ProgramSession::click(m_session->widget<QPushButton>("ToolBar_debug"));
    auto *command = m_session->widget<QComboBox>("Instructions102Select");
    // findText returns -1 if the entry is missing, and setCurrentIndex(-1) then leaves no command
    // selected.
    command->setCurrentIndex(command->findText(QStringLiteral("QUERY ACTUAL LEVEL")));
    // Entry 0 of the addressing choice, paired with the short address typed next.
    m_session->widget<QComboBox>("AddressingSelect")->setCurrentIndex(0);
    ProgramSession::typeInto(m_session->widget<QSpinBox>("AddressInput"), QString::number(LedUnit));
    ProgramSession::click(m_session->widget<QPushButton>("SendInstructionButton"));
    // The answer field must show the level the unit reports; nothing has changed it since the
    // blink step left it at 0.
    QCOMPARE(m_session->widget<QSpinBox>("InstructionACK")->value(),
             int(Lookup::unitAt(m_session->bus(), LedUnit)->actualLevel()));
    m_session->screenshot(QStringLiteral("console"));
}

void tst_UserSession::runAThreeEntrySequenceLoop()
{
    // RECALL MAX LEVEL, then OFF, then QUERY ACTUAL LEVEL, so each pass ends with the unit off and
    // asked for its level.
    const QStringList commands {QStringLiteral("RECALL MAX LEVEL"), QStringLiteral("OFF"),
                                QStringLiteral("QUERY ACTUAL LEVEL")};
    // The frames of the three commands to the LED unit's short address.
    const QList<quint32> frames {0x0105, 0x0100, 0x01A0};
    // Clearing first makes the table hold exactly these three entries.
    ProgramSession::click(m_session->widget<QToolButton>("ClearInstructions"));
    auto *command = m_session->widget<QComboBox>("Instructions102Select");
    for (const QString &name : commands) {
        command->setCurrentIndex(command->findText(name));
        ProgramSession::click(m_session->widget<QToolButton>("AddInstruction"));
    }
    auto *sequence = m_session->widget<QAbstractItemView>("InstructionTableView");
    // Three commands give three rows.
    QCOMPARE(sequence->model()->rowCount(), commands.size());

    // Each entry runs twice, so six frames are expected.
    const int passes = 2;
    ProgramSession::typeInto(m_session->widget<QSpinBox>("ExecuteCount"), QString::number(passes));
    // Selects the first entry before the loop is started.
    ProgramSession::clickItem(sequence, sequence->model()->index(0, 0));
    // Clearing the bus log means only the frames of this loop are counted.
    m_session->bus().clearLog();
    auto *loop = m_session->widget<QToolButton>("LoopExecute");
    // The button stays checked while the loop runs and unchecks itself when it ends.
    ProgramSession::click(loop);
    QVERIFY(loop->isChecked());
    // The loop must end by itself within a minute.
    QVERIFY(ProgramSession::waitFor([&]() { return !loop->isChecked(); }, JobTimeoutMs));

    QList<quint32> sent;
    for (const sim::SimBus::LogEntry &entry : m_session->bus().log()) {
        // Only 16-bit frames are kept; log entries of any other width are left out.
        if (entry.bits == 16)
            sent.append(entry.frame);
    }
    // Six frames: the three in order, then the same three again.
    QCOMPARE(sent, frames + frames);
    // The last OFF leaves the unit at 0, and the query after it does not change the level.
    QCOMPARE(int(Lookup::unitAt(m_session->bus(), LedUnit)->actualLevel()), 0);
    m_session->screenshot(QStringLiteral("sequence"));
}

void tst_UserSession::dimAllUnitsFromTheQuickDimmingDialog()
{
    // Quick dimming is one of the device management tools.
    ProgramSession::click(m_session->widget<QPushButton>("ToolBar_device"));
    // The dialog is not modal, so it is found among the top-level widgets instead of through
    // onNextModal.
    ProgramSession::click(m_session->widget<QToolButton>("QuickDimming"));
    // Stays null until a visible quick-dimming window appears.
    QWidget *dialog = nullptr;
    QVERIFY(ProgramSession::waitFor([&]() {
        // With several matches, the last visible one found is used.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QuickDimming") && top->isVisible())
                dialog = top;
        }
        // The wait fails if no visible dialog appears.
        return dialog != nullptr;
    }));

    // It opens on broadcast: every unit on the bus follows.
    ProgramSession::click(ProgramSession::findIn<QAbstractButton>(dialog, "MaxLightLevel"));
    // Polled, since the units reach the new level after the click has returned.
    QVERIFY(ProgramSession::waitFor([&]() {
        return everyUnit(m_session->bus(), [](const sim::ControlGear &unit) {
            return unit.actualLevel() == unit.variables().maxLevel;
        });
    }));

    // The percentage is typed as text, as the user would type it.
    ProgramSession::typeInto(ProgramSession::findIn<QDoubleSpinBox>(dialog, "LightValue"),
                             QLatin1String(HalfLightPercent));
    QVERIFY(ProgramSession::waitFor([&]() {
        return everyUnit(m_session->bus(), [](const sim::ControlGear &unit) {
            const sim::ControlGear::Variables v = unit.variables();
            // For a unit with maxLevel 200 the expected level is 200; with minLevel 240 it is 240;
            // otherwise it is 229.
            return unit.actualLevel() == std::clamp<int>(HalfLightLevel, v.minLevel, v.maxLevel);
        });
    }));
    auto *slider = ProgramSession::findIn<QAbstractSlider>(dialog, "LightSlider");
    QVERIFY(slider);
    // The slider shows the requested 229 itself, not the clamped levels of the units.
    QCOMPARE(slider->value(), HalfLightLevel);
    QVERIFY(HalfLightLevel < MaxArcLevel);
    m_session->screenshot(QStringLiteral("quick-dimming"));

    // The exit button must hide the dialog.
    ProgramSession::click(ProgramSession::findIn<QAbstractButton>(dialog, "ExitButton"));
    QVERIFY(ProgramSession::waitFor([&]() { return !dialog->isVisible(); }));
}

void tst_UserSession::readAMemoryBankIntoTheBankTable()
{
    // The bank editor is one of the debugging tools.
    ProgramSession::click(m_session->widget<QPushButton>("ToolBar_debug"));
    auto *bankEditor = m_session->widget<QToolButton>("BankToolButton");
    // Toggles the editor open; the button stays checked while it is open.
    ProgramSession::click(bankEditor);
    QVERIFY(bankEditor->isChecked());
    // Selected after the editor opens, so the editor reads from the luminaire.
    selectInTree(NodeItem::DeviceNode, LuminaireUnit);
    // 16 locations, 0 to 15, read in one job.
    const int length = 16;
    ProgramSession::typeInto(m_session->widget<QSpinBox>("BankNumberSelect"), QStringLiteral("0"));
    ProgramSession::typeInto(m_session->widget<QSpinBox>("StartAddress"), QStringLiteral("0"));
    ProgramSession::typeInto(m_session->widget<QSpinBox>("BankOperLength"),
                             QString::number(length));
    // Fails on any error of the read job.
    const QStringList errors = ProgramSession::clickJob(m_session->widget<QToolButton>("BankRead"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

    auto *table = m_session->widget<QAbstractItemView>("Bank_TableView");
    // The unit's bank 0, read from the simulated unit to compare with the table.
    const sim::MemoryBank bank = Lookup::unitAt(m_session->bus(), LuminaireUnit)->bank(0);
    // Every location from 0 to 15 must show the unit's byte, except the reserved one.
    for (int location = 0; location < length; ++location) {
        // Location 1 of bank 0 is reserved: the unit gives no answer there.
        const QString expected = location == ReservedLocation
                ? QStringLiteral("?")
                : QStringLiteral("%1").arg(bank.at(location), 2, 16, QLatin1Char('0')).toUpper();
        // The table's first row holds the locations read, location n in column n.
        QCOMPARE(table->model()->index(0, location).data().toString(), expected);
    }
    m_session->screenshot(QStringLiteral("bank-table"));
    // Puts the editor and the toolbar back as they were before this step.
    ProgramSession::click(bankEditor);
    ProgramSession::click(m_session->widget<QPushButton>("ToolBar_device"));
}

void tst_UserSession::saveTheProject()
{
    QString message;
    // Set before the click, so the save dialog gets this path without a user.
    m_session->onNextFileDialog(projectPath());
    // The next message box's text is stored in message.
    m_session->onNextMessage(&message);
    ProgramSession::click(m_session->widget<QToolButton>("ProjectSaveButton"));
    // The confirmation text must match, and the file must exist at the path.
    QCOMPARE(message, QStringLiteral("工程数据保存成功!"));
    QVERIFY(QFile::exists(projectPath()));
}

void tst_UserSession::switchTheLanguageToEnglish()
{
    auto *language = m_session->widget<QToolButton>("ToolBar_language");
    QVERIFY(language);
    // Set before the click, so the language menu is answered as soon as it pops up.
    m_session->onNextPopup(
            [](QMenu *menu) { ProgramSession::chooseMenuEntry(menu, QStringLiteral("English")); });
    // The arrow part of the button opens the language menu.
    ProgramSession::click(language, QPoint(language->width() - 4, language->height() / 2));
}

void tst_UserSession::seeTheRestartedProgramInEnglish()
{
    // The restarted program must reach the interface again, as the first start did.
    seeTheProgramConnectedToTheInterface();
    auto *language = m_session->widget<QToolButton>("ToolBar_language");
    QVERIFY(language && language->menu());
    // Collects every checked language entry; English must be the only one.
    QStringList checked;
    for (QAction *action : language->menu()->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    QCOMPARE(checked, QStringList {QStringLiteral("English")});
    // Every pass opens the interface anew.
    QVERIFY(m_session->interface().openCount() >= 2);
}

void tst_UserSession::importTheProjectAgain()
{
    // The restarted program knows no unit until the project is imported.
    QVERIFY(Lookup::addressesUnder(tree(), Lookup::treeRow(tree(), NodeItem::DevicesFolder))
                    .isEmpty());
    QString message;
    // The same path the save used, resolved in the same current folder.
    m_session->onNextFileDialog(projectPath());
    m_session->onNextMessage(&message);
    ProgramSession::click(m_session->widget<QToolButton>("ProjectImportButton"));
    // A failed import shows a different text, and the checks below then fail.
    QCOMPARE(message, QStringLiteral("工程数据导入成功!"));

    // The devices come back with the addresses the units hold on the bus.
    QCOMPARE(Lookup::addressesUnder(tree(), Lookup::treeRow(tree(), NodeItem::DevicesFolder)),
             Lookup::shortAddresses(m_session->bus()));
    // Group 1 must again hold the LED and colour units from the first pass.
    const QModelIndex group = Lookup::treeRow(tree(), NodeItem::GroupNode, -1, GroupOfTheTwo);
    QCOMPARE(Lookup::addressesUnder(tree(), group), QSet<int>({LedUnit, ColourUnit}));
    m_session->screenshot(QStringLiteral("project-imported"));
}

void tst_UserSession::closeTheProgram()
{
    // Pressing the window's close button ends the last pass.
    ProgramSession::click(m_session->widget<QToolButton>("CloseButton"));
}

// QTEST_APPLESS_MAIN does not create an application object of its own.
QTEST_APPLESS_MAIN(tst_UserSession)
#include "tst_usersession.moc"
