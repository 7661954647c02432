// Command sequences on a simulated installation: the entries the console adds, that an entry
// brings its command back into the console so that editing, moving and removing keep what it
// sends, the step and the timed loop with their recorded answers, and the sequence files,
// hostile ones included.

#include "helper_consolewindow.h"

#include "console/jsonmodel.h"
#include "console/sequenceentry.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Device-type choices given to compose() as deviceType and written as devType into hand-made file
// entries; chooseCommand picks its command list by this value.
const int Standard = 0;
const int LedModule = 1;
const int ColourControl = 2;
const int Occupancy = 3;
// Addressing modes given to setAddressing() and stored as addressing in file entries; one set of
// numbers serves both, so a file entry with addressing 4 has none of these four modes.
const int Short = 0;
const int Group = 1;
const int Unaddressed = 2;
const int Broadcast = 3;

// Upper bound for waiting until a loop run unchecks its button. Runs with delays and several
// passes can take longer than the 5 s default of the QTRY macros.
const int LoopTimeoutMs = 10000;
// Runs of a send-twice pair: one whose copies a busy machine held apart past the unit's
// window now and then is run again.
const int PairAttempts = 5;

// One row of the table as (name, code, param).
using Row = QPair<QString, qint64>;

// Reduces the table to (name, code) pairs, one per model row and in model order, so whole tables
// can be compared with one QCOMPARE. Fields such as ack, delay or param are not included and are
// read with valueAt().
QList<Row> rows(const JsonModel *model)
{
    QList<Row> result;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QJsonObject entry = model->entry(row);
        result.append({SequenceEntry::text(entry, SequenceEntry::Name),
                       SequenceEntry::integer(entry, SequenceEntry::Code)});
    }
    return result;
}

// Reads one integer field of a row's entry by its SequenceEntry key; the tests use it for code,
// ack, delay and param.
qint64 valueAt(const JsonModel *model, int row, const char *key)
{
    return SequenceEntry::integer(model->entry(row), key);
}

// Wraps a value as the data of an object with the header fields a sequence file carries. Tests
// change filetype or remove data afterwards to build files the loader must refuse.
QJsonObject sequenceFile(const QJsonValue &data)
{
    return QJsonObject {{"magic", "Lumora DALI commissioning file"},
                        {"version", "1.0.0"},
                        {"filetype", 2},
                        {"data", data}};
}

// True only if the file opened for writing and a non-empty document went out. Callers QVERIFY the
// result, so a failed write stops the test before it loads an old file of the same name.
bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// The steps of a sequence file as it is on disk.
QJsonArray stepsInFile(const QString &path)
{
    // A file that cannot be opened gives an empty array. So does one that is not a JSON object or
    // has no data key, because the null document yields an empty object and an undefined value. A
    // later comparison then fails rather than crashing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("data")).toArray();
}

} // namespace

// Drives one ConsoleWindow shared by every test function. init() clears the table before each
// test, so each test starts from an empty sequence, no send delay and an execute count of 5.
class tst_MainWindowSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void addInsertsPreparationsBeforeTheCommand_data();
    void addInsertsPreparationsBeforeTheCommand();
    void selectedEntryComposesItsCodeAgain_data();
    void selectedEntryComposesItsCodeAgain();
    void sendTwiceCommandRepeatsWithinTheWindow();
    void moveAndRemoveKeepCodesAndButtons();
    void stepRecordsTheAnswerAndMovesOn();
    void loopRunsItsPassesAndRecordsAnswers();
    void loopStopsWhenReleased_data();
    void loopStopsWhenReleased();
    void loopBrokenByTheBusStopsAndNamesTheStep_data();
    void loopBrokenByTheBusStopsAndNamesTheStep();
    void loopThatCannotSendSaysSoBeforeItStarts();
    void filesSaveAndLoadTheTable();
    void stepsThatAreNoListAreRefused_data();
    void stepsThatAreNoListAreRefused();
    void entriesNotShowingWhatTheySendAreRefused_data();
    void entriesNotShowingWhatTheySendAreRefused();
    void handWrittenEntryShowsAndSendsItsFrame();
    void itemsNotSentAreSavedAsInTheFile_data();
    void itemsNotSentAreSavedAsInTheFile();

private:
    // Composes a command on the console; the register values are typed into checked boxes.
    void compose(int tab, int deviceType, const QString &command, int addressing, int address,
                 bool twice = false);
    // compose() followed by AddInstruction; the register boxes keep whatever values they already
    // hold.
    void add(int tab, int deviceType, const QString &command, int addressing, int address);

    // Lives for the whole run, so the simulated bus and interface state it holds carries over
    // between tests. Tests that unplug the interface therefore plug it in again and wait for the
    // link.
    std::unique_ptr<ConsoleWindow> m_console;
};

void tst_MainWindowSequence::initTestCase()
{
    m_console = std::make_unique<ConsoleWindow>();
    // Every test needs a live link; if none comes up, the whole case stops here.
    QVERIFY(m_console->waitForLink());
}

void tst_MainWindowSequence::init()
{
    // Empties the table, so row indices in each test count from 0.
    m_console->click("ClearInstructions");
    // No send delay keeps loop runs short; the tests that check delays set their own.
    m_console->widget<QSpinBox>("SendDelay")->setValue(0);
    // The count of 5 is what loopThatCannotSendSaysSoBeforeItStarts expects to find unchanged
    // after a refused start.
    m_console->widget<QSpinBox>("ExecuteCount")->setValue(5);
    // Drops requests left by earlier tests, so each comparison sees only its own frames.
    m_console->takeRequests();
}

void tst_MainWindowSequence::cleanupTestCase()
{
    // Releases the window while the test application still exists.
    m_console.reset();
}

// Sets addressing, picks the command and sets the send-twice box; nothing is added to the table
// until AddInstruction is clicked.
void tst_MainWindowSequence::compose(int tab, int deviceType, const QString &command,
                                     int addressing, int address, bool twice)
{
    m_console->setAddressing(addressing, address);
    // A failing QVERIFY2 returns only from this helper, not from the calling test. The test is
    // still marked failed, and the message names the command that could not be chosen.
    QVERIFY2(m_console->chooseCommand(tab, deviceType, command), qPrintable(command));
    // Always set, so a true left over from an earlier compose does not carry into this one.
    m_console->widget<QCheckBox>("Retransfer")->setChecked(twice);
}

void tst_MainWindowSequence::add(int tab, int deviceType, const QString &command, int addressing,
                                 int address)
{
    compose(tab, deviceType, command, addressing, address);
    m_console->click("AddInstruction");
}

// Each row adds `existing` broadcast OFF rows and selects `current`. It then adds one command and
// lists the rows expected to be inserted from firstAdded on, plus the row that must be current
// afterwards.
void tst_MainWindowSequence::addInsertsPreparationsBeforeTheCommand_data()
{
    QTest::addColumn<int>("existing"); // rows already there
    QTest::addColumn<int>("current");  // -1: none
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<QList<Row>>("added"); // where they land, from the first inserted row
    QTest::addColumn<int>("firstAdded");
    QTest::addColumn<int>("newCurrent");

    // Empty table with nothing current. The DTR0 preparation lands at row 0 and the command at row
    // 1, and the command row becomes current. DTR0 holds 0x11, hence 0xA311.
    QTest::newRow("DTR0 first, into an empty table")
            << 0 << -1 << 0 << Standard << "SET SCENE 0" << false
            << QList<Row> {{"DTR0 (data)", 0xA311}, {"SET SCENE 0", 0x0540}} << 0 << 1;
    // With 5 rows and row 1 current, the four new rows go in at rows 2 to 5, right after the
    // current row. DTR0 gets 0x11 and DTR1 gets 0x22, which end their codes. The command appears
    // twice because twice is set, and its last copy, at row 5, becomes current.
    QTest::newRow("DTR0, DTR1 and a command sent twice, after row 1")
            << 5 << 1 << 0 << Standard << "READ MEMORY LOCATION(DTR1, DTR0)" << true
            << QList<Row> {{"DTR0 (data)", 0xA311},
                           {"DTR1 (data)", 0xC322},
                           {"READ MEMORY LOCATION(DTR1, DTR0)", 0x05C5},
                           {"READ MEMORY LOCATION(DTR1, DTR0)", 0x05C5}}
            << 2 << 5;
    // The LED module command gets an ENABLE DEVICE TYPE row, ending in 06, between DTR0 and the
    // command pair; 3 is the second copy of the command.
    QTest::newRow("LED module command enables device type 6")
            << 0 << -1 << 0 << LedModule << "SELECT DIMMING CURVE" << true
            << QList<Row> {{"DTR0 (data)", 0xA311},
                           {"ENABLE DEVICE TYPE (data)", 0xC106},
                           {"SELECT DIMMING CURVE", 0x05E3},
                           {"SELECT DIMMING CURVE", 0x05E3}}
            << 0 << 3;
    // One existing row with row 0 current: ENABLE DEVICE TYPE ending in 08 goes to row 1 and
    // ACTIVATE to row 2. No register row is added.
    QTest::newRow("colour control command enables device type 8")
            << 1 << 0 << 0 << ColourControl << "ACTIVATE" << false
            << QList<Row> {{"ENABLE DEVICE TYPE (data)", 0xC108}, {"ACTIVATE", 0x05E2}} << 1 << 2;
    // On tab 1 the register rows are 24-bit frames. DTR1 gets 0x22 and DTR2 gets 0x33, which end
    // their codes, and no DTR0 row is inserted for this command.
    QTest::newRow("24-bit registers")
            << 0 << -1 << 1 << Standard << "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)" << false
            << QList<Row> {{"DTR1 (data)", 0xC13122},
                           {"DTR2 (data)", 0xC13233},
                           {"ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)", 0x05FE19}}
            << 0 << 2;
}

void tst_MainWindowSequence::addInsertsPreparationsBeforeTheCommand()
{
    QFETCH(int, existing);
    QFETCH(int, current);
    QFETCH(int, tab);
    QFETCH(int, deviceType);
    QFETCH(QString, command);
    QFETCH(bool, twice);
    QFETCH(QList<Row>, added);
    QFETCH(int, firstAdded);
    QFETCH(int, newCurrent);

    ConsoleWindow &console = *m_console;
    // Fills the table with broadcast OFF rows; each add leaves its new row current.
    for (int i = 0; i < existing; ++i)
        add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);
    // Only rows with a current value select one; the new rows are then inserted right after it.
    if (current >= 0)
        console.selectRow(current);
    const QList<Row> before = rows(console.sequence());

    // Short address 2 throughout; compose() also sets the send-twice box from the row.
    compose(tab, deviceType, command, Short, 2, twice);
    // Sets DTR0, DTR1 and DTR2 to 0x11, 0x22 and 0x33 (0x11 times 1, 2 and 3). Each value must
    // come back as the low byte of its own preparation row.
    for (int dtr = 0; dtr < 3; ++dtr)
        console.widget<QSpinBox>(QStringLiteral("DTR%1Input").arg(dtr).toLatin1())
                ->setValue(0x11 * (dtr + 1));
    console.click("AddInstruction");

    // The expected table is the earlier one with the listed rows inserted at firstAdded; rows
    // before and after keep their order.
    QList<Row> expected = before;
    for (int i = 0; i < added.size(); ++i)
        expected.insert(firstAdded + i, added.at(i));
    QCOMPARE(rows(console.sequence()), expected);
    QCOMPARE(console.currentRow(), newCurrent);
    const JsonModel *model = console.sequence();
    for (int row = firstAdded; row < firstAdded + added.size(); ++row) {
        // A newly added row has not been sent, so each inserted row holds AckTimeout as its
        // answer.
        QCOMPARE(valueAt(model, row, SequenceEntry::Ack), qint64(SequenceEntry::AckTimeout));
        // agreement() checks an entry's code against its name, addressing and data. Every row the
        // console makes must pass, because loaded files are refused by the same test.
        QVERIFY(SequenceEntry::agreement(model->entry(row)) == SequenceEntry::Agreement::Agrees);
    }
    // The first inserted row's param is the low byte of its code. For DTR0 with 0x11 that is
    // 0xA311 & 0xFF = 0x11; in the colour row, ENABLE DEVICE TYPE gives 0xC108 & 0xFF = 0x08.
    QCOMPARE(valueAt(model, firstAdded, SequenceEntry::Param), added.first().second & 0xFF);
    // A table with rows enables stepping, looping and removing.
    for (const char *button : {"StepExecute", "LoopExecute", "RemoveInstruction"})
        QVERIFY2(console.widget<QWidget>(button)->isEnabled(), button);
}

// Each row composes one command with its addressing and optional data, and gives the code the
// added entry must hold.
void tst_MainWindowSequence::selectedEntryComposesItsCodeAgain_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("addressing");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("data"); // level, data byte or instance entry; -1 none
    QTest::addColumn<qint64>("code");

    // DAPC takes its level from the slider, not the data box: 128 is the low byte 0x80 of 0x0A80.
    QTest::newRow("DAPC") << 0 << Standard << "DAPC" << Short << 5 << 128 << qint64(0x0A80);
    QTest::newRow("group") << 0 << Standard << "RECALL MAX LEVEL" << Group << 7 << -1
                           << qint64(0x8F05);
    QTest::newRow("16-bit to units without address")
            << 0 << Standard << "OFF" << Unaddressed << 0 << -1 << qint64(0xFD00);
    QTest::newRow("16-bit special")
            << 0 << Standard << "DTR0 (data)" << Broadcast << 0 << 0x55 << qint64(0xA355);
    QTest::newRow("LED module code shared with colour control")
            << 0 << LedModule << "QUERY DIMMING CURVE" << Short << 3 << -1 << qint64(0x07EE);
    QTest::newRow("24-bit to units without address")
            << 1 << Standard << "QUERY DEVICE STATUS" << Unaddressed << 0 << -1 << qint64(0xFDFE30);
    QTest::newRow("24-bit broadcast")
            << 1 << Standard << "QUERY DEVICE STATUS" << Broadcast << 0 << -1 << qint64(0xFFFE30);
    QTest::newRow("24-bit group") << 1 << Standard << "QUERY DEVICE STATUS" << Group << 9 << -1
                                  << qint64(0x93FE30);
    // Instance rows on tab 1 use instance number index 3 and pick the instance addressing choice
    // by data. Indices 1, 6, 7 and 8 give four different middle bytes for one command.
    QTest::newRow("instance group 3")
            << 1 << Standard << "QUERY INSTANCE TYPE" << Short << 1 << 1 << qint64(0x038380);
    QTest::newRow("feature on instance broadcast level")
            << 1 << Standard << "QUERY INSTANCE TYPE" << Short << 1 << 6 << qint64(0x03FD80);
    QTest::newRow("instance broadcast")
            << 1 << Standard << "QUERY INSTANCE TYPE" << Short << 1 << 7 << qint64(0x03FF80);
    QTest::newRow("feature on device level")
            << 1 << Standard << "QUERY INSTANCE TYPE" << Short << 1 << 8 << qint64(0x03FC80);
    QTest::newRow("occupancy sensor's own code")
            << 1 << Occupancy << "SET REPORT TIMER (DTR0)" << Short << 2 << 0 << qint64(0x050322);
}

void tst_MainWindowSequence::selectedEntryComposesItsCodeAgain()
{
    QFETCH(int, tab);
    QFETCH(int, deviceType);
    QFETCH(QString, command);
    QFETCH(int, addressing);
    QFETCH(int, address);
    QFETCH(int, data);
    QFETCH(qint64, code);

    ConsoleWindow &console = *m_console;
    compose(tab, deviceType, command, addressing, address);
    // A data value of -1 leaves every data input as it is.
    if (data >= 0) {
        if (command == QLatin1String("DAPC")) {
            console.widget<QSlider>("LightSlider_2")->setValue(data);
        } else if (tab == 0) {
            console.widget<QSpinBox>("InstructionParam")->setValue(data);
        } else {
            // The instance number index is fixed at 3; only the addressing choice varies between
            // rows.
            console.widget<QComboBox>("InstanceNumber")->setCurrentIndex(3);
            console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(data);
        }
    }
    console.click("AddInstruction");
    // Preparations go in before the command and the command row becomes current, so this is the
    // command's own row, not the first inserted row.
    const int row = console.currentRow(); // after its preparations
    QCOMPARE(valueAt(console.sequence(), row, SequenceEntry::Code), code);
    // What the console makes, preparations included, is what a sequence file may hold.
    for (int i = 0; i <= row; ++i)
        QVERIFY(SequenceEntry::agreement(console.sequence()->entry(i))
                == SequenceEntry::Agreement::Agrees);

    // Another command on the other tab, with other inputs, in the row below.
    add(1 - tab, Standard, tab == 0 ? "QUERY INSTANCE STATUS" : "DAPC", Short, 63);
    // The other entry's code is kept to check that editing it later leaves it unchanged.
    const int otherRow = console.currentRow();
    const qint64 other = valueAt(console.sequence(), otherRow, SequenceEntry::Code);
    // Moves the instance inputs away from both entries' values, so selecting the first row must
    // set them again for its frame to come out right.
    console.widget<QComboBox>("InstanceNumber")->setCurrentIndex(30);
    console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(2);

    // Selecting a row brings its entry back into the console. It switches to the entry's tab and
    // sets the inputs, so the frame composed from them equals the stored code.
    console.selectRow(row);
    QCOMPARE(console.widget<QTabWidget>("InstructionTabView")->currentIndex(), tab);
    QCOMPARE(qint64(console.composedFrame()), code);
    // Edit writes the console's current command into the selected row. Because the inputs came
    // from that row, its name and code stay the same, and its answer is reset to AckTimeout.
    console.click("EditInstruction");
    QCOMPARE(rows(console.sequence()).at(row), Row(command, code));
    QCOMPARE(valueAt(console.sequence(), row, SequenceEntry::Ack),
             qint64(SequenceEntry::AckTimeout));

    // The same after the other entry had been selected and edited.
    console.selectRow(otherRow);
    // Editing the other row first loads its inputs into the console; the first row must still come
    // back whole when selected again.
    console.click("EditInstruction");
    QCOMPARE(valueAt(console.sequence(), otherRow, SequenceEntry::Code), other);
    console.selectRow(row);
    console.click("EditInstruction");
    QCOMPARE(valueAt(console.sequence(), row, SequenceEntry::Code), code);
}

void tst_MainWindowSequence::sendTwiceCommandRepeatsWithinTheWindow()
{
    // The unit takes a configuration command only when its copy follows within 100 ms: the
    // user's delay belongs after the pair, not between its copies.
    ConsoleWindow &console = *m_console;
    // A unit on the simulated bus whose fade time is read directly at the end.
    const int plainUnit = 3;
    const quint8 fadeTime = 5;
    sim::ControlGear *gear = console.bus->bus().gearAtShortAddress(plainUnit);
    QVERIFY(gear);
    // The fade time must differ at the start, so the final compare shows that the pair took
    // effect.
    QVERIFY(gear->variables().fadeTime != fadeTime);

    // A 200 ms delay, well past the unit's window, to show the delay is placed after the pair.
    console.widget<QSpinBox>("SendDelay")->setValue(200);
    compose(0, Standard, QStringLiteral("SET FADE TIME (DTR0)"), Short, plainUnit, true);
    // DTR0 is checked with the value 5, so its preparation is 0xA300 | 5 = 0xA305.
    console.setRegister(0, true, fadeTime);
    console.click("AddInstruction");
    const JsonModel *model = console.sequence();
    const QList<Row> expected {{"DTR0 (data)", 0xA300 | fadeTime},
                               {"SET FADE TIME (DTR0)", 0x072E},
                               {"SET FADE TIME (DTR0)", 0x072E}};
    QCOMPARE(rows(model), expected);
    // Only the last copy carries the delay: 0 on DTR0 and on the first copy, 200 on the second
    // copy.
    QCOMPARE(valueAt(model, 0, SequenceEntry::Delay), qint64(0));
    QCOMPARE(valueAt(model, 1, SequenceEntry::Delay), qint64(0));
    QCOMPARE(valueAt(model, 2, SequenceEntry::Delay), qint64(200));

    // Each copy goes out from the event loop, which a busy machine can hold up past the
    // window; a delay put between the copies would hold them apart on every run.
    auto *loop = console.widget<QToolButton>("LoopExecute");
    // Runs the loop until the fade time changes, at most PairAttempts times. Each run must still
    // send exactly the three frames in order, whether or not the unit took them.
    for (int run = 0; run < PairAttempts && gear->variables().fadeTime != fadeTime; ++run) {
        console.selectRow(0);
        // One pass per run, starting at row 0.
        console.widget<QSpinBox>("ExecuteCount")->setValue(1);
        // Clears earlier requests, so sent holds only this run's frames.
        console.takeRequests();
        loop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!loop->isChecked(), LoopTimeoutMs);
        QList<quint32> sent;
        for (const SentRequest &request : console.takeRequests())
            sent.append(request.data);
        QCOMPARE(sent, QList<quint32>({0xA300 | fadeTime, 0x072E, 0x072E}));
    }
    // Fails only if all five runs had their copies held apart.
    QCOMPARE(gear->variables().fadeTime, fadeTime);
}

void tst_MainWindowSequence::moveAndRemoveKeepCodesAndButtons()
{
    ConsoleWindow &console = *m_console;
    add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);
    add(1, Standard, QStringLiteral("QUERY DEVICE STATUS"), Unaddressed, 0);
    const QList<Row> added = rows(console.sequence());
    auto *up = console.widget<QWidget>("UpMoveInstruction");
    auto *down = console.widget<QWidget>("DownMoveInstruction");
    // After two adds the second row is current; it can move up but not down.
    QCOMPARE(console.currentRow(), 1);
    QVERIFY(up->isEnabled());
    QVERIFY(!down->isEnabled());

    // Up with the only move there is: the entry can come down again.
    console.click("UpMoveInstruction");
    QCOMPARE(console.currentRow(), 0);
    QCOMPARE(rows(console.sequence()), QList<Row>({added.at(1), added.at(0)}));
    QVERIFY(!up->isEnabled());
    QVERIFY(down->isEnabled());
    // Up on row 0 leaves the order as it is.
    console.click("UpMoveInstruction");
    QCOMPARE(rows(console.sequence()), QList<Row>({added.at(1), added.at(0)}));

    console.click("DownMoveInstruction");
    QCOMPARE(console.currentRow(), 1);
    QCOMPARE(rows(console.sequence()), added);
    QVERIFY(up->isEnabled());
    QVERIFY(!down->isEnabled());

    console.click("RemoveInstruction");
    QCOMPARE(rows(console.sequence()), QList<Row>({added.at(0)}));
    // With one row left, remove stays enabled.
    QVERIFY(console.widget<QWidget>("RemoveInstruction")->isEnabled());
    console.click("RemoveInstruction");
    QCOMPARE(console.sequence()->rowCount(), 0);
    // An empty table disables every row button and both run buttons.
    for (const char *button : {"RemoveInstruction", "UpMoveInstruction", "DownMoveInstruction",
                               "EditInstruction", "StepExecute", "LoopExecute"})
        QVERIFY2(!console.widget<QWidget>(button)->isEnabled(), button);
}

void tst_MainWindowSequence::loopRunsItsPassesAndRecordsAnswers()
{
    ConsoleWindow &console = *m_console;
    // A 15 ms delay after each entry keeps the run going long enough to see its running state.
    console.widget<QSpinBox>("SendDelay")->setValue(15);
    add(0, Standard, QStringLiteral("QUERY CONTROL GEAR PRESENT"), Short, 1); // answers
    add(0, Standard, QStringLiteral("QUERY CONTROL GEAR PRESENT"), Short, 9); // nobody there
    add(0, Standard, QStringLiteral("OFF"), Short, 3);                        // no answer asked
    console.selectRow(0);
    // Two passes from row 0.
    console.widget<QSpinBox>("ExecuteCount")->setValue(2);
    console.takeRequests();

    auto *count = console.widget<QSpinBox>("ExecuteCount");
    // Records every value the count box shows during the run.
    QSignalSpy shownCounts(count, QOverload<int>::of(&QSpinBox::valueChanged));
    auto *loop = console.widget<QToolButton>("LoopExecute");
    loop->click();
    // The button stays checked while the run lasts, and its text changes to the stop label.
    QVERIFY(loop->isChecked());
    QCOMPARE(loop->text(), QStringLiteral("停止执行"));
    // While running, the settings frame is hidden and editing, stepping, the count, load, save and
    // clear are disabled, so the table cannot change mid-run.
    QVERIFY(console.widget<QWidget>("InstructSettingFrame")->isHidden());
    for (const char *widget : {"InstructionEdit", "StepExecute", "ExecuteCount",
                               "InstructionSEQ_Load", "InstructionSEQ_Save", "ClearInstructions"})
        QVERIFY2(!console.widget<QWidget>(widget)->isEnabled(), widget);

    QTRY_VERIFY_WITH_TIMEOUT(!loop->isChecked(), LoopTimeoutMs);
    // One pass sends the three frames in row order. The second field is 0x01 for both queries and
    // 0x00 for OFF, which asks for no answer.
    const SentRequests once {SentRequest {16, 0x01, 0x0391, 0, 0, 0},
                             SentRequest {16, 0x01, 0x1391, 0, 0, 0},
                             SentRequest {16, 0x00, 0x0700, 0, 0, 0}};
    // Two passes send the pass twice, back to back.
    QCOMPARE(console.takeRequests(), once + once);
    // The passes left while it ran, then the count it was started with: 0 would mean a loop
    // without end the next time.
    QCOMPARE(shownCounts.size(), 2);
    // The first change shows 1 pass left after the first pass; the second puts back the starting
    // count of 2.
    QCOMPARE(shownCounts.at(0).at(0).toInt(), 1);
    QCOMPARE(count->value(), 2);
    QCOMPARE(console.currentRow(), 0);
    const JsonModel *model = console.sequence();
    // Answer column texts: a reply shows as 0xff, a query nobody answered shows the timeout text,
    // and a command that asks for nothing shows No ACK.
    QCOMPARE(model->index(0, JsonModel::AckColumn).data().toString(), QStringLiteral("0xff"));
    QCOMPARE(model->index(1, JsonModel::AckColumn).data().toString(),
             QStringLiteral("ACK Timeout"));
    QCOMPARE(model->index(2, JsonModel::AckColumn).data().toString(), QStringLiteral("No ACK"));

    // When the run ends, the button text, the frame and the controls are back as before.
    QCOMPARE(loop->text(), QStringLiteral("开始执行"));
    QVERIFY(!console.widget<QWidget>("InstructSettingFrame")->isHidden());
    for (const char *widget : {"InstructionEdit", "StepExecute", "ExecuteCount",
                               "InstructionSEQ_Load", "InstructionSEQ_Save", "ClearInstructions"})
        QVERIFY2(console.widget<QWidget>(widget)->isEnabled(), widget);

    // Started again as it stands, it runs its passes again and stops.
    loop->click();
    QTRY_VERIFY_WITH_TIMEOUT(!loop->isChecked(), LoopTimeoutMs);
    QCOMPARE(console.takeRequests(), once + once);
    // The count is 2 again, ready for another run.
    QCOMPARE(count->value(), 2);

    // A pass started on the last row runs that row only.
    console.selectRow(2);
    console.widget<QSpinBox>("ExecuteCount")->setValue(1);
    loop->click();
    QTRY_VERIFY_WITH_TIMEOUT(!loop->isChecked(), LoopTimeoutMs);
    // Row 2 is the last row, so a pass from it sends only OFF and does not wrap round to row 0.
    QCOMPARE(console.takeRequests(), SentRequests {once.at(2)});
    QCOMPARE(count->value(), 1);
}

void tst_MainWindowSequence::stepRecordsTheAnswerAndMovesOn()
{
    ConsoleWindow &console = *m_console;
    add(0, Standard, QStringLiteral("QUERY CONTROL GEAR PRESENT"), Short, 1); // answers
    add(0, Standard, QStringLiteral("OFF"), Short, 3);                        // no answer asked
    const JsonModel *model = console.sequence();
    console.selectRow(0);
    console.takeRequests();

    // One step sends the current row's frame once, stores the answer 0xFF and makes the next row
    // current.
    console.click("StepExecute");
    QCOMPARE(console.takeRequests(), SentRequests({SentRequest {16, 0x01, 0x0391, 0, 0, 0}}));
    QCOMPARE(valueAt(model, 0, SequenceEntry::Ack), qint64(0xFF));
    QCOMPARE(console.currentRow(), 1);

    // The last row wraps round to the first.
    console.click("StepExecute");
    QCOMPARE(console.takeRequests(), SentRequests({SentRequest {16, 0x00, 0x0700, 0, 0, 0}}));
    // OFF records NoAck rather than the timeout value, because it expects no answer.
    QCOMPARE(valueAt(model, 1, SequenceEntry::Ack), qint64(SequenceEntry::NoAck));
    QCOMPARE(console.currentRow(), 0);

    // Without an interface the entry keeps its answer and stays current.
    console.interface().unplug();
    // Waits for the status text that reports the interface gone, so the step below runs without a
    // link.
    QVERIFY(QTest::qWaitFor([&]() {
        return console.widget<QLabel>("StatusText")->text() == QStringLiteral("设备已断开");
    }));
    console.takeRequests();
    console.click("StepExecute");
    // No frame goes out, the stored answer stays and the current row does not move.
    QCOMPARE(console.takeRequests(), SentRequests());
    QCOMPARE(valueAt(model, 0, SequenceEntry::Ack), qint64(0xFF));
    QCOMPARE(console.currentRow(), 0);
    // Plugged in again so that later tests, which share this console, have a link.
    console.interface().plug();
    QVERIFY(console.waitForLink());
}

// A count of 0 runs until the button is released. 1000 passes would outlast the test, so both runs
// end by being released.
void tst_MainWindowSequence::loopStopsWhenReleased_data()
{
    QTest::addColumn<int>("passes");
    QTest::newRow("until released") << 0;
    QTest::newRow("stopped before its passes are done") << 1000;
}

void tst_MainWindowSequence::loopStopsWhenReleased()
{
    QFETCH(int, passes);

    ConsoleWindow &console = *m_console;
    // A 5 ms delay keeps passes short while the loop still takes some time.
    console.widget<QSpinBox>("SendDelay")->setValue(5);
    add(0, Standard, QStringLiteral("QUERY CONTROL GEAR PRESENT"), Short, 1);
    add(0, Standard, QStringLiteral("UP"), Short, 1);
    add(0, Standard, QStringLiteral("DOWN"), Short, 1);
    console.selectRow(0);
    console.widget<QSpinBox>("ExecuteCount")->setValue(passes);
    console.takeRequests();

    auto *loop = console.widget<QToolButton>("LoopExecute");
    loop->click();
    // Seven requests mean at least two passes of three frames have ended and a third has begun (2
    // × 3 + 1).
    QTRY_VERIFY_WITH_TIMEOUT(sentRequests(console.interface()).size() >= 7, LoopTimeoutMs);
    // The second click releases the button, which unchecks at once.
    loop->click();
    QVERIFY(!loop->isChecked());
    const int sent = sentRequests(console.interface()).size();
    // No frame may go out in the 100 ms after release.
    QTest::qWait(100);
    QCOMPARE(sentRequests(console.interface()).size(), sent);

    // Two passes at least have ended; the field shows what was left of the count.
    const int left = console.widget<QSpinBox>("ExecuteCount")->value();
    // With 0 the count stays 0. With 1000 it shows what was left, at most 998 after two passes.
    if (passes == 0)
        QCOMPARE(left, 0);
    else
        QVERIFY2(left > 0 && left <= passes - 2, qPrintable(QString::number(left)));
    const JsonModel *model = console.sequence();
    // Only the query gets 0xff; UP and DOWN ask for no answer.
    QCOMPARE(model->index(0, JsonModel::AckColumn).data().toString(), QStringLiteral("0xff"));
    QCOMPARE(model->index(1, JsonModel::AckColumn).data().toString(), QStringLiteral("No ACK"));
    QCOMPARE(model->index(2, JsonModel::AckColumn).data().toString(), QStringLiteral("No ACK"));
    // The settings frame comes back after a release too.
    QVERIFY(!console.widget<QWidget>("InstructSettingFrame")->isHidden());
}

// fault picks how the bus breaks, delivered is how many frames reach the bus log, and message is
// the exact text shown.
void tst_MainWindowSequence::loopBrokenByTheBusStopsAndNamesTheStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<QString>("message");

    // The third entry's frame never reaches the bus: the loop stops there, in its first pass.
    QTest::newRow("a frame lost mid-pass")
            << QStringLiteral("lost") << 2
            << QStringLiteral("循环执行已停止:第3条指令\"DOWN\"未能发送(-9),请检查DALI总线后重试!");
    // With no interface, nothing reaches the bus. The message names the first entry and carries
    // another code in its brackets.
    QTest::newRow("interface unplugged")
            << QStringLiteral("unplugged") << 0
            << QStringLiteral("循环执行已停止:第1条指令\"QUERY CONTROL GEAR PRESENT\"未能发送(-12),"
                              "请检查DALI总线后重试!");
}

void tst_MainWindowSequence::loopBrokenByTheBusStopsAndNamesTheStep()
{
    QFETCH(QString, fault);
    QFETCH(int, delivered);
    QFETCH(QString, message);

    ConsoleWindow &console = *m_console;
    add(0, Standard, QStringLiteral("QUERY CONTROL GEAR PRESENT"), Short, 1);
    add(0, Standard, QStringLiteral("UP"), Short, 1);
    add(0, Standard, QStringLiteral("DOWN"), Short, 1);
    add(0, Standard, QStringLiteral("OFF"), Short, 3);
    console.selectRow(0);
    // Three passes, to show that none of them is counted when the run breaks.
    console.widget<QSpinBox>("ExecuteCount")->setValue(3);
    // Row 2 holds the DOWN frame, so the interface is told to drop just that frame.
    const quint32 downFrame = quint32(console.sequence()->entry(2).value("code").toInt());
    if (fault == QLatin1String("lost")) {
        console.interface().loseRequestsOf(downFrame, 16);
    } else {
        console.interface().unplug();
        QVERIFY(QTest::qWaitFor([&]() {
            return console.widget<QLabel>("StatusText")->text() == QStringLiteral("设备已断开");
        }));
    }
    console.takeRequests();
    sim::SimBus &bus = console.bus->bus();
    // Clearing the log makes its size count only frames delivered during this run.
    bus.clearLog();

    // Collects the messages the console shows from here on.
    MessageCatcher catcher;
    auto *loop = console.widget<QToolButton>("LoopExecute");
    loop->click();
    // The broken run ends with exactly one message.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, LoopTimeoutMs);
    QVERIFY(!loop->isChecked());
    QCOMPARE(loop->text(), QStringLiteral("开始执行"));
    QCOMPARE(catcher.messages.at(0).title, QStringLiteral("指令序列执行"));
    QCOMPARE(catcher.messages.at(0).text, message);
    // Nothing goes out after the failed step, and no pass is counted for it.
    QTest::qWait(100);
    // In the lost case QUERY and UP reach the bus (2), DOWN does not and OFF is never sent. In the
    // unplugged case nothing arrives (0).
    QCOMPARE(bus.log().size(), delivered);
    // The count stays 3: the broken pass is not counted.
    QCOMPARE(console.widget<QSpinBox>("ExecuteCount")->value(), 3);
    QCOMPARE(catcher.messages.size(), 1);

    // Only the unplugged case needs the interface back.
    if (fault != QLatin1String("lost")) {
        console.interface().plug();
        QVERIFY(console.waitForLink());
    }
}

void tst_MainWindowSequence::loopThatCannotSendSaysSoBeforeItStarts()
{
    ConsoleWindow &console = *m_console;
    add(0, Standard, QStringLiteral("UP"), Short, 1);
    console.selectRow(0);
    TreeView *tree = console.tree();
    const QModelIndex selected = tree->currentIndex();
    // Clears the tree's current index so that no bus or device is selected; the loop must refuse
    // to start.
    tree->setCurrentIndex(QModelIndex());
    console.takeRequests();

    MessageCatcher catcher;
    auto *loop = console.widget<QToolButton>("LoopExecute");
    loop->click();
    QTRY_COMPARE(catcher.messages.size(), 1);
    QVERIFY(!loop->isChecked());
    QCOMPARE(catcher.messages.at(0).title, QStringLiteral("指令序列执行"));
    QCOMPARE(catcher.messages.at(0).text,
             QStringLiteral("无法执行:请先在设备树中选择总线或设备!"));
    QTest::qWait(100);
    QCOMPARE(console.takeRequests(), SentRequests());
    // The count keeps the 5 from init() because the loop never started.
    QCOMPARE(console.widget<QSpinBox>("ExecuteCount")->value(), 5);
    // Puts the tree selection back for later tests.
    tree->setCurrentIndex(selected);
}

void tst_MainWindowSequence::filesSaveAndLoadTheTable()
{
    ConsoleWindow &console = *m_console;
    // An absolute path in the working folder, used both as the file and to check where the next
    // dialog opens.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("steps.seq"));
    add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);
    add(1, Standard, QStringLiteral("QUERY DEVICE STATUS"), Short, 4);
    // The table as it is saved, to compare with what loads later.
    const QJsonArray saved = console.sequence()->array();

    PromptAnswers prompts;
    MessageCatcher catcher;
    // Answers the three file prompts in order. Save gets path, save as gets no path and is
    // cancelled, and the save after it gets path again.
    prompts.answers = QStringList {path, QString(), path};
    console.click("InstructionSEQ_Save");
    QTRY_COMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.messages.at(0).title, QStringLiteral("指令序列保存"));
    QCOMPARE(catcher.messages.at(0).text, QStringLiteral("指令序列保存成功!"));
    // The first prompt is a save dialog filtering .seq files.
    QCOMPARE(prompts.asked.at(0).mode, FilePrompt::Save);
    QCOMPARE(prompts.asked.at(0).filter, QStringLiteral("instruction seq File(*.seq)"));

    // Save as, cancelled: the next dialog starts in the home folder.
    auto *save = console.widget<QToolButton>("InstructionSEQ_Save");
    // Emitting triggered with the menu's second action runs save as without opening the popup
    // menu.
    emit save->triggered(save->menu()->actions().at(1));
    QCOMPARE(prompts.asked.at(1).title, QStringLiteral("另存为"));
    // Save as opens at the path saved last.
    QCOMPARE(prompts.asked.at(1).directory, path);
    // The menu's first action is plain save. After the cancelled save as, it asks again, starting
    // in the home folder, and saves to path, which gives the second message.
    emit save->triggered(save->menu()->actions().at(0));
    QCOMPARE(prompts.asked.at(2).title, QStringLiteral("指令序列保存"));
    QCOMPARE(prompts.asked.at(2).directory, QDir::homePath());
    QTRY_COMPARE(catcher.messages.size(), 2);

    // Clears the table, then loads from path.
    console.click("ClearInstructions");
    prompts.answers = QStringList {path};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 3);
    QCOMPARE(catcher.messages.at(2).title, QStringLiteral("指令序列加载"));
    QCOMPARE(catcher.messages.at(2).text, QStringLiteral("指令序列加载成功!"));
    QCOMPARE(prompts.asked.at(3).mode, FilePrompt::Open);
    QCOMPARE(prompts.asked.at(3).title, QStringLiteral("加载"));
    // The open dialog starts in the current folder.
    QCOMPARE(prompts.asked.at(3).directory, QDir::currentPath());
    QCOMPARE(console.sequence()->array(), saved);
    // The loaded table equals the saved one, and no row is current.
    QCOMPARE(console.currentRow(), -1);

    // A file of another kind leaves the table as it is.
    QJsonObject project = sequenceFile(QJsonArray());
    // filetype 1 instead of 2: the load error is shown and the table keeps its rows.
    project.insert(QStringLiteral("filetype"), 1);
    QVERIFY(writeJson(QStringLiteral("project.seq"), project));
    prompts.answers = QStringList {QStringLiteral("project.seq")};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 4);
    QCOMPARE(catcher.messages.at(3).text, QStringLiteral("指令序列加载错误，请检查文件后重试!"));
    QCOMPARE(console.sequence()->array(), saved);

    // A sequence file with an empty list of steps loads as an empty table.
    QVERIFY(writeJson(QStringLiteral("empty.seq"), sequenceFile(QJsonArray())));
    prompts.answers = QStringList {QStringLiteral("empty.seq")};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 5);
    QCOMPARE(catcher.messages.at(4).text, QStringLiteral("指令序列加载成功!"));
    // An empty list counts as a success and empties the table.
    QCOMPARE(console.sequence()->rowCount(), 0);

    // A file that cannot be written is reported as such.
    prompts.answers = QStringList {QDir::currentPath()};
    console.click("InstructionSEQ_Save");
    QTRY_COMPARE(catcher.messages.size(), 6);
    QCOMPARE(catcher.messages.at(5).title, QStringLiteral("指令序列保存"));
    QCOMPARE(catcher.messages.at(5).text, QStringLiteral("指令序列保存失败，请检查路径后重试!"));
}

// Three files whose data is an object, a number or absent.
void tst_MainWindowSequence::stepsThatAreNoListAreRefused_data()
{
    QTest::addColumn<QJsonObject>("file");

    // An object shaped like one entry is still no list.
    QTest::newRow("an object") << sequenceFile(QJsonObject {{"name", "OFF"}, {"code", 0xFF00}});
    QTest::newRow("a number") << sequenceFile(5);
    QJsonObject missing = sequenceFile(QJsonArray());
    missing.remove(QStringLiteral("data"));
    QTest::newRow("missing") << missing;
}

void tst_MainWindowSequence::stepsThatAreNoListAreRefused()
{
    QFETCH(QJsonObject, file);

    ConsoleWindow &console = *m_console;
    // An unsaved sequence of two entries.
    add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);
    add(0, Standard, QStringLiteral("RECALL MAX LEVEL"), Short, 5);
    const QJsonArray before = console.sequence()->array();

    QVERIFY(writeJson(QStringLiteral("nolist.seq"), file));
    PromptAnswers prompts;
    MessageCatcher catcher;
    prompts.answers = QStringList {QStringLiteral("nolist.seq")};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.messages.at(0).title, QStringLiteral("指令序列加载"));
    QCOMPARE(catcher.messages.at(0).text,
             QStringLiteral("指令序列加载错误：文件中没有指令列表，请检查文件后重试!"));
    // A refused file leaves the unsaved table as it was.
    QCOMPARE(console.sequence()->array(), before);
}

void tst_MainWindowSequence::entriesNotShowingWhatTheySendAreRefused_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("message");

    // The %1 in each text is the entry's name as the file gives it. Both texts name the second
    // item of the file.
    const QString disagrees = QStringLiteral(
            "指令序列加载错误：第2条指令“%1”的代码与其名称、寻址或数据不符，请检查文件后重试!");
    const QString noFrame = QStringLiteral(
            "指令序列加载错误：第2条指令“%1”的代码不是可发送的帧，请检查文件后重试!");
    // RECALL MAX LEVEL to short address 5, as the console makes it.
    const QJsonObject recall {{"name", "RECALL MAX LEVEL"}, {"code", 0x0B05},
                              {"addressing", Short},         {"address", 5},
                              {"commandType", 0},            {"commandBit", 0},
                              {"devType", Standard},         {"param", 0},
                              {"ack", -1}};
    // Returns a copy of entry with key set to value, or with key removed when value is undefined,
    // so each row changes one field of recall.
    const auto with = [](QJsonObject entry, const QString &key, const QJsonValue &value) {
        if (value.isUndefined())
            entry.remove(key);
        else
            entry.insert(key, value);
        return entry;
    };

    // Each row changes one field of an agreeing entry, so the code no longer matches the rest.
    QTest::newRow("short address 5, broadcast code")
            << with(recall, "code", 0xFF05) << disagrees.arg("RECALL MAX LEVEL");
    QTest::newRow("another short address")
            << with(recall, "address", 6) << disagrees.arg("RECALL MAX LEVEL");
    // 69 lies beyond any short address.
    QTest::newRow("address beyond the addressing")
            << with(recall, "address", 69) << disagrees.arg("RECALL MAX LEVEL");
    QTest::newRow("group for a short address")
            << with(recall, "addressing", Group) << disagrees.arg("RECALL MAX LEVEL");
    // 4 is none of the four addressing values.
    QTest::newRow("no addressing of the console")
            << with(recall, "addressing", 4) << disagrees.arg("RECALL MAX LEVEL");
    QTest::newRow("another command's name")
            << with(recall, "name", "OFF") << disagrees.arg("OFF");
    QTest::newRow("no such command") << with(recall, "name", "RECALL MAXIMUM")
                                     << disagrees.arg("RECALL MAXIMUM");
    // A missing name leaves the name in the message empty.
    QTest::newRow("no name") << with(recall, "name", QJsonValue::Undefined) << disagrees.arg("");
    QTest::newRow("another command class")
            << with(recall, "commandType", 2) << disagrees.arg("RECALL MAX LEVEL");
    QTest::newRow("data the command does not send")
            << with(recall, "param", 7) << disagrees.arg("RECALL MAX LEVEL");
    // RECALL MAX LEVEL is not in the colour control list.
    QTest::newRow("a list without the command")
            << with(recall, "devType", ColourControl) << disagrees.arg("RECALL MAX LEVEL");
    // DAPC's code 0x0A80 carries the level 0x80 = 128, not the param 100.
    QTest::newRow("level other than sent")
            << QJsonObject {{"name", "DAPC"}, {"code", 0x0A80}, {"addressing", Short},
                            {"address", 5},   {"commandType", 1}, {"commandBit", 0},
                            {"param", 100}}
            << disagrees.arg("DAPC");
    // 0xA355 carries 0x55, while param says 0x56.
    QTest::newRow("register value other than sent")
            << QJsonObject {{"name", "DTR0 (data)"}, {"code", 0xA355}, {"commandType", 2},
                            {"commandBit", 0},       {"param", 0x56}}
            << disagrees.arg("DTR0 (data)");
    QTest::newRow("colour command from the standard list")
            << QJsonObject {{"name", "ACTIVATE"},  {"code", 0x0BE2}, {"addressing", Short},
                            {"address", 5},        {"commandType", 3}, {"commandBit", 0},
                            {"devType", Standard}}
            << disagrees.arg("ACTIVATE");
    QTest::newRow("24-bit group beyond the console's")
            << QJsonObject {{"name", "QUERY DEVICE STATUS"}, {"code", 0xA9FE30},
                            {"addressing", Group},         {"address", 20},
                            {"commandType", 6},            {"commandBit", 1}}
            << disagrees.arg("QUERY DEVICE STATUS");
    // From here on the code itself is refused, with the second text. The rows cover a bit above 16
    // bits on a 16-bit command, a huge value, a negative value, a fraction, text and a missing
    // code.
    QTest::newRow("16-bit code with a bit beyond")
            << with(recall, "code", 0x1FF05) << noFrame.arg("RECALL MAX LEVEL");
    QTest::newRow("code far beyond") << with(recall, "code", 1e12)
                                     << noFrame.arg("RECALL MAX LEVEL");
    QTest::newRow("negative code") << with(recall, "code", -1) << noFrame.arg("RECALL MAX LEVEL");
    QTest::newRow("fraction") << with(recall, "code", 2821.5) << noFrame.arg("RECALL MAX LEVEL");
    QTest::newRow("code as text") << with(recall, "code", "0x0B05")
                                  << noFrame.arg("RECALL MAX LEVEL");
    QTest::newRow("no code") << with(recall, "code", QJsonValue::Undefined)
                             << noFrame.arg("RECALL MAX LEVEL");
    // 0xFFFFFF + 1 = 0x1000000 needs 25 bits, one more than a 24-bit frame holds.
    QTest::newRow("24-bit code beyond")
            << QJsonObject {{"name", "QUERY DEVICE STATUS"}, {"code", 0xFFFFFF + 1},
                            {"addressing", Broadcast},     {"commandType", 6},
                            {"commandBit", 1}}
            << noFrame.arg("QUERY DEVICE STATUS");
}

void tst_MainWindowSequence::entriesNotShowingWhatTheySendAreRefused()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, message);

    ConsoleWindow &console = *m_console;
    // An unsaved sequence of two entries.
    add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);
    add(0, Standard, QStringLiteral("RECALL MIN LEVEL"), Short, 6);
    const QJsonArray before = console.sequence()->array();

    // The entry follows one that agrees, and a note that is no entry at all.
    const QJsonObject off {{"name", "OFF"},   {"code", 0xFF00},    {"addressing", Broadcast},
                           {"address", 127},  {"commandType", 0},  {"commandBit", 0},
                           {"devType", 0},    {"param", 0},        {"ack", -1}};
    // The file holds OFF, which agrees, then the tested entry, then a plain string. The error
    // names the tested entry, not the string.
    QVERIFY(writeJson(QStringLiteral("disagrees.seq"),
                      sequenceFile(QJsonArray {off, entry, QStringLiteral("note")})));
    PromptAnswers prompts;
    MessageCatcher catcher;
    prompts.answers = QStringList {QStringLiteral("disagrees.seq")};
    console.takeRequests();
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.messages.at(0).title, QStringLiteral("指令序列加载"));
    QCOMPARE(catcher.messages.at(0).text, message);
    QCOMPARE(console.sequence()->array(), before);
    // A refused load sends nothing on the bus.
    QCOMPARE(console.takeRequests(), SentRequests());
}

void tst_MainWindowSequence::handWrittenEntryShowsAndSendsItsFrame()
{
    ConsoleWindow &console = *m_console;
    // Written by hand, each field as the console would have made it, a note between.
    const QJsonObject recall {{"name", "RECALL MAX LEVEL"}, {"code", 0x0B05},
                              {"addressing", Short},         {"address", 5},
                              {"commandType", 0},            {"commandBit", 0}};
    const QJsonObject setTc {{"name", "SET TEMPORARY COLOUR TEMPERATURE TC"},
                             {"code", 0x0DE7},
                             {"addressing", Short},
                             {"address", 6},
                             {"commandType", 3},
                             {"commandBit", 0},
                             {"devType", ColourControl}};
    // The note between the two entries keeps its place as row 1, so the colour entry is row 2.
    QVERIFY(writeJson(QStringLiteral("byhand.seq"),
                      sequenceFile(QJsonArray {recall, QStringLiteral("note"), setTc})));
    PromptAnswers prompts;
    MessageCatcher catcher;
    prompts.answers = QStringList {QStringLiteral("byhand.seq")};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.messages.at(0).text, QStringLiteral("指令序列加载成功!"));

    JsonModel *model = console.sequence();
    // The code column shows six hex digits even for a 16-bit frame. The address column shows A
    // followed by the short address.
    QCOMPARE(model->index(0, JsonModel::CommandColumn).data().toString(),
             QStringLiteral("0x000B05"));
    QCOMPARE(model->index(0, JsonModel::AddressColumn).data().toString(), QStringLiteral("A5"));
    QCOMPARE(model->index(2, JsonModel::AddressColumn).data().toString(), QStringLiteral("A6"));
    // Selecting each entry rebuilds its frame from its fields, although recall has no devType and
    // neither entry has param.
    for (int row : {0, 2}) {
        console.selectRow(row);
        QCOMPARE(qint64(console.composedFrame()), valueAt(model, row, SequenceEntry::Code));
    }
    console.selectRow(0);
    console.takeRequests();
    // Stepping row 0 sends exactly its stored code.
    console.click("StepExecute");
    const QList<SentRequest> sent = console.takeRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).data, quint32(0x0B05));
}

// Items that are not entries: a string, a number, a list and null, some stepped and some run as a
// loop.
void tst_MainWindowSequence::itemsNotSentAreSavedAsInTheFile_data()
{
    QTest::addColumn<QJsonValue>("item");
    QTest::addColumn<bool>("loop");

    const QJsonValue note(QStringLiteral("note: the corridor group, checked on site"));
    QTest::newRow("note, stepped") << note << false;
    QTest::newRow("note, run") << note << true;
    QTest::newRow("number, stepped") << QJsonValue(42) << false;
    QTest::newRow("list, run") << QJsonValue(QJsonArray {1, QStringLiteral("two")}) << true;
    QTest::newRow("null, stepped") << QJsonValue(QJsonValue::Null) << false;
}

void tst_MainWindowSequence::itemsNotSentAreSavedAsInTheFile()
{
    QFETCH(QJsonValue, item);
    QFETCH(bool, loop);

    ConsoleWindow &console = *m_console;
    // Something to have the execution buttons enabled, as a user would have had before.
    add(0, Standard, QStringLiteral("OFF"), Broadcast, 0);

    // Short addressing to address 1 with no param; ack -1 is the value it is written with.
    const QJsonObject query {{"name", "QUERY CONTROL GEAR PRESENT"},
                             {"code", 0x0391},
                             {"addressing", 0},
                             {"address", 1},
                             {"commandType", 0},
                             {"commandBit", 0},
                             {"devType", 0},
                             {"ack", -1}};
    // Entry, item, entry: the item sits at row 1.
    const QJsonArray steps {query, item, query};
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("noted.seq"));
    QVERIFY(writeJson(path, sequenceFile(steps)));
    PromptAnswers prompts;
    MessageCatcher catcher;
    prompts.answers = QStringList {path};
    console.click("InstructionSEQ_Load");
    QTRY_COMPARE(catcher.messages.size(), 1);
    console.selectRow(0);
    console.takeRequests();

    if (loop) {
        console.widget<QSpinBox>("ExecuteCount")->setValue(1);
        auto *button = console.widget<QToolButton>("LoopExecute");
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!button->isChecked(), LoopTimeoutMs);
    } else {
        // Three steps walk rows 0, 1 and 2; the step on the item sends nothing.
        for (int step = 0; step < steps.size(); ++step)
            console.click("StepExecute");
    }
    // The item sends nothing and shows no answer; the entries around it send and record
    // theirs.
    const SentRequest sentQuery {16, 0x01, 0x0391, 0, 0, 0};
    // Two query frames go out, none for the item.
    QCOMPARE(console.takeRequests(), SentRequests({sentQuery, sentQuery}));
    JsonModel *model = console.sequence();
    // The item stays in the model exactly as it was in the file.
    QCOMPARE(model->array().at(1), item);
    QCOMPARE(model->index(1, JsonModel::AckColumn).data().toString(), QString());
    QCOMPARE(model->index(0, JsonModel::AckColumn).data().toString(), QStringLiteral("0xff"));
    QCOMPARE(model->index(2, JsonModel::AckColumn).data().toString(), QStringLiteral("0xff"));

    prompts.answers = QStringList {path};
    console.click("InstructionSEQ_Save");
    QTRY_COMPARE(catcher.messages.size(), 2);
    QCOMPARE(catcher.messages.at(1).text, QStringLiteral("指令序列保存成功!"));
    // The saved entries differ from the file only by their ack, now 0xFF; the item is written back
    // unchanged in its place.
    QJsonObject answered = query;
    answered.insert(QStringLiteral("ack"), 0xFF);
    QCOMPARE(stepsInFile(path), (QJsonArray {answered, item, answered}));
}

QTEST_MAIN(tst_MainWindowSequence)
#include "tst_mainwindow_sequence.moc"
