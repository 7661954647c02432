// The command console on a simulated installation: what each composition of the editor puts
// on the bus (frame, flags, DTR presets, the separate preparations of application-extended
// commands), the answer it shows, which inputs each command offers, and sends without an
// interface.

#include "helper_consolewindow.h"

#include "console/consoleframe.h"
#include "console/jsonmodel.h"
#include "dali/dali_instruction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// Console entries.
const int Standard = 0;
// These are indexes into the device type chooser of the current tab, and the two tabs hold
// different lists. That is why AbsoluteInput takes the same index 2 as ColourControl: it names the
// entry at 2 in the 24-bit list.
const int LedModule = 1;
const int ColourControl = 2;
const int AbsoluteInput = 2;
const int Occupancy = 3;
const int LightSensor = 4;
// These are indexes of the addressing scheme that ConsoleWindow::setAddressing picks. The rows
// pair Unaddressed and Broadcast with the FD and FF address bytes.
const int Short = 0;
const int Group = 1;
const int Unaddressed = 2;
const int Broadcast = 3;
// These are indexes into InstanceAddressingSelect. InstanceBroadcast and FeatureDevice are
// whole-byte schemes that take no instance number, and in the rows below they put FF and FC into
// the instance byte.
const int InstanceType = 2;
const int InstanceBroadcast = 7;
const int FeatureDevice = 8;

// How a row leaves a command chooser before its send: not at all (the send button is
// clicked from code), by Enter, or by a mouse press on the send button.
const int StayIn = 0;
// These values are compared only against the fetched "leave" column, so any three distinct values
// would do.
const int PressEnter = 1;
const int PressSend = 2;

// Register inputs of a row: leave the box as the command has it, or uncheck it.
const int AsCommand = -1;
// Both are negative, so they cannot clash with a register value of 0 to 255. The test skips
// AsCommand and turns Unchecked into an unchecked box with value 0.
const int Unchecked = -2;

// Builds one expected bus request. In the rows below, flags 0x01 goes with an awaited answer and
// 0x04 with the send-twice box. 0x10, 0x20 and 0x40 go with DTR0, DTR1 and DTR2 presets, and each
// preset's value travels in dtr0 to dtr2.
SentRequest request(int bits, int flags, quint32 data, int dtr0 = 0, int dtr1 = 0, int dtr2 = 0)
{
    SentRequest r;
    r.bits = bits;
    r.flags = flags;
    r.data = data;
    r.dtr0 = dtr0;
    r.dtr1 = dtr1;
    r.dtr2 = dtr2;
    return r;
}

// A 16-bit frame with no flags and no presets: a command sent once that awaits no answer.
SentRequest plain16(quint32 data)
{
    return request(16, 0, data);
}

} // namespace

// All test functions share one console window, so each one sets the widgets it relies on rather
// than assuming defaults. Qt Test runs the slots in declaration order, between initTestCase and
// cleanupTestCase.
class tst_MainWindowConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sendsTheComposedFrame_data();
    void sendsTheComposedFrame();
    void inputsFollowTheCommand_data();
    void inputsFollowTheCommand();
    void returningToATabRecomposesItsFrame();
    void choosersWithoutACommandChangeNothing();
    void typedNameSendsOnlyTheCommandItNames_data();
    void typedNameSendsOnlyTheCommandItNames();
    void typedInstanceNumberGoesOutOnlyAsAnEntry_data();
    void typedInstanceNumberGoesOutOnlyAsAnEntry();
    void hexFieldsDrawCapitals();
    void sendWithoutInterfaceChangesNothing();

private:
    // This is created once in initTestCase and reset in cleanupTestCase, so what one test leaves
    // in the editor (addressing, DTR boxes, tabs) is what the next one starts from.
    std::unique_ptr<ConsoleWindow> m_console;
};

void tst_MainWindowConsole::initTestCase()
{
    m_console = std::make_unique<ConsoleWindow>();
    // Every test sends over the simulated interface, so the suite stops here if the link never
    // comes up.
    QVERIFY(m_console->waitForLink());
}

void tst_MainWindowConsole::cleanupTestCase()
{
    m_console.reset();
}

// Each row names a tab, device type, command and inputs, the exact request list the send must put
// on the bus, and the answer text shown afterwards. An empty answer is not compared.
void tst_MainWindowConsole::sendsTheComposedFrame_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("addressing");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("data"); // level of DAPC, else the data byte; -1 none
    QTest::addColumn<int>("instance");
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("dtr");
    QTest::addColumn<bool>("sendOnce");
    QTest::addColumn<SentRequests>("expected");
    QTest::addColumn<QString>("answer");

    // Leaves all three register boxes as the chosen command sets them.
    const QList<int> asCommand {AsCommand, AsCommand, AsCommand};
    // Rows for the 16-bit tab: they take no instance scheme (-1) and instance number 0.
    const auto row16 = [&](const char *tag, int type, const char *command, int addressing,
                           int address, int data, QList<int> dtr, bool once, SentRequests expected,
                           const char *answer) {
        QTest::newRow(tag) << int(ConsoleWindow::Tab16) << type << QString::fromLatin1(command)
                           << addressing << address << data << -1 << 0 << dtr << once << expected
                           << QString::fromLatin1(answer);
    };
    // Rows for the 24-bit tab: they have no data byte (-1) and never uncheck the send-twice box.
    const auto row24 = [&](const char *tag, int type, const char *command, int addressing,
                           int address, int instance, int number, QList<int> dtr,
                           SentRequests expected, const char *answer) {
        QTest::newRow(tag) << int(ConsoleWindow::Tab24) << type << QString::fromLatin1(command)
                           << addressing << address << -1 << instance << number << dtr << false
                           << expected << QString::fromLatin1(answer);
    };

    // Units of the demo bus answer at 0 to 3; none at 9.
    row16("query, answered", Standard, "QUERY CONTROL GEAR PRESENT", Short, 1, -1, asCommand, false,
          {request(16, 0x01, 0x0391)}, "ff");
    // Address 9 gives the byte 0x13. No unit answers there, so the window shows a timeout instead
    // of an answer.
    row16("query, nobody there", Standard, "QUERY CONTROL GEAR PRESENT", Short, 9, -1, asCommand,
          false, {request(16, 0x01, 0x1391)}, "ACK Timeout");
    row16("command without answer", Standard, "OFF", Broadcast, 0, -1, asCommand, false,
          {plain16(0xFF00)}, "No ACK");
    row16("to units without address", Standard, "OFF", Unaddressed, 40, -1, asCommand, false,
          {plain16(0xFD00)}, "No ACK");
    row16("group", Standard, "RECALL MAX LEVEL", Group, 2, -1, asCommand, false, {plain16(0x8505)},
          "No ACK");
    // The group number 40 is clamped to 15, which gives the byte 0x9F instead of one built from
    // 40. Group 2 in the row above gives 0x85.
    row16("group number clamped", Standard, "RECALL MAX LEVEL", Group, 40, -1, asCommand, false,
          {plain16(0x9F05)}, "No ACK");
    // DAPC puts the level itself in the second byte and clears the lowest address bit: short
    // address 5 gives 0x0A, and level 128 gives 0x80.
    row16("DAPC", Standard, "DAPC", Short, 5, 128, asCommand, false, {plain16(0x0A80)}, "No ACK");
    row16("DAPC broadcast", Standard, "DAPC", Broadcast, 0, 254, asCommand, false,
          {plain16(0xFEFE)}, "No ACK");
    // The same command goes out with flag 0x04 while the send-twice box is left as the command
    // sets it, and without the flag in the next row, where the box is unchecked.
    row16("sent twice", Standard, "RESET", Short, 3, -1, asCommand, false,
          {request(16, 0x04, 0x0720)}, "No ACK");
    row16("send twice unchecked", Standard, "RESET", Short, 3, -1, asCommand, true,
          {plain16(0x0720)}, "No ACK");
    // A checked DTR0 box adds flag 0x10 and carries 0x80 in dtr0. Unchecking it in the next row
    // leaves only the send-twice flag.
    row16("DTR0 preset", Standard, "SET SCENE 0", Short, 2, -1, {0x80, AsCommand, AsCommand}, false,
          {request(16, 0x14, 0x0540, 0x80)}, "No ACK");
    row16("DTR0 preset unchecked", Standard, "SET SCENE 0", Short, 2, -1,
          {Unchecked, AsCommand, AsCommand}, false, {request(16, 0x04, 0x0540)}, "No ACK");
    row16("special command with data", Standard, "DTR0 (data)", Broadcast, 0, 0x55, asCommand,
          false, {plain16(0xA355)}, "No ACK");
    // This command is prepared as separate plain frames: the two register values first, then the
    // frame C108, which the rows show before DT8 commands. Only the final frame carries the
    // command's flags.
    row16("DT8 command after its DTRs", ColourControl, "SET TEMPORARY x-COORDINATE", Broadcast, 0,
          -1, {0x12, 0x34, AsCommand}, false,
          {plain16(0xA312), plain16(0xC334), plain16(0xC108), request(16, 0x04, 0xFFE0)}, "No ACK");
    // The DTR0 value 0x01 goes out as its own frame instead of as a preset flag. The C106 frame
    // comes before the command itself.
    row16("DT6 command of a shared code", LedModule, "SELECT DIMMING CURVE", Short, 0, -1,
          {0x01, AsCommand, AsCommand}, false,
          {plain16(0xA301), plain16(0xC106), request(16, 0x04, 0x01E3)}, "No ACK");
    // The answer is left empty, so the answer text is not checked for this query.
    row16("DT6 query", LedModule, "QUERY GEAR TYPE", Short, 0, -1, asCommand, false,
          {plain16(0xC106), request(16, 0x01, 0x01ED)}, "");

    // 24-bit frames keep the same address rule in their top byte, FE in the middle for device
    // commands, and the opcode last.
    row24("device query, answered", Standard, "QUERY VERSION NUMBER", Short, 0, -1, 0, asCommand,
          {request(24, 0x01, 0x01FE34)}, "8");
    row24("device command to units without address", Standard, "QUERY DEVICE STATUS", Unaddressed,
          5, -1, 0, asCommand, {request(24, 0x01, 0xFDFE30)}, "");
    row24("device command broadcast", Standard, "QUERY DEVICE STATUS", Broadcast, 7, -1, 0,
          asCommand, {request(24, 0x01, 0xFFFE30)}, "");
    // Group 3 gives the byte 0x87. Presets of DTR1 and DTR2 add 0x20 and 0x40 to the send-twice
    // flag, which makes 0x64.
    row24("DTR1 and DTR2 presets", Standard, "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)", Group, 3, -1,
          0, {AsCommand, 0x34, 0x12}, {request(24, 0x64, 0x87FE19, 0, 0x34, 0x12)}, "No ACK");
    // With the instance type scheme, the middle byte is 0xC0 ORed with the instance number: number
    // 3 gives 0xC3.
    row24("instance type", Standard, "QUERY INSTANCE TYPE", Short, 1, InstanceType, 3, asCommand,
          {request(24, 0x01, 0x03C380)}, "ACK Timeout");
    row24("instance broadcast", Standard, "QUERY INSTANCE TYPE", Short, 1, InstanceBroadcast, 3,
          asCommand, {request(24, 0x01, 0x03FF80)}, "ACK Timeout");
    row24("feature on device level", Standard, "QUERY INSTANCE TYPE", Broadcast, 0, FeatureDevice,
          0, asCommand, {request(24, 0x01, 0xFFFC80)}, "ACK Timeout");
    // These three rows send the same command name with the same inputs. Only the opcode changes
    // with the device type: 0x10, 0x22 and 0x30.
    row24("absolute input timer", AbsoluteInput, "SET REPORT TIMER (DTR0)", Short, 2, 0, 1,
          {0x0A, AsCommand, AsCommand}, {request(24, 0x14, 0x050110, 0x0A)}, "No ACK");
    row24("occupancy timer", Occupancy, "SET REPORT TIMER (DTR0)", Short, 2, 0, 1,
          {0x0A, AsCommand, AsCommand}, {request(24, 0x14, 0x050122, 0x0A)}, "No ACK");
    row24("light sensor timer", LightSensor, "SET REPORT TIMER (DTR0)", Short, 2, 0, 1,
          {0x0A, AsCommand, AsCommand}, {request(24, 0x14, 0x050130, 0x0A)}, "No ACK");
    row24("occupancy query", Occupancy, "QUERY DEADTIME TIMER", Short, 2, 0, 1, asCommand,
          {request(24, 0x01, 0x05012C)}, "ACK Timeout");
}

// Sets the inputs the way a user would, clears the recorded requests, sends once, then compares
// the requests and, when given, the answer.
void tst_MainWindowConsole::sendsTheComposedFrame()
{
    QFETCH(int, tab);
    QFETCH(int, deviceType);
    QFETCH(QString, command);
    QFETCH(int, addressing);
    QFETCH(int, address);
    QFETCH(int, data);
    QFETCH(int, instance);
    QFETCH(int, number);
    QFETCH(QList<int>, dtr);
    QFETCH(bool, sendOnce);
    QFETCH(SentRequests, expected);
    QFETCH(QString, answer);

    ConsoleWindow &console = *m_console;
    // All three DTR boxes are reset to 0, so a row never inherits a register value from an earlier
    // one.
    for (int i = 0; i < 3; ++i)
        console.widget<QSpinBox>(QStringLiteral("DTR%1Input").arg(i).toLatin1())->setValue(0);
    // As a user does: the address where the console offers it, the instance number before
    // a scheme that takes none hides it.
    console.setAddressing(addressing, address);
    // The instance number is chosen before its scheme, because schemes without a number hide that
    // chooser.
    if (instance >= 0) {
        console.widget<QComboBox>("InstanceNumber")->setCurrentIndex(number);
        console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(instance);
    }
    QVERIFY(console.chooseCommand(tab, deviceType, command));
    // Choosing the command can show the addressing frame or change its contents, so the address is
    // set again whenever the frame is visible after the choice.
    if (console.widget<QWidget>("AddressingSettingFrame")->isVisible())
        console.setAddressing(addressing, address);
    if (data >= 0) {
        // DAPC takes its level from the slider, while other commands take the data byte from
        // InstructionParam.
        if (command == QLatin1String("DAPC"))
            console.widget<QSlider>("LightSlider_2")->setValue(data);
        else
            console.widget<QSpinBox>("InstructionParam")->setValue(data);
    }
    for (int i = 0; i < dtr.size(); ++i) {
        if (dtr.at(i) != AsCommand)
            console.setRegister(i, dtr.at(i) != Unchecked, qMax(0, dtr.at(i)));
    }
    if (sendOnce)
        console.widget<QCheckBox>("Retransfer")->setChecked(false);

    // Drops the requests recorded by earlier steps, so only the click's requests are compared.
    console.takeRequests();
    console.click("SendInstructionButton");
    QCOMPARE(console.takeRequests(), expected);
    if (!answer.isEmpty())
        QCOMPARE(console.answerText(), answer);
}

// The "shown" column lists the words whose frames must be visible. Any listed frame missing from
// the words must be hidden.
void tst_MainWindowConsole::inputsFollowTheCommand_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("command");
    // Frames shown: addressing, data byte, level, instance, instance number, DTR0.
    QTest::addColumn<QString>("shown");

    QTest::newRow("DAPC") << 0 << "DAPC"
                          << "addressing level";
    QTest::newRow("102 special with data") << 0 << "ENABLE DEVICE TYPE (data)"
                                           << "data";
    QTest::newRow("102 special without data") << 0 << "TERMINATE"
                                              << "";
    QTest::newRow("102 command with DTR0") << 0 << "SET MAX LEVEL (DTR0)"
                                           << "addressing dtr0";
    QTest::newRow("103 device command") << 1 << "QUERY DEVICE STATUS"
                                        << "addressing";
    QTest::newRow("103 instance command") << 1 << "ENABLE INSTANCE"
                                          << "addressing instance number";
    QTest::newRow("103 special with data") << 1 << "DTR0 (data)"
                                           << "data";
    QTest::newRow("103 special without data") << 1 << "QUERY SHORT ADDRESS"
                                              << "";
}

void tst_MainWindowConsole::inputsFollowTheCommand()
{
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(QString, shown);

    ConsoleWindow &console = *m_console;
    // Resets the instance scheme to index 0, since an earlier test may have left a whole-byte
    // scheme that hides the number chooser.
    console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(0);
    QVERIFY(console.chooseCommand(tab, Standard, command));
    const QStringList expected = shown.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const struct
    {
        const char *word;
        const char *frame;
    } frames[] = {{"addressing", "AddressingSettingFrame"},
                  {"data", "InstructionParamFrame"},
                  {"level", "LightDimgFrame"},
                  {"instance", "InstanceSettingFrame"},
                  {"number", "InstanceNumberFrame"},
                  {"dtr0", "DTR0Frame"}};
    for (const auto &frame : frames) {
        // The level and instance frames belong to one tab each.
        if ((tab == 1 && !qstrcmp(frame.word, "level"))
            || (tab == 0 && (!qstrcmp(frame.word, "instance") || !qstrcmp(frame.word, "number"))))
            continue;
        // Compares visibility in both directions: shown when the word is listed, hidden when it is
        // not.
        QVERIFY2(console.widget<QWidget>(frame.frame)->isVisible()
                         == expected.contains(QLatin1String(frame.word)),
                 frame.frame);
    }

    // Only instance commands on the 24-bit tab show the number chooser, so only they are checked
    // against a whole-byte scheme.
    if (tab == 1 && expected.contains(QStringLiteral("number"))) {
        // Whole-byte instance schemes take no number.
        console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(InstanceBroadcast);
        QVERIFY(!console.widget<QWidget>("InstanceNumberFrame")->isVisible());
        // InstanceBroadcast writes FF into the instance byte, the second lowest byte of the
        // composed frame, as the "instance broadcast" row expects.
        QCOMPARE((console.composedFrame() >> 8) & 0xFF, 0xFFu);
    }
}

void tst_MainWindowConsole::returningToATabRecomposesItsFrame()
{
    ConsoleWindow &console = *m_console;
    // DTR1 (data) with the data byte 0x42 composes C342.
    QVERIFY(console.chooseCommand(ConsoleWindow::Tab16, Standard, QStringLiteral("DTR1 (data)")));
    console.widget<QSpinBox>("InstructionParam")->setValue(0x42);
    QCOMPARE(console.composedFrame(), 0xC342u);

    // The addressing of a 24-bit command rewrites the 16-bit frame too...
    QVERIFY(console.chooseCommand(ConsoleWindow::Tab24, Standard,
                                  QStringLiteral("QUERY DEVICE STATUS")));
    console.setAddressing(Short, 4);
    // Short address 4 gives the top byte 0x09, so the composed frame becomes 0x09FE30.
    QCOMPARE(console.composedFrame(), 0x09FE30u);
    // The 16-bit code box no longer holds C342 after the 24-bit addressing change.
    QVERIFY(console.widget<QSpinBox>("Instruction102Code")->value() != 0xC342);

    // ...which the 16-bit tab composes again from its command when it comes back.
    console.widget<QTabWidget>("InstructionTabView")->setCurrentIndex(ConsoleWindow::Tab16);
    QCOMPARE(console.composedFrame(), 0xC342u);
    // DTR1 (data) takes no address, so the addressing frame stays hidden on returning to the tab.
    QVERIFY(console.widget<QWidget>("AddressingSettingFrame")->isHidden());
}

void tst_MainWindowConsole::choosersWithoutACommandChangeNothing()
{
    ConsoleWindow &console = *m_console;
    // Builds the DAPC frame 0x0A80 first, so each later step can be checked for leaving it alone.
    QVERIFY(console.chooseCommand(ConsoleWindow::Tab16, Standard, QStringLiteral("DAPC")));
    console.setAddressing(Short, 5);
    console.widget<QSlider>("LightSlider_2")->setValue(128);
    QCOMPARE(console.composedFrame(), 0x0A80u);
    // The level box shows arcToPercent(128, 0) rounded to two decimals, which is why the value
    // goes through a two-decimal string before the comparison.
    QCOMPARE(console.widget<QDoubleSpinBox>("LightValue_2")->value(),
             QString::number(DALI_Instruction::arcToPercent(128, 0), 'f', 2).toDouble());

    // A name typed that is no command, then no command and no command list at all.
    auto *chooser = console.widget<QComboBox>("Instructions102Select");
    chooser->setEditText(QStringLiteral("NO SUCH COMMAND"));
    QCOMPARE(console.composedFrame(), 0x0A80u);
    // An index of -1 means the chooser has no current command.
    chooser->setCurrentIndex(-1);
    QCOMPARE(console.composedFrame(), 0x0A80u);
    // With no device type chosen, the command list is emptied, yet the frame and the level frame
    // stay as they were.
    console.widget<QComboBox>("ControlGearSelect")->setCurrentIndex(-1);
    QCOMPARE(chooser->count(), 0);
    QCOMPARE(console.composedFrame(), 0x0A80u);
    QVERIFY(console.widget<QWidget>("LightDimgFrame")->isVisible());

    // Choosing the device type again restores DAPC as the current command.
    console.widget<QComboBox>("ControlGearSelect")->setCurrentIndex(Standard);
    QCOMPARE(chooser->currentText(), QStringLiteral("DAPC"));
}

// Each row chooses a command and sends it once, so the previous answer is known. It then types a
// name into the chooser, leaves the chooser as "leave" says and sends. The send must go out only
// for a name that is on the list.
void tst_MainWindowConsole::typedNameSendsOnlyTheCommandItNames_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("leave");      // how the user leaves the chooser before the send
    QTest::addColumn<QString>("shown");   // the chooser's text after the send
    QTest::addColumn<SentRequests>("expected");

    const QString failureLevel = QStringLiteral("QUERY SYSTEM FAILURE LEVEL");
    const QString present = QStringLiteral("QUERY CONTROL GEAR PRESENT");
    const QString colourValue = QStringLiteral("QUERY COLOUR VALUE");
    const QString deviceStatus = QStringLiteral("QUERY DEVICE STATUS");
    const QString version = QStringLiteral("QUERY VERSION NUMBER");
    const QString fadeTime = QStringLiteral("QUERY FADE TIME/FADE RATE");
    // This is the name the console uses for its DTR0 command, so the rows match the list exactly.
    const QString dtr0 = QString::fromLatin1(ConsoleFrame::Dtr0Command);

    // A text that names no command of the list sends nothing.
    QTest::newRow("no such name") << int(ConsoleWindow::Tab16) << Standard << failureLevel << 1
                                  << fadeTime << StayIn << failureLevel << SentRequests();
    // A press on 发送 takes the keyboard from the chooser before the click: the text it left
    // still names no command, and the send refuses it.
    QTest::newRow("no such name, send pressed") << int(ConsoleWindow::Tab16) << Standard
                                                << failureLevel << 1 << fadeTime << PressSend
                                                << failureLevel << SentRequests();
    QTest::newRow("exact name, send pressed")
            << int(ConsoleWindow::Tab16) << Standard << failureLevel << 1 << present << PressSend
            << present << SentRequests {request(16, 0x01, 0x0391)};
    // Enter gives the chooser its command's name back: that command is what is sent then.
    QTest::newRow("no such name, Enter") << int(ConsoleWindow::Tab16) << Standard << failureLevel
                                         << 1 << fadeTime << PressEnter << failureLevel
                                         << SentRequests {request(16, 0x01, 0x03A4)};
    // The DTR0 name is typed while the device type is ColourControl, where the rows expect it to
    // send nothing.
    QTest::newRow("name of another device type")
            << int(ConsoleWindow::Tab16) << ColourControl << colourValue << 5 << dtr0 << StayIn
            << colourValue << SentRequests();
    QTest::newRow("24-bit, no such name")
            << int(ConsoleWindow::Tab24) << Standard << deviceStatus << 0
            << QStringLiteral("QUERY DEVICE STATE") << StayIn << deviceStatus << SentRequests();

    // A command's name chooses that command.
    QTest::newRow("exact name") << int(ConsoleWindow::Tab16) << Standard << failureLevel << 1
                                << present << StayIn << present
                                << SentRequests {request(16, 0x01, 0x0391)};
    QTest::newRow("exact name, Enter") << int(ConsoleWindow::Tab16) << Standard << failureLevel
                                       << 1 << present << PressEnter << present
                                       << SentRequests {request(16, 0x01, 0x0391)};
    QTest::newRow("special command") << int(ConsoleWindow::Tab16) << Standard << failureLevel << 1
                                     << dtr0 << StayIn << dtr0 << SentRequests {plain16(0xA300)};
    QTest::newRow("24-bit, exact name")
            << int(ConsoleWindow::Tab24) << Standard << deviceStatus << 0 << version << StayIn
            << version << SentRequests {request(24, 0x01, 0x01FE34)};
}

void tst_MainWindowConsole::typedNameSendsOnlyTheCommandItNames()
{
    QFETCH(int, tab);
    QFETCH(int, deviceType);
    QFETCH(QString, chosen);
    QFETCH(int, address);
    QFETCH(QString, typed);
    QFETCH(int, leave);
    QFETCH(QString, shown);
    QFETCH(SentRequests, expected);

    ConsoleWindow &console = *m_console;
    // A data byte of 0 keeps the DTR0 row's frame at A300.
    console.widget<QSpinBox>("InstructionParam")->setValue(0);
    console.setAddressing(Short, address);
    QVERIFY(console.chooseCommand(tab, deviceType, chosen));
    // The address is set both before and after the choice because the choice can change the
    // addressing frame.
    console.setAddressing(Short, address);
    // This first send records the answer that a refused send must leave unchanged.
    console.click("SendInstructionButton");
    const QString answer = console.answerText();

    QComboBox *chooser = console.typeCommandName(tab, typed);
    // Typing has only replaced the editor text at this point. No command has been chosen from it
    // yet.
    QCOMPARE(chooser->currentText(), typed);
    console.takeRequests();
    if (leave == PressEnter) {
        // Enter settles the chooser before the send. After it, the chooser shows "shown": the
        // typed name when it is on the list, otherwise the command chosen before.
        QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
        QCOMPARE(chooser->currentText(), shown);
    }
    if (leave == PressSend) {
        // As the mouse does it: the press moves the keyboard to the button, then it clicks.
        QWidget *window = chooser->window();
        // The window must be active for the editor to hold focus, so the click can really move
        // focus to the button.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        chooser->lineEdit()->setFocus();
        QVERIFY(chooser->lineEdit()->hasFocus());
        auto *send = console.widget<QAbstractButton>("SendInstructionButton");
        QTest::mouseClick(send, Qt::LeftButton);
        // The click has moved focus to the send button, which is the focus change the no-such-name
        // rows check against.
        QVERIFY(send->hasFocus());
    } else {
        console.click("SendInstructionButton");
    }
    QCOMPARE(console.takeRequests(), expected);
    QCOMPARE(chooser->currentText(), shown);
    // The current index must point at the shown text, so the text and the selection cannot
    // disagree.
    QCOMPARE(chooser->itemText(chooser->currentIndex()), shown);
    // A refused send must not touch the answer field either.
    if (expected.isEmpty())
        QCOMPARE(console.answerText(), answer);

    // Adding to the sequence takes what the chooser shows too.
    console.click("ClearInstructions");
    console.typeCommandName(tab, typed);
    console.click("AddInstruction");
    const JsonModel *sequence = console.sequence();
    QCOMPARE(chooser->currentText(), shown);
    // A name that settles back to another command adds nothing. An exact name adds one row holding
    // the name and the current composed frame.
    if (typed != shown) {
        QCOMPARE(sequence->rowCount(), 0);
    } else {
        QVERIFY(sequence->rowCount() > 0);
        const QJsonObject added = sequence->entry(sequence->rowCount() - 1);
        QCOMPARE(added.value(QStringLiteral("name")).toString(), shown);
        QCOMPARE(quint32(added.value(QStringLiteral("code")).toDouble()),
                 console.composedFrame());
    }
    console.click("ClearInstructions");
}

// The table is built for each of the three buttons that send, add or edit. In every case the typed
// instance number is checked against the instance number that goes out.
void tst_MainWindowConsole::typedInstanceNumberGoesOutOnlyAsAnEntry_data()
{
    QTest::addColumn<QString>("button"); // 发送, 添加 or 编辑
    QTest::addColumn<QString>("typed");  // over instance number 3
    QTest::addColumn<int>("leave");      // how the user leaves the chooser before the click
    QTest::addColumn<QString>("shown");  // the chooser's text after the click
    QTest::addColumn<int>("number");     // the instance number that goes out; -1 none

    const QString three = QStringLiteral("3");
    for (const char *button : {"SendInstructionButton", "AddInstruction", "EditInstruction"}) {
        // Returns the new row, so each call can stream the remaining columns onto it.
        const auto row = [button](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", button, name) << QString::fromLatin1(button);
        };
        // A text that is no entry sends and stores nothing, and the chooser shows the
        // number chosen before, which the frame still holds.
        row("beyond the entries") << QStringLiteral("40") << StayIn << three << -1;
        row("not a number") << QStringLiteral("1x") << StayIn << three << -1;
        row("emptied") << QString() << StayIn << three << -1;
        row("beyond the entries, button pressed")
                << QStringLiteral("40") << PressSend << three << -1;
        // Enter settles the text at once: the chooser shows 3 again, and 3 goes out.
        row("beyond the entries, Enter") << QStringLiteral("40") << PressEnter << three << 3;
        row("not a number, Enter") << QStringLiteral("1x") << PressEnter << three << 3;
        // An entry typed exactly selects it, however the chooser is left.
        row("entry") << QStringLiteral("12") << StayIn << QStringLiteral("12") << 12;
        row("entry, Enter") << QStringLiteral("12") << PressEnter << QStringLiteral("12") << 12;
        row("entry, button pressed")
                << QStringLiteral("12") << PressSend << QStringLiteral("12") << 12;
    }
}

void tst_MainWindowConsole::typedInstanceNumberGoesOutOnlyAsAnEntry()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(int, leave);
    QFETCH(QString, shown);
    QFETCH(int, number);

    // QUERY INSTANCE TYPE to short address 1, instance number n: 0x03nn80.
    const auto frameOf = [](int instance) { return 0x030080u | quint32(instance) << 8; };
    // Only the edit rows use 7, as the number held by the stored row before the edit.
    const int storedNumber = 7;
    const bool edit = button == QLatin1String("EditInstruction");

    ConsoleWindow &console = *m_console;
    console.click("ClearInstructions");
    auto *chooser = console.widget<QComboBox>("InstanceNumber");
    console.setAddressing(Short, 1);
    // Sets 7 before the command is chosen, so the row added below for editing holds instance
    // number 7.
    chooser->setCurrentIndex(storedNumber);
    console.widget<QComboBox>("InstanceAddressingSelect")->setCurrentIndex(0);
    QVERIFY(console.chooseCommand(ConsoleWindow::Tab24, Standard,
                                  QStringLiteral("QUERY INSTANCE TYPE")));
    console.setAddressing(Short, 1);
    if (edit) {
        // The row to edit holds instance number 7; selecting it brings 7 back to the editor.
        console.click("AddInstruction");
        console.selectRow(0);
    }
    // Then instance number 3 is chosen, which gives the frame 0x030380.
    chooser->setCurrentIndex(3);
    QCOMPARE(console.composedFrame(), frameOf(3));
    // Sends once to record the answer that a refused send must keep.
    console.click("SendInstructionButton");
    const QString answer = console.answerText();

    QLineEdit *editor = chooser->lineEdit();
    // Selects all the text first, so typing or Delete replaces the 3 instead of adding to it.
    editor->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    QCOMPARE(chooser->currentText(), typed);
    console.takeRequests();
    if (leave == PressEnter) {
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(chooser->currentText(), shown);
    }
    // The button name in the row picks the widget to click.
    auto *target = console.widget<QAbstractButton>(button.toLatin1().constData());
    if (leave == PressSend) {
        // As the mouse does it: the press moves the keyboard to a button that takes it
        // (发送; the tool buttons leave it in the chooser), then it clicks.
        QWidget *window = chooser->window();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        QTest::mouseClick(target, Qt::LeftButton);
        // Focus moves to the clicked button only if its focus policy includes click focus. The
        // tool buttons leave focus in the chooser.
        QCOMPARE(target->hasFocus(), bool(target->focusPolicy() & Qt::ClickFocus));
    } else {
        target->click();
    }

    QCOMPARE(chooser->currentText(), shown);
    QCOMPARE(chooser->itemText(chooser->currentIndex()), shown);
    // A refused text leaves the frame at instance number 3.
    const quint32 expectedFrame = frameOf(number >= 0 ? number : 3);
    QCOMPARE(console.composedFrame(), expectedFrame);
    const SentRequests sent = console.takeRequests();
    const JsonModel *sequence = console.sequence();
    const auto codeAt = [sequence](int row) {
        return quint32(sequence->entry(row).value(QStringLiteral("code")).toDouble());
    };
    if (button == QLatin1String("SendInstructionButton")) {
        // The send goes out with the settled number, or not at all.
        QCOMPARE(sent, number >= 0 ? SentRequests {request(24, 0x01, frameOf(number))}
                                   : SentRequests());
        if (number < 0)
            QCOMPARE(console.answerText(), answer);
    } else {
        QCOMPARE(sent, SentRequests());
        // The edit rows always hold the one row added earlier. Adding creates a row only for a
        // settled number.
        QCOMPARE(sequence->rowCount(), number >= 0 || edit ? 1 : 0);
        if (edit)
            QCOMPARE(codeAt(0), frameOf(number >= 0 ? number : storedNumber));
        else if (number >= 0)
            QCOMPARE(codeAt(0), frameOf(number));
    }
    console.click("ClearInstructions");
}

void tst_MainWindowConsole::hexFieldsDrawCapitals()
{
    // The text is drawn by the spin box's editor, which the window's style sheets keep from
    // taking the spin box's font.
    for (const char *name : {"Instruction102Code", "Instruction103Code", "InstructionACK"}) {
        // The spin box's own line edit is the widget that draws the text, so its font is the one
        // checked.
        auto *editor = m_console->widget<QSpinBox>(name)->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->font().capitalization(), QFont::AllUppercase);
    }
}

void tst_MainWindowConsole::sendWithoutInterfaceChangesNothing()
{
    ConsoleWindow &console = *m_console;
    // A successful query first puts "ff" into the answer field. A send that reached the bus later
    // would change it.
    QVERIFY(console.chooseCommand(ConsoleWindow::Tab16, Standard,
                                  QStringLiteral("QUERY CONTROL GEAR PRESENT")));
    console.setAddressing(Short, 0);
    console.click("SendInstructionButton");
    QCOMPARE(console.answerText(), QStringLiteral("ff"));

    console.interface().unplug();
    QVERIFY(QTest::qWaitFor([&]() {
        // Waits until the status label shows the disconnected text, so the next click surely
        // happens with no interface.
        return console.widget<QLabel>("StatusText")->text() == QStringLiteral("设备已断开");
    }));
    console.takeRequests();
    // Nobody answers at address 9, so a send that did go out would replace "ff" with a timeout.
    console.setAddressing(Short, 9);
    console.click("SendInstructionButton");
    QCOMPARE(console.takeRequests(), SentRequests());
    QCOMPARE(console.answerText(), QStringLiteral("ff"));

    console.interface().plug();
    // Plugs the interface back and waits for the link, leaving the shared window connected again.
    QVERIFY(console.waitForLink());
}

QTEST_MAIN(tst_MainWindowConsole)
#include "tst_mainwindow_console.moc"
