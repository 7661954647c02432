#ifndef SIM_CONTROLDEVICE_H
#define SIM_CONTROLDEVICE_H

// One simulated IEC 62386-103 control device with no instances: short and random
// addressing, device groups, RESET, quiescent mode, the device queries and memory bank 0,
// as a control device answers them on a 24-bit bus. It decodes frames with its own
// constants, so a wrong code in the program's encoder shows up as a device that does not
// react.

#include "busendpoint.h"
#include "memorybank.h"

#include <QVector>

#include <array>
#include <mutex>
#include <optional>
#include <random>

namespace sim {

// The simulator's own numbers for IEC 62386-103 24-bit forward frames.
namespace DeviceCode {

// Answers and special values.
constexpr quint8 Mask = 0xFF;
constexpr quint8 NoShortAddress = 0xFF;
constexpr quint8 MaxShortAddress = 63;
constexpr quint32 NoRandomAddress = 0xFFFFFF;
constexpr quint8 Version20 = 0x08; // edition 2.0 in a version byte

// Address byte (first byte). Bit 0 is set in a command and clear in an event.
constexpr quint8 SelectorBit = 0x01;
constexpr quint8 ShortAddressLimit = 0x80; // 0AAAAAA1 below this
constexpr quint8 GroupMask = 0xC0;         // 10GGGGG1
constexpr quint8 GroupPattern = 0x80;
constexpr quint8 SpecialCommand = 0xC1; // C1 <command> <data>
constexpr quint8 BroadcastUnaddressed = 0xFD;
constexpr quint8 Broadcast = 0xFF;

// Instance byte (second byte) of a device command.
constexpr quint8 InstanceDevice = 0xFE;

// Device commands (third byte). 0x00..0x2F are configuration commands: they act only on
// the second of two copies in a row.
constexpr quint8 IdentifyDevice = 0x00;
constexpr quint8 ResetPowerCycleSeen = 0x01;
constexpr quint8 Reset = 0x10;
constexpr quint8 ResetMemoryBank = 0x11;
constexpr quint8 SetShortAddress = 0x14;
constexpr quint8 SetOperatingMode = 0x18;
constexpr quint8 AddToDeviceGroups0To15 = 0x19;
constexpr quint8 AddToDeviceGroups16To31 = 0x1A;
constexpr quint8 RemoveFromDeviceGroups0To15 = 0x1B;
constexpr quint8 RemoveFromDeviceGroups16To31 = 0x1C;
constexpr quint8 StartQuiescentMode = 0x1D;
constexpr quint8 StopQuiescentMode = 0x1E;
constexpr quint8 ConfigLast = 0x2F;

// Device queries.
constexpr quint8 QueryDeviceStatus = 0x30;
constexpr quint8 QueryApplicationControllerError = 0x31;
constexpr quint8 QueryInputDeviceError = 0x32;
constexpr quint8 QueryMissingShortAddress = 0x33;
constexpr quint8 QueryVersionNumber = 0x34;
constexpr quint8 QueryNumberOfInstances = 0x35;
constexpr quint8 QueryContentDtr0 = 0x36;
constexpr quint8 QueryContentDtr1 = 0x37;
constexpr quint8 QueryContentDtr2 = 0x38;
constexpr quint8 QueryRandomAddressH = 0x39;
constexpr quint8 QueryRandomAddressM = 0x3A;
constexpr quint8 QueryRandomAddressL = 0x3B;
constexpr quint8 ReadMemoryLocation = 0x3C;
constexpr quint8 QueryApplicationControlEnabled = 0x3D;
constexpr quint8 QueryOperatingMode = 0x3E;
constexpr quint8 QueryManufacturerSpecificMode = 0x3F;
constexpr quint8 QueryQuiescentMode = 0x40;
constexpr quint8 QueryDeviceGroups0To7 = 0x41; // .. 0x44 for groups 24 to 31
constexpr quint8 QueryDeviceGroups24To31 = 0x44;
constexpr quint8 QueryPowerCycleNotification = 0x45;
constexpr quint8 QueryDeviceCapabilities = 0x46;
constexpr quint8 QueryResetState = 0x48;

// Special commands (second byte after SpecialCommand; the third byte is the data).
constexpr quint8 Terminate = 0x00;
constexpr quint8 Initialise = 0x01;
constexpr quint8 Randomise = 0x02;
constexpr quint8 Compare = 0x03;
constexpr quint8 Withdraw = 0x04;
constexpr quint8 SearchAddrH = 0x05;
constexpr quint8 SearchAddrM = 0x06;
constexpr quint8 SearchAddrL = 0x07;
constexpr quint8 ProgramShortAddress = 0x08;
constexpr quint8 VerifyShortAddress = 0x09;
constexpr quint8 QueryShortAddress = 0x0A;
constexpr quint8 Dtr0 = 0x30;
constexpr quint8 Dtr1 = 0x31;
constexpr quint8 Dtr2 = 0x32;

// INITIALISE data besides a short address: devices without one, and all devices.
constexpr quint8 InitialiseUnaddressed = 0x7F;
constexpr quint8 InitialiseAll = 0xFF;

// QUERY DEVICE STATUS bits.
constexpr quint8 StatusQuiescentMode = 0x02;
constexpr quint8 StatusNoShortAddress = 0x04;
constexpr quint8 StatusPowerCycleSeen = 0x20;
constexpr quint8 StatusResetState = 0x40;

} // namespace DeviceCode

class ControlDevice
{
public:
    enum class InitialisationState { Disabled, Enabled, Withdrawn };

    // fixedRandomAddress makes RANDOMISE give that address (for repeatable tests).
    explicit ControlDevice(quint8 shortAddress = DeviceCode::NoShortAddress,
                           quint32 deviceGroups = 0,
                           std::optional<quint32> fixedRandomAddress = {});

    // Receives one forward frame from the bus at bus clock atUs and gives this device's
    // part of the answer window. 16-bit frames only break a pending repeat.
    BusAnswer receive(quint32 frame, int bits, qint64 atUs);

    bool quiescent() const;
    quint8 shortAddress() const;
    quint32 deviceGroups() const;
    quint32 randomAddress() const;
    InitialisationState initialisationState() const;
    MemoryBank bank0() const;
    // Gives the device another bank 0: a longer one, say, that runs to location 0xFE.
    void setBank0(const MemoryBank &bank);
    QVector<quint32> framesSeen() const; // the 24-bit frames, in order

    // Seeds the generator behind RANDOMISE (devices without a fixed random address).
    void seedRandom(quint32 seed);

    // True for a 24-bit device command addressed to a device with this short address
    // and device groups (any address for a broadcast).
    static bool addresses(quint32 frame, quint8 shortAddress, quint32 deviceGroups);

private:
    BusAnswer handleSpecial(quint8 command, quint8 data, qint64 atUs);
    BusAnswer handleCommand(quint8 opcode);
    BusAnswer handleQuery(quint8 opcode);
    BusAnswer readMemoryLocation();
    void reset();
    bool inResetState() const;
    quint8 statusByte() const;

    mutable std::mutex m_mutex;
    quint8 m_shortAddress;
    quint32 m_groups;
    std::optional<quint32> m_fixedRandomAddress;
    quint32 m_randomAddress = DeviceCode::NoRandomAddress;
    quint32 m_searchAddress = DeviceCode::NoRandomAddress;
    InitialisationState m_initialisation = InitialisationState::Disabled;
    qint64 m_initialisedAtUs = 0;
    std::array<quint8, 3> m_dtr {{0, 0, 0}};
    bool m_quiescent = false;
    bool m_powerCycleSeen = true;
    quint8 m_operatingMode = 0;
    MemoryBank m_bank0;
    // The previous frame on the bus, for the send-twice rule.
    quint32 m_previousFrame = 0;
    int m_previousBits = 0;
    qint64 m_previousAtUs = 0;
    bool m_previousWasFirstCopy = false;
    QVector<quint32> m_frames;
    std::mt19937 m_random;
};

} // namespace sim

#endif // SIM_CONTROLDEVICE_H
