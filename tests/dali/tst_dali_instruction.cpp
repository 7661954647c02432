// DALI_Instruction: forward-frame encoding for every addressing way, the two classifiers,
// the request frame, the level and colour-temperature conversions, the command lists and
// the descriptor lookups.

#include "dali/dali_instruction.h"

#include <QMetaEnum>
#include <QtTest>

#include <cmath>
#include <limits>

// Registers InstructionInfo with the meta-type system so it can serve as a QTest data column and
// be read back with QFETCH in the descriptor rows.
Q_DECLARE_METATYPE(InstructionInfo)

namespace {

using DI = DALI_Instruction;

// Collects the messages written while it lives, instead of printing them.
class MessageCatcher
{
public:
    // Installing in the constructor and restoring the saved handler in the destructor limits the
    // capture to the object's lifetime. The list is static because the handler is a plain function
    // pointer with no object to write into, so a caller must clear it before each use.
    MessageCatcher() { previous = qInstallMessageHandler(&MessageCatcher::handler); }
    ~MessageCatcher() { qInstallMessageHandler(previous); }
    // Shared by every catcher; nothing here ever clears it, only the caller.
    static QStringList messages;

private:
    // Type and context are dropped and only the text is kept, so a check can compare whole message
    // lists.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        messages << text;
    }
    QtMessageHandler previous;
};
QStringList MessageCatcher::messages;

// Builds the 103 spelling of the no-reply memory write, whose separator is U+2013 EN DASH instead
// of the ASCII hyphen of the 102 name; the two spellings are looked up as different names.
QString enDashName()
{
    return QStringLiteral("WRITE MEMORY LOCATION ") + QChar(0x2013)
            + QStringLiteral(" NO REPLY (DTR1, DTR0, data)");
}

} // namespace

class TestDaliInstruction : public QObject
{
    Q_OBJECT

private slots:
    // The tables must exist before any encode or lookup runs, so they are built once ahead of
    // every row.
    void initTestCase() { DALI_Instruction::initTables(); }

    void objectAndAddressingWay();
    void encode_data();
    void encode();
    void commandType102_data();
    void commandType102();
    void commandType103_data();
    void commandType103();
    void makeFrameNarrowsEachField();
    void percentToArc_data();
    void percentToArc();
    void arcToPercent_data();
    void arcToPercent();
    void logarithmicLevelsSurviveTheRoundTrip();
    void colourTemperature_data();
    void colourTemperature();
    void instructionLists_data();
    void instructionLists();
    void instructionListOrder();
    void descriptors_data();
    void descriptors();
    void codeByNameFindsTheCodeOfTheSet_data();
    void codeByNameFindsTheCodeOfTheSet();
};

void TestDaliInstruction::objectAndAddressingWay()
{
    // A default-built object has no parent, and moc reports the plain type name.
    DALI_Instruction object;
    QCOMPARE(object.parent(), nullptr);
    QCOMPARE(object.metaObject()->className(), "DALI_Instruction");

    // The enum packs three fields into one int: the bus addressing way in the low values 0..4, an
    // instance scheme in bits 8..11 and a device level in bits 16..19. Callers OR them together,
    // e.g. InstanceTypeLevel | Broadcast = 0x303, a value used by several encode rows.
    const QMetaEnum ways = QMetaEnum::fromType<DI::AddressingWay>();
    const QList<QPair<const char *, int>> expected = {
            {"ShortAddress", 0},
            {"GroupAddress", 1},
            {"BroadcastUnaddressed", 2},
            {"Broadcast", 3},
            {"SpecialCommand", 4},
            {"InstanceNumberLevel", 0x100},
            {"InstanceGroupLevel", 0x200},
            {"InstanceTypeLevel", 0x300},
            {"FeatureInstanceNumberLevel", 0x400},
            {"FeatureInstanceGroupLevel", 0x500},
            {"FeatureInstanceTypeLevel", 0x600},
            {"FeatureInstanceBroadcastLevel", 0x700},
            {"InstanceBroadcastLevel", 0x800},
            {"FeatureDeviceLevel", 0x90000},
            {"DeviceLevel", 0xA0000},
    };
    // Requiring the key count to equal the list size means a new enumerator cannot be added
    // without this list noticing.
    QCOMPARE(ways.keyCount(), expected.size());
    for (const auto &way : expected)
        QCOMPARE(ways.keyToValue(way.first), way.second);

    // Registering under the qualified name must return the same id that a lookup by that name
    // gives.
    const int id = qRegisterMetaType<DI::AddressingWay>("DALI_Instruction::AddressingWay");
    QCOMPARE(QMetaType::type("DALI_Instruction::AddressingWay"), id);
}

void TestDaliInstruction::encode_data()
{
    // is103 chooses encode103 over encode102; the instance column is read only by encode103.
    QTest::addColumn<bool>("is103");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("instance");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("notFound"); // the not-found line must appear

    // e102 fixes the instance column at 0 because encode102 takes no instance.
    auto e102 = [](const char *tag, const QString &name, int way, int address, int param, int frame,
                   bool notFound = false) {
        QTest::newRow(tag) << false << name << way << address << 0 << param << frame << notFound;
    };
    auto e103 = [](const char *tag, const QString &name, int way, int address, int instance,
                   int param, int frame, bool notFound = false) {
        QTest::newRow(tag) << true << name << way << address << instance << param << frame
                           << notFound;
    };

    // IEC 62386-102 addressed commands: 0AAAAAA1, 100GGGG1, 0xFD, 0xFF.
    e102("OFF short 0", "OFF", DI::ShortAddress, 0, 0, 0x0100);
    // Broadcast becomes 0xFF and broadcast-unaddressed 0xFD in the address byte, both with the
    // selector bit set.
    e102("OFF broadcast", "OFF", DI::Broadcast, 0, 0, 0xFF00);
    e102("OFF unaddressed", "OFF", DI::BroadcastUnaddressed, 0, 0, 0xFD00);
    // Group address byte 100GGGG1: group 2 gives 0x80 | 2<<1 | 1 = 0x85, followed by the scene-3
    // opcode 0x13.
    e102("GO TO SCENE 3 group 2", "GO TO SCENE 3", DI::GroupAddress, 2, 0, 0x8513);
    // Short address byte 0AAAAAA1: 63 gives 63<<1 | 1 = 0x7F.
    e102("QUERY STATUS short 63", "QUERY STATUS", DI::ShortAddress, 63, 0, 0x7F90);
    // Only six address bits are kept: 64 & 0x3F = 0, so the byte is 0x01.
    e102("QUERY STATUS short 64 wraps", "QUERY STATUS", DI::ShortAddress, 64, 0, 0x0190);
    // Only four group bits are kept: 16 & 0x0F = 0, so the byte is 0x81.
    e102("RECALL MAX LEVEL group 16 wraps", "RECALL MAX LEVEL", DI::GroupAddress, 16, 0, 0x8105);
    e102("ADD TO GROUP 3 short 2", "ADD TO GROUP 3", DI::ShortAddress, 2, 0, 0x0563);
    // RESET takes no parameter, so 0x77 never reaches the frame.
    e102("param ignored", "RESET", DI::Broadcast, 0, 0x77, 0xFF20);
    e102("extended version", "QUERY EXTENDED VERSION NUMBER", DI::Broadcast, 0, 0, 0xFFFF);
    // DAPC: selector bit 0, the level in the low byte.
    e102("DAPC broadcast 254", "DAPC", DI::Broadcast, 0, 254, 0xFEFE);
    // DAPC leaves the selector bit clear: short 5 gives 5<<1 = 0x0A, and the level 128 fills the
    // low byte.
    e102("DAPC short 5 128", "DAPC", DI::ShortAddress, 5, 128, 0x0A80);
    e102("DAPC group 15 0x20", "DAPC", DI::GroupAddress, 15, 0x20, 0x9E20);
    // Unaddressed DAPC clears bit 0 of 0xFD to give 0xFC, and the level 0x1FF is cut to 0xFF.
    e102("DAPC unaddressed level masked", "DAPC", DI::BroadcastUnaddressed, 0, 0x1FF, 0xFCFF);
    // Application-extended commands of DT6 and DT8.
    e102("DT6 QUERY GEAR TYPE short 1", "QUERY GEAR TYPE", DI::ShortAddress, 1, 0, 0x03ED);
    // DT6 and DT8 extended opcodes are addressed like any other command: group 1 gives 0x83 ahead
    // of 0xE3.
    e102("DT6 SELECT DIMMING CURVE group 1", "SELECT DIMMING CURVE", DI::GroupAddress, 1, 0,
         0x83E3);
    e102("DT8 SET TEMPORARY TC broadcast", "SET TEMPORARY COLOUR TEMPERATURE TC", DI::Broadcast, 0,
         0, 0xFFE7);
    e102("DT8 ACTIVATE group 3", "ACTIVATE", DI::GroupAddress, 3, 0, 0x87E2);
    // Special commands: way and address ignored, parameter in the low byte.
    e102("DTR0 0x55 short 9", "DTR0 (data)", DI::ShortAddress, 9, 0x55, 0xA355);
    e102("DTR0 0x55 special", "DTR0 (data)", DI::SpecialCommand, 0, 0x55, 0xA355);
    // Even the combined way 0x303 and a parameter of 0x155 leave DTR0 as 0xA3 with only 0x55 in
    // the low byte.
    e102("DTR0 0x155 way 0x303", "DTR0 (data)", 0x303, 0, 0x155, 0xA355);
    e102("TERMINATE", "TERMINATE", DI::SpecialCommand, 0, 0, 0xA100);
    // For ENABLE DEVICE TYPE the parameter is the device type, here 8, placed after 0xC1.
    e102("ENABLE DEVICE TYPE 8", "ENABLE DEVICE TYPE (data)", DI::Broadcast, 0, 8, 0xC108);
    // encode102 accepts the hyphen spelling of the no-reply write, and its code byte is 0xC9.
    e102("write no reply hyphen", "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)",
         DI::SpecialCommand, 0, 0x12, 0xC912);
    // Failures: an addressed command with a way above 3 is -1 without a message.
    e102("OFF special way", "OFF", DI::SpecialCommand, 0, 0, -1);
    // An instance scheme, a negative way or a device level in the way makes an addressed 102
    // command fail the same way as SpecialCommand does.
    e102("DAPC instance way", "DAPC", DI::InstanceNumberLevel, 0, 10, -1);
    e102("OFF negative way", "OFF", -1, 0, 0, -1);
    e102("OFF device way", "OFF", DI::DeviceLevel | DI::Broadcast, 0, 0, -1);
    // Rows marked true fail by lookup. The name is absent from the 102 name table, so the
    // not-found line is written before -1 is returned. Matching is exact, so a lower-case name,
    // the 103 spelling with a space before the parenthesis, or a 103-only command each miss.
    e102("unknown number", "ADD TO GROUP 16", DI::ShortAddress, 0, 0, -1, true);
    e102("unknown case", "off", DI::Broadcast, 0, 0, -1, true);
    e102("103 spelling", "READ MEMORY LOCATION (DTR1, DTR0)", DI::ShortAddress, 0, 0, -1, true);
    e102("103 only", "START QUIESCENT MODE", DI::Broadcast, 0, 0, -1, true);
    // The empty name is treated like any other absent name.
    e102("empty", "", DI::Broadcast, 0, 0, -1, true);

    // IEC 62386-103 device commands: 0AAAAAA1, 10GGGGG1, 0xFD, 0xFF; instance byte 0xFE.
    e103("device short 5", "QUERY DEVICE STATUS", DI::ShortAddress, 5, 0, 0, 0x0BFE30);
    // Device group byte 10GGGGG1 has five group bits: group 3 gives 0x87, 31 gives 0xBF and 32
    // wraps to 0x81. In every device-command row here the middle byte is 0xFE.
    e103("device group 3", "QUERY DEVICE STATUS", DI::GroupAddress, 3, 0, 0, 0x87FE30);
    e103("device group 31", "QUERY DEVICE STATUS", DI::GroupAddress, 31, 0, 0, 0xBFFE30);
    e103("device group 32 wraps", "QUERY DEVICE STATUS", DI::GroupAddress, 32, 0, 0, 0x81FE30);
    e103("device unaddressed", "QUERY DEVICE STATUS", DI::BroadcastUnaddressed, 0, 0, 0, 0xFDFE30);
    e103("device broadcast", "QUERY DEVICE STATUS", DI::Broadcast, 0, 0, 0, 0xFFFE30);
    // 64 & 0x3F = 0, so short 64 encodes like short 0, as 0x01.
    e103("device short 64 wraps", "QUERY DEVICE STATUS", DI::ShortAddress, 64, 0, 0, 0x01FE30);
    e103("START QUIESCENT MODE", "START QUIESCENT MODE", DI::Broadcast, 0, 0, 0, 0xFFFE1D);
    // A device command drops the scheme, the instance 7 and the parameter 0x99; only the broadcast
    // way reaches the frame.
    e103("device scheme ignored", "STOP QUIESCENT MODE", DI::InstanceTypeLevel | DI::Broadcast, 0,
         7, 0x99, 0xFFFE1E);
    // Instance commands: the instance byte follows the scheme, n = instance & 0x1F.
    e103("instance short 40 inst 2", "SET EVENT PRIORITY (DTR0)", DI::ShortAddress, 40, 2, 0,
         0x510261);
    // Short 40 gives 40<<1 | 1 = 0x51 followed by instance byte 2. For 0x303 (InstanceTypeLevel |
    // Broadcast) the address byte is 0xFF and the instance byte is 0xC0 | 1 = 0xC1.
    e103("instance type broadcast", "SET EVENT PRIORITY (DTR0)", 0x303, 0, 1, 0, 0xFFC161);
    // A plain group way with no scheme puts the instance number, 3, in the middle byte after group
    // byte 0x89.
    e103("instance group 4 inst 3", "QUERY INSTANCE TYPE", DI::GroupAddress, 4, 3, 0, 0x890380);
    // DeviceLevel sets the instance byte to 0xFE and FeatureDeviceLevel sets it to 0xFC, whatever
    // the instance number.
    e103("device level broadcast", "QUERY INSTANCE TYPE", 0xA0003, 0, 3, 0, 0xFFFE80);
    e103("feature device level", "QUERY INSTANCE TYPE", 0x90003, 0, 3, 0, 0xFFFC80);
    const QString input = QStringLiteral("QUERY INPUT VALUE"); // opcode 0x8C
    // Address 1 gives byte 0x03 and n = 0x25 & 0x1F = 5. No scheme and InstanceNumberLevel both
    // give 0x05, group gives 0x85, type 0xC5, feature number 0x25, feature group 0xA5 and feature
    // type 0x65. The two broadcast schemes ignore n and give 0xFD and 0xFF. The 0x77 parameter is
    // not used.
    e103("scheme none", input, DI::ShortAddress, 1, 0x25, 0x77, 0x03058C);
    e103("scheme number", input, DI::InstanceNumberLevel, 1, 0x25, 0, 0x03058C);
    e103("scheme group", input, DI::InstanceGroupLevel, 1, 0x25, 0, 0x03858C);
    e103("scheme type", input, DI::InstanceTypeLevel, 1, 0x25, 0, 0x03C58C);
    e103("scheme feature number", input, DI::FeatureInstanceNumberLevel, 1, 0x25, 0, 0x03258C);
    e103("scheme feature group", input, DI::FeatureInstanceGroupLevel, 1, 0x25, 0, 0x03A58C);
    e103("scheme feature type", input, DI::FeatureInstanceTypeLevel, 1, 0x25, 0, 0x03658C);
    e103("scheme feature broadcast", input, DI::FeatureInstanceBroadcastLevel, 1, 0x25, 0,
         0x03FD8C);
    e103("scheme instance broadcast", input, DI::InstanceBroadcastLevel, 1, 0x25, 0, 0x03FF8C);
    // With a scheme, BroadcastUnaddressed still gives address byte 0xFD, and n = 4 sits in the
    // instance byte.
    e103("scheme unaddressed", input, DI::InstanceNumberLevel | DI::BroadcastUnaddressed, 0, 4, 0,
         0xFD048C);
    // Commands from the input-device lists encode like instance commands, with their opcodes 0x0F
    // and 0x1F after instance byte 1.
    e103("301 command", "QUERY STUCK TIMER", DI::ShortAddress, 2, 1, 0, 0x05010F);
    e103("302 command", "QUERY SWITCH", DI::ShortAddress, 0, 1, 0, 0x01011F);
    // The name appears in three lists, but the encoder uses the one code kept in the name table,
    // the 304 row, so opcode 0x30 appears.
    e103("repeated name gives 304 code", "SET REPORT TIMER (DTR0)", DI::ShortAddress, 0, 0, 0,
         0x010030);
    // Special commands.
    e103("DTR1:DTR0", "DTR1:DTR0 (data1, data0)", DI::SpecialCommand, 0, 0x12, 0x34, 0xC71234);
    // The two-byte specials put the instance argument in the middle byte and the parameter in the
    // low byte, e.g. 0xC7 0x12 0x34 for DTR1:DTR0. Both are cut to eight bits (0x1FF to 0xFF,
    // 0x2AB to 0xAB), and the way and address 9 are ignored.
    e103("DIRECT WRITE masked", "DIRECT WRITE MEMORY (DTR1, offset, data)", DI::Broadcast, 9, 0x1FF,
         0x2AB, 0xC5FFAB);
    e103("DTR2:DTR1", "DTR2:DTR1 (data2, data1)", DI::SpecialCommand, 0, 0x56, 0x78, 0xC95678);
    // Specials with a fixed second byte, such as 0xC1 0x30 for DTR0, take the parameter in the low
    // byte: 0xC13080.
    e103("DTR0 0x80", "DTR0 (data)", DI::SpecialCommand, 0, 0, 0x80, 0xC13080);
    e103("INITIALISE 0x7F", "INITIALISE (device)", DI::SpecialCommand, 0, 0, 0x7F, 0xC1017F);
    // Address 3 plays no part; the short address to program travels as the data byte 0x0B.
    e103("PROGRAM SHORT ADDRESS", "PROGRAM SHORT ADDRESS (data)", DI::ShortAddress, 3, 0, 0x0B,
         0xC1080B);
    e103("SEND TESTFRAME", "SEND TESTFRAME (data)", DI::SpecialCommand, 0, 0, 0x22, 0xC13322);
    // encode103 knows only the en dash spelling, which becomes 0xC121 plus the data byte.
    e103("write no reply en dash", enDashName(), DI::SpecialCommand, 0, 0, 7, 0xC12107);
    // These specials keep their zero low byte even when the parameter is 0x55.
    e103("TERMINATE keeps code", "TERMINATE", DI::SpecialCommand, 0, 0, 0x55, 0xC10000);
    e103("RANDOMISE keeps code", "RANDOMISE", DI::SpecialCommand, 0, 0, 0x55, 0xC10200);
    e103("COMPARE keeps code", "COMPARE", DI::SpecialCommand, 0, 0, 0x55, 0xC10300);
    e103("WITHDRAW keeps code", "WITHDRAW", DI::SpecialCommand, 0, 0, 0x55, 0xC10400);
    e103("QUERY SHORT ADDRESS keeps code", "QUERY SHORT ADDRESS", DI::SpecialCommand, 0, 0, 0x55,
         0xC10A00);
    // Failures.
    e103("event name", "Button pressed", DI::Broadcast, 0, 0, 0, -1);
    // The event name above fails without the not-found line. The same is true of a device or
    // instance command whose way is above 3, and of the unknown scheme 0x900.
    e103("device way above 3", "QUERY DEVICE STATUS", DI::SpecialCommand, 0, 0, 0, -1);
    e103("instance way above 3", "QUERY INSTANCE TYPE", DI::InstanceGroupLevel | 5, 0, 0, 0, -1);
    e103("unknown scheme", "QUERY INSTANCE TYPE", 0x900 | DI::Broadcast, 0, 0, 0, -1);
    // Names absent from the 103 name table write the not-found line. These include 102-only
    // commands and the 102 spellings with no space before the parenthesis or with a hyphen.
    e103("102 only", "ADD TO GROUP 3", DI::Broadcast, 0, 0, 0, -1, true);
    e103("102 spelling", "READ MEMORY LOCATION(DTR1, DTR0)", DI::ShortAddress, 0, 0, 0, -1, true);
    e103("hyphen spelling", "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)",
         DI::SpecialCommand, 0, 0, 0, -1, true);
}

void TestDaliInstruction::encode()
{
    QFETCH(bool, is103);
    QFETCH(QString, name);
    QFETCH(int, way);
    QFETCH(int, address);
    QFETCH(int, instance);
    QFETCH(int, param);
    QFETCH(int, frame);
    QFETCH(bool, notFound);

    // Capturing by reference lets both branches below make the identical call.
    auto run = [&] {
        return is103 ? DI::encode103(name, way, address, instance, param)
                     : DI::encode102(name, way, address, param);
    };
    // ignoreMessage both hides the expected line and fails the row if that line is never emitted.
    if (notFound) {
        QTest::ignoreMessage(
                QtDebugMsg,
                qPrintable(QStringLiteral("not found the instruction: \"%1\"").arg(name)));
        QCOMPARE(run(), frame);
        return;
    }
    // The list is static, so messages left from earlier rows would leak into the comparison
    // without this clear.
    MessageCatcher::messages.clear();
    int result;
    {
        MessageCatcher catcher;
        result = run();
    }
    QCOMPARE(result, frame);
    // Any message at all during a successful or silently failing encode fails the row.
    QCOMPARE(MessageCatcher::messages, QStringList());
}

void TestDaliInstruction::commandType102_data()
{
    // A quint32 column lets a row carry bits above the 16-bit frame.
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("type");

    // DAPC is recognised by selector bit 0 whatever the address and level: 0xFE80 is broadcast
    // DAPC at level 0x80.
    QTest::newRow("DAPC code") << 0x0000u << int(DI::Type102Dapc);
    QTest::newRow("DAPC frame") << 0xFE80u << int(DI::Type102Dapc);
    QTest::newRow("standard broadcast") << 0xFF90u << int(DI::Type102Standard);
    QTest::newRow("OFF unaddressed") << 0xFD00u << int(DI::Type102Standard);
    QTest::newRow("group 15 query") << 0x9F90u << int(DI::Type102Standard);
    // 0x01FF sits at the top of the opcode range yet is standard, while 0xE3, and 0xFE at short 1,
    // are extended.
    QTest::newRow("extended version") << 0x01FFu << int(DI::Type102Standard);
    QTest::newRow("DT6/DT8 0xE3") << 0x01E3u << int(DI::Type102Extended);
    QTest::newRow("DT6 0xFE short 1") << 0x03FEu << int(DI::Type102Extended);
    // Opcode 0x0D has no command, so the code is classed as unknown.
    QTest::newRow("reserved opcode") << 0x010Du << int(DI::Type102Unknown);
    // A special's class comes from its first byte; the data byte, whether 0x55 or 0xFF, does not
    // change it.
    QTest::newRow("DTR0") << 0xA300u << int(DI::TypeSpecial);
    QTest::newRow("DTR0 with data") << 0xA355u << int(DI::TypeSpecial);
    QTest::newRow("WRITE NO REPLY") << 0xC9FFu << int(DI::TypeSpecial);
    // 0xAF, 0xCB and 0xFB as a first byte fall outside the special codes.
    QTest::newRow("gap in specials") << 0xAF00u << int(DI::Type102Unknown);
    QTest::newRow("0xCB") << 0xCB00u << int(DI::Type102Unknown);
    QTest::newRow("0xFB") << 0xFB12u << int(DI::Type102Unknown);
    // Only the low 16 bits decide, so 0x12340190 is read as 0x0190.
    QTest::newRow("high bits ignored") << 0x12340190u << int(DI::Type102Standard);
}

void TestDaliInstruction::commandType102()
{
    QFETCH(quint32, code);
    QFETCH(int, type);
    QCOMPARE(DI::commandType102(code), type);
}

void TestDaliInstruction::commandType103_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("type");

    // Bit 16 clear marks an event whatever the other bits hold: 0xFE1234 has 0xFE in bits 16..23,
    // and the lowest of those bits is 0.
    QTest::newRow("event 5") << 0x000005 << int(DI::Type103Event);
    QTest::newRow("bit 16 clear") << 0xFE1234 << int(DI::Type103Event);
    // Bit 16 set with 0xFE in the middle byte marks a device command.
    QTest::newRow("device code") << 0x01FE00 << int(DI::Type103Device);
    QTest::newRow("device broadcast") << 0xFFFE30 << int(DI::Type103Device);
    // A first byte of 0xC1, 0xC5 or 0xC9 is special. Bits above 23 are dropped first, so
    // 0x7FC13000 reads as 0xC13000.
    QTest::newRow("DTR0") << 0xC13000 << int(DI::TypeSpecial);
    QTest::newRow("DIRECT WRITE") << 0xC50000 << int(DI::TypeSpecial);
    QTest::newRow("DTR2:DTR1") << 0xC9FFFF << int(DI::TypeSpecial);
    QTest::newRow("bits above 23 ignored") << 0x7FC13000 << int(DI::TypeSpecial);
    // Any other code with bit 16 set is an instance command, including 0xFFFF80 and 0xE10000.
    QTest::newRow("instance code") << 0x010061 << int(DI::Type103Instance);
    QTest::newRow("instance broadcast") << 0xFFFF80 << int(DI::Type103Instance);
    QTest::newRow("0xE1 is not special") << 0xE10000 << int(DI::Type103Instance);
}

void TestDaliInstruction::commandType103()
{
    QFETCH(int, code);
    QFETCH(int, type);
    QCOMPARE(DI::commandType103(code), type);
}

void TestDaliInstruction::makeFrameNarrowsEachField()
{
    // The arguments fill bits, flags, data, dtr0, dtr1 and dtr2 in that order. The type is fixed
    // at 0xA0, crc and seq start at zero, and the time is null.
    const Frame f = DI::makeFrame(24, 0x64, 0x01FE1B, 0, 0x34, 0x12);
    QCOMPARE(f.type, uint8_t(0xA0));
    QCOMPARE(f.crc, uint16_t(0));
    QCOMPARE(f.seq, uint8_t(0));
    QCOMPARE(f.bits, uint8_t(24));
    QCOMPARE(f.flags, uint8_t(0x64));
    QCOMPARE(f.data, uint32_t(0x01FE1B));
    QCOMPARE(f.dtr0, uint8_t(0));
    QCOMPARE(f.dtr1, uint8_t(0x34));
    QCOMPARE(f.dtr2, uint8_t(0x12));
    QVERIFY(f.time.isNull());

    // Each byte field keeps only its low eight bits: 0x110 gives 0x10, 0x131 gives 0x31, 0x1AB
    // gives 0xAB, -1 gives 0xFF and 0x100 gives 0. data is 32 bits wide, so -1 becomes 0xFFFFFFFF.
    const Frame g = DI::makeFrame(0x110, 0x131, -1, 0x1AB, -1, 0x100);
    QCOMPARE(g.bits, uint8_t(0x10));
    QCOMPARE(g.flags, uint8_t(0x31));
    QCOMPARE(g.data, 0xFFFFFFFFu); // data is kept whole
    QCOMPARE(g.dtr0, uint8_t(0xAB));
    QCOMPARE(g.dtr1, uint8_t(0xFF));
    QCOMPARE(g.dtr2, uint8_t(0));
}

void TestDaliInstruction::percentToArc_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("logarithmic");
    QTest::addColumn<int>("linear");

    // Zero, negative and NaN inputs give 0 on both curves.
    QTest::newRow("0") << 0.0 << 0 << 0;
    QTest::newRow("-1") << -1.0 << 0 << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << 0;
    // The logarithmic values fit round(1 + 253 × (log10 p + 1) / 3) with no clamp, so 0.05 gives
    // -24.39, rounded to -24. The linear values fit the truncation of 1 + (p − 0.1) × 253 / 99.9,
    // which gives 0 here.
    QTest::newRow("0.05") << 0.05 << -24 << 0;
    QTest::newRow("0.1") << 0.1 << 1 << 1;
    QTest::newRow("1") << 1.0 << 85 << 3;
    QTest::newRow("50") << 50.0 << 229 << 127;
    QTest::newRow("80") << 80.0 << 246 << 203;
    // The rounding differs between the curves: 99.9 gives 253.96 → 254 logarithmic but 253.75 →
    // 253 linear.
    QTest::newRow("99.9") << 99.9 << 254 << 253;
    QTest::newRow("100") << 100.0 << 254 << 254;
    // Neither curve caps its result: 102 % gives 254.73 → 255 and 259.07 → 259.
    QTest::newRow("102") << 102.0 << 255 << 259;
}

void TestDaliInstruction::percentToArc()
{
    QFETCH(double, percent);
    QFETCH(int, logarithmic);
    QFETCH(int, linear);
    QCOMPARE(DI::percentToArc(percent, 0), logarithmic);
    QCOMPARE(DI::percentToArc(percent, 2), logarithmic); // any curve but 1 is logarithmic
    QCOMPARE(DI::percentToArc(percent, DI::LinearCurve), linear);
}

void TestDaliInstruction::arcToPercent_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("curve");
    QTest::addColumn<double>("percent");

    // On both curves 0, negative levels and 255 (MASK) read as 0 %, and 254 reads exactly 100.
    for (int curve : {0, 1}) {
        QTest::addRow("0 curve %d", curve) << 0 << curve << 0.0;
        QTest::addRow("-3 curve %d", curve) << -3 << curve << 0.0;
        QTest::addRow("255 (MASK) curve %d", curve) << 255 << curve << 0.0;
        QTest::addRow("254 curve %d", curve) << 254 << curve << 100.0;
    }
    // The linear values fit 0.1 + (level − 1) × 99.9 / 253, e.g. 2 gives 0.49486… and 85 gives
    // 33.268…. The logarithmic values fit 10^(3 × (level − 1) / 253 − 1), e.g. 85 gives 0.99094…
    // and 128 gives 3.2057….
    QTest::newRow("1 linear") << 1 << 1 << 0.1;
    QTest::newRow("1 logarithmic") << 1 << 0 << 0.10000000149011612;
    QTest::newRow("2 linear") << 2 << 1 << 0.4948616600790514;
    QTest::newRow("85 linear") << 85 << 1 << 33.26837944664032;
    QTest::newRow("85 logarithmic") << 85 << 0 << 0.9909401535987854;
    QTest::newRow("128 logarithmic") << 128 << 0 << 3.2057442665100098;
    // Curve 7 is read as logarithmic, like every curve but linear.
    QTest::newRow("128 curve 7") << 128 << 7 << 3.2057442665100098;
}

void TestDaliInstruction::arcToPercent()
{
    QFETCH(int, level);
    QFETCH(int, curve);
    QFETCH(double, percent);
    const double result = DI::arcToPercent(level, curve);
    // Exact equality is required, so the expected values are written to 17 digits and the message
    // prints the result at that precision.
    QVERIFY2(result == percent, qPrintable(QString::number(result, 'g', 17)));
}

void TestDaliInstruction::logarithmicLevelsSurviveTheRoundTrip()
{
    // Every logarithmic level from 1 to 254, turned into a percentage and back, must return the
    // same level.
    for (int level = 1; level <= 254; ++level)
        QCOMPARE(DI::percentToArc(DI::arcToPercent(level, 0), 0), level);
    // As a display shows them: 128 linear reads 50.25 %, 256 is not clamped.
    QCOMPARE(QString::number(DI::arcToPercent(128, 1), 'f', 2), QStringLiteral("50.25"));
    // 256 gives 10^(3 × 255 / 253 − 1) ≈ 105.6, so levels above 254 other than 255 are not capped
    // at 100.
    QCOMPARE(QString::number(DI::arcToPercent(256, 0), 'f', 1), QStringLiteral("105.6"));
}

void TestDaliInstruction::colourTemperature_data()
{
    QTest::addColumn<bool>("toMirek");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");

    // Kelvin to mirek is 1 000 000 / K truncated: 2700 gives 370.37 → 370, and 6500 gives 153.8 →
    // 153.
    QTest::newRow("2700 K") << true << 2700 << 370;
    QTest::newRow("6500 K") << true << 6500 << 153;
    QTest::newRow("20000 K") << true << 20000 << 50;
    // 0 K gives 0 rather than dividing by zero, and 65535 K gives 0 even though 65534 gives 15
    // (about 15.26).
    QTest::newRow("0 K") << true << 0 << 0;
    QTest::newRow("65535 K") << true << 65535 << 0;
    QTest::newRow("65534 K") << true << 65534 << 15;
    // 1 000 000 / 1 000 001 truncates to 0.
    QTest::newRow("1000001 K") << true << 1000001 << 0;
    // Mirek to kelvin truncates too: 153 gives 6535.9 → 6535, and 370 gives 2702.7 → 2702.
    QTest::newRow("153 mirek") << false << 153 << 6535;
    QTest::newRow("370 mirek") << false << 370 << 2702;
    QTest::newRow("50 mirek") << false << 50 << 20000;
    QTest::newRow("1000 mirek") << false << 1000 << 1000;
    QTest::newRow("1 mirek") << false << 1 << 1000000;
    QTest::newRow("65535 mirek") << false << 65535 << 15;
    // 0 mirek yields -1.
    QTest::newRow("0 mirek") << false << 0 << -1;
}

void TestDaliInstruction::colourTemperature()
{
    QFETCH(bool, toMirek);
    QFETCH(int, value);
    QFETCH(int, result);
    QCOMPARE(toMirek ? DI::kelvinToMirek(value) : DI::mirekToKelvin(value), result);
}

void TestDaliInstruction::instructionLists_data()
{
    QTest::addColumn<bool>("is103");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // 102 has lists for sets 9, 6 and 8 only; any other set number gives an empty list.
    QTest::newRow("9") << false << 9 << 176 << "DAPC"
                       << "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)";
    QTest::newRow("6") << false << 6 << 23 << "REFERENCE SYSTEM POWER"
                       << "QUERY MIN FAST FADE TIME";
    QTest::newRow("8") << false << 8 << 27 << "SET TEMPORARY x-COORDINATE"
                       << "QUERY ASSIGNED COLOUR";
    QTest::newRow("7 (102)") << false << 7 << 0 << QString() << QString();
    QTest::newRow("24 (102)") << false << 24 << 0 << QString() << QString();
    // The 103 lists are set 24 and the input-device sets 10 to 13. Their sizes, 88 + 10 + 5 + 9 +
    // 8, add to the 120 rows of the 103 table.
    QTest::newRow("24") << true << 24 << 88 << "SET EVENT PRIORITY (DTR0)"
                        << "DTR2:DTR1 (data2, data1)";
    QTest::newRow("10") << true << 10 << 10 << "SET SHORT TIMER (DTR0)"
                        << "QUERY STUCK TIMER";
    QTest::newRow("11") << true << 11 << 5 << "SET REPORT TIMER (DTR0)"
                        << "QUERY SWITCH";
    QTest::newRow("12") << true << 12 << 9 << "CATCH MOVEMENT"
                        << "QUERY CATCHING";
    QTest::newRow("13") << true << 13 << 8 << "SET REPORT TIMER (DTR0)"
                        << "QUERY HYSTERESIS";
    QTest::newRow("9 (103)") << true << 9 << 0 << QString() << QString();
}

void TestDaliInstruction::instructionLists()
{
    QFETCH(bool, is103);
    QFETCH(int, set);
    QFETCH(int, size);
    QFETCH(QString, first);
    QFETCH(QString, last);

    const QStringList list = is103 ? DI::instructionList103(set) : DI::instructionList102(set);
    QCOMPARE(list.size(), size);
    // value() returns an empty QString out of range, so an empty list compares against QString()
    // without indexing past its end.
    QCOMPARE(list.value(0), first);
    QCOMPARE(list.value(list.size() - 1), last);
    // removeDuplicates on a copy returns the count it removed; 0 means every name within one list
    // is distinct.
    QCOMPARE(QStringList(list).removeDuplicates(), 0);
}

void TestDaliInstruction::instructionListOrder()
{
    // The indices fit ascending code order. DAPC 0x0000, OFF 0x0100 and UP 0x0101 come first, and
    // later READ MEMORY LOCATION 0x01C5 and QUERY EXTENDED VERSION NUMBER 0x01FF come just before
    // the special TERMINATE 0xA100.
    const QStringList gear = DI::instructionList102(9);
    QCOMPARE(gear.mid(0, 3), QStringList({"DAPC", "OFF", "UP"}));
    QCOMPARE(gear.mid(156, 3),
             QStringList({"READ MEMORY LOCATION(DTR1, DTR0)", "QUERY EXTENDED VERSION NUMBER",
                          "TERMINATE"}));

    // In the 103 list the instance commands (0x0100xx) come before the device commands (0x01FExx),
    // which come before the specials that begin with TERMINATE, 0xC10000.
    const QStringList device = DI::instructionList103(24);
    QCOMPARE(device.at(24), QStringLiteral("QUERY EVENT FILTER 16-23"));
    QCOMPARE(device.at(25), QStringLiteral("IDENTIFY DEVICE"));
    QCOMPARE(device.at(67), QStringLiteral("QUERY RESET STATE"));
    QCOMPARE(device.at(68), QStringLiteral("TERMINATE"));
    // The codes 0x01FE16 and 0x01FE17 keep the two names side by side.
    QCOMPARE(device.indexOf("DISABLE APPLICATION CONTROLLER"),
             device.indexOf("ENABLE APPLICATION CONTROLLER") + 1);
    QVERIFY(device.contains(enDashName()));
}

void TestDaliInstruction::descriptors_data()
{
    QTest::addColumn<int>("kind"); // 0 descriptor102, 1 descriptor103, 2 and 3 by name
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("set");
    QTest::addColumn<InstructionInfo>("expected");

    // defaultInstructionInfo is the value every lookup returns on a miss.
    const InstructionInfo none = defaultInstructionInfo;
    // Initialisers follow the field order name, reTransfer, hasAck, a fourth value,
    // instructionSet.
    const InstructionInfo selectCurve {"SELECT DIMMING CURVE", true, false, 1, 6};
    const InstructionInfo xStepUp {"x-COORDINATE STEP UP", false, false, 0, 8};
    const InstructionInfo reportTimer302 {"SET REPORT TIMER (DTR0)", true, false, 1, 11};
    const InstructionInfo reportTimer304 {"SET REPORT TIMER (DTR0)", true, false, 1, 13};
    const InstructionInfo enable {"ENABLE APPLICATION CONTROLLER", true, false, 0, 24};

    // Code 0x01E3 holds both a DT6 and a DT8 row, so the set picks one; sets 9 and 7 hold no row
    // for it.
    QTest::newRow("0x01E3 set 6") << 0 << 0x01E3u << QString() << 6 << selectCurve;
    QTest::newRow("0x01E3 set 8") << 0 << 0x01E3u << QString() << 8 << xStepUp;
    QTest::newRow("0x01E3 set 9") << 0 << 0x01E3u << QString() << 9 << none;
    QTest::newRow("0x01E3 set 7") << 0 << 0x01E3u << QString() << 7 << none;
    // 0x010D has no row, and 0x01EF is DT6-only, so set 8 misses it.
    QTest::newRow("0x010D absent") << 0 << 0x010Du << QString() << 9 << none;
    QTest::newRow("0x01EF set 8") << 0 << 0x01EFu << QString() << 8 << none;
    // The 103 code 0x010010 resolves only in its own set 11, not in 13.
    QTest::newRow("0x010010 set 11") << 1 << 0x010010u << QString() << 11 << reportTimer302;
    QTest::newRow("0x010010 set 13") << 1 << 0x010010u << QString() << 13 << none;
    QTest::newRow("0x01FE16 set 24") << 1 << 0x01FE16u << QString() << 24 << enable;
    QTest::newRow("event code 1") << 1 << 0x000001u << QString() << 24 << none;
    // By-name lookup goes from name to code, then from code and set to a row. "SELECT DIMMING
    // CURVE" becomes 0x01E3, which yields the DT8 row in set 8, and the DT8 name yields the DT6
    // row in set 6.
    QTest::newRow("by name DT6 set 6") << 2 << 0u << "SELECT DIMMING CURVE" << 6 << selectCurve;
    QTest::newRow("by name DT6 set 8") << 2 << 0u << "SELECT DIMMING CURVE" << 8 << xStepUp;
    QTest::newRow("by name DT8 set 6") << 2 << 0u << "x-COORDINATE STEP UP" << 6 << selectCurve;
    QTest::newRow("by name 103 only") << 2 << 0u << "START QUIESCENT MODE" << 24 << none;
    // The repeated name maps to its 304 code 0x010030, so only set 13 finds a row; sets 11 and 12
    // miss.
    QTest::newRow("by name repeated 13")
            << 3 << 0u << "SET REPORT TIMER (DTR0)" << 13 << reportTimer304;
    QTest::newRow("by name repeated 11") << 3 << 0u << "SET REPORT TIMER (DTR0)" << 11 << none;
    QTest::newRow("by name repeated 12") << 3 << 0u << "SET REPORT TIMER (DTR0)" << 12 << none;
    // An event name has a code but no row, and lookup is case-sensitive.
    QTest::newRow("by name event") << 3 << 0u << "Button pressed" << 10 << none;
    QTest::newRow("by name 103") << 3 << 0u << "ENABLE APPLICATION CONTROLLER" << 24 << enable;
    QTest::newRow("by name wrong case") << 3 << 0u << "enable application controller" << 24 << none;
}

void TestDaliInstruction::descriptors()
{
    QFETCH(int, kind);
    QFETCH(quint32, code);
    QFETCH(QString, name);
    QFETCH(int, set);
    QFETCH(InstructionInfo, expected);

    InstructionInfo found;
    switch (kind) {
    case 0:
        found = DI::descriptor102(code, set);
        break;
    case 1:
        found = DI::descriptor103(code, set);
        break;
    case 2:
        found = DI::descriptor102ByName(name, set);
        break;
    default:
        found = DI::descriptor103ByName(name, set);
        break;
    }
    // Comparing the names first gives a readable failure message before the whole-struct check.
    QCOMPARE(found.name, expected.name);
    QVERIFY(found == expected);
}

void TestDaliInstruction::codeByNameFindsTheCodeOfTheSet_data()
{
    QTest::addColumn<bool>("is103");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("set");
    // qint64 lets -1 stand beside codes up to 24 bits.
    QTest::addColumn<qint64>("code");

    const struct
    {
        const char *name;
        qint64 codes[3]; // sets 11, 12, 13
    } repeated[] = {
            {"SET REPORT TIMER (DTR0)", {0x010010, 0x010022, 0x010030}},
            {"SET DEADTIME TIMER (DTR0)", {0x010011, 0x010023, 0x010032}},
            {"QUERY DEADTIME TIMER", {0x01001D, 0x01002C, 0x01003D}},
            {"QUERY REPORT TIMER", {0x01001E, 0x01002E, 0x01003E}},
    };
    // Unlike descriptor103ByName, codeByName103 returns the code listed for the named set of each
    // repeated name, and -1 for set 24, where none of them is listed.
    for (const auto &r : repeated) {
        for (int i = 0; i < 3; ++i)
            QTest::addRow("%s set %d", r.name, 11 + i) << true << r.name << 11 + i << r.codes[i];
        QTest::addRow("%s set 24", r.name) << true << r.name << 24 << qint64(-1);
    }
    QTest::newRow("103 device") << true << "QUERY DEVICE STATUS" << 24 << qint64(0x01FE30);
    // Events, absent names and a 103 lookup of a 102 name all give -1.
    QTest::newRow("103 event") << true << "Button pressed" << 10 << qint64(-1);
    QTest::newRow("103 absent") << true << "OFF" << 24 << qint64(-1);
    // The set still matters in 102: the DT6 name misses in set 8, while the DT8 name there gives
    // the shared 0x01E3.
    QTest::newRow("102 DT6 set 6") << false << "SELECT DIMMING CURVE" << 6 << qint64(0x01E3);
    QTest::newRow("102 DT6 set 8") << false << "SELECT DIMMING CURVE" << 8 << qint64(-1);
    QTest::newRow("102 DT8 set 8") << false << "x-COORDINATE STEP UP" << 8 << qint64(0x01E3);
    // DAPC's code 0 is a valid result, distinct from the -1 of a miss.
    QTest::newRow("102 DAPC") << false << "DAPC" << 9 << qint64(0);
    QTest::newRow("102 OFF set 24") << false << "OFF" << 24 << qint64(-1);
    QTest::newRow("102 absent") << false << "START QUIESCENT MODE" << 9 << qint64(-1);
}

void TestDaliInstruction::codeByNameFindsTheCodeOfTheSet()
{
    QFETCH(bool, is103);
    QFETCH(QString, name);
    QFETCH(int, set);
    QFETCH(qint64, code);
    QCOMPARE(is103 ? DI::codeByName103(name, set) : DI::codeByName102(name, set), code);
}

QTEST_GUILESS_MAIN(TestDaliInstruction)
#include "tst_dali_instruction.moc"
