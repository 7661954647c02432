#ifndef GEARBANKS_H
#define GEARBANKS_H

// What a simulated unit keeps in its memory banks, read straight from the unit: the tests'
// way of checking what a write really left there.

#include <QtGlobal>

namespace sim {
class ControlGear;
}

// A number a unit keeps in a memory bank, most significant byte first.
quint64 bankNumber(const sim::ControlGear &unit, int bank, int location, int width);
// Puts a number into a unit's memory bank, most significant byte first, as the unit itself
// would store a reading there.
void putBankNumber(sim::ControlGear &unit, int bank, int location, int width, quint64 number);

// Puts an energy-reporting unit's active energy reading where the unit keeps it (bank 202,
// 6 bytes, in Wh at the bank's scale 0).
void putActiveEnergy(sim::ControlGear &unit, quint64 wh);
// Leaves every memory-bank read of the unit unanswered, so that its readings cannot be read,
// or lets it answer again.
void setReadingsSilent(sim::ControlGear &unit, bool silent);

#endif // GEARBANKS_H
