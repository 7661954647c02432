/*
 * Reads sequence entries field by field with fallbacks, decides which frame an entry may send, and
 * checks that its stored frame matches what the console would compose again. agreement runs three
 * checks in order: sendableFrame rejects a damaged code, the stored command type must equal the
 * class of that frame, and composedFrame rebuilds the frame through DALI_Instruction's lookups and
 * ConsoleFrame's bit writers for comparison. The instance byte is the only part taken from the
 * sent frame, because an entry has no field for it.
 */
#include "sequenceentry.h"

#include "consoleframe.h"
#include "dali/dali_instruction.h"
#include "dali/instructioninfo.h"

#include <QJsonValue>
#include <QtMath>

#include <cmath>
#include <limits>

namespace {

// Whole numbers beyond this are not exact in a JSON number anyway.
constexpr double LargestExactInteger = 9007199254740992.0; // 2^53

constexpr quint32 Mask16 = 0xFFFF;
constexpr quint32 Mask24 = 0xFFFFFF;

// What the console's inputs can hold: its level slider stops below MASK, its address field
// takes short addresses and the 16 groups on both tabs, its data field one byte.
constexpr qint64 LargestDapcLevel = 254;
constexpr qint64 LargestDataByte = 0xFF;
constexpr qint64 LargestShortAddress = 63;
constexpr qint64 LargestGroup = 15;
constexpr int InstanceShift = 8;
constexpr int ByteMask = 0xFF;
constexpr int InstanceNumberMask = 0x1F;

// The frame with the entry's address written as the console writes it, or false when the
// console cannot show this addressing and address.
bool withEntryAddress(const QJsonObject &entry, bool frame24, quint32 *frame)
{
    using namespace SequenceEntry;
    // Missing fields read as 0, which is ShortEntry with address 0.
    const qint64 addressing = integer(entry, Addressing);
    const qint64 address = integer(entry, Address);
    switch (addressing) {
    case ConsoleFrame::ShortEntry:
        if (address < 0 || address > LargestShortAddress)
            return false;
        break;
    case ConsoleFrame::GroupEntry:
        // Limits to what the console's address field holds, so group 20 fails even on a 24-bit
        // frame that has room for 32 groups.
        if (address < 0 || address > LargestGroup)
            return false;
        break;
    case ConsoleFrame::UnaddressedEntry:
    // Broadcasts accept any address value; the writer ignores it.
    case ConsoleFrame::BroadcastEntry:
        break;
    default:
        return false;
    }
    *frame = frame24 ? ConsoleFrame::withAddress24(*frame, int(addressing), int(address))
                     : ConsoleFrame::withAddress16(*frame, int(addressing), int(address));
    return true;
}

// The frame the console composes from the entry's fields, as its command choosers do; false
// when they name no command the console can show so.
bool composedFrame(const QJsonObject &entry, quint32 sent, quint32 *frame)
{
    using namespace SequenceEntry;
    const bool frame24 = is24Bit(entry);
    const QString name = text(entry, Name);
    const qint64 devType = integer(entry, DevType);
    // Checked before the cast to int so that a huge value cannot wrap into a valid entry.
    if (devType < 0 || devType > std::numeric_limits<int>::max())
        return false;
    const int set = frame24 ? ConsoleFrame::commandSet103(int(devType))
                            : ConsoleFrame::commandSet102(int(devType));
    // -1 for a 16-bit entry from 3 or a 24-bit entry from 5.
    if (set < 0)
        return false;
    const qint64 code = frame24 ? DALI_Instruction::codeByName103(name, set)
                                : DALI_Instruction::codeByName102(name, set);
    // A name that is not in this command set fails here.
    if (code < 0)
        return false;
    const InstructionInfo info = frame24 ? DALI_Instruction::descriptor103(quint32(code), set)
                                         : DALI_Instruction::descriptor102(quint32(code), set);
    if (info == defaultInstructionInfo)
        return false;

    const qint64 param = integer(entry, Param);
    // Starts from the table's code; the steps below overwrite the data, instance and address
    // parts.
    quint32 composed = quint32(code);
    bool carriesData = false;
    qint64 largestData = LargestDataByte;
    bool addressed = false;
    const int type = frame24 ? DALI_Instruction::commandType103(qint32(composed))
                             : DALI_Instruction::commandType102(composed);
    switch (type) {
    case DALI_Instruction::TypeSpecial:
        carriesData = frame24 ? ConsoleFrame::specialTakesData24(composed)
                              : ConsoleFrame::specialTakesData16(composed);
        break;
    case DALI_Instruction::Type102Dapc:
        carriesData = !frame24;
        // A level of 255 fails: the console's slider stops at 254.
        largestData = LargestDapcLevel;
        addressed = true;
        break;
    case DALI_Instruction::Type102Standard:
    case DALI_Instruction::Type102Extended:
        // Standard and extended commands take an address only in a 16-bit entry.
        addressed = !frame24;
        break;
    case DALI_Instruction::Type103Instance: {
        if (!frame24)
            return false;
        // Sent 0x0B8305 gives byte 0x83: scheme 0x80 is entry 1 and number 3, which rebuilds 0x83.
        // A byte of a scheme with no entry maps to entry 0 and so disagrees.
        const int instanceByte = int(sent >> InstanceShift) & ByteMask;
        composed = ConsoleFrame::withInstance(composed,
                                              ConsoleFrame::instanceEntryOf(instanceByte),
                                              instanceByte & InstanceNumberMask);
        addressed = true;
        break;
    }
    case DALI_Instruction::Type103Device:
        // Device commands take an address only in a 24-bit entry.
        addressed = frame24;
        break;
    // Events and unknown types get neither data nor address, so the table code must equal the sent
    // frame as it is.
    default:
        break;
    }
    if (carriesData) {
        if (param < 0 || param > largestData)
            return false;
        composed = ConsoleFrame::withLowByte(composed, int(param));
    } else if (param != 0) {
        return false;
    }
    if (addressed && !withEntryAddress(entry, frame24, &composed))
        return false;
    *frame = composed;
    return true;
}

} // namespace

namespace SequenceEntry {

qint64 integer(const QJsonObject &entry, const char *key)
{
    // A number stored as text, such as "5", reads as 0.
    const QJsonValue value = entry.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!qIsFinite(number))
        return 0;
    // Clamped to ±2^53, then cut toward zero: 3.9 gives 3, -3.9 gives -3, and 1e300 gives 2^53.
    return qint64(qBound(-LargestExactInteger, number, LargestExactInteger));
}

QString text(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toString();
}

bool flag(const QJsonObject &entry, const char *key)
{
    // Anything that is not a JSON bool reads as false.
    return entry.value(QLatin1String(key)).toBool();
}

bool is24Bit(const QJsonObject &entry)
{
    // A missing commandBit reads 0 and means 16-bit; any value other than 0, such as 2, means
    // 24-bit.
    return integer(entry, CommandBit) != Frame16;
}

quint32 frame(const QJsonObject &entry)
{
    // Negative codes wrap before the mask: -1 shows as 0xFFFF in a 16-bit entry; code 0x1FE05
    // there shows as 0xFE05.
    return quint32(quint64(integer(entry, Code)) & (is24Bit(entry) ? Mask24 : Mask16));
}

bool sendableFrame(const QJsonObject &entry, quint32 *frame)
{
    const QJsonValue code = entry.value(QLatin1String(Code));
    if (!code.isDouble())
        return false;
    const double number = code.toDouble();
    const quint32 largest = is24Bit(entry) ? Mask24 : Mask16;
    // Also false for NaN, which compares false with everything.
    if (!(number >= 0 && number <= largest) || std::floor(number) != number)
        return false;
    // A null pointer only tests the entry.
    if (frame)
        *frame = quint32(number);
    return true;
}

Agreement agreement(const QJsonObject &entry)
{
    quint32 sent = 0;
    if (!sendableFrame(entry, &sent))
        return Agreement::NoFrame;
    const int type = is24Bit(entry) ? DALI_Instruction::commandType103(qint32(sent))
                                    : DALI_Instruction::commandType102(sent);
    // The stored type is compared before composing, so a wrong commandType fails even when the
    // code would rebuild.
    if (integer(entry, CommandType) != type)
        return Agreement::Disagrees;
    quint32 composed = 0;
    // A frame that cannot be composed and one that composes differently both count as disagreeing.
    if (!composedFrame(entry, sent, &composed) || composed != sent)
        return Agreement::Disagrees;
    return Agreement::Agrees;
}

int delayMs(const QJsonObject &entry)
{
    // -5 gives 0; 1e12 gives the largest int.
    return int(qBound<qint64>(0, integer(entry, Delay), std::numeric_limits<int>::max()));
}

} // namespace SequenceEntry
