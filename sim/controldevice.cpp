// A simulated IEC 62386-103 control device: quiescent mode by the send-twice rule, and
// a record of the 24-bit frames that reached it.

#include "controldevice.h"

namespace sim {

using namespace DeviceCode;

ControlDevice::ControlDevice(quint8 shortAddress, quint32 deviceGroups)
    : m_shortAddress(shortAddress)
    , m_groups(deviceGroups)
{ }

bool ControlDevice::addresses(quint32 frame, quint8 shortAddress, quint32 deviceGroups)
{
    const quint8 address = quint8(frame >> 16);
    if (!(address & SelectorBit))
        return false; // an event, not a command
    if (address == Broadcast)
        return true;
    if (address == BroadcastUnaddressed)
        return shortAddress == NoShortAddress;
    if (address & GroupFlag)
        return deviceGroups & (1u << ((address >> 1) & 0x1F));
    return (address >> 1) == shortAddress;
}

BusAnswer ControlDevice::receive(quint32 frame, int bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool previousWasFirstCopy = m_previousWasFirstCopy;
    const bool sameAsPrevious = m_previousBits == bits && m_previousFrame == frame;
    m_previousFrame = frame;
    m_previousBits = bits;
    m_previousWasFirstCopy = false;
    if (bits != 24)
        return BusAnswer::none();

    m_frames.append(frame);
    const quint8 instance = quint8(frame >> 8);
    const quint8 opcode = quint8(frame);
    if (instance != InstanceDevice || !addresses(frame, m_shortAddress, m_groups))
        return BusAnswer::none();
    if (opcode <= ConfigLast) {
        if (!(sameAsPrevious && previousWasFirstCopy)) {
            m_previousWasFirstCopy = true;
            return BusAnswer::none();
        }
    }
    if (opcode == StartQuiescentMode)
        m_quiescent = true;
    else if (opcode == StopQuiescentMode)
        m_quiescent = false;
    return BusAnswer::none();
}

bool ControlDevice::quiescent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_quiescent;
}

quint8 ControlDevice::shortAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shortAddress;
}

QVector<quint32> ControlDevice::framesSeen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

} // namespace sim
