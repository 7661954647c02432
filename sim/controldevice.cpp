// A simulated IEC 62386-103 control device: frame decoding with the send-twice rule,
// short and random addressing, device groups, RESET, quiescent mode, the device queries
// and memory bank 0.

#include "controldevice.h"

#include "controlgear.h"
#include "controlgearcodes.h"

namespace sim {

using namespace DeviceCode;

namespace {

// 15 minutes in microseconds: 15 × 60 × 1,000,000 = 900,000,000 µs, compared against the frame
// times passed to receive().
constexpr qint64 InitialisationPeriodUs = 15 * 60 * qint64(1000000);
constexpr quint64 DeviceGtin = 4012345999001ull; // a made-up manufacturer prefix
constexpr quint64 DeviceSerial = 300001;
// Passed to defaultBank0() as the last bank number. READ MEMORY LOCATION below answers only while
// DTR1 is 0.
constexpr quint8 LastBank = 0; // bank 0 only

} // namespace

// The generator starts from a fixed seed, so RANDOMISE without a fixed random address still gives
// the same sequence on each run, unless seedRandom() is called.
ControlDevice::ControlDevice(quint8 shortAddress, quint32 deviceGroups,
                             std::optional<quint32> fixedRandomAddress)
    : m_shortAddress(shortAddress)
    , m_groups(deviceGroups)
    , m_fixedRandomAddress(fixedRandomAddress)
    , m_bank0(ControlGear::defaultBank0(LastBank, DeviceGtin, DeviceSerial, true))
    , m_random(0xDE71CE)
{ }

// Decodes the address byte of a 24-bit frame. With the selector bit clear, the frame is an event.
// A short address n arrives as 2n + 1; for example, byte 0x0B gives 0x0B >> 1 = 5. A group byte
// selects group (address >> 1) & 0x1F, and that bit is tested in `deviceGroups`.
bool ControlDevice::addresses(quint32 frame, quint8 shortAddress, quint32 deviceGroups)
{
    const quint8 address = quint8(frame >> 16);
    if (!(address & SelectorBit))
        return false; // an event, not a command
    if (address < ShortAddressLimit)
        return (address >> 1) == shortAddress;
    if ((address & GroupMask) == GroupPattern)
        return deviceGroups & (1u << ((address >> 1) & 0x1F));
    if (address == BroadcastUnaddressed)
        return shortAddress == NoShortAddress;
    return address == Broadcast; // special commands and reserved address bytes are not
}

BusAnswer ControlDevice::receive(quint32 frame, int bits, qint64 atUs)
{
    // One mutex guards all state. The handle* helpers, reset() and statusByte() are called only
    // from here, under this lock.
    std::lock_guard<std::mutex> lock(m_mutex);

    // The initialisation state ends by itself 15 minutes after the last INITIALISE.
    if (m_initialisation != InitialisationState::Disabled
        && atUs - m_initialisedAtUs > InitialisationPeriodUs)
        m_initialisation = InitialisationState::Disabled;

    // This is computed before the record below is overwritten. A copy counts only when the frame
    // before it was a first copy with the same bits and value, no more than 100,000 µs earlier.
    // For example, copies at 0 and 80,000 µs act, but copies at 0 and 120,000 µs make the second a
    // new first copy.
    const bool repeatOfPrevious = m_previousWasFirstCopy && m_previousBits == bits
            && m_previousFrame == frame && atUs - m_previousAtUs <= SendTwiceWindowUs;
    m_previousFrame = frame;
    m_previousBits = bits;
    m_previousAtUs = atUs;
    // Cleared on every frame. Three identical copies therefore act once, with the third becoming a
    // new first copy.
    m_previousWasFirstCopy = false;
    // A 16-bit frame still updates the record above, so a control-gear frame between two copies
    // breaks the pair.
    if (bits != 24)
        return BusAnswer::none();
    // Records every 24-bit frame, including first copies and frames addressed to others.
    m_frames.append(frame);

    const quint8 address = quint8(frame >> 16);
    const quint8 second = quint8(frame >> 8);
    const quint8 third = quint8(frame);
    const bool special = address == SpecialCommand;
    // A second byte other than InstanceDevice makes this an instance command, which this device
    // ignores.
    const bool deviceCommand = !special && (address & SelectorBit) && second == InstanceDevice;

    // The send-twice rule: the command acts only on a second copy that follows the first
    // at once and within the window; a late copy counts as a first copy again.
    const bool needsRepeat = (special && (second == Initialise || second == Randomise))
            || (deviceCommand && third <= ConfigLast);
    if (needsRepeat && !repeatOfPrevious) {
        m_previousWasFirstCopy = true;
        return BusAnswer::none();
    }

    // Special commands carry no address, so every device acts on them.
    if (special)
        return handleSpecial(second, third, atUs);
    if (!deviceCommand || !addresses(frame, m_shortAddress, m_groups))
        return BusAnswer::none(); // instance commands: this device has no instances
    return handleCommand(third);
}

BusAnswer ControlDevice::handleSpecial(quint8 command, quint8 data, qint64 atUs)
{
    // `searching` covers both Enabled and Withdrawn. `selected` also needs the random address to
    // equal the search address.
    const bool searching = m_initialisation != InitialisationState::Disabled;
    const bool selected = searching && m_randomAddress == m_searchAddress;

    switch (command) {
    case Terminate:
        m_initialisation = InitialisationState::Disabled;
        break;
    case Initialise:
        // INITIALISE with data n up to MaxShortAddress reaches only the device at short address n.
        // A matching INITIALISE also restarts the 15-minute period.
        if (data == InitialiseAll
            || (data == InitialiseUnaddressed && m_shortAddress == NoShortAddress)
            || (data <= MaxShortAddress && data == m_shortAddress)) {
            m_initialisation = InitialisationState::Enabled;
            m_initialisedAtUs = atUs;
        }
        break;
    case Randomise:
        // RANDOMISE is ignored outside initialisation. A fixed random address returns the same
        // value on every RANDOMISE.
        if (searching) {
            m_randomAddress = m_fixedRandomAddress ? (*m_fixedRandomAddress & NoRandomAddress)
                                                   : (m_random() & NoRandomAddress);
        }
        break;
    case Compare:
        // Only an Enabled device answers, so a withdrawn one drops out of the search. Because
        // `selected` uses `searching`, a withdrawn device can still be programmed and queried.
        return BusAnswer::yesOrNo(m_initialisation == InitialisationState::Enabled
                                  && m_randomAddress <= m_searchAddress);
    case Withdraw:
        if (m_initialisation == InitialisationState::Enabled && m_randomAddress == m_searchAddress)
            m_initialisation = InitialisationState::Withdrawn;
        break;
    case SearchAddrH:
        // Each byte of the search address is replaced on its own: H 0x12, M 0x34 and L 0x56 give
        // 0x123456.
        if (searching)
            m_searchAddress = (m_searchAddress & 0x00FFFF) | (quint32(data) << 16);
        break;
    case SearchAddrM:
        if (searching)
            m_searchAddress = (m_searchAddress & 0xFF00FF) | (quint32(data) << 8);
        break;
    case SearchAddrL:
        if (searching)
            m_searchAddress = (m_searchAddress & 0xFFFF00) | data;
        break;
    case ProgramShortAddress:
        // A control device carries its short address plainly, not as 2n + 1.
        if (selected && (data <= MaxShortAddress || data == Mask))
            m_shortAddress = data;
        break;
    case VerifyShortAddress:
        // Needs only the initialisation state, not selection by search address.
        return BusAnswer::yesOrNo(searching && data == m_shortAddress);
    case QueryShortAddress:
        if (selected)
            return BusAnswer::answer(m_shortAddress);
        break;
    case Dtr0:
    case Dtr1:
    case Dtr2:
        // DTR0 to DTR2 have consecutive codes, so `command - Dtr0` indexes m_dtr.
        m_dtr[std::size_t(command - Dtr0)] = data;
        break;
    default: // memory writes, test frames and reserved commands
        break;
    }
    return BusAnswer::none();
}

BusAnswer ControlDevice::handleCommand(quint8 opcode)
{
    // Opcodes above ConfigLast are queries. receive() applied the send-twice rule only to opcodes
    // up to ConfigLast.
    if (opcode > ConfigLast)
        return handleQuery(opcode);

    // DTR1 is the low byte and DTR2 the high byte. For example, DTR1 0x05 and DTR2 0x80 give
    // 0x8005: groups 0, 2 and 15, or 16, 18 and 31 for the upper-half commands.
    const quint32 groupPair = quint32(m_dtr[1]) | (quint32(m_dtr[2]) << 8);
    switch (opcode) {
    case ResetPowerCycleSeen:
        m_powerCycleSeen = false;
        break;
    case Reset:
        reset();
        break;
    case SetShortAddress:
        // DTR0 values above MaxShortAddress are ignored, except Mask.
        if (m_dtr[0] <= MaxShortAddress || m_dtr[0] == Mask)
            m_shortAddress = m_dtr[0];
        break;
    case SetOperatingMode:
        if (m_dtr[0] == 0) // only the standard operating mode is implemented
            m_operatingMode = 0;
        break;
    case AddToDeviceGroups0To15:
        m_groups |= groupPair;
        break;
    case AddToDeviceGroups16To31:
        m_groups |= groupPair << 16;
        break;
    case RemoveFromDeviceGroups0To15:
        m_groups &= ~groupPair;
        break;
    case RemoveFromDeviceGroups16To31:
        m_groups &= ~(groupPair << 16);
        break;
    case StartQuiescentMode:
        m_quiescent = true;
        break;
    case StopQuiescentMode:
        m_quiescent = false;
        break;
    default:
        // IDENTIFY DEVICE, RESET MEMORY BANK (bank 0 holds nothing to reset), the
        // application controller and power-cycle notification commands (this device has
        // neither) and SAVE PERSISTENT VARIABLES (always saved here).
        break;
    }
    return BusAnswer::none();
}

BusAnswer ControlDevice::handleQuery(quint8 opcode)
{
    switch (opcode) {
    case QueryDeviceStatus:
        return BusAnswer::answer(statusByte());
    case QueryMissingShortAddress:
        return BusAnswer::yesOrNo(m_shortAddress == NoShortAddress);
    case QueryVersionNumber:
        return BusAnswer::answer(Version20);
    case QueryNumberOfInstances:
        return BusAnswer::answer(0);
    case QueryContentDtr0:
    case QueryContentDtr1:
    case QueryContentDtr2:
        return BusAnswer::answer(m_dtr[std::size_t(opcode - QueryContentDtr0)]);
    case QueryRandomAddressH:
        return BusAnswer::answer(quint8(m_randomAddress >> 16));
    case QueryRandomAddressM:
        return BusAnswer::answer(quint8(m_randomAddress >> 8));
    case QueryRandomAddressL:
        return BusAnswer::answer(quint8(m_randomAddress));
    case ReadMemoryLocation:
        return readMemoryLocation();
    case QueryOperatingMode:
        return BusAnswer::answer(m_operatingMode);
    case QueryQuiescentMode:
        return BusAnswer::yesOrNo(m_quiescent);
    case QueryDeviceCapabilities:
        return BusAnswer::answer(0); // no application controller, no instances
    case QueryResetState:
        return BusAnswer::yesOrNo(inResetState());
    case QueryApplicationControllerError:
    case QueryInputDeviceError:
    case QueryApplicationControlEnabled:
    case QueryManufacturerSpecificMode:
    case QueryPowerCycleNotification:
        return BusAnswer::none(); // no
    default:
        if (opcode >= QueryDeviceGroups0To7 && opcode <= QueryDeviceGroups24To31)
            return BusAnswer::answer(quint8(m_groups >> (8 * (opcode - QueryDeviceGroups0To7))));
        return BusAnswer::none(); // extended version and reserved opcodes
    }
}

// Reads location DTR0 of bank DTR1 from the stored bank 0.
BusAnswer ControlDevice::readMemoryLocation()
{
    if (m_dtr[1] != 0)
        return BusAnswer::none(); // bank 0 is the only bank
    const int location = m_dtr[0];
    const bool implemented
            = location <= m_bank0.lastLocation() && location != GearCode::Bank::Bank0Reserved;
    const BusAnswer answer
            = implemented ? BusAnswer::answer(m_bank0.at(location)) : BusAnswer::none();
    // The location pointer moves on whether or not the location answered.
    if (m_dtr[0] < Mask)
        ++m_dtr[0];
    return answer;
}

// The DTRs, the power-cycle flag and the initialisation state are left as they are.
void ControlDevice::reset()
{
    // The short address stays; everything else returns to its reset value.
    m_groups = 0;
    m_randomAddress = NoRandomAddress;
    m_searchAddress = NoRandomAddress;
    m_quiescent = false;
    m_operatingMode = 0;
}

bool ControlDevice::inResetState() const
{
    // Quiescent mode and the search address are not checked, so they do not affect the reset state
    // bit.
    return m_groups == 0 && m_randomAddress == NoRandomAddress && m_operatingMode == 0;
}

quint8 ControlDevice::statusByte() const
{
    quint8 s = 0;
    if (m_quiescent)
        s |= StatusQuiescentMode;
    if (m_shortAddress == NoShortAddress)
        s |= StatusNoShortAddress;
    if (m_powerCycleSeen)
        s |= StatusPowerCycleSeen;
    if (inResetState())
        s |= StatusResetState;
    return s;
}

bool ControlDevice::quiescent() const
{
    // The accessors take the same mutex as receive(), so another thread reads a whole value while
    // frames arrive.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_quiescent;
}

quint8 ControlDevice::shortAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shortAddress;
}

quint32 ControlDevice::deviceGroups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groups;
}

quint32 ControlDevice::randomAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_randomAddress;
}

ControlDevice::InitialisationState ControlDevice::initialisationState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialisation;
}

MemoryBank ControlDevice::bank0() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bank0;
}

void ControlDevice::setBank0(const MemoryBank &bank)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bank0 = bank;
}

// Returns a copy, so the caller's vector does not change as later frames are recorded.
QVector<quint32> ControlDevice::framesSeen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

// Affects only RANDOMISE on a device without a fixed random address.
void ControlDevice::seedRandom(quint32 seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_random.seed(seed);
}

} // namespace sim
