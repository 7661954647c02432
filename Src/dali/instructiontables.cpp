/*
 * Turns the two constant command arrays into lookup maps and hands them out read-only. On the
 * first call to any accessor or to initTables, tables() runs fill over rows102 and then rows103.
 * Each pass fills a name-to-code QMap and a code-to-descriptor QMultiMap, and the four maps then
 * live in one function-local static Tables for the rest of the run. Every later call returns a
 * const reference to that same object, so callers share the maps and nothing changes them after
 * construction. instructionName102 inverts the 102 name map by a linear scan.
 */
#include "instructiontables.h"

#include <cstddef>

// Every command the program can send, by name. The rows below stand in insertion order:
// for IEC 62386-102 the set 9 control-gear commands in ascending code, 0x01FF, the DT6
// commands, the DT8 commands, then the special commands; for IEC 62386-103 the device
// commands, the common instance commands, the 301 commands, the push-button event names,
// the 302, 303 and 304 commands, then the special commands. The order matters twice:
// among equal codes (DT6 and DT8 share 19) the row inserted last is found first, and a name
// given again (four 302/303 names reappear in the 304 list) keeps the code inserted last.

namespace {

// One transcribed command: its code, its display name, and the descriptor fields that fill copies
// into an InstructionInfo, plus the set that decides whether a descriptor is made at all.
struct CommandRow
{
    // The key of the descriptor multimap and the value of the name map. Codes in rows102 fit in 16
    // bits and those in rows103 in 24 bits, matching the frame widths of encode102 and encode103.
    // Codes are not unique: 0x01E0, for example, is both a DT6 row and a DT8 row.
    quint32 code;
    // Converted with QString::fromUtf8, so non-ASCII text survives. The 103 "WRITE MEMORY LOCATION
    // – NO REPLY" row has an en dash where the 102 row has a hyphen, so the two spellings are
    // different keys in their name maps.
    const char *name; // UTF-8
    // Copied as is into InstructionInfo::reTransfer. In these rows no command has both reTransfer
    // and hasAck set.
    bool reTransfer;
    // Every row whose name starts with QUERY has this set, and so do some others, for example
    // COMPARE, VERIFY SHORT ADDRESS, CANCEL HOLD TIMER and the WRITE MEMORY LOCATION form with a
    // reply.
    bool hasAck;
    // A sum of InstructionInfo::DtrBit values. For example, 3 is DTR0|DTR1 for READ MEMORY
    // LOCATION, 6 is DTR1|DTR2 for the device-group commands, 4 is DTR2 alone for STORE
    // xy-COORDINATE PRIMARY N, and 7 is all three.
    qint32 dtrMask;
    // Any value other than EventName is a CommandSet value and becomes the descriptor's
    // instructionSet. The same name in two sets therefore yields two descriptors that only this
    // field tells apart.
    qint32 set; // EventName: only a name with its event number, no descriptor
};

// Short qint32 copies of the CommandSet enumerators, so each row stays on one line without
// repeating the InstructionInfo:: prefix.
constexpr qint32 Set102 = InstructionInfo::Set102;
constexpr qint32 SetDT6 = InstructionInfo::SetDT6;
constexpr qint32 SetDT8 = InstructionInfo::SetDT8;
constexpr qint32 Set103 = InstructionInfo::Set103;
constexpr qint32 Set301 = InstructionInfo::Set301;
constexpr qint32 Set302 = InstructionInfo::Set302;
constexpr qint32 Set303 = InstructionInfo::Set303;
constexpr qint32 Set304 = InstructionInfo::Set304;
// Zero is none of the CommandSet values (6, 8, 9, 10 to 13, 24). It can therefore mark the rows
// that fill keeps out of the descriptor multimap without clashing with a real set.
constexpr qint32 EventName = 0;

// Transcribed once from the command lists; change a row only together with the tests.
// Each row: code, name, reTransfer, hasAck, dtrMask, command set. Rows stand in insertion order.

// clang-format off
constexpr CommandRow rows102[] = {
    {0x0000, "DAPC", false, false, 0, Set102},
    {0x0100, "OFF", false, false, 0, Set102},
    {0x0101, "UP", false, false, 0, Set102},
    {0x0102, "DOWN", false, false, 0, Set102},
    {0x0103, "STEP UP", false, false, 0, Set102},
    {0x0104, "STEP DOWN", false, false, 0, Set102},
    {0x0105, "RECALL MAX LEVEL", false, false, 0, Set102},
    {0x0106, "RECALL MIN LEVEL", false, false, 0, Set102},
    {0x0107, "STEP DOWN AND OFF", false, false, 0, Set102},
    {0x0108, "ON AND STEP UP", false, false, 0, Set102},
    {0x0109, "ENABLE DAPC SEQUENCE", false, false, 0, Set102},
    {0x010A, "GO TO LAST ACTIVE LEVEL", false, false, 0, Set102},
    {0x010B, "CONTINUOUS UP", false, false, 0, Set102},
    {0x010C, "CONTINUOUS DOWN", false, false, 0, Set102},
    {0x0110, "GO TO SCENE 0", false, false, 0, Set102},
    {0x0111, "GO TO SCENE 1", false, false, 0, Set102},
    {0x0112, "GO TO SCENE 2", false, false, 0, Set102},
    {0x0113, "GO TO SCENE 3", false, false, 0, Set102},
    {0x0114, "GO TO SCENE 4", false, false, 0, Set102},
    {0x0115, "GO TO SCENE 5", false, false, 0, Set102},
    {0x0116, "GO TO SCENE 6", false, false, 0, Set102},
    {0x0117, "GO TO SCENE 7", false, false, 0, Set102},
    {0x0118, "GO TO SCENE 8", false, false, 0, Set102},
    {0x0119, "GO TO SCENE 9", false, false, 0, Set102},
    {0x011A, "GO TO SCENE 10", false, false, 0, Set102},
    {0x011B, "GO TO SCENE 11", false, false, 0, Set102},
    {0x011C, "GO TO SCENE 12", false, false, 0, Set102},
    {0x011D, "GO TO SCENE 13", false, false, 0, Set102},
    {0x011E, "GO TO SCENE 14", false, false, 0, Set102},
    {0x011F, "GO TO SCENE 15", false, false, 0, Set102},
    {0x0120, "RESET", true, false, 0, Set102},
    {0x0121, "STORE ACTUAL LEVEL IN DTR0", true, false, 1, Set102},
    {0x0122, "SAVE PERSISTENT VARIABLES", true, false, 0, Set102},
    {0x0123, "SET OPERATING MODE (DTR0)", true, false, 1, Set102},
    {0x0124, "RESET MEMORY BANK (DTR0)", true, false, 1, Set102},
    {0x0125, "IDENTIFY DEVICE", true, false, 0, Set102},
    {0x012A, "SET MAX LEVEL (DTR0)", true, false, 1, Set102},
    {0x012B, "SET MIN LEVEL (DTR0)", true, false, 1, Set102},
    {0x012C, "SET SYSTEM FAILURE LEVEL (DTR0)", true, false, 1, Set102},
    {0x012D, "SET POWER ON LEVEL (DTR0)", true, false, 1, Set102},
    {0x012E, "SET FADE TIME (DTR0)", true, false, 1, Set102},
    {0x012F, "SET FADE RATE (DTR0)", true, false, 1, Set102},
    {0x0130, "SET EXTENDED FADE TIME (DTR0)", true, false, 1, Set102},
    {0x0140, "SET SCENE 0", true, false, 1, Set102},
    {0x0141, "SET SCENE 1", true, false, 1, Set102},
    {0x0142, "SET SCENE 2", true, false, 1, Set102},
    {0x0143, "SET SCENE 3", true, false, 1, Set102},
    {0x0144, "SET SCENE 4", true, false, 1, Set102},
    {0x0145, "SET SCENE 5", true, false, 1, Set102},
    {0x0146, "SET SCENE 6", true, false, 1, Set102},
    {0x0147, "SET SCENE 7", true, false, 1, Set102},
    {0x0148, "SET SCENE 8", true, false, 1, Set102},
    {0x0149, "SET SCENE 9", true, false, 1, Set102},
    {0x014A, "SET SCENE 10", true, false, 1, Set102},
    {0x014B, "SET SCENE 11", true, false, 1, Set102},
    {0x014C, "SET SCENE 12", true, false, 1, Set102},
    {0x014D, "SET SCENE 13", true, false, 1, Set102},
    {0x014E, "SET SCENE 14", true, false, 1, Set102},
    {0x014F, "SET SCENE 15", true, false, 1, Set102},
    {0x0150, "REMOVE FROM SCENE 0", true, false, 0, Set102},
    {0x0151, "REMOVE FROM SCENE 1", true, false, 0, Set102},
    {0x0152, "REMOVE FROM SCENE 2", true, false, 0, Set102},
    {0x0153, "REMOVE FROM SCENE 3", true, false, 0, Set102},
    {0x0154, "REMOVE FROM SCENE 4", true, false, 0, Set102},
    {0x0155, "REMOVE FROM SCENE 5", true, false, 0, Set102},
    {0x0156, "REMOVE FROM SCENE 6", true, false, 0, Set102},
    {0x0157, "REMOVE FROM SCENE 7", true, false, 0, Set102},
    {0x0158, "REMOVE FROM SCENE 8", true, false, 0, Set102},
    {0x0159, "REMOVE FROM SCENE 9", true, false, 0, Set102},
    {0x015A, "REMOVE FROM SCENE 10", true, false, 0, Set102},
    {0x015B, "REMOVE FROM SCENE 11", true, false, 0, Set102},
    {0x015C, "REMOVE FROM SCENE 12", true, false, 0, Set102},
    {0x015D, "REMOVE FROM SCENE 13", true, false, 0, Set102},
    {0x015E, "REMOVE FROM SCENE 14", true, false, 0, Set102},
    {0x015F, "REMOVE FROM SCENE 15", true, false, 0, Set102},
    {0x0160, "ADD TO GROUP 0", true, false, 0, Set102},
    {0x0161, "ADD TO GROUP 1", true, false, 0, Set102},
    {0x0162, "ADD TO GROUP 2", true, false, 0, Set102},
    {0x0163, "ADD TO GROUP 3", true, false, 0, Set102},
    {0x0164, "ADD TO GROUP 4", true, false, 0, Set102},
    {0x0165, "ADD TO GROUP 5", true, false, 0, Set102},
    {0x0166, "ADD TO GROUP 6", true, false, 0, Set102},
    {0x0167, "ADD TO GROUP 7", true, false, 0, Set102},
    {0x0168, "ADD TO GROUP 8", true, false, 0, Set102},
    {0x0169, "ADD TO GROUP 9", true, false, 0, Set102},
    {0x016A, "ADD TO GROUP 10", true, false, 0, Set102},
    {0x016B, "ADD TO GROUP 11", true, false, 0, Set102},
    {0x016C, "ADD TO GROUP 12", true, false, 0, Set102},
    {0x016D, "ADD TO GROUP 13", true, false, 0, Set102},
    {0x016E, "ADD TO GROUP 14", true, false, 0, Set102},
    {0x016F, "ADD TO GROUP 15", true, false, 0, Set102},
    {0x0170, "REMOVE FROM GROUP 0", true, false, 0, Set102},
    {0x0171, "REMOVE FROM GROUP 1", true, false, 0, Set102},
    {0x0172, "REMOVE FROM GROUP 2", true, false, 0, Set102},
    {0x0173, "REMOVE FROM GROUP 3", true, false, 0, Set102},
    {0x0174, "REMOVE FROM GROUP 4", true, false, 0, Set102},
    {0x0175, "REMOVE FROM GROUP 5", true, false, 0, Set102},
    {0x0176, "REMOVE FROM GROUP 6", true, false, 0, Set102},
    {0x0177, "REMOVE FROM GROUP 7", true, false, 0, Set102},
    {0x0178, "REMOVE FROM GROUP 8", true, false, 0, Set102},
    {0x0179, "REMOVE FROM GROUP 9", true, false, 0, Set102},
    {0x017A, "REMOVE FROM GROUP 10", true, false, 0, Set102},
    {0x017B, "REMOVE FROM GROUP 11", true, false, 0, Set102},
    {0x017C, "REMOVE FROM GROUP 12", true, false, 0, Set102},
    {0x017D, "REMOVE FROM GROUP 13", true, false, 0, Set102},
    {0x017E, "REMOVE FROM GROUP 14", true, false, 0, Set102},
    {0x017F, "REMOVE FROM GROUP 15", true, false, 0, Set102},
    {0x0180, "SET SHORT ADDRESS (DTR0)", true, false, 1, Set102},
    {0x0181, "ENABLE WRITE MEMORY", true, false, 0, Set102},
    {0x0190, "QUERY STATUS", false, true, 0, Set102},
    {0x0191, "QUERY CONTROL GEAR PRESENT", false, true, 0, Set102},
    {0x0192, "QUERY LAMP FAILURE", false, true, 0, Set102},
    {0x0193, "QUERY LAMP POWER ON", false, true, 0, Set102},
    {0x0194, "QUERY LIMIT ERROR", false, true, 0, Set102},
    {0x0195, "QUERY RESET STATE", false, true, 0, Set102},
    {0x0196, "QUERY MISSING SHORT ADDRESS", false, true, 0, Set102},
    {0x0197, "QUERY VERSION NUMBER", false, true, 0, Set102},
    {0x0198, "QUERY CONTENT DTR0", false, true, 0, Set102},
    {0x0199, "QUERY DEVICE TYPE", false, true, 0, Set102},
    {0x019A, "QUERY PHYSICAL MINIMUM", false, true, 0, Set102},
    {0x019B, "QUERY POWER FAILURE", false, true, 0, Set102},
    {0x019C, "QUERY CONTENT DTR1", false, true, 0, Set102},
    {0x019D, "QUERY CONTENT DTR2", false, true, 0, Set102},
    {0x019E, "QUERY OPERATING MODE", false, true, 0, Set102},
    {0x019F, "QUERY LIGHT SOURCE TYPE", false, true, 0, Set102},
    {0x01A0, "QUERY ACTUAL LEVEL", false, true, 0, Set102},
    {0x01A1, "QUERY MAX LEVEL", false, true, 0, Set102},
    {0x01A2, "QUERY MIN LEVEL", false, true, 0, Set102},
    {0x01A3, "QUERY POWER ON LEVEL", false, true, 0, Set102},
    {0x01A4, "QUERY SYSTEM FAILURE LEVEL", false, true, 0, Set102},
    {0x01A5, "QUERY FADE TIME RATEL", false, true, 0, Set102},
    {0x01A6, "QUERY MANUFACTURER SPECIFIC MODE", false, true, 0, Set102},
    {0x01A7, "QUERY NEXT DEVICE TYPE", false, true, 0, Set102},
    {0x01A8, "QUERY EXTENDED FADE TIME", false, true, 0, Set102},
    {0x01AA, "QUERY CONTROL GEAR FAILURE", false, true, 0, Set102},
    {0x01B0, "QUERY SCENE 0 LEVEL", false, true, 0, Set102},
    {0x01B1, "QUERY SCENE 1 LEVEL", false, true, 0, Set102},
    {0x01B2, "QUERY SCENE 2 LEVEL", false, true, 0, Set102},
    {0x01B3, "QUERY SCENE 3 LEVEL", false, true, 0, Set102},
    {0x01B4, "QUERY SCENE 4 LEVEL", false, true, 0, Set102},
    {0x01B5, "QUERY SCENE 5 LEVEL", false, true, 0, Set102},
    {0x01B6, "QUERY SCENE 6 LEVEL", false, true, 0, Set102},
    {0x01B7, "QUERY SCENE 7 LEVEL", false, true, 0, Set102},
    {0x01B8, "QUERY SCENE 8 LEVEL", false, true, 0, Set102},
    {0x01B9, "QUERY SCENE 9 LEVEL", false, true, 0, Set102},
    {0x01BA, "QUERY SCENE 10 LEVEL", false, true, 0, Set102},
    {0x01BB, "QUERY SCENE 11 LEVEL", false, true, 0, Set102},
    {0x01BC, "QUERY SCENE 12 LEVEL", false, true, 0, Set102},
    {0x01BD, "QUERY SCENE 13 LEVEL", false, true, 0, Set102},
    {0x01BE, "QUERY SCENE 14 LEVEL", false, true, 0, Set102},
    {0x01BF, "QUERY SCENE 15 LEVEL", false, true, 0, Set102},
    {0x01C0, "QUERY GROUPS 0-7", false, true, 0, Set102},
    {0x01C1, "QUERY GROUPS 8-15", false, true, 0, Set102},
    {0x01C2, "QUERY RANDOM ADDRESSH", false, true, 0, Set102},
    {0x01C3, "QUERY RANDOM ADDRESSM", false, true, 0, Set102},
    {0x01C4, "QUERY RANDOM ADDRESSL", false, true, 0, Set102},
    {0x01C5, "READ MEMORY LOCATION(DTR1, DTR0)", false, true, 3, Set102},
    {0x01FF, "QUERY EXTENDED VERSION NUMBER", false, true, 0, Set102},
    {0x01E0, "REFERENCE SYSTEM POWER", true, false, 0, SetDT6},
    {0x01E1, "ENABLE CURRENT PROTECTOR", true, false, 0, SetDT6},
    {0x01E2, "DISABLE CURRENT PROTECTOR", true, false, 0, SetDT6},
    {0x01E3, "SELECT DIMMING CURVE", true, false, 1, SetDT6},
    {0x01E4, "STORE DTR AS FAST FADE TIME", true, false, 1, SetDT6},
    {0x01ED, "QUERY GEAR TYPE", false, true, 0, SetDT6},
    {0x01EE, "QUERY DIMMING CURVE", false, true, 0, SetDT6},
    {0x01EF, "QUERY POSSIBLE OPERATING MODES", false, true, 0, SetDT6},
    {0x01F0, "QUERY FEATURES", false, true, 0, SetDT6},
    {0x01F1, "QUERY FAILURE STATUS", false, true, 0, SetDT6},
    {0x01F2, "QUERY SHORT CIRCUIT", false, true, 0, SetDT6},
    {0x01F3, "QUERY OPEN CIRCUIT", false, true, 0, SetDT6},
    {0x01F4, "QUERY LOAD DECREASE", false, true, 0, SetDT6},
    {0x01F5, "QUERY LOAD INCREASE", false, true, 0, SetDT6},
    {0x01F6, "QUERY CURRENT PROTECTOR ACTIVE", false, true, 0, SetDT6},
    {0x01F7, "QUERY THERMAL SHUT DOWN", false, true, 0, SetDT6},
    {0x01F8, "QUERY THERMAL OVERLOAD", false, true, 0, SetDT6},
    {0x01F9, "QUERY REFERENCE RUNNING", false, true, 0, SetDT6},
    {0x01FA, "QUERY REFERENCE MEASUREMENT FAILED", false, true, 0, SetDT6},
    {0x01FB, "QUERY CURRENT PROTECTOR ENABLED", false, true, 0, SetDT6},
    {0x01FC, "QUERY OPERATING MODE(DT6 applicaton)", false, true, 0, SetDT6},
    {0x01FD, "QUERY FAST FADE TIME", false, true, 0, SetDT6},
    {0x01FE, "QUERY MIN FAST FADE TIME", false, true, 0, SetDT6},
    {0x01E0, "SET TEMPORARY x-COORDINATE", true, false, 3, SetDT8},
    {0x01E1, "SET TEMPORARY y-COORDINATE", true, false, 3, SetDT8},
    {0x01E2, "ACTIVATE", false, false, 0, SetDT8},
    {0x01E3, "x-COORDINATE STEP UP", false, false, 0, SetDT8},
    {0x01E4, "x-COORDINATE STEP DOWN", false, false, 0, SetDT8},
    {0x01E5, "y-COORDINATE STEP UP", false, false, 0, SetDT8},
    {0x01E6, "y-COORDINATE STEP DOWN", false, false, 0, SetDT8},
    {0x01E7, "SET TEMPORARY COLOUR TEMPERATURE TC", true, false, 3, SetDT8},
    {0x01E8, "COLOUR TEMPERATURE TC STEP COOLER", true, false, 0, SetDT8},
    {0x01E9, "COLOUR TEMPERATURE TC STEP WARMER", true, false, 0, SetDT8},
    {0x01EA, "SET TEMPORARY PRIMARY N DIMLEVEL", true, false, 7, SetDT8},
    {0x01EB, "SET TEMPORARY RGB DIMLEVEL", true, false, 7, SetDT8},
    {0x01EC, "SET TEMPORARY WAF DIMLEVEL", true, false, 7, SetDT8},
    {0x01ED, "SET TEMPORARY RGBWAF CONTROL", true, false, 1, SetDT8},
    {0x01EE, "COPY REPORT TO TEMPORARY", false, false, 0, SetDT8},
    {0x01F0, "STORE TY PRIMARY N", true, false, 7, SetDT8},
    {0x01F1, "STORE xy-COORDINATE PRIMARY N", true, false, 4, SetDT8},
    {0x01F2, "STORE COLOUR TEMPERATURE TC LIMIT", true, false, 7, SetDT8},
    {0x01F3, "STORE GEAR FEATURES/STATUS", true, false, 1, SetDT8},
    {0x01F5, "ASSIGN COLOUR TO LINKED CHANNEL", true, false, 1, SetDT8},
    {0x01F6, "START AUTO CALIBRATION", true, false, 0, SetDT8},
    {0x01F7, "QUERY GEAR FEATURES/STATUS", false, true, 0, SetDT8},
    {0x01F8, "QUERY COLOUR STATUS", false, true, 0, SetDT8},
    {0x01F9, "QUERY COLOUR TYPE FEATURES", false, true, 0, SetDT8},
    {0x01FA, "QUERY COLOUR VALUE", false, true, 0, SetDT8},
    {0x01FB, "QUERY RGBWAF CONTROL", false, true, 0, SetDT8},
    {0x01FC, "QUERY ASSIGNED COLOUR", false, true, 0, SetDT8},
    {0xA100, "TERMINATE", false, false, 0, Set102},
    {0xA300, "DTR0 (data)", false, false, 0, Set102},
    {0xA500, "INITIALISE (device)", true, false, 0, Set102},
    {0xA700, "RANDOMISE", true, false, 0, Set102},
    {0xA900, "COMPARE", false, true, 0, Set102},
    {0xAB00, "WITHDRAW", false, false, 0, Set102},
    {0xAD00, "PING", false, false, 0, Set102},
    {0xB100, "SEARCHADDRH (data)", false, false, 0, Set102},
    {0xB300, "SEARCHADDRM (data)", false, false, 0, Set102},
    {0xB500, "SEARCHADDRL (data)", false, false, 0, Set102},
    {0xB700, "PROGRAM SHORT ADDRESS (data)", false, false, 0, Set102},
    {0xB900, "VERIFY SHORT ADDRESS (data)", false, true, 0, Set102},
    {0xBB00, "QUERY SHORT ADDRESS", false, true, 0, Set102},
    {0xC100, "ENABLE DEVICE TYPE (data)", false, false, 0, Set102},
    {0xC300, "DTR1 (data)", false, false, 0, Set102},
    {0xC500, "DTR2 (data)", false, false, 0, Set102},
    {0xC700, "WRITE MEMORY LOCATION (DTR1, DTR0, data)", false, true, 3, Set102},
    {0xC900, "WRITE MEMORY LOCATION - NO REPLY (DTR1, DTR0, data)", false, false, 3, Set102},
};

// Set 0 marks the push-button event names: they have a code but no descriptor.
constexpr CommandRow rows103[] = {
    {0x01FE00, "IDENTIFY DEVICE", true, false, 0, Set103},
    {0x01FE01, "RESET POWER CYCLE SEEN", true, false, 0, Set103},
    {0x01FE10, "RESET", true, false, 0, Set103},
    {0x01FE11, "RESET MEMORY BANK (DTR0)", true, false, 1, Set103},
    {0x01FE14, "SET SHORT ADDRESS (DTR0)", true, false, 1, Set103},
    {0x01FE15, "ENABLE WRITE MEMORY", true, false, 0, Set103},
    {0x01FE16, "ENABLE APPLICATION CONTROLLER", true, false, 0, Set103},
    {0x01FE17, "DISABLE APPLICATION CONTROLLER", true, false, 0, Set103},
    {0x01FE18, "SET OPERATING MODE (DTR0)", true, false, 1, Set103},
    {0x01FE19, "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)", true, false, 6, Set103},
    {0x01FE1A, "ADD TO DEVICE GROUPS 16-31 (DTR2:DTR1)", true, false, 6, Set103},
    {0x01FE1B, "REMOVE FROM DEVICE GROUPS 0-15 (DTR2:DTR1)", true, false, 6, Set103},
    {0x01FE1C, "REMOVE FROM DEVICE GROUPS 16-31 (DTR2:DTR1)", true, false, 6, Set103},
    {0x01FE1D, "START QUIESCENT MODE", true, false, 0, Set103},
    {0x01FE1E, "STOP QUIESCENT MODE", true, false, 0, Set103},
    {0x01FE1F, "ENABLE POWER CYCLE NOTIFICATION", true, false, 0, Set103},
    {0x01FE20, "DISABLE POWER CYCLE NOTIFICATION", true, false, 0, Set103},
    {0x01FE21, "SAVE PERSISTENT VARIABLES", true, false, 0, Set103},
    {0x01FE30, "QUERY DEVICE STATUS", false, true, 0, Set103},
    {0x01FE31, "QUERY APPLICATION CONTROLLER ERROR", false, true, 0, Set103},
    {0x01FE32, "QUERY INPUT DEVICE ERROR", false, true, 0, Set103},
    {0x01FE33, "QUERY MISSING SHORT ADDRESS", false, true, 0, Set103},
    {0x01FE34, "QUERY VERSION NUMBER", false, true, 0, Set103},
    {0x01FE35, "QUERY NUMBER OF INSTANCES", false, true, 0, Set103},
    {0x01FE36, "QUERY CONTENT DTR0", false, true, 0, Set103},
    {0x01FE37, "QUERY CONTENT DTR1", false, true, 0, Set103},
    {0x01FE38, "QUERY CONTENT DTR2", false, true, 0, Set103},
    {0x01FE39, "QUERY RANDOM ADDRESSH", false, true, 0, Set103},
    {0x01FE3A, "QUERY RANDOM ADDRESSM", false, true, 0, Set103},
    {0x01FE3B, "QUERY RANDOM ADDRESSL", false, true, 0, Set103},
    {0x01FE3C, "READ MEMORY LOCATION (DTR1, DTR0)", false, true, 3, Set103},
    {0x01FE3D, "QUERY APPLICATION CONTROL ENABLED", false, true, 0, Set103},
    {0x01FE3E, "QUERY OPERATING MODE", false, true, 0, Set103},
    {0x01FE3F, "QUERY MANUFACTURER SPECIFIC MODE", false, true, 0, Set103},
    {0x01FE40, "QUERY QUIESCENT MODE", false, true, 0, Set103},
    {0x01FE41, "QUERY DEVICE GROUPS 0-7", false, true, 0, Set103},
    {0x01FE42, "QUERY DEVICE GROUPS 8-15", false, true, 0, Set103},
    {0x01FE43, "QUERY DEVICE GROUPS 16-23", false, true, 0, Set103},
    {0x01FE44, "QUERY DEVICE GROUPS 24-31", false, true, 0, Set103},
    {0x01FE45, "QUERY POWER CYCLE NOTIFICATION", false, true, 0, Set103},
    {0x01FE46, "QUERY DEVICE CAPABILITIES", false, true, 0, Set103},
    {0x01FE47, "QUERY EXTENDED VERSION NUMBER (DTR0)", false, true, 1, Set103},
    {0x01FE48, "QUERY RESET STATE", false, true, 1, Set103},
    {0x010061, "SET EVENT PRIORITY (DTR0)", true, false, 1, Set103},
    {0x010062, "ENABLE INSTANCE", true, false, 0, Set103},
    {0x010063, "DISABLE INSTANCE", true, false, 0, Set103},
    {0x010064, "SET PRIMARY INSTANCE GROUP (DTR0)", true, false, 1, Set103},
    {0x010065, "SET INSTANCE GROUP 1 (DTR0)", true, false, 1, Set103},
    {0x010066, "SET INSTANCE GROUP 2 (DTR0)", true, false, 1, Set103},
    {0x010067, "SET EVENT SCHEME (DTR0)", true, false, 1, Set103},
    {0x010068, "SET EVENT FILTER (DTR2, DTR1, DTR0)", true, false, 7, Set103},
    {0x010080, "QUERY INSTANCE TYPE", false, true, 0, Set103},
    {0x010081, "QUERY RESOLUTION", false, true, 0, Set103},
    {0x010082, "QUERY INSTANCE ERROR", false, true, 0, Set103},
    {0x010083, "QUERY INSTANCE STATUS", false, true, 0, Set103},
    {0x010084, "QUERY EVENT PRIORITY", false, true, 0, Set103},
    {0x010086, "QUERY INSTANCE ENABLED", false, true, 0, Set103},
    {0x010088, "QUERY PRIMARY INSTANCE GROUP", false, true, 0, Set103},
    {0x010089, "QUERY INSTANCE GROUP 1", false, true, 0, Set103},
    {0x01008A, "QUERY INSTANCE GROUP 2", false, true, 0, Set103},
    {0x01008B, "QUERY EVENT SCHEME", false, true, 0, Set103},
    {0x01008C, "QUERY INPUT VALUE", false, true, 0, Set103},
    {0x01008D, "QUERY INPUT VALUE LATCH", false, true, 0, Set103},
    {0x01008E, "QUERY FEATURE TYPE", false, true, 0, Set103},
    {0x01008F, "QUERY NEXT FEATURE TYPE", false, true, 0, Set103},
    {0x010090, "QUERY EVENT FILTER 0-7", false, true, 0, Set103},
    {0x010091, "QUERY EVENT FILTER 8-15", false, true, 0, Set103},
    {0x010092, "QUERY EVENT FILTER 16-23", false, true, 0, Set103},
    {0x010000, "SET SHORT TIMER (DTR0)", true, false, 1, Set301},
    {0x010001, "SET DOUBLE TIMER (DTR0)", true, false, 1, Set301},
    {0x010002, "SET REPEAT TIMER (DTR0)", true, false, 1, Set301},
    {0x010003, "SET STUCK TIMER (DTR0)", true, false, 1, Set301},
    {0x01000A, "QUERY SHORT TIMER", false, true, 0, Set301},
    {0x01000B, "QUERY SHORT TIMER MIN", false, true, 0, Set301},
    {0x01000C, "QUERY DOUBLE TIMER", false, true, 0, Set301},
    {0x01000D, "QUERY DOUBLE TIMER MIN", false, true, 0, Set301},
    {0x01000E, "QUERY REPEAT TIMER", false, true, 0, Set301},
    {0x01000F, "QUERY STUCK TIMER", false, true, 0, Set301},
    {0x000000, "Button released", false, false, 0, EventName},
    {0x000001, "Button pressed", false, false, 0, EventName},
    {0x000002, "Short press", false, false, 0, EventName},
    {0x000005, "Double press", false, false, 0, EventName},
    {0x000009, "Long press start", false, false, 0, EventName},
    {0x00000B, "Long press repeat", false, false, 0, EventName},
    {0x00000C, "Long press stop", false, false, 0, EventName},
    {0x00000E, "Button free", false, false, 0, EventName},
    {0x00000F, "Button stuck", false, false, 0, EventName},
    {0x010010, "SET REPORT TIMER (DTR0)", true, false, 1, Set302},
    {0x010011, "SET DEADTIME TIMER (DTR0)", true, false, 1, Set302},
    {0x01001D, "QUERY DEADTIME TIMER", false, true, 0, Set302},
    {0x01001E, "QUERY REPORT TIMER", false, true, 0, Set302},
    {0x01001F, "QUERY SWITCH", false, true, 0, Set302},
    {0x010020, "CATCH MOVEMENT", false, false, 0, Set303},
    {0x010021, "SET HOLD TIMER (DTR0)", true, false, 1, Set303},
    {0x010022, "SET REPORT TIMER (DTR0)", true, false, 1, Set303},
    {0x010023, "SET DEADTIME TIMER (DTR0)", true, false, 1, Set303},
    {0x010024, "CANCEL HOLD TIMER", false, true, 0, Set303},
    {0x01002C, "QUERY DEADTIME TIMER", false, true, 0, Set303},
    {0x01002D, "QUERY HOLD TIMER", false, true, 0, Set303},
    {0x01002E, "QUERY REPORT TIMER", false, true, 0, Set303},
    {0x01002F, "QUERY CATCHING", false, true, 0, Set303},
    {0x010030, "SET REPORT TIMER (DTR0)", true, false, 1, Set304},
    {0x010031, "SET HYSTERESIS (DTR0)", true, false, 1, Set304},
    {0x010032, "SET DEADTIME TIMER (DTR0)", true, false, 1, Set304},
    {0x010033, "SET HYSTERESIS MIN (DTR0)", true, false, 1, Set304},
    {0x01003C, "QUERY HYSTERESIS MIN", false, true, 0, Set304},
    {0x01003D, "QUERY DEADTIME TIMER", false, true, 0, Set304},
    {0x01003E, "QUERY REPORT TIMER", false, true, 0, Set304},
    {0x01003F, "QUERY HYSTERESIS", false, true, 0, Set304},
    {0xC10000, "TERMINATE", false, false, 0, Set103},
    {0xC10100, "INITIALISE (device)", true, false, 0, Set103},
    {0xC10200, "RANDOMISE", true, false, 0, Set103},
    {0xC10300, "COMPARE", false, true, 0, Set103},
    {0xC10400, "WITHDRAW", false, false, 0, Set103},
    {0xC10500, "SEARCHADDRH (data)", false, false, 0, Set103},
    {0xC10600, "SEARCHADDRM (data)", false, false, 0, Set103},
    {0xC10700, "SEARCHADDRL (data)", false, false, 0, Set103},
    {0xC10800, "PROGRAM SHORT ADDRESS (data)", false, false, 0, Set103},
    {0xC10900, "VERIFY SHORT ADDRESS (data)", false, true, 0, Set103},
    {0xC10A00, "QUERY SHORT ADDRESS", false, true, 0, Set103},
    {0xC12000, "WRITE MEMORY LOCATION (DTR1, DTR0, data)", false, true, 3, Set103},
    {0xC12100, "WRITE MEMORY LOCATION – NO REPLY (DTR1, DTR0, data)", false, false, 3, Set103},
    {0xC13000, "DTR0 (data)", false, false, 0, Set103},
    {0xC13100, "DTR1 (data)", false, false, 0, Set103},
    {0xC13200, "DTR2 (data)", false, false, 0, Set103},
    {0xC13300, "SEND TESTFRAME (data)", false, false, 7, Set103},
    {0xC50000, "DIRECT WRITE MEMORY (DTR1, offset, data)", false, true, 3, Set103},
    {0xC70000, "DTR1:DTR0 (data1, data0)", false, true, 0, Set103},
    {0xC90000, "DTR2:DTR1 (data2, data1)", false, true, 0, Set103},
};
// clang-format on

struct Tables
{
    // Holds one code per name and is keyed by QString, so iteration follows the QString ordering
    // of names, not code order; filled from rows102 only.
    QMap<QString, quint32> codes102;
    // Several descriptors may share one code. For 0x01E0, values() lists the DT8 row before the
    // DT6 row because the DT8 row was inserted later.
    QMultiMap<quint32, InstructionInfo> infos102;
    // Also holds the push-button event names with their event numbers 0x00 to 0x0F, for example
    // "Button stuck" with 0x00000F, although these have no descriptor in infos103.
    QMap<QString, quint32> codes103;
    // Keeps the 301 to 304 instance rows under their own sets. The three "SET REPORT TIMER (DTR0)"
    // rows stay distinct here at 0x010010, 0x010022 and 0x010030, even though codes103 keeps only
    // 0x010030 for that name.
    QMultiMap<quint32, InstructionInfo> infos103;
};

// N is deduced from the array reference, so each call takes a whole table and the range-for stays
// within its bounds. Both output maps are added to, not cleared, so a second call on the same maps
// would insert every descriptor a second time.
template<std::size_t N>
void fill(const CommandRow (&rows)[N], QMap<QString, quint32> &codes,
          QMultiMap<quint32, InstructionInfo> &infos)
{
    // Rows are visited in array order. This order decides both which code a repeated name keeps
    // and which descriptor comes first under a shared code.
    for (const CommandRow &row : rows) {
        // The name is converted once and used both as the map key and inside the descriptor, so
        // the two maps agree on the exact spelling.
        const QString name = QString::fromUtf8(row.name);
        codes.insert(name, row.code); // a repeated name keeps the code inserted last
        // Event rows stop here, after their name has gone into the name map. An event name thus
        // resolves to a code, but a descriptor lookup on that code finds nothing from this row.
        if (row.set == EventName)
            continue;
        // QMultiMap::insert puts the newest row first among equal keys.
        infos.insert(row.code,
                     InstructionInfo {name, row.reTransfer, row.hasAck, row.dtrMask, row.set});
    }
}

// Every accessor goes through this function, so whichever one is called first pays for building
// all four maps. The returned reference stays valid until program exit.
const Tables &tables()
{
    // A function-local static: built on first use, thread-safe, and independent of the
    // order in which the static library's files are initialised.
    static const Tables built = [] {
        // The maps are filled in a local object and published only when complete, so no caller
        // sees a half-filled table.
        Tables t;
        // The 102 pass fills only the two 102 maps.
        fill(rows102, t.codes102, t.infos102);
        // The 103 pass touches separate maps, so running it after the 102 pass changes no lookup
        // result.
        fill(rows103, t.codes103, t.infos103);
        // The finished Tables initialises the static, and nothing writes to it afterwards.
        return t;
    }();
    // Every caller receives this same object, never a fresh copy.
    return built;
}

} // namespace

// Maps a name to its 102 code. QMap::value on a missing name yields 0, which is also the code of
// DAPC, so only contains() tells the two cases apart.
const QMap<QString, quint32> &instructionCodes102()
{
    // The first call from anywhere triggers the build of all four maps.
    return tables().codes102;
}

// Maps a code to 102 descriptors of sets 9, 6 and 8 mixed together. A code shared by DT6 and DT8
// has one row per set, so a caller that wants one set must check instructionSet.
const QMultiMap<quint32, InstructionInfo> &instructionInfos102()
{
    // The caller gets a const reference, so it can only read or iterate.
    return tables().infos102;
}

// Maps a name to its 103 code, event names included. For the four names shared between 302/303 and
// 304, the value is the 304 code.
const QMap<QString, quint32> &instructionCodes103()
{
    // Comes from the same static as the 102 maps and is built together with them.
    return tables().codes103;
}

// Maps a code to 103 descriptors. The event numbers 0x00 to 0x0F have no entry, so find on
// 0x000001 returns end().
const QMultiMap<quint32, InstructionInfo> &instructionInfos103()
{
    // The reference stays valid for the life of the program.
    return tables().infos103;
}

// Forces the build now, so that the first lookup elsewhere does not pay for it.
void initTables()
{
    // The returned reference is discarded; only the construction matters.
    tables();
}

// Reverse lookup with no index of its own: it scans codes102 in name order and returns the first
// name whose code matches, so its cost grows with the number of names. When several names share a
// code, the one that sorts first wins. For 0x01E0 it returns "REFERENCE SYSTEM POWER" (DT6) rather
// than "SET TEMPORARY x-COORDINATE" (DT8), because 'R' sorts before 'S'.
QString instructionName102(quint32 code)
{
    // Only 102 names are searched, so a 103 code such as 0x010000 finds no match here.
    const QMap<QString, quint32> &codes = instructionCodes102();
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        // The comparison is exact on the whole code. For 0x01ED it matches both "QUERY GEAR TYPE"
        // and "SET TEMPORARY RGBWAF CONTROL", and the scan returns "QUERY GEAR TYPE" because 'Q'
        // sorts before 'S'.
        if (it.value() == code)
            return it.key();
    }
    // A code with no row, such as 0x0126 between IDENTIFY DEVICE and SET MAX LEVEL, gives an empty
    // QString, so a caller detects a miss with isEmpty().
    return QString();
}
