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

#endif // GEARBANKS_H
