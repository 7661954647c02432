/*
 * Writes and reads the address bits, instance byte and low byte of a 16-bit or 24-bit frame held
 * in a quint32, and maps the console's list entries to command sets and device types. Each
 * function works only on its arguments and returns a new value, so callers chain them on one code,
 * for example writing the instance byte and then the address. An entry outside a table gives -1, 0
 * or the frame unchanged instead of failing. The file-local tables are indexed by entry number, so
 * their order decides which entry maps to which value.
 */
#include "consoleframe.h"

#include "dali/instructioninfo.h"

namespace {

// 16-bit frames: bits 15 to 9 address, bit 8 selector, bits 7 to 0 opcode or data.
constexpr quint32 KeepBelowAddress16 = 0x01FF;
// The shift puts a short address in bits 14 to 9 with bit 15 clear: address 5 gives 5 << 9 =
// 0x0A00.
constexpr int AddressShift16 = 9;
constexpr quint32 GroupBits16 = 0x8000;       // 100GGGG
constexpr quint32 UnaddressedBits16 = 0xFC00; // 1111110
constexpr quint32 BroadcastBits16 = 0xFE00;   // 1111111
constexpr int GroupMask16 = 0x0F;

// 24-bit frames: bits 23 to 17 address, bit 16 selector, bits 15 to 8 instance, 7 to 0
// opcode or data.
constexpr quint32 KeepBelowAddress24 = 0x01FFFF;
// Unlike KeepBelowAddress24 this also drops bit 16, so the whole top byte becomes 0xFD or 0xFF
// whatever selector bit the frame had.
constexpr quint32 KeepBelowAddressByte24 = 0x00FFFF;
constexpr int AddressShift24 = 17;
constexpr quint32 GroupBits24 = 0x800000; // 10GGGGG
constexpr quint32 UnaddressedByte24 = 0xFD0000;
constexpr quint32 BroadcastByte24 = 0xFF0000;
constexpr int GroupMask24 = 0x1F;

// Keeps 0 to 63; a short address of 64 would be written as 0.
constexpr int ShortAddressMask = 0x3F;
constexpr int UnaddressedAddress = 126;
constexpr int BroadcastAddress = 127;

constexpr quint32 LowByteMask = 0xFF;
constexpr int ByteMask = 0xFF;
constexpr int FirstByteShift16 = 8;
constexpr int FirstByteShift24 = 16;
constexpr int InstanceShift = 8;
constexpr quint32 InstanceByteMask = 0xFF00;
constexpr int InstanceNumberMask = 0x1F;

// Instance bytes by instance-addressing entry: a scheme prefix for entries 0 to 5 (the
// instance number fills the low five bits), a whole byte for 6 to 8.
constexpr int InstanceBytes[] = {0x00, 0x80, 0xC0, 0x20, 0xA0, 0x60, 0xFD, 0xFF, 0xFC};
// Nine entries, counted from the table so the two stay in step.
constexpr int InstanceEntries = int(sizeof(InstanceBytes) / sizeof(InstanceBytes[0]));
constexpr int FirstWholeByteEntry = 6;

// Special commands whose data byte is fixed: TERMINATE, RANDOMISE, COMPARE, WITHDRAW, PING
// and QUERY SHORT ADDRESS (16-bit first bytes); TERMINATE, RANDOMISE, COMPARE, WITHDRAW and
// QUERY SHORT ADDRESS (24-bit selectors of the first byte 0xC1).
constexpr int FixedDataSpecials16[] = {0xA1, 0xA7, 0xA9, 0xAB, 0xAD, 0xBB};
constexpr int SelectorSpecial24 = 0xC1;
constexpr int FixedDataSelectors24[] = {0x00, 0x02, 0x03, 0x04, 0x0A};

// Device-type entries: Standard, LED module (DT6), Colour control (DT8).
constexpr int CommandSets102[]
        = {InstructionInfo::Set102, InstructionInfo::SetDT6, InstructionInfo::SetDT8};
constexpr int EnabledDeviceTypes[] = {0, 6, 8};
// Standard, then the input devices of parts 301 to 304.
constexpr int CommandSets103[]
        = {InstructionInfo::Set103, InstructionInfo::Set301, InstructionInfo::Set302,
           InstructionInfo::Set303, InstructionInfo::Set304};

// Reads the table only for an index from 0 to N - 1; negative or larger entries give none.
template<int N> int entryOf(const int (&table)[N], int entry, int none)
{
    return entry >= 0 && entry < N ? table[entry] : none;
}

template<int N> bool contains(const int (&table)[N], int value)
{
    for (int item : table) {
        if (item == value)
            return true;
    }
    return false;
}

} // namespace

namespace ConsoleFrame {

int commandSet102(int controlGearEntry)
{
    return entryOf(CommandSets102, controlGearEntry, -1);
}

int commandSet103(int inputDeviceEntry)
{
    return entryOf(CommandSets103, inputDeviceEntry, -1);
}

// An unknown entry reads as device type 0, the same value the first entry gives.
int enabledDeviceType(int controlGearEntry)
{
    return entryOf(EnabledDeviceTypes, controlGearEntry, 0);
}

quint32 withAddress16(quint32 frame, int addressing, int address)
{
    // Keeps the selector bit 8 and the low byte; everything above is rewritten.
    const quint32 below = frame & KeepBelowAddress16;
    switch (addressing) {
    case ShortEntry:
        // Frame 0x0310 with short address 5: below is 0x0110, plus 0x0A00 gives 0x0B10.
        return below | (quint32(address & ShortAddressMask) << AddressShift16);
    case GroupEntry:
        // Frame 0x0190 with group 3: 0x0190 | 0x8000 | 0x0600 gives 0x8790; group 17 is cut to 1.
        return below | GroupBits16 | (quint32(address & GroupMask16) << AddressShift16);
    case UnaddressedEntry:
        return below | UnaddressedBits16;
    case BroadcastEntry:
        return below | BroadcastBits16;
    default:
        return frame;
    }
}

quint32 withAddress24(quint32 frame, int addressing, int address)
{
    const quint32 below = frame & KeepBelowAddress24;
    switch (addressing) {
    case ShortEntry:
        return below | (quint32(address & ShortAddressMask) << AddressShift24);
    case GroupEntry:
        // Groups keep five bits here: frame 0x01FE05 with group 20 gives 0x800000 | 0x280000 |
        // 0x01FE05 = 0xA9FE05.
        return below | GroupBits24 | (quint32(address & GroupMask24) << AddressShift24);
    case UnaddressedEntry:
        // Frame 0x01FE05 becomes 0xFDFE05.
        return (frame & KeepBelowAddressByte24) | UnaddressedByte24;
    case BroadcastEntry:
        return (frame & KeepBelowAddressByte24) | BroadcastByte24;
    default:
        return frame;
    }
}

// Reads the bits as they stand without checking that the frame really carries this addressing:
// 0x0B10 read as short gives 5.
int addressOf16(quint32 frame, int addressing)
{
    switch (addressing) {
    case ShortEntry:
        return int(frame >> AddressShift16) & ShortAddressMask;
    case GroupEntry:
        return int(frame >> AddressShift16) & GroupMask16;
    case UnaddressedEntry:
        // The broadcasts return the fixed sequence numbers without reading the frame.
        return UnaddressedAddress;
    case BroadcastEntry:
        return BroadcastAddress;
    default:
        return -1;
    }
}

int addressOf24(quint32 frame, int addressing)
{
    switch (addressing) {
    case ShortEntry:
        // 0xA9FE05 read as a group: 0xA9FE05 >> 17 is 0x54, and 0x54 & 0x1F gives 20.
        return int(frame >> AddressShift24) & ShortAddressMask;
    case GroupEntry:
        return int(frame >> AddressShift24) & GroupMask24;
    case UnaddressedEntry:
        return UnaddressedAddress;
    case BroadcastEntry:
        return BroadcastAddress;
    default:
        return -1;
    }
}

quint32 withInstance(quint32 frame, int instanceEntry, int number)
{
    if (!isInstanceEntry(instanceEntry))
        return frame;
    int instanceByte = InstanceBytes[instanceEntry];
    // Only entries 0 to 5 merge the number: entry 2 (0xC0) with number 3 gives instance byte 0xC3.
    if (takesInstanceNumber(instanceEntry))
        instanceByte |= number & InstanceNumberMask;
    return (frame & ~InstanceByteMask) | (quint32(instanceByte) << InstanceShift);
}

quint32 withInstanceNumber(quint32 frame, int number)
{
    // 0x1F00 covers only the number bits, so the scheme bits stay: instance byte 0xA4 with number
    // 9 becomes 0xA9.
    const quint32 numberBits = quint32(InstanceNumberMask) << InstanceShift;
    return (frame & ~numberBits) | (quint32(number & InstanceNumberMask) << InstanceShift);
}

bool isInstanceEntry(int instanceEntry)
{
    return instanceEntry >= 0 && instanceEntry < InstanceEntries;
}

bool takesInstanceNumber(int instanceEntry)
{
    return instanceEntry >= 0 && instanceEntry < FirstWholeByteEntry;
}

int instanceEntryOf(int instanceByte)
{
    // Whole bytes are tried first; masking them would give 0xE0, which matches no prefix.
    for (int entry = FirstWholeByteEntry; entry < InstanceEntries; ++entry) {
        if (InstanceBytes[entry] == instanceByte)
            return entry;
    }
    // Byte 0xA3 masks to 0xA0 and gives entry 4; byte 0xFE masks to 0xE0 and falls through to 0.
    const int scheme = instanceByte & ~InstanceNumberMask;
    for (int entry = 0; entry < FirstWholeByteEntry; ++entry) {
        if (InstanceBytes[entry] == scheme)
            return entry;
    }
    return 0; // the reserved schemes 010 and 111
}

bool specialTakesData16(quint32 code)
{
    // The first byte sits in bits 15 to 8: 0xA900 gives 0xA9, which is in the table, so false;
    // 0xA300 gives true.
    return !contains(FixedDataSpecials16, int(code >> FirstByteShift16) & ByteMask);
}

bool specialTakesData24(quint32 code)
{
    const int firstByte = int(code >> FirstByteShift24) & ByteMask;
    const int selector = int(code >> InstanceShift) & ByteMask;
    // 0xC10200 has first byte 0xC1 and selector 0x02, so false; any other first byte gives true.
    return !(firstByte == SelectorSpecial24 && contains(FixedDataSelectors24, selector));
}

quint32 withLowByte(quint32 frame, int value)
{
    // Only the value's low eight bits are used: 256 writes 0x00 and -1 writes 0xFF.
    return (frame & ~LowByteMask) | (quint32(value) & LowByteMask);
}

} // namespace ConsoleFrame
