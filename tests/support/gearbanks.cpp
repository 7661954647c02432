/*
 * Reads and writes numbers straight in a simulated unit's memory banks, most significant byte
 * first, without going over the bus, so that tests can set up or check a unit's stored readings.
 * One helper places an active-energy value at its fixed bank, location and width, and another adds
 * or removes the addressed memory-read code in the unit's silent codes.
 */
#include "gearbanks.h"

#include "sim/controlgear.h"

namespace {

// Active energy in IEC 62386-252 bank 202: 6 bytes, in Wh at the bank's scale 0.
constexpr int ActiveEnergyBank = 202;
// Bytes 5 through 10 of bank 202.
constexpr int ActiveEnergyLocation = 5;
constexpr int ActiveEnergyWidth = 6;
// READ MEMORY LOCATION (DTR1, DTR0), addressed.
constexpr quint16 ReadMemoryLocationCode = 0x0100 + 0xC5;

} // namespace

quint64 bankNumber(const sim::ControlGear &unit, int bank, int location, int width)
{
    const sim::MemoryBank memory = unit.bank(bank);
    quint64 number = 0;
    for (int i = 0; i < width; ++i)
        number = (number << 8) | memory.at(location + i);
    return number;
}

void putBankNumber(sim::ControlGear &unit, int bank, int location, int width, quint64 number)
{
    sim::MemoryBank memory = unit.bank(bank);
    // Byte i takes bits 8*(width-1-i) and up, so any bits of number above width*8 are dropped.
    for (int i = 0; i < width; ++i)
        memory.data[location + i] = char(quint8(number >> (8 * (width - 1 - i))));
    // The edits were made on a local copy, so they only reach the unit once they are stored back.
    unit.setBank(bank, memory);
}

void putActiveEnergy(sim::ControlGear &unit, quint64 wh)
{
    putBankNumber(unit, ActiveEnergyBank, ActiveEnergyLocation, ActiveEnergyWidth, wh);
}

void setReadingsSilent(sim::ControlGear &unit, bool silent)
{
    unit.editSettings([silent](sim::ControlGear::Settings &settings) {
        // Adding a code already present or removing one that is absent changes nothing, since the
        // codes are kept in a set.
        if (silent)
            settings.silentCodes.insert(ReadMemoryLocationCode);
        else
            settings.silentCodes.remove(ReadMemoryLocationCode);
    });
}
