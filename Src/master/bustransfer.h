#ifndef BUSTRANSFER_H
#define BUSTRANSFER_H

// One named DALI command as one request through the port: the frame from the command
// encoder, the request record, the transfer. Shared by the operation sets and the loaders.

#include "dali/frame.h"
#include "port/port.h"

#include <QString>

namespace BusTransfer {

// Bits of the frame sizes the adapter takes.
constexpr int Bits102 = 16;
constexpr int Bits103 = 24;

// Sends the named IEC 62386-102 command, encoded for the addressing way and address with the
// parameter, as a 16-bit request with the given flags and DTR presets. Returns what
// Port::transfer returns and lets its thrown Port::DevState through. A name the tables do
// not know, or an address the way cannot carry, sends nothing and throws Port::Error.
Port::DevState send102(Port &port, const QString &name, int way, int address, int param, int flags,
                       int dtr0 = 0, int dtr1 = 0, int dtr2 = 0, Frame *reply = nullptr);

// The same for an IEC 62386-103 command (instance byte 0) in a 24-bit request.
Port::DevState send103(Port &port, const QString &name, int way, int address, int param, int flags,
                       int dtr0 = 0, int dtr1 = 0, int dtr2 = 0, Frame *reply = nullptr);

// send102 or send103: how code shared by both device classes puts a command on the bus.
using Sender = Port::DevState (*)(Port &port, const QString &name, int way, int address, int param,
                                  int flags, int dtr0, int dtr1, int dtr2, Frame *reply);

// The answer byte of a reply.
inline int answerByte(const Frame &reply)
{
    return int(reply.data & 0xFF);
}

// The name of a transfer result as Qt's debug output shows the enumeration.
QString stateName(int state);

} // namespace BusTransfer

#endif // BUSTRANSFER_H
