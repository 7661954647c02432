#ifndef CONSOLEFRAME_H
#define CONSOLEFRAME_H

// The bit work of the command console: where the address, instance and data of a composed
// 16-bit or 24-bit forward frame go, and which command set each device-type entry of the
// console chooses. Pure functions; the console's slots and the sequence editor share them.

#include <QtGlobal>

namespace ConsoleFrame {

// The commands that prepare an application-extended command or load a register.
inline constexpr char Dtr0Command[] = "DTR0 (data)";
inline constexpr char Dtr1Command[] = "DTR1 (data)";
inline constexpr char Dtr2Command[] = "DTR2 (data)";
inline constexpr char EnableDeviceTypeCommand[] = "ENABLE DEVICE TYPE (data)";

// Entries of the console's addressing selector.
enum Addressing { ShortEntry = 0, GroupEntry = 1, UnaddressedEntry = 2, BroadcastEntry = 3 };

// The command set of an entry of the 16-bit device-type list (9, 6 or 8) and of the 24-bit
// one (24, then 10 to 13), or -1 for no entry.
int commandSet102(int controlGearEntry);
int commandSet103(int inputDeviceEntry);
// The device type that "ENABLE DEVICE TYPE (data)" names for an entry of the 16-bit list:
// 0, 6 or 8; 0 for no entry.
int enabledDeviceType(int controlGearEntry);

// The frame with its address bits written for an addressing entry and address; any other
// entry leaves the frame as it is. The selector bit of a 16-bit frame stays; a 24-bit frame
// to units without a short address gets the address byte 0xFD whatever it had.
quint32 withAddress16(quint32 frame, int addressing, int address);
quint32 withAddress24(quint32 frame, int addressing, int address);
// The address a frame carries for an addressing entry, as a sequence entry records it
// (126 and 127 for the broadcasts), or -1 for any other entry.
int addressOf16(quint32 frame, int addressing);
int addressOf24(quint32 frame, int addressing);

// The 24-bit frame with its instance byte written for an entry of the instance-addressing
// list (0 to 8) and an instance number; any other entry leaves the frame as it is.
quint32 withInstance(quint32 frame, int instanceEntry, int number);
// The frame with the instance number in the low five bits of its instance byte.
quint32 withInstanceNumber(quint32 frame, int number);
// Whether there is such an instance-addressing entry (0 to 8).
bool isInstanceEntry(int instanceEntry);
// Whether an instance-addressing entry takes an instance number (entries 0 to 5).
bool takesInstanceNumber(int instanceEntry);
// The instance-addressing entry that makes this instance byte.
int instanceEntryOf(int instanceByte);

// Whether a special command carries a data byte that the console lets the user set.
bool specialTakesData16(quint32 code);
bool specialTakesData24(quint32 code);

// The frame with its low byte (opcode, level or data) replaced.
quint32 withLowByte(quint32 frame, int value);

} // namespace ConsoleFrame

#endif // CONSOLEFRAME_H
