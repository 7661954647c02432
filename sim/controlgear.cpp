// One simulated IEC 62386-102 control gear: frame decoding, the send-twice rule,
// addressing and the random-address search, arc power levels, the configuration
// commands and the queries. Memory banks live in controlgear_banks.cpp, the application
// extended commands of device types 6 and 8 in controlgear_extended.cpp.

#include "controlgear.h"

#include "controlgearcodes.h"

#include <algorithm>

namespace sim {

using namespace GearCode;

namespace {

// Arc power steps that UP and DOWN move in their 200 ms at fade rates 1 to 15
// (IEC 62386-102 fade rate table: 357.796 steps/s down to 2.795 steps/s).
constexpr std::array<int, 16> StepsPer200Ms {
        {0, 72, 51, 36, 25, 18, 13, 9, 6, 4, 3, 2, 2, 1, 1, 1}};
// Upper bound for fade time and fade rate, and the last index of StepsPer200Ms, so a clamped rate
// always picks a valid table entry.
constexpr quint8 MaxFadeSetting = 15;
// SET EXTENDED FADE TIME reads this value as multiplier (dtr0 >> 4) & 7 and base dtr0 & 0x0F; any
// DTR0 above it zeroes both.
constexpr quint8 MaxExtendedFadeTime = 0x4F; // multiplier 4, base 15
constexpr quint32 RandomAddressBits = 0xFFFFFF;
// 15 × 60 × 1,000,000 = 900,000,000 µs, compared in receive against differences of the bus clock
// atUs, not wall time.
constexpr qint64 InitialisationPeriodUs = 15 * 60 * qint64(1000000);
// Bounds for the scene opcode ranges and for sceneLevels indexing.
constexpr int SceneCount = 16;
// Bounds for the add, remove and query group ranges; each group is one bit of the 16-bit groups
// field.
constexpr int GroupCount = 16;

// Status byte bits (QUERY STATUS).
constexpr quint8 StatusGearFailure = 0x01;
constexpr quint8 StatusLampFailure = 0x02;
constexpr quint8 StatusLampOn = 0x04;
constexpr quint8 StatusLimitError = 0x08;
// statusByte derives this bit from inResetState each time; no stored flag holds it.
constexpr quint8 StatusResetState = 0x20;
constexpr quint8 StatusNoShortAddress = 0x40;
constexpr quint8 StatusPowerCycleSeen = 0x80;

// Operating modes from this value up answer yes to QUERY MANUFACTURER SPECIFIC MODE.
constexpr quint8 ManufacturerModeFirst = 0x80;

// Masking with 0x81 checks that the top bit is clear and bit 0 is set. 0x0B passes and carries
// address 5; 0xFF and 0x0A fail.
bool isShortAddressByte(quint8 data)
{
    // 0AAAAAA1: a short address as carried in a data byte.
    return (data & 0x81) == 0x01;
}

// Inverse of isShortAddressByte: address 5 gives (5 << 1) | 1 = 0x0B, and no short address gives
// MASK.
quint8 shortAddressByte(quint8 shortAddress)
{
    return shortAddress == NoShortAddress ? Mask : quint8((shortAddress << 1) | 1);
}

} // namespace

// The fixed seed makes RANDOMISE give the same sequence on every run unless seedRandom changes it
// or settings hold a fixed random address.
ControlGear::ControlGear(const Settings &settings, const Variables &variables)
    : m_settings(settings)
    , m_vars(variables)
    , m_random(0x5EED)
{
    // QUERY NEXT DEVICE TYPE walks deviceTypes by index, so sorting makes the answers come in
    // ascending order. setSettings and editSettings sort again for the same reason.
    std::sort(m_settings.deviceTypes.begin(), m_settings.deviceTypes.end());
    // Variables given at construction cannot hold a minimum below the physical minimum;
    // editVariables does not apply this check.
    m_vars.minLevel = std::max(m_vars.minLevel, m_settings.physicalMinimum);
    // The unit has just been powered: it goes to its power-on level.
    if (m_vars.powerOnLevel != Mask)
        arcPower(m_vars.powerOnLevel);
    // The colour goes on only for device type 8 and only when the power-on colour is not MASK.
    if (hasType(8) && !m_vars.powerOnColour.isMask())
        applyColour(m_vars.powerOnColour);
    // Set after arcPower, which clears the flag. In the other order, QUERY POWER FAILURE and the
    // status bit would read false straight after construction.
    m_vars.powerCycleSeen = true;
}

// Decodes one 16-bit frame, applies the send-twice rule, dispatches to the special, arc power,
// command or extended handlers, then passes any answer through the silent, collision and loss
// settings.
BusAnswer ControlGear::receive(quint32 frame, int bits, qint64 atUs)
{
    // Serialises bus traffic against the accessors and edit functions below, which take the same
    // mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once m_lost is set after answersBeforeLoss answers, every frame is ignored; nothing in
    // receive clears it again.
    if (m_lost)
        return BusAnswer::none();

    // The initialisation state ends by itself 15 minutes after the last INITIALISE.
    if (m_initialisation != InitialisationState::Disabled
        && atUs - m_initialisedAtUs > InitialisationPeriodUs)
        m_initialisation = InitialisationState::Disabled;

    // Whatever comes next, a pending device-type enable or device-type walk only
    // survives into this frame.
    int armed = -1;
    // m_armedForRepeatOf < 0 means ENABLE DEVICE TYPE came in the previous frame, so any frame may
    // use it. Otherwise only the identical second copy of the frame that armed it keeps the type.
    if (m_armedType >= 0 && (m_armedForRepeatOf < 0 || m_armedForRepeatOf == int(frame)))
        armed = m_armedType;
    // Cleared before any handling, so an enabled type or a type walk reaches exactly one following
    // frame, whatever that frame is.
    m_armedType = -1;
    m_armedForRepeatOf = -1;
    // Snapshot taken before the reset; only QUERY NEXT DEVICE TYPE gets it back, so any other
    // frame in between ends the walk.
    const int typeIndex = m_nextTypeIndex;
    m_nextTypeIndex = -1;

    // m_busyUntil uses the host's steady clock rather than atUs. Such frames still become the
    // previous frame with m_previousBits not 16, so a 24-bit frame between two copies stops them
    // counting as a repeat.
    if (bits != 16 || std::chrono::steady_clock::now() < m_busyUntil) {
        // A control-device frame, or a unit still starting up after RESET: nothing to
        // act on, but it sits between the two copies of a send-twice frame.
        m_previousFrame = frame;
        m_previousBits = bits;
        m_previousAtUs = atUs;
        m_previousWasFirstCopy = false;
        return BusAnswer::none();
    }

    // 0xFF90, for example, gives address byte 0xFF, opcode 0x90 and the whole 16 bits.
    const Frame16 f {quint8(frame >> 8), quint8(frame), quint16(frame)};
    // An even byte inside the special range is neither special nor a command, and the
    // reserved-address branch below drops it.
    const bool special = f.address >= SpecialFirst && f.address <= SpecialLast && (f.address & 1);
    // With the selector bit clear, the frame is a direct arc power command carrying a level.
    const bool command = !special && (f.address & SelectorBit);

    // The send-twice rule: a configuration frame acts only on its second copy, and only
    // when no other frame came between the two and the second came within the window. A
    // copy that comes too late counts as a first copy again.
    bool needsRepeat = false;
    if (special) {
        // Among special commands, only INITIALISE and RANDOMISE must come twice.
        needsRepeat = f.address == Initialise || f.address == Randomise;
    } else if (command) {
        // The extended configuration ranges count only when the previous frame armed device type 6
        // or 8.
        needsRepeat = (f.opcode >= ConfigFirst && f.opcode <= ConfigLast)
                || (armed == 6 && f.opcode >= ExtendedFirst && f.opcode <= Dt6::ConfigLast)
                || (armed == 8 && f.opcode >= Dt8::ConfigFirst && f.opcode <= Dt8::ConfigLast);
    }
    // First copy at t, second identical copy within SendTwiceWindowUs: the second acts. A third
    // copy sees m_previousWasFirstCopy false and counts as a new first copy, so four copies act
    // twice.
    const bool repeated = needsRepeat && m_previousBits == 16 && m_previousFrame == frame
            && m_previousWasFirstCopy && atUs - m_previousAtUs <= SendTwiceWindowUs;
    m_previousFrame = frame;
    m_previousBits = 16;
    m_previousAtUs = atUs;
    // A copy that acts, a frame that needs no repeat, and a late copy all end here in the matching
    // state for the next frame.
    m_previousWasFirstCopy = needsRepeat && !repeated;

    // First copies never answer and never reach the silent, collision or loss handling.
    if (needsRepeat && !repeated) {
        // First copy: keep an enabled device type for the repeat.
        if (armed >= 0 && command && addressedToMe(f.address)) {
            m_armedType = armed;
            m_armedForRepeatOf = int(frame);
        }
        return BusAnswer::none();
    }

    BusAnswer answer;
    // Key for silentCodes and collisionCodes; it stays 0 only on paths that return before the
    // check.
    quint16 code = 0;
    if (special) {
        // Special commands use their address byte in the high byte and zero in the low byte, for
        // example 0xA5 gives 0xA500.
        code = quint16(f.address << 8);
        answer = handleSpecial(f, atUs);
    } else if (f.address >= SpecialFirst && f.address < BroadcastUnaddressed) {
        return BusAnswer::none(); // reserved address bytes
    } else if (!addressedToMe(f.address)) {
        return BusAnswer::none();
    } else if (!command) {
        // Direct arc power clears write enable and returns without an answer, so it is never
        // silenced, collided or counted.
        m_writeEnabled = false;
        // This is checked before arcPower, so MASK never turns the lamp off.
        if (f.opcode != Mask) // DAPC MASK: stop fading, keep the level
            arcPower(f.opcode);
        return BusAnswer::none();
    } else {
        // Commands use 0x01 in the high byte and the opcode in the low byte, for example opcode
        // 0x90 gives 0x0190.
        code = quint16(0x0100 | f.opcode);
        // Restores the walk position taken before it was cleared, so handleQuery can give the next
        // type.
        if (f.opcode == QueryNextDeviceType)
            m_nextTypeIndex = typeIndex;
        if (f.opcode >= ExtendedFirst) {
            m_writeEnabled = false;
            // Without a type enabled by the previous frame, extended opcodes get no answer and
            // change nothing.
            answer = armed >= 0 ? handleExtended(quint8(armed), f.opcode, repeated)
                                : BusAnswer::none();
        } else {
            answer = handleCommand(f, repeated);
        }
    }

    if (answer.kind != BusAnswer::NoAnswer) {
        // A silenced answer is dropped before counting, so it does not bring loss nearer.
        if (m_settings.silentCodes.contains(code))
            return BusAnswer::none();
        // A collision still counts as an answer given.
        if (m_settings.collisionCodes.contains(code))
            answer = BusAnswer::framingError();
        ++m_answersGiven;
        // With answersBeforeLoss = 3, the third answer is still sent, and every frame after it is
        // ignored.
        if (m_settings.answersBeforeLoss && m_answersGiven >= *m_settings.answersBeforeLoss)
            m_lost = true;
    }
    return answer;
}

// Short address bytes carry the address in bits 1 to 6; a group byte such as 0x85 selects group
// bit (0x85 >> 1) & 0x0F = 2. The selector bit is ignored, so one address byte serves both arc
// power and commands.
bool ControlGear::addressedToMe(quint8 addressByte) const
{
    if (addressByte < ShortAddressLimit)
        return (addressByte >> 1) == m_vars.shortAddress;
    if ((addressByte & GroupMask) == GroupPattern)
        return m_vars.groups & (1u << ((addressByte >> 1) & 0x0F));
    if ((addressByte & ~SelectorBit) == BroadcastUnaddressed)
        return m_vars.shortAddress == NoShortAddress;
    if ((addressByte & ~SelectorBit) == Broadcast)
        return true;
    return false;
}

bool ControlGear::hasType(quint8 type) const
{
    return m_settings.deviceTypes.contains(type);
}

// searching and selected are taken from the state before this frame. PROGRAM SHORT ADDRESS and
// QUERY SHORT ADDRESS therefore use the search address as it was when the frame arrived.
BusAnswer ControlGear::handleSpecial(const Frame16 &f, qint64 atUs)
{
    const quint8 data = f.opcode;
    const bool searching = m_initialisation != InitialisationState::Disabled;
    const bool selected = searching && m_vars.randomAddress == m_searchAddress;

    // Only DTR writes and memory writes keep write enable; any other special command ends it.
    if (f.address != Dtr0 && f.address != Dtr1 && f.address != Dtr2
        && f.address != WriteMemoryLocation && f.address != WriteMemoryLocationNoReply)
        m_writeEnabled = false;

    switch (f.address) {
    case Terminate:
        m_initialisation = InitialisationState::Disabled;
        break;
    case Dtr0:
        m_dtr[0] = data;
        break;
    case Dtr1:
        m_dtr[1] = data;
        break;
    case Dtr2:
        m_dtr[2] = data;
        break;
    case Initialise:
        // Data 0x0B initialises only the gear with short address 5. A withdrawn gear that matches
        // becomes enabled again, and the time is taken for the 15-minute timeout in receive.
        if (data == InitialiseAll
            || (data == InitialiseUnaddressed && m_vars.shortAddress == NoShortAddress)
            || (isShortAddressByte(data) && (data >> 1) == m_vars.shortAddress)) {
            m_initialisation = InitialisationState::Enabled;
            m_initialisedAtUs = atUs;
        }
        break;
    case Randomise:
        // Works while enabled or withdrawn. A fixed address is cut to 24 bits, so 0x1234567
        // becomes 0x234567.
        if (searching) {
            m_vars.randomAddress = m_settings.fixedRandomAddress
                    ? (*m_settings.fixedRandomAddress & RandomAddressBits)
                    : (m_random() & RandomAddressBits);
        }
        break;
    case Compare:
        // Withdrawn gear says no, so a binary search over the search address finds the next lowest
        // random address among the rest.
        return BusAnswer::yesOrNo(m_initialisation == InitialisationState::Enabled
                                  && m_vars.randomAddress <= m_searchAddress);
    case Withdraw:
        if (m_initialisation == InitialisationState::Enabled
            && m_vars.randomAddress == m_searchAddress)
            m_initialisation = InitialisationState::Withdrawn;
        break;
    case SearchAddrH:
        // Each SEARCHADDR replaces one byte: 0xFFFFFF with SEARCHADDRH 0x12 becomes 0x12FFFF.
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
        // selected also holds for withdrawn gear whose random address equals the search address.
        // Data that is neither MASK nor a short-address byte changes nothing.
        if (selected) {
            if (data == Mask)
                m_vars.shortAddress = NoShortAddress;
            else if (isShortAddressByte(data))
                m_vars.shortAddress = data >> 1;
        }
        break;
    case VerifyShortAddress:
        // Unlike the other search commands, this answers yes on the short address alone, whatever
        // the random address.
        return BusAnswer::yesOrNo(searching && isShortAddressByte(data)
                                  && (data >> 1) == m_vars.shortAddress);
    case QueryShortAddress:
        if (selected)
            return BusAnswer::answer(shortAddressByte(m_vars.shortAddress));
        break;
    case EnableDeviceType:
        // receive has already cleared m_armedType and m_armedForRepeatOf for this frame, so the
        // type set here, unbound to any frame, reaches only the next frame. Unsupported types arm
        // nothing.
        if (hasType(data))
            m_armedType = data;
        break;
    case WriteMemoryLocation:
        return writeMemoryLocation(data, true);
    case WriteMemoryLocationNoReply:
        writeMemoryLocation(data, false);
        break;
    default: // PING and reserved special commands
        break;
    }
    return BusAnswer::none();
}

// Opcodes below ConfigFirst are level commands, the configuration range is next, and everything
// above goes to queries. Only level and configuration commands return no answer.
BusAnswer ControlGear::handleCommand(const Frame16 &f, bool repeated)
{
    Q_UNUSED(repeated)
    const quint8 op = f.opcode;
    // These keep write enable so a memory write sequence can check the DTRs in between.
    const bool keepsWriteEnable = op == EnableWriteMemory || op == QueryContentDtr0
            || op == QueryContentDtr1 || op == QueryContentDtr2;
    if (!keepsWriteEnable)
        m_writeEnabled = false;

    if (op < ConfigFirst) {
        handleLevelCommand(op);
        return BusAnswer::none();
    }
    if (op <= ConfigLast) {
        handleConfig(op);
        return BusAnswer::none();
    }
    return handleQuery(op);
}

// All changes take effect at once. UP and DOWN move the fixed step for the fade rate: rate 7 moves
// 9 steps, so UP from 100 with a maximum of 254 gives 109.
void ControlGear::handleLevelCommand(quint8 op)
{
    const quint8 actual = m_vars.actualLevel;
    const bool on = actual > 0;
    // A fade rate of 0 in the variables is read as 1, so the table lookup never uses the 0 entry.
    const int rate = std::clamp<int>(m_vars.fadeRate, 1, MaxFadeSetting);

    if (op >= GoToScene && op < GoToScene + SceneCount) {
        const int scene = op - GoToScene;
        // A scene level of MASK means the gear is not in the scene, so neither the level nor the
        // colour changes.
        if (m_vars.sceneLevels[scene] == Mask)
            return;
        if (hasType(8) && !m_vars.sceneColours[scene].isMask())
            applyColour(m_vars.sceneColours[scene]);
        arcPower(m_vars.sceneLevels[scene]);
        return;
    }

    switch (op) {
    case Off:
        arcPower(0);
        break;
    case Up:
        // UP and DOWN work only on a lit lamp and stop at the maximum or minimum, so they never
        // switch the lamp on or off.
        if (on)
            arcPower(std::min<int>(m_vars.maxLevel, actual + StepsPer200Ms[rate]));
        break;
    case Down:
        if (on)
            arcPower(std::max<int>(m_vars.minLevel, actual - StepsPer200Ms[rate]));
        break;
    case StepUp:
        if (on && actual < m_vars.maxLevel)
            arcPower(actual + 1);
        break;
    case StepDown:
        if (on && actual > m_vars.minLevel)
            arcPower(actual - 1);
        break;
    case RecallMaxLevel:
        arcPower(m_vars.maxLevel);
        break;
    case RecallMinLevel:
        arcPower(m_vars.minLevel);
        break;
    case StepDownAndOff:
        if (on)
            arcPower(actual <= m_vars.minLevel ? 0 : actual - 1);
        break;
    case OnAndStepUp:
        // An unlit lamp comes on at the minimum level instead of stepping.
        if (!on)
            arcPower(m_vars.minLevel);
        else if (actual < m_vars.maxLevel)
            arcPower(actual + 1);
        break;
    case GoToLastActiveLevel:
        // Holds the last level other than 0 that arcPower set, so this never turns the lamp off
        // unless that value is 0.
        arcPower(m_vars.lastActiveLevel);
        break;
    case ContinuousUp: // fades complete at once: all the way up
        if (on)
            arcPower(m_vars.maxLevel);
        break;
    case ContinuousDown:
        if (on)
            arcPower(m_vars.minLevel);
        break;
    default: // ENABLE DAPC SEQUENCE and reserved opcodes
        break;
    }
}

// Every level change runs here. Levels at or below 0 switch off. Others are clamped to the minimum
// or maximum with the limit error set: with a maximum of 200, level 254 becomes 200. Any call ends
// the power-cycle-seen state.
void ControlGear::arcPower(int level)
{
    m_vars.powerCycleSeen = false;
    m_vars.limitError = false;
    if (level <= 0) {
        m_vars.actualLevel = 0;
    } else {
        if (level < m_vars.minLevel) {
            level = m_vars.minLevel;
            m_vars.limitError = true;
        } else if (level > m_vars.maxLevel) {
            level = m_vars.maxLevel;
            m_vars.limitError = true;
        }
        m_vars.actualLevel = quint8(level);
        m_vars.lastActiveLevel = quint8(level);
    }
    // With automatic activation on a type 8 gear, a stored temporary colour goes on with each arc
    // power change.
    if (hasType(8) && (m_vars.gearFeaturesStatus & Dt8::AutomaticActivation)
        && !m_temporaryColour.isMask())
        activateTemporaryColour();
}

// Keeps an off lamp off and moves a lit lamp into a newly changed minimum to maximum range.
void ControlGear::clampActualLevel()
{
    if (m_vars.actualLevel == 0)
        return;
    m_vars.actualLevel = std::clamp(m_vars.actualLevel, m_vars.minLevel, m_vars.maxLevel);
}

// receive only calls this for the acting second copy. DTR0 is read once on entry, before any case
// changes it.
void ControlGear::handleConfig(quint8 op)
{
    const quint8 dtr0 = m_dtr[0];

    if (op >= SetScene && op < SetScene + SceneCount) {
        m_vars.sceneLevels[op - SetScene] = dtr0;
        storeTemporaryColour(m_vars.sceneColours[op - SetScene]);
        return;
    }
    if (op >= RemoveFromScene && op < RemoveFromScene + SceneCount) {
        m_vars.sceneLevels[op - RemoveFromScene] = Mask;
        return;
    }
    if (op >= AddToGroup && op < AddToGroup + GroupCount) {
        // AddToGroup + 3 sets bit 0x0008, and the matching remove clears it.
        m_vars.groups |= quint16(1u << (op - AddToGroup));
        return;
    }
    if (op >= RemoveFromGroup && op < RemoveFromGroup + GroupCount) {
        m_vars.groups &= quint16(~(1u << (op - RemoveFromGroup)));
        return;
    }

    switch (op) {
    case Reset:
        // Within busyAfterReset of wall time after this, receive ignores frames but they still
        // break repeats.
        reset();
        if (m_settings.busyAfterReset.count() > 0)
            m_busyUntil = std::chrono::steady_clock::now() + m_settings.busyAfterReset;
        break;
    case StoreActualLevelInDtr0:
        m_dtr[0] = m_vars.actualLevel;
        break;
    case SetOperatingMode:
        // Any other DTR0 leaves the mode as it was.
        if (dtr0 == 0) // only the standard operating mode is implemented
            m_vars.operatingMode = dtr0;
        break;
    case ResetMemoryBank:
        resetMemoryBank(dtr0);
        break;
    case IdentifyDevice:
        m_vars.identifying = true;
        break;
    case SetMaxLevel:
        // MASK restores MaxLevel. A value below the minimum is raised to it: with a minimum of 50,
        // DTR0 30 gives 50.
        m_vars.maxLevel = dtr0 == Mask ? MaxLevel : std::max(dtr0, m_vars.minLevel);
        clampActualLevel();
        break;
    case SetMinLevel:
        // Kept between the physical minimum and the current maximum.
        m_vars.minLevel = std::clamp(dtr0, m_settings.physicalMinimum, m_vars.maxLevel);
        clampActualLevel();
        break;
    case SetSystemFailureLevel:
        m_vars.systemFailureLevel = dtr0;
        storeTemporaryColour(m_vars.systemFailureColour);
        break;
    case SetPowerOnLevel:
        m_vars.powerOnLevel = dtr0;
        storeTemporaryColour(m_vars.powerOnColour);
        break;
    case SetFadeTime:
        // Fade times above 15 become 15; a fade rate of 0 becomes 1 and above 15 becomes 15.
        m_vars.fadeTime = std::min(dtr0, MaxFadeSetting);
        break;
    case SetFadeRate:
        m_vars.fadeRate = std::clamp<quint8>(dtr0, 1, MaxFadeSetting);
        break;
    case SetExtendedFadeTime:
        // 0x23 gives base 3 and multiplier 2. 0x50 is out of range and gives 0 and 0.
        if (dtr0 > MaxExtendedFadeTime) {
            m_vars.extendedFadeTimeBase = 0;
            m_vars.extendedFadeTimeMultiplier = 0;
        } else {
            m_vars.extendedFadeTimeBase = dtr0 & 0x0F;
            m_vars.extendedFadeTimeMultiplier = (dtr0 >> 4) & 0x07;
        }
        break;
    case SetShortAddress:
        // DTR0 0x0B sets address 5, MASK removes the address, and any other value is ignored.
        if (dtr0 == Mask)
            m_vars.shortAddress = NoShortAddress;
        else if (isShortAddressByte(dtr0))
            m_vars.shortAddress = dtr0 >> 1;
        break;
    case EnableWriteMemory:
        m_writeEnabled = true;
        break;
    default: // SAVE PERSISTENT VARIABLES (always saved here) and reserved opcodes
        break;
    }
}

// Variables return to their defaults, except the short address, failure flags, actual colour and
// physical colour temperature limits. The colour temperature limits are reset to the physical
// ones. DTRs and the initialisation state are not touched.
void ControlGear::reset()
{
    Variables fresh;
    fresh.shortAddress = m_vars.shortAddress;
    fresh.minLevel = m_settings.physicalMinimum;
    fresh.lampFailure = m_vars.lampFailure;
    fresh.controlGearFailure = m_vars.controlGearFailure;
    fresh.powerCycleSeen = false;
    fresh.colour = m_vars.colour;
    fresh.tcPhysicalCoolest = m_vars.tcPhysicalCoolest;
    fresh.tcPhysicalWarmest = m_vars.tcPhysicalWarmest;
    fresh.tcCoolest = m_vars.tcPhysicalCoolest;
    fresh.tcWarmest = m_vars.tcPhysicalWarmest;
    m_vars = fresh;
    m_temporaryColour = GearColour();
    // After RESET the search address is all ones.
    m_searchAddress = RandomAddressBits;
}

// Compares against default Variables, with minLevel compared against the physical minimum because
// reset sets it there. The short address and actual level are not part of it.
bool ControlGear::inResetState() const
{
    const Variables fresh;
    const Variables &v = m_vars;
    return v.randomAddress == fresh.randomAddress && v.powerOnLevel == fresh.powerOnLevel
            && v.systemFailureLevel == fresh.systemFailureLevel
            && v.minLevel == m_settings.physicalMinimum && v.maxLevel == fresh.maxLevel
            && v.fadeRate == fresh.fadeRate && v.fadeTime == fresh.fadeTime
            && v.extendedFadeTimeBase == fresh.extendedFadeTimeBase
            && v.extendedFadeTimeMultiplier == fresh.extendedFadeTimeMultiplier
            && v.operatingMode == fresh.operatingMode && v.sceneLevels == fresh.sceneLevels
            && v.groups == fresh.groups && v.fastFadeTime == fresh.fastFadeTime
            && v.dimmingCurve == fresh.dimmingCurve;
}

quint8 ControlGear::statusByte() const
{
    quint8 s = 0;
    if (m_vars.controlGearFailure)
        s |= StatusGearFailure;
    if (m_vars.lampFailure)
        s |= StatusLampFailure;
    // The lamp-on bit needs a level above 0 and no lamp failure, the same rule as QUERY LAMP POWER
    // ON.
    if (m_vars.actualLevel > 0 && !m_vars.lampFailure)
        s |= StatusLampOn;
    if (m_vars.limitError)
        s |= StatusLimitError;
    if (inResetState())
        s |= StatusResetState;
    if (m_vars.shortAddress == NoShortAddress)
        s |= StatusNoShortAddress;
    if (m_vars.powerCycleSeen)
        s |= StatusPowerCycleSeen;
    return s;
}

BusAnswer ControlGear::handleQuery(quint8 op)
{
    const Variables &v = m_vars;
    if (op >= QuerySceneLevel && op < QuerySceneLevel + SceneCount) {
        reportColour(v.sceneColours[op - QuerySceneLevel]);
        return BusAnswer::answer(v.sceneLevels[op - QuerySceneLevel]);
    }

    switch (op) {
    case QueryStatus:
        return BusAnswer::answer(statusByte());
    case QueryControlGearPresent:
        return BusAnswer::answer(Yes);
    case QueryLampFailure:
        return BusAnswer::yesOrNo(v.lampFailure);
    case QueryLampPowerOn:
        return BusAnswer::yesOrNo(v.actualLevel > 0 && !v.lampFailure);
    case QueryLimitError:
        return BusAnswer::yesOrNo(v.limitError);
    case QueryResetState:
        return BusAnswer::yesOrNo(inResetState());
    case QueryMissingShortAddress:
        return BusAnswer::yesOrNo(v.shortAddress == NoShortAddress);
    case QueryVersionNumber:
        return BusAnswer::answer(m_settings.versionNumber);
    case QueryContentDtr0:
        return BusAnswer::answer(m_dtr[0]);
    case QueryContentDtr1:
        return BusAnswer::answer(m_dtr[1]);
    case QueryContentDtr2:
        return BusAnswer::answer(m_dtr[2]);
    case QueryDeviceType:
        // A gear with one type answers it. With several, or none, it answers MASK and starts a
        // walk at index 0: types {6, 8} then give 6, 8 and NoMoreDeviceTypes to three QUERY NEXT
        // DEVICE TYPE frames, and a fourth gets no answer.
        if (m_settings.deviceTypes.size() == 1)
            return BusAnswer::answer(m_settings.deviceTypes.first());
        m_nextTypeIndex = 0;
        return BusAnswer::answer(Mask);
    case QueryNextDeviceType: {
        // Only straight after QUERY DEVICE TYPE or another QUERY NEXT DEVICE TYPE.
        const int index = m_nextTypeIndex;
        m_nextTypeIndex = -1;
        if (index < 0)
            return BusAnswer::none();
        if (index >= m_settings.deviceTypes.size())
            return BusAnswer::answer(NoMoreDeviceTypes);
        m_nextTypeIndex = index + 1;
        return BusAnswer::answer(m_settings.deviceTypes.at(index));
    }
    case QueryPhysicalMinimum:
        return BusAnswer::answer(m_settings.physicalMinimum);
    case QueryPowerFailure:
        return BusAnswer::yesOrNo(v.powerCycleSeen);
    case QueryOperatingMode:
        return BusAnswer::answer(v.operatingMode);
    case QueryLightSourceType:
        return BusAnswer::answer(m_settings.lightSourceType);
    case QueryActualLevel: {
        GearColour actual = v.colour;
        actual.rgbwafControl = v.rgbwafControl;
        reportColour(actual);
        return BusAnswer::answer(v.actualLevel);
    }
    case QueryMaxLevel:
        return BusAnswer::answer(v.maxLevel);
    case QueryMinLevel:
        return BusAnswer::answer(v.minLevel);
    case QueryPowerOnLevel:
        reportColour(v.powerOnColour);
        return BusAnswer::answer(v.powerOnLevel);
    case QuerySystemFailureLevel:
        reportColour(v.systemFailureColour);
        return BusAnswer::answer(v.systemFailureLevel);
    case QueryFadeTimeFadeRate:
        // Fade time 3 and rate 7 pack to 0x37.
        return BusAnswer::answer(quint8((v.fadeTime << 4) | v.fadeRate));
    case QueryManufacturerSpecificMode:
        return BusAnswer::yesOrNo(v.operatingMode >= ManufacturerModeFirst);
    case QueryExtendedFadeTime:
        return BusAnswer::answer(
                quint8((v.extendedFadeTimeMultiplier << 4) | v.extendedFadeTimeBase));
    case QueryControlGearFailure:
        return BusAnswer::yesOrNo(v.controlGearFailure);
    case QueryGroups0To7:
        return BusAnswer::answer(quint8(v.groups & 0xFF));
    case QueryGroups8To15:
        return BusAnswer::answer(quint8(v.groups >> 8));
    case QueryRandomAddressH:
        return BusAnswer::answer(quint8(v.randomAddress >> 16));
    case QueryRandomAddressM:
        return BusAnswer::answer(quint8(v.randomAddress >> 8));
    case QueryRandomAddressL:
        return BusAnswer::answer(quint8(v.randomAddress));
    case ReadMemoryLocation:
        return readMemoryLocation();
    default:
        return BusAnswer::none();
    }
}

// Called from outside receive, so it takes the lock itself. A system failure level of MASK leaves
// both level and colour as they are.
void ControlGear::busPowerLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_vars.systemFailureLevel == Mask)
        return;
    if (hasType(8) && !m_vars.systemFailureColour.isMask())
        applyColour(m_vars.systemFailureColour);
    arcPower(m_vars.systemFailureLevel);
}

ControlGear::Settings ControlGear::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

// Sorted again so the device-type walk stays in ascending order.
void ControlGear::setSettings(const Settings &settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
    std::sort(m_settings.deviceTypes.begin(), m_settings.deviceTypes.end());
}

void ControlGear::editSettings(const std::function<void(Settings &)> &edit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_settings);
    std::sort(m_settings.deviceTypes.begin(), m_settings.deviceTypes.end());
}

ControlGear::Variables ControlGear::variables() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vars;
}

// Changes the variables directly with no clamping; the lamp level is not applied until the next
// arc power change.
void ControlGear::editVariables(const std::function<void(Variables &)> &edit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_vars);
}

quint8 ControlGear::shortAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vars.shortAddress;
}

quint32 ControlGear::randomAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vars.randomAddress;
}

quint8 ControlGear::actualLevel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vars.actualLevel;
}

ControlGear::InitialisationState ControlGear::initialisationState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialisation;
}

quint32 ControlGear::searchAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchAddress;
}

// at throws std::out_of_range for an index outside 0 to 2.
quint8 ControlGear::dtr(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dtr.at(std::size_t(index));
}

bool ControlGear::writeEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeEnabled;
}

bool ControlGear::lost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost;
}

// Affects only RANDOMISE when settings hold no fixed random address.
void ControlGear::seedRandom(quint32 seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_random.seed(seed);
}

} // namespace sim
