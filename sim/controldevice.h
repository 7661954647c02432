#ifndef SIM_CONTROLDEVICE_H
#define SIM_CONTROLDEVICE_H

// One simulated IEC 62386-103 control device, as far as this program talks to control
// devices: it follows START QUIESCENT MODE and STOP QUIESCENT MODE (send-twice device
// commands) and keeps every 24-bit frame it saw. It never answers.

#include "busendpoint.h"

#include <QVector>

#include <mutex>

namespace sim {

// The simulator's own numbers for IEC 62386-103 24-bit forward frames.
namespace DeviceCode {
constexpr quint8 InstanceDevice = 0xFE;       // instance byte of a device command
constexpr quint8 BroadcastUnaddressed = 0xFD; // address byte
constexpr quint8 Broadcast = 0xFF;
constexpr quint8 GroupFlag = 0x80; // 10GGGGG1
constexpr quint8 SelectorBit = 0x01;
constexpr quint8 NoShortAddress = 0xFF;
constexpr quint8 StartQuiescentMode = 0x1D;
constexpr quint8 StopQuiescentMode = 0x1E;
// Device commands 0x00..0x2F are configuration commands: they act on the second copy.
constexpr quint8 ConfigLast = 0x2F;
} // namespace DeviceCode

class ControlDevice
{
public:
    explicit ControlDevice(quint8 shortAddress = DeviceCode::NoShortAddress,
                           quint32 deviceGroups = 0);

    // Receives one forward frame from the bus. 16-bit frames only break a pending
    // repeat; the answer is always none.
    BusAnswer receive(quint32 frame, int bits);

    bool quiescent() const;
    quint8 shortAddress() const;
    QVector<quint32> framesSeen() const; // the 24-bit frames, in order

    // True for a 24-bit device command addressed to a device with this short address
    // and device groups (any address for a broadcast).
    static bool addresses(quint32 frame, quint8 shortAddress, quint32 deviceGroups);

private:
    mutable std::mutex m_mutex;
    quint8 m_shortAddress;
    quint32 m_groups;
    bool m_quiescent = false;
    quint32 m_previousFrame = 0;
    int m_previousBits = 0;
    bool m_previousWasFirstCopy = false;
    QVector<quint32> m_frames;
};

} // namespace sim

#endif // SIM_CONTROLDEVICE_H
