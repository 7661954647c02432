/*
 * Sends named DALI commands through a port. Each send asks the command encoder for a code and
 * throws Port::Error when the code is negative. Otherwise it builds the frame with the size, flags
 * and DTR presets, and returns what Port::transfer gives back. stateName turns a transfer result
 * into its enumerator's name.
 */
#include "bustransfer.h"

#include "dali/dali_instruction.h"

#include <QMetaEnum>

namespace BusTransfer {

namespace {

Port::DevState sendFrame(Port &port, int bits, int data, int flags, int dtr0, int dtr1, int dtr2,
                         Frame *reply)
{
    // A negative code is the encoder's refusal. Throwing before makeFrame keeps that request off
    // the bus.
    if (data < 0)
        throw Port::Error;
    const Frame request = DALI_Instruction::makeFrame(bits, flags, data, dtr0, dtr1, dtr2);
    return port.transfer(request, reply, 0);
}

} // namespace

Port::DevState send102(Port &port, const QString &name, int way, int address, int param, int flags,
                       int dtr0, int dtr1, int dtr2, Frame *reply)
{
    return sendFrame(port, Bits102, DALI_Instruction::encode102(name, way, address, param), flags,
                     dtr0, dtr1, dtr2, reply);
}

Port::DevState send103(Port &port, const QString &name, int way, int address, int param, int flags,
                       int dtr0, int dtr1, int dtr2, Frame *reply)
{
    // Unlike encode102, encode103 takes an instance byte, passed here as 0.
    return sendFrame(port, Bits103, DALI_Instruction::encode103(name, way, address, 0, param),
                     flags, dtr0, dtr1, dtr2, reply);
}

QString stateName(int state)
{
    const QMetaEnum states = QMetaEnum::fromType<Port::DevState>();
    // valueToKey gives null for a value with no enumerator, so an unlisted 42 shows as "42".
    const char *key = states.valueToKey(state);
    return key ? QString::fromLatin1(key) : QString::number(state);
}

} // namespace BusTransfer
