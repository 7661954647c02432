// The four command tables: sizes, sample rows of every command set, the rows shared by
// DT6 and DT8, the names given in more than one input-device list, and exact spelling.

#include "dali/dali_instruction.h"
#include "dali/instructiontables.h"

#include <QtTest>

// Lets InstructionInfo be a QTest column and a QFETCH target.
Q_DECLARE_METATYPE(InstructionInfo)

namespace {

// The 19 codes that the DT6 and the DT8 commands share.
const QList<quint32> sharedCodes
        = {0x01E0, 0x01E1, 0x01E2, 0x01E3, 0x01E4, 0x01ED, 0x01EE, 0x01F0, 0x01F1, 0x01F2,
           0x01F3, 0x01F5, 0x01F6, 0x01F7, 0x01F8, 0x01F9, 0x01FA, 0x01FB, 0x01FC};

// The names that stand in the 302, 303 and 304 lists, with their three codes.
struct RepeatedName
{
    const char *name;
    // The name table keeps only code304; the other two are reachable only through the row tables.
    quint32 code302, code303, code304;
};
const RepeatedName repeatedNames[] = {
        {"SET REPORT TIMER (DTR0)", 0x010010, 0x010022, 0x010030},
        {"SET DEADTIME TIMER (DTR0)", 0x010011, 0x010023, 0x010032},
        {"QUERY DEADTIME TIMER", 0x01001D, 0x01002C, 0x01003D},
        {"QUERY REPORT TIMER", 0x01001E, 0x01002E, 0x01003E},
};

// Exact, case-sensitive linear search over the four entries.
bool isRepeatedName(const QString &name)
{
    for (const RepeatedName &r : repeatedNames) {
        if (name == QLatin1String(r.name))
            return true;
    }
    return false;
}

// Returns the en dash spelling, which only the 103 name table holds.
QString enDashName()
{
    return QStringLiteral("WRITE MEMORY LOCATION ") + QChar(0x2013)
            + QStringLiteral(" NO REPLY (DTR1, DTR0, data)");
}

} // namespace

class TestInstructionTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DALI_Instruction::initTables(); }

    void tablesAreBuiltOnce();
    void tableSizes();
    void sampleRows_data();
    void sampleRows();
    void everyRowMatchesItsName();
    void sharedCodesGiveTheDt8RowFirst();
    void dt8ConfigurationCommandsAreSentTwice();
    void repeatedNamesKeepTheLastCode();
    void namesMatchExactly_data();
    void namesMatchExactly();
    void eventNamesHaveCodesButNoRows();
    void nameTablesIterateInNameOrder();
};

void TestInstructionTables::tablesAreBuiltOnce()
{
    // Each accessor hands back a reference to one table object, so two calls give the same
    // address.
    QCOMPARE(&instructionCodes102(), &instructionCodes102());
    QCOMPARE(&instructionInfos103(), &instructionInfos103());
    const auto *before = &instructionInfos102();
    // A second initTables leaves the 102 table at the address it already had.
    DALI_Instruction::initTables();
    QCOMPARE(&instructionInfos102(), before);
}

void TestInstructionTables::tableSizes()
{
    // 226 rows and 226 names, but only 207 distinct codes: 226 − 207 = 19 codes carry two rows,
    // the DT6/DT8 shared codes.
    QCOMPARE(instructionCodes102().size(), 226);
    QCOMPARE(instructionInfos102().size(), 226);
    QCOMPARE(instructionInfos102().uniqueKeys().size(), 207);
    QCOMPARE(instructionCodes103().size(), 121); // 120 commands + 9 events - 4 repeated names
    // Each 103 row has its own code (120 rows, 120 keys), while the four repeated names fill
    // twelve of those rows with only four name keys.
    QCOMPARE(instructionInfos103().size(), 120);
    QCOMPARE(instructionInfos103().uniqueKeys().size(), 120);
}

void TestInstructionTables::sampleRows_data()
{
    QTest::addColumn<bool>("is103");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<InstructionInfo>("row");

    // The tag is built from the code and the name, so a failing row names itself.
    auto row102 = [](quint32 code, const char *name, bool re, bool ack, int dtr, int set) {
        QTest::addRow("102 %04X %s", code, name)
                << false << code << InstructionInfo {QString::fromUtf8(name), re, ack, dtr, set};
    };
    auto row103 = [](quint32 code, const QString &name, bool re, bool ack, int dtr, int set) {
        QTest::addRow("103 %06X %s", code, qPrintable(name))
                << true << code << InstructionInfo {name, re, ack, dtr, set};
    };
    const int s9 = InstructionInfo::Set102, s6 = InstructionInfo::SetDT6,
              s8 = InstructionInfo::SetDT8, s24 = InstructionInfo::Set103;

    row102(0x0000, "DAPC", false, false, 0, s9);
    row102(0x0105, "RECALL MAX LEVEL", false, false, 0, s9);
    row102(0x011F, "GO TO SCENE 15", false, false, 0, s9);
    row102(0x0120, "RESET", true, false, 0, s9);
    row102(0x0121, "STORE ACTUAL LEVEL IN DTR0", true, false, 1, s9);
    row102(0x0125, "IDENTIFY DEVICE", true, false, 0, s9);
    row102(0x0130, "SET EXTENDED FADE TIME (DTR0)", true, false, 1, s9);
    row102(0x014F, "SET SCENE 15", true, false, 1, s9);
    row102(0x0150, "REMOVE FROM SCENE 0", true, false, 0, s9);
    row102(0x016A, "ADD TO GROUP 10", true, false, 0, s9);
    row102(0x017F, "REMOVE FROM GROUP 15", true, false, 0, s9);
    row102(0x0180, "SET SHORT ADDRESS (DTR0)", true, false, 1, s9);
    row102(0x0181, "ENABLE WRITE MEMORY", true, false, 0, s9);
    // The name is taken exactly as the table spells it; namesMatchExactly shows that "RATE"
    // without the final letter is not found.
    row102(0x01A5, "QUERY FADE TIME RATEL", false, true, 0, s9);
    row102(0x01AA, "QUERY CONTROL GEAR FAILURE", false, true, 0, s9);
    row102(0x01BF, "QUERY SCENE 15 LEVEL", false, true, 0, s9);
    // The 102 read has no space before the parenthesis, unlike the 103 row at 0x01FE3C.
    row102(0x01C5, "READ MEMORY LOCATION(DTR1, DTR0)", false, true, 3, s9);
    row102(0x01FF, "QUERY EXTENDED VERSION NUMBER", false, true, 0, s9);
    // Specials are stored at codes with a zero low byte, e.g. 0xA500.
    row102(0xA500, "INITIALISE (device)", true, false, 0, s9);
    row102(0xA700, "RANDOMISE", true, false, 0, s9);
    row102(0xA900, "COMPARE", false, true, 0, s9);
    row102(0xAD00, "PING", false, false, 0, s9);
    row102(0xBB00, "QUERY SHORT ADDRESS", false, true, 0, s9);
    row102(0xC500, "DTR2 (data)", false, false, 0, s9);
    row102(0xC700, "WRITE MEMORY LOCATION (DTR1, DTR0, data)", false, true, 3, s9);
    row102(0xC900, "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)", false, false, 3, s9);
    // 0x01FC appears both here and as a DT8 row with another name.
    row102(0x01E3, "SELECT DIMMING CURVE", true, false, 1, s6);
    row102(0x01EF, "QUERY POSSIBLE OPERATING MODES", false, true, 0, s6);
    row102(0x01FC, "QUERY OPERATING MODE(DT6 applicaton)", false, true, 0, s6);
    row102(0x01FE, "QUERY MIN FAST FADE TIME", false, true, 0, s6);
    row102(0x01E0, "SET TEMPORARY x-COORDINATE", true, false, 3, s8);
    row102(0x01E7, "SET TEMPORARY COLOUR TEMPERATURE TC", true, false, 3, s8);
    row102(0x01EA, "SET TEMPORARY PRIMARY N DIMLEVEL", true, false, 7, s8);
    row102(0x01F1, "STORE xy-COORDINATE PRIMARY N", true, false, 4, s8);
    row102(0x01F7, "QUERY GEAR FEATURES/STATUS", false, true, 0, s8);
    row102(0x01FC, "QUERY ASSIGNED COLOUR", false, true, 0, s8);

    row103(0x01FE00, "IDENTIFY DEVICE", true, false, 0, s24);
    row103(0x01FE11, "RESET MEMORY BANK (DTR0)", true, false, 1, s24);
    row103(0x01FE16, "ENABLE APPLICATION CONTROLLER", true, false, 0, s24);
    row103(0x01FE17, "DISABLE APPLICATION CONTROLLER", true, false, 0, s24);
    row103(0x01FE19, "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)", true, false, 6, s24);
    row103(0x01FE1E, "STOP QUIESCENT MODE", true, false, 0, s24);
    row103(0x01FE3C, "READ MEMORY LOCATION (DTR1, DTR0)", false, true, 3, s24);
    row103(0x01FE47, "QUERY EXTENDED VERSION NUMBER (DTR0)", false, true, 1, s24);
    row103(0x01FE48, "QUERY RESET STATE", false, true, 1, s24);
    row103(0x010062, "ENABLE INSTANCE", true, false, 0, s24);
    row103(0x010068, "SET EVENT FILTER (DTR2, DTR1, DTR0)", true, false, 7, s24);
    row103(0x010092, "QUERY EVENT FILTER 16-23", false, true, 0, s24);
    // Rows from the input-device lists carry Set301 to Set304 in place of Set103.
    row103(0x010000, "SET SHORT TIMER (DTR0)", true, false, 1, InstructionInfo::Set301);
    row103(0x01000F, "QUERY STUCK TIMER", false, true, 0, InstructionInfo::Set301);
    row103(0x010010, "SET REPORT TIMER (DTR0)", true, false, 1, InstructionInfo::Set302);
    row103(0x01001F, "QUERY SWITCH", false, true, 0, InstructionInfo::Set302);
    row103(0x010020, "CATCH MOVEMENT", false, false, 0, InstructionInfo::Set303);
    row103(0x010024, "CANCEL HOLD TIMER", false, true, 0, InstructionInfo::Set303);
    row103(0x01002C, "QUERY DEADTIME TIMER", false, true, 0, InstructionInfo::Set303);
    row103(0x010033, "SET HYSTERESIS MIN (DTR0)", true, false, 1, InstructionInfo::Set304);
    row103(0x01003F, "QUERY HYSTERESIS", false, true, 0, InstructionInfo::Set304);
    row103(0xC10100, "INITIALISE (device)", true, false, 0, s24);
    row103(0xC10300, "COMPARE", false, true, 0, s24);
    row103(0xC12100, enDashName(), false, false, 3, s24);
    row103(0xC13300, "SEND TESTFRAME (data)", false, false, 7, s24);
    row103(0xC50000, "DIRECT WRITE MEMORY (DTR1, offset, data)", false, true, 3, s24);
    row103(0xC90000, "DTR2:DTR1 (data2, data1)", false, true, 0, s24);
}

void TestInstructionTables::sampleRows()
{
    QFETCH(bool, is103);
    QFETCH(quint32, code);
    QFETCH(InstructionInfo, row);

    const auto &infos = is103 ? instructionInfos103() : instructionInfos102();
    const auto &codes = is103 ? instructionCodes103() : instructionCodes102();
    // values(code) also covers codes that carry two rows.
    QVERIFY(infos.values(code).contains(row));
    QVERIFY(codes.contains(row.name));
    // A repeated name maps to its 304 code, so the name-to-code check applies only to other names.
    if (!isRepeatedName(row.name))
        QCOMPARE(codes.value(row.name), code);
}

// The command code is the frame addressed to short address 0 with zero data, so every
// name must encode back to its own code; and every row's name is in the name table.
void TestInstructionTables::everyRowMatchesItsName()
{
    const auto &infos102 = instructionInfos102();
    for (auto it = infos102.constBegin(); it != infos102.constEnd(); ++it) {
        // The default 0xFFFFFFFF keeps a missing name from passing, since DAPC's real code is 0.
        QCOMPARE(instructionCodes102().value(it->name, 0xFFFFFFFF), it.key());
        QCOMPARE(DALI_Instruction::encode102(it->name, DALI_Instruction::ShortAddress, 0, 0),
                 int(it.key()));
    }
    int repeatedRows = 0;
    const auto &infos103 = instructionInfos103();
    for (auto it = infos103.constBegin(); it != infos103.constEnd(); ++it) {
        QVERIFY2(instructionCodes103().contains(it->name), qPrintable(it->name));
        // The 302 and 303 rows of repeated names are counted and skipped, because their name leads
        // to the 304 code: 4 names × 2 rows = 8.
        if (isRepeatedName(it->name) && it->instructionSet != InstructionInfo::Set304) {
            ++repeatedRows;
            continue;
        }
        QCOMPARE(instructionCodes103().value(it->name), it.key());
        QCOMPARE(DALI_Instruction::encode103(it->name, DALI_Instruction::ShortAddress, 0, 0, 0),
                 int(it.key()));
    }
    QCOMPARE(repeatedRows, 8);
}

void TestInstructionTables::sharedCodesGiveTheDt8RowFirst()
{
    const auto &infos = instructionInfos102();
    QList<quint32> doubled;
    // The comparison with sharedCodes also requires the doubled codes to come out in ascending
    // order.
    for (quint32 code : infos.uniqueKeys()) {
        if (infos.count(code) > 1)
            doubled << code;
    }
    QCOMPARE(doubled, sharedCodes);

    for (quint32 code : sharedCodes) {
        const QList<InstructionInfo> rows = infos.values(code);
        QCOMPARE(rows.size(), 2);
        // For each shared code the DT8 row comes first, and both value() and constFind() pick it,
        // so a lookup by code alone yields the DT8 meaning.
        QCOMPARE(rows.at(0).instructionSet, int(InstructionInfo::SetDT8));
        QCOMPARE(rows.at(1).instructionSet, int(InstructionInfo::SetDT6));
        QCOMPARE(infos.value(code), rows.at(0)); // by code alone
        QCOMPARE(infos.constFind(code)->instructionSet, int(InstructionInfo::SetDT8));
    }
    QCOMPARE(infos.value(0x01E3).name, QStringLiteral("x-COORDINATE STEP UP"));
    // Codes of one of the two sets only.
    QCOMPARE(infos.value(0x01EF).name, QStringLiteral("QUERY POSSIBLE OPERATING MODES"));
    QCOMPARE(infos.value(0x01E5).name, QStringLiteral("y-COORDINATE STEP UP"));
}

// IEC 62386-209 configuration commands act only when a unit receives them twice; sent
// once from the console or a sequence they would be ignored.
void TestInstructionTables::dt8ConfigurationCommandsAreSentTwice()
{
    const QStringList configuration = {
            "STORE TY PRIMARY N",
            "STORE xy-COORDINATE PRIMARY N",
            "STORE COLOUR TEMPERATURE TC LIMIT",
            "STORE GEAR FEATURES/STATUS",
            "ASSIGN COLOUR TO LINKED CHANNEL",
            "START AUTO CALIBRATION",
    };
    const auto &infos = instructionInfos102();
    QStringList found;
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it) {
        // Only DT8 rows in the range 0x01F0..0x01F6 are checked; each must be sent twice and
        // expect no answer.
        if (it->instructionSet != InstructionInfo::SetDT8 || it.key() < 0x01F0 || it.key() > 0x01F6)
            continue;
        QVERIFY2(it->reTransfer, qPrintable(it->name));
        QVERIFY(!it->hasAck);
        found << it->name;
    }
    // Sorting both lists makes the check independent of table iteration order.
    std::sort(found.begin(), found.end());
    QStringList expected = configuration;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);
    for (const QString &name : configuration) {
        // The by-name lookup in set 8 reaches the same rows with the same flag.
        QVERIFY(DALI_Instruction::descriptor102ByName(name, InstructionInfo::SetDT8).reTransfer);
    }
    // The queries that follow them in the same code range stay single.
    QVERIFY(!infos.value(0x01F7).reTransfer);
}

void TestInstructionTables::repeatedNamesKeepTheLastCode()
{
    for (const RepeatedName &r : repeatedNames) {
        const QString name = QString::fromUtf8(r.name);
        // The name table holds the 304 code, while the 302 and 303 rows stay reachable by code
        // with their own sets.
        QCOMPARE(instructionCodes103().value(name), r.code304);
        QCOMPARE(instructionInfos103().value(r.code302).name, name);
        QCOMPARE(instructionInfos103().value(r.code302).instructionSet,
                 int(InstructionInfo::Set302));
        QCOMPARE(instructionInfos103().value(r.code303).name, name);
        QCOMPARE(instructionInfos103().value(r.code303).instructionSet,
                 int(InstructionInfo::Set303));
        QCOMPARE(instructionInfos103().value(r.code304).instructionSet,
                 int(InstructionInfo::Set304));
    }
}

void TestInstructionTables::namesMatchExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("in102");
    QTest::addColumn<bool>("in103");

    // Lookup is exact: no case folding, no trimming. One character of difference (RATEL against
    // RATE, applicaton against application, a space before the parenthesis, a hyphen against an en
    // dash) is a miss.
    QTest::newRow("RATEL") << "QUERY FADE TIME RATEL" << true << false;
    QTest::newRow("RATE") << "QUERY FADE TIME RATE" << false << false;
    QTest::newRow("applicaton") << "QUERY OPERATING MODE(DT6 applicaton)" << true << false;
    QTest::newRow("application") << "QUERY OPERATING MODE(DT6 application)" << false << false;
    QTest::newRow("lower case") << "query status" << false << false;
    QTest::newRow("trailing blank") << "QUERY STATUS " << false << false;
    QTest::newRow("read 102") << "READ MEMORY LOCATION(DTR1, DTR0)" << true << false;
    QTest::newRow("read 103") << "READ MEMORY LOCATION (DTR1, DTR0)" << false << true;
    QTest::newRow("hyphen") << "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)" << true
                            << false;
    QTest::newRow("en dash") << enDashName() << false << true;
    // RESET is in both name tables.
    QTest::newRow("both") << "RESET" << true << true;
    QTest::newRow("102 only") << "ADD TO GROUP 3" << true << false;
    QTest::newRow("103 only") << "START QUIESCENT MODE" << false << true;
    // Event names are kept in the 103 name table, again case-sensitively.
    QTest::newRow("event") << "Button pressed" << false << true;
    QTest::newRow("event case") << "BUTTON PRESSED" << false << false;
}

void TestInstructionTables::namesMatchExactly()
{
    QFETCH(QString, name);
    QFETCH(bool, in102);
    QFETCH(bool, in103);
    QCOMPARE(instructionCodes102().contains(name), in102);
    QCOMPARE(instructionCodes103().contains(name), in103);
}

void TestInstructionTables::eventNamesHaveCodesButNoRows()
{
    // The nine event names, with codes from 0 to 15 and gaps between them.
    const QList<QPair<QString, quint32>> events = {
            {"Button released", 0},  {"Button pressed", 1},   {"Short press", 2},
            {"Double press", 5},     {"Long press start", 9}, {"Long press repeat", 11},
            {"Long press stop", 12}, {"Button free", 14},     {"Button stuck", 15},
    };
    for (const auto &event : events) {
        // The default 0xFFFFFFFF keeps a miss apart from "Button released", whose code is 0.
        QCOMPARE(instructionCodes103().value(event.first, 0xFFFFFFFF), event.second);
        // No event code has a row, so a lookup of these codes in the 103 row table finds nothing.
        QVERIFY(!instructionInfos103().contains(event.second));
    }
}

void TestInstructionTables::nameTablesIterateInNameOrder()
{
    // Name keys iterate by character code, so upper-case "ACTIVATE" comes first and the lower-case
    // "y-COORDINATE STEP UP" comes last.
    QCOMPARE(instructionCodes102().firstKey(), QStringLiteral("ACTIVATE"));
    QCOMPARE(instructionCodes102().lastKey(), QStringLiteral("y-COORDINATE STEP UP"));
    // For the shared 0x01E3, instructionName102 gives the DT6 name, whereas
    // instructionInfos102().value(0x01E3) gives the DT8 row.
    QCOMPARE(instructionName102(0x01E3), QStringLiteral("SELECT DIMMING CURVE"));
    QCOMPARE(instructionName102(0x0100), QStringLiteral("OFF"));
    // A code without a row gives an empty name.
    QVERIFY(instructionName102(0x010D).isEmpty());
}

QTEST_GUILESS_MAIN(TestInstructionTables)
#include "tst_instructiontables.moc"
