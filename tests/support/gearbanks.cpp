#include "gearbanks.h"

#include "sim/controlgear.h"

quint64 bankNumber(const sim::ControlGear &unit, int bank, int location, int width)
{
    const sim::MemoryBank memory = unit.bank(bank);
    quint64 number = 0;
    for (int i = 0; i < width; ++i)
        number = (number << 8) | memory.at(location + i);
    return number;
}
