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

void putBankNumber(sim::ControlGear &unit, int bank, int location, int width, quint64 number)
{
    sim::MemoryBank memory = unit.bank(bank);
    for (int i = 0; i < width; ++i)
        memory.data[location + i] = char(quint8(number >> (8 * (width - 1 - i))));
    unit.setBank(bank, memory);
}
