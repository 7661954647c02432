#ifndef HELPER_GEARFRAMES_H
#define HELPER_GEARFRAMES_H

// Raw-frame helpers for the simulated-bus tests: build IEC 62386-102 frames from the
// simulator's own codes and put scripts of frames on a bus.

#include "sim/simbus.h"

#include <QList>

namespace testframes {

// A frame script: values above 0xFFFF are 24-bit frames, the others 16-bit.
using Script = QList<quint32>;

quint16 command(quint8 shortAddress, quint8 opcode);
quint16 broadcast(quint8 opcode);
quint16 dapc(quint8 shortAddress, quint8 level);
quint16 special(quint8 firstByte, quint8 data = 0);
// IEC 62386-103 device commands (24 bits) to one device, a device group or all, and the
// 24-bit special commands.
quint32 deviceCommand(quint8 shortAddress, quint8 opcode);
quint32 deviceGroupCommand(quint8 group, quint8 opcode);
quint32 deviceBroadcast(quint8 opcode);
quint32 deviceSpecial(quint8 command, quint8 data = 0);

sim::BusAnswer send(sim::SimBus &bus, quint32 frame);
// Sends every frame of the script and gives the answer to the last one.
sim::BusAnswer run(sim::SimBus &bus, const Script &script);

// The answer as an int for table tests: the byte, -1 for none, -2 for a framing error.
int code(const sim::BusAnswer &answer);

// The random-address binary search of IEC 62386-102: finds the lowest random address
// among the units taking part (-1 when COMPARE never says yes).
qint64 findLowestRandomAddress(sim::SimBus &bus);

} // namespace testframes

#endif // HELPER_GEARFRAMES_H
