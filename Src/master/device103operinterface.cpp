/*
 * Implements the control-device operations as named commands sent through send103, mostly by way
 * of the base helpers sendSimple, queryAnswered, onPort and readBankLocations. searchDevice holds
 * one transaction lock across RANDOMISE, the search-address bytes and a binary search of COMPAREs.
 * reset runs its steps in a set order, so a group target keeps its members until the last step.
 * The group operations split a group mask into DTR1 and DTR2 bytes.
 */
#include "device103operinterface.h"

#include "bustransfer.h"
#include "loaderbus.h"

#include "dali/dali_instruction.h"

namespace {

using BusTransfer::send103;

const char StartQuiescentName[] = "START QUIESCENT MODE";
const char StopQuiescentName[] = "STOP QUIESCENT MODE";
const char InitialiseName[] = "INITIALISE (device)";
const char TerminateName[] = "TERMINATE";
const char RandomiseName[] = "RANDOMISE";
const char WithdrawName[] = "WITHDRAW";
const char StatusName[] = "QUERY DEVICE STATUS";
const char SetShortAddressName[] = "SET SHORT ADDRESS (DTR0)";
const char ProgramShortAddressName[] = "PROGRAM SHORT ADDRESS (data)";
const char VerifyShortAddressName[] = "VERIFY SHORT ADDRESS (data)";
const char AddToGroupsLowName[] = "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)";
const char RemoveFromGroupsLowName[] = "REMOVE FROM DEVICE GROUPS 0-15 (DTR2:DTR1)";
const char RemoveFromGroupsHighName[] = "REMOVE FROM DEVICE GROUPS 16-31 (DTR2:DTR1)";
// Index 0, 1 and 2 name the high, middle and low byte of the 24-bit search address, in the order
// the loop in setSearchAddress sends them; each name fits the 20-character width with its
// terminator.
const char SearchAddressNames[3][20]
        = {"SEARCHADDRH (data)", "SEARCHADDRM (data)", "SEARCHADDRL (data)"};
const char CompareName[] = "COMPARE";

// INITIALISE parameters of IEC 62386-103.
constexpr int InitialiseUnaddressedDevices = 0x7F;
// Used when the address is neither a short address nor UnaddressedUnits, AllUnits included.
constexpr int InitialiseAllDevices = 0xFF;
// Loaded into DTR0 by SET SHORT ADDRESS when the short address is to be deleted.
constexpr int DeleteAddressValue = 0xFF;
// addToGroup sends only the 0-15 command, so it takes groups 0 to 15.
constexpr int GroupCount = 16;
// Has bits above 0xFFFF, so removeFromGroupsOn sends both the low and the high command.
constexpr quint32 AllGroups = 0xFFFFFFFFu;
constexpr quint32 LastRandomAddress = 0xFFFFFF;
// Group commands go out twice, with DTR1 and DTR2 loaded from the low and high byte of the 16-bit
// half of the mask.
constexpr int GroupFlags = Frame::SendTwice | Frame::LoadDtr1 | Frame::LoadDtr2;

// The addressing of the group operations, or -1 for an address they do not take.
int groupWay(int address)
{
    // Group addresses and anything else give -1: reset then skips group removal, and
    // removeFromGroup returns false.
    if (address >= 0 && address <= DeviceOperInterface::LastShortAddress)
        return DALI_Instruction::ShortAddress;
    if (address == DeviceOperInterface::UnaddressedUnits)
        return DALI_Instruction::BroadcastUnaddressed;
    if (address == DeviceOperInterface::AllUnits)
        return DALI_Instruction::Broadcast;
    return -1;
}

} // namespace

Device103OperInterface::Device103OperInterface(Master *master)
    : DeviceOperInterface(master)
{ }

Device103OperInterface::~Device103OperInterface() = default;

bool Device103OperInterface::startQuiescentMode(int)
{
    // The address argument is ignored; the frame is always a broadcast.
    return sendSimple(send103, QLatin1String(StartQuiescentName), DALI_Instruction::Broadcast, 0, 0,
                      Frame::SendTwice);
}

bool Device103OperInterface::stopQuiescentMode(int)
{
    return sendSimple(send103, QLatin1String(StopQuiescentName), DALI_Instruction::Broadcast, 0, 0,
                      Frame::SendTwice);
}

bool Device103OperInterface::initialise(int address)
{
    // For example, address 5 sends 5, UnaddressedUnits sends 0x7F, and AllUnits or a group address
    // sends 0xFF.
    int data = InitialiseAllDevices;
    if (address >= 0 && address <= LastShortAddress)
        data = address;
    else if (address == UnaddressedUnits)
        data = InitialiseUnaddressedDevices;
    return sendSimple(send103, QLatin1String(InitialiseName), DALI_Instruction::SpecialCommand, 0,
                      data, Frame::SendTwice);
}

bool Device103OperInterface::terminate()
{
    return sendSimple(send103, QLatin1String(TerminateName), DALI_Instruction::SpecialCommand, 0, 0,
                      0);
}

bool Device103OperInterface::randomise()
{
    return sendSimple(send103, QLatin1String(RandomiseName), DALI_Instruction::SpecialCommand, 0, 0,
                      Frame::SendTwice);
}

bool Device103OperInterface::withdraw()
{
    return sendSimple(send103, QLatin1String(WithdrawName), DALI_Instruction::SpecialCommand, 0, 0,
                      0);
}

bool Device103OperInterface::queryPresent(int address)
{
    // True only when a device answered the status query; addressMayBeTaken also counts a failed
    // answer as taken.
    return queryAnswered(send103, QLatin1String(StatusName), address);
}

bool Device103OperInterface::addressMayBeTaken(int address)
{
    return queryAnsweredOrFailed(send103, QLatin1String(StatusName), address);
}

bool Device103OperInterface::searchDevice()
{
    const QSharedPointer<Port> p = port();
    if (!p)
        return false;
    const int special = DALI_Instruction::SpecialCommand;
    try {
        // The search address lives in the devices between the frames.
        const Port::TransactionLock lock = p->lockTransactions();
        quint32 sent = 0;
        bool first = true;
        // After the first call, a byte goes out only when it differs from the one sent last. From
        // 0xFFFFFF to 0x7FFFFF, only SEARCHADDRH (0x7F) is sent.
        auto setSearchAddress = [&](quint32 address) {
            for (int byte = 0; byte < 3; ++byte) {
                const int shift = 16 - 8 * byte;
                const quint32 value = (address >> shift) & 0xFF;
                // On the first call all three bytes go out, since nothing has been sent yet in
                // this search.
                if (first || ((sent >> shift) & 0xFF) != value)
                    send103(*p, QLatin1String(SearchAddressNames[byte]), special, 0, int(value), 0);
            }
            sent = address;
            first = false;
        };
        auto compare = [&]() {
            const Port::DevState result
                    = send103(*p, QLatin1String(CompareName), special, 0, 0, Frame::ExpectAnswer);
            // A FrameError counts as a yes as well as an Ack.
            return result == Port::Ack || result == Port::FrameError;
        };

        send103(*p, QLatin1String(RandomiseName), special, 0, 0, Frame::SendTwice);
        // A COMPARE over the whole range with no yes means no device takes part, so the search
        // ends with false.
        setSearchAddress(LastRandomAddress);
        if (!compare())
            return false;
        // The lowest random address lies in [low, high]; halve the range on every COMPARE.
        quint32 low = 0;
        quint32 high = LastRandomAddress;
        // A yes at middle keeps the lowest address at or below it; a no puts it above. The first
        // step tests 0x7FFFFF, and a 24-bit range closes in about 24 COMPAREs.
        while (low < high) {
            const quint32 middle = low + (high - low) / 2;
            setSearchAddress(middle);
            if (compare())
                high = middle;
            else
                low = middle + 1;
        }
        // Leaves the devices' search address at the found value.
        setSearchAddress(high);
        return true;
    } catch (Port::DevState) {
        return false;
    }
}

bool Device103OperInterface::reset(int address, int what)
{
    int busAddress = 0;
    // resetWay picks the addressing and writes the bus address into busAddress.
    const int way = resetWay(address, &busAddress);
    // RESET empties the device groups: a group reaches its members for the banks only before.
    const bool toGroup = way == DALI_Instruction::GroupAddress;
    const int rest = resetRest(what);
    return onPort([&](Port &p) {
        // For a non-group target the units are reset first; for a group target that step waits
        // until the end.
        if ((what & ResetUnit) && !toGroup)
            resetUnits(send103, p, way, busAddress);
        if (what & ResetMemoryBanks)
            resetMemoryBanks(send103, p, way, busAddress);
        if (rest & RemoveFromGroups) {
            // A group target gives -1 here, so its members' groups are not removed.
            const int groupsWay = groupWay(address);
            if (groupsWay >= 0)
                removeFromGroupsOn(p, groupsWay, address, AllGroups);
        }
        // Scenes mean nothing to control devices.
        if (rest & DeleteShortAddress)
            setShortAddressOn(p, NoShortAddress, address);
        if ((what & ResetUnit) && toGroup)
            resetUnits(send103, p, way, busAddress);
        return true;
    });
}

bool Device103OperInterface::dapc(int)
{
    // Control devices have no light output to show.
    return true;
}

bool Device103OperInterface::setShortAddress(int newAddress, int target)
{
    return onPort([&](Port &p) { return setShortAddressOn(p, newAddress, target); });
}

bool Device103OperInterface::setShortAddressOn(Port &port, int newAddress, int target)
{
    const bool deleting = newAddress == NoShortAddress;
    if (!deleting && (newAddress < 0 || newAddress > LastShortAddress))
        return false;
    const int setFlags = Frame::SendTwice | Frame::LoadDtr0;
    const int special = DALI_Instruction::SpecialCommand;

    // A negative target uses PROGRAM SHORT ADDRESS and then VERIFY, and returns true once both are
    // sent; deletion is refused this way.
    if (target < 0) {
        if (deleting)
            return false;
        send103(port, QLatin1String(ProgramShortAddressName), special, 0, newAddress, 0);
        send103(port, QLatin1String(VerifyShortAddressName), special, 0, newAddress,
                Frame::ExpectAnswer);
        return true;
    }
    if (target <= LastShortAddress) {
        if (deleting) {
            send103(port, QLatin1String(SetShortAddressName), DALI_Instruction::ShortAddress,
                    target, 0, setFlags, DeleteAddressValue);
            return true;
        }
        // For example, target 3 and new address 10 sends SET SHORT ADDRESS twice to short address
        // 3 with DTR0 = 10, then VERIFY with 10.
        send103(port, QLatin1String(SetShortAddressName), DALI_Instruction::ShortAddress, target, 0,
                setFlags, newAddress);
        send103(port, QLatin1String(VerifyShortAddressName), special, 0, newAddress,
                Frame::ExpectAnswer);
        return true;
    }
    // A broadcast is taken only for deletion; any other target or combination returns false.
    if (target == AllUnits && deleting) {
        send103(port, QLatin1String(SetShortAddressName), DALI_Instruction::Broadcast, 0, 0,
                setFlags, DeleteAddressValue);
        return true;
    }
    return false;
}

bool Device103OperInterface::addToGroup(int address, int group)
{
    if (group < 0 || group >= GroupCount)
        return false;
    int way = DALI_Instruction::ShortAddress;
    // With AllUnits the address value is still passed to send103, alongside the Broadcast
    // addressing.
    if (address == AllUnits)
        way = DALI_Instruction::Broadcast;
    else if (address < 0 || address > LastShortAddress)
        return false;
    // For group 10 the mask is 0x400, so DTR1 gets 0x00 and DTR2 gets 0x04.
    const quint32 mask = 1u << group;
    return onPort([&](Port &p) {
        send103(p, QLatin1String(AddToGroupsLowName), way, address, 0, GroupFlags, 0,
                int(mask & 0xFF), int((mask >> 8) & 0xFF));
        return true;
    });
}

bool Device103OperInterface::removeFromGroup(int address, int mask)
{
    const int way = groupWay(address);
    if (way < 0)
        return false;
    return onPort([&](Port &p) {
        removeFromGroupsOn(p, way, address, quint32(mask));
        return true;
    });
}

void Device103OperInterface::removeFromGroupsOn(Port &port, int way, int address, quint32 mask)
{
    // For mask 0x00010002 the low command carries DTR1 0x02 and DTR2 0x00, and the high command
    // carries DTR1 0x01 and DTR2 0x00; a zero mask sends nothing.
    if (mask & 0xFFFFu)
        send103(port, QLatin1String(RemoveFromGroupsLowName), way, address, 0, GroupFlags, 0,
                int(mask & 0xFF), int((mask >> 8) & 0xFF));
    if (mask > 0xFFFFu)
        send103(port, QLatin1String(RemoveFromGroupsHighName), way, address, 0, GroupFlags, 0,
                int((mask >> 16) & 0xFF), int((mask >> 24) & 0xFF));
}

int Device103OperInterface::readMemoryBank(int address, int bank, int offset, int count,
                                           QList<uint16_t> *out)
{
    // Differs from readMemoryBankInFull only in the last argument, false here and true there.
    return readBankLocations(LoaderBus::deviceBankFrames(), address, bank, offset, count, out,
                             false);
}

int Device103OperInterface::readMemoryBankInFull(int address, int bank, int offset, int count,
                                                 QList<uint16_t> *out)
{
    return readBankLocations(LoaderBus::deviceBankFrames(), address, bank, offset, count, out,
                             true);
}

int Device103OperInterface::writeMemoryBank(int, int, int, int, QList<uint16_t> &)
{
    // Control devices have no bank write here: whatever the arguments, the write cannot be
    // made, which is a failed write rather than a bad request.
    return BankTransferFailed;
}
