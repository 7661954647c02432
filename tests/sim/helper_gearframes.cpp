// Raw-frame helpers for the simulated-bus tests.

#include "helper_gearframes.h"

#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"

namespace testframes {

using namespace sim::GearCode;

// The address byte holds the short address shifted left by one with the selector bit set: address
// 3 gives 6 before SelectorBit is or-ed in, and the opcode fills the low byte.
quint16 command(quint8 shortAddress, quint8 opcode)
{
    return quint16((((shortAddress << 1) | SelectorBit) << 8) | opcode);
}

quint16 broadcast(quint8 opcode)
{
    return quint16(((Broadcast | SelectorBit) << 8) | opcode);
}

// The selector bit stays clear here, so the second byte is read as an arc-power level and not as a
// command.
quint16 dapc(quint8 shortAddress, quint8 level)
{
    return quint16(((shortAddress << 1) << 8) | level);
}

quint16 special(quint8 firstByte, quint8 data)
{
    return quint16((firstByte << 8) | data);
}

// A 24-bit frame made of the address byte, the instance byte (InstanceDevice, which addresses the
// device itself) and the opcode.
quint32 deviceCommand(quint8 shortAddress, quint8 opcode)
{
    const quint32 address = quint32((shortAddress << 1) | sim::DeviceCode::SelectorBit);
    return (address << 16) | (quint32(sim::DeviceCode::InstanceDevice) << 8) | opcode;
}

quint32 deviceGroupCommand(quint8 group, quint8 opcode)
{
    // GroupPattern is or-ed with the group number shifted left one, so group 20 puts 40 into the
    // low bits of the address byte before the selector bit.
    const quint32 address
            = quint32(sim::DeviceCode::GroupPattern | (group << 1) | sim::DeviceCode::SelectorBit);
    return (address << 16) | (quint32(sim::DeviceCode::InstanceDevice) << 8) | opcode;
}

quint32 deviceSpecial(quint8 command, quint8 data)
{
    return (quint32(sim::DeviceCode::SpecialCommand) << 16) | (quint32(command) << 8) | data;
}

quint32 deviceBroadcast(quint8 opcode)
{
    return (quint32(sim::DeviceCode::Broadcast) << 16)
            | (quint32(sim::DeviceCode::InstanceDevice) << 8) | opcode;
}

sim::BusAnswer send(sim::SimBus &bus, quint32 frame)
{
    // The width comes from the value alone: 0x1234 goes out as 16 bits and 0x010203 as 24.
    return bus.forward(frame, frame > 0xFFFF ? 24 : 16);
}

sim::BusAnswer run(sim::SimBus &bus, const Script &script)
{
    // An empty script returns a default-constructed BusAnswer.
    sim::BusAnswer last;
    for (quint32 frame : script)
        last = send(bus, frame);
    return last;
}

int code(const sim::BusAnswer &answer)
{
    // Any kind other than Answer or FramingError, NoAnswer included, becomes -1.
    switch (answer.kind) {
    case sim::BusAnswer::Answer:
        return answer.value;
    case sim::BusAnswer::FramingError:
        return -2;
    default:
        return -1;
    }
}

qint64 findLowestRandomAddress(sim::SimBus &bus)
{
    auto compare = [&bus](quint32 searchAddress) {
        send(bus, special(SearchAddrH, quint8(searchAddress >> 16)));
        send(bus, special(SearchAddrM, quint8(searchAddress >> 8)));
        send(bus, special(SearchAddrL, quint8(searchAddress)));
        // Several units saying yes at once collide: still a yes.
        return send(bus, special(Compare)).kind != sim::BusAnswer::NoAnswer;
    };
    // The search first compares at NoRandomAddress. If even that gets no yes, no unit is taking
    // part and there is nothing to search for.
    if (!compare(NoRandomAddress))
        return -1;
    quint32 address = 0;
    // Bits are fixed from 23 down. The candidate sets all lower bits to 1, and a no means every
    // unit lies above it, so the bit must be 1. Example with 3 bits and a lowest address of 5
    // (101): bit 2, candidate 3, no, address becomes 4; bit 1, candidate 5, yes, kept; bit 0,
    // candidate 4, no, address becomes 5.
    for (int bit = 23; bit >= 0; --bit) {
        const quint32 candidate = address | ((1u << bit) - 1);
        if (!compare(candidate))
            address |= 1u << bit;
    }
    compare(address); // leave the search address on the unit found
    return address;
}

} // namespace testframes
