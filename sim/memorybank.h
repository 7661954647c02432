#ifndef SIM_MEMORYBANK_H
#define SIM_MEMORYBANK_H

// One memory bank of a simulated unit (IEC 62386-102 and -103): its bytes up to the last
// accessible location (location 0 holds that number), which of them a WRITE MEMORY
// LOCATION may change while the bank is unlocked, and what RESET MEMORY BANK puts back
// into those.

#include <QBitArray>
#include <QByteArray>

namespace sim {

struct MemoryBank
{
    QByteArray data;
    QBitArray writable;
    QByteArray resetData;

    int lastLocation() const { return data.size() - 1; }
    quint8 at(int location) const { return quint8(data.at(location)); }
};

} // namespace sim

#endif // SIM_MEMORYBANK_H
