/*
 * Carries out DALI part-102 control-gear operations (initialise, terminate, randomise, withdraw,
 * presence queries, reset, DAPC identify, short-address changes, group membership, memory-bank
 * access and the random-address search) by turning each into frames sent with send102 on the base
 * class's port. Single-frame commands go through sendSimple. Multi-frame sequences run inside
 * onPort, or under a transaction lock on the port when state held in the unit between frames
 * (DTR0, write enable, initialisation state) must not be disturbed by other traffic. searchStep is
 * driven one step at a time by its caller and answers 0, 1, -1 or UnitLeftUnaddressed.
 */
#include "device102operinterface.h"

#include "bustransfer.h"
#include "loaderbus.h"

#include "dali/dali_instruction.h"

#include <QDebug>

namespace {

using BusTransfer::send102;

// Each frame is handed one of these names; the patterns get their group or scene number through
// QString::arg, giving, for example, "ADD TO GROUP 5".
const char InitialiseName[] = "INITIALISE (device)";
const char TerminateName[] = "TERMINATE";
const char RandomiseName[] = "RANDOMISE";
const char WithdrawName[] = "WITHDRAW";
const char PresentName[] = "QUERY CONTROL GEAR PRESENT";
const char DapcName[] = "DAPC";
const char RemoveFromScenePattern[] = "REMOVE FROM SCENE %1";
const char AddToGroupPattern[] = "ADD TO GROUP %1";
const char RemoveFromGroupPattern[] = "REMOVE FROM GROUP %1";
const char SetShortAddressName[] = "SET SHORT ADDRESS (DTR0)";
const char ProgramShortAddressName[] = "PROGRAM SHORT ADDRESS (data)";
const char VerifyShortAddressName[] = "VERIFY SHORT ADDRESS (data)";
const char EnableWriteMemoryName[] = "ENABLE WRITE MEMORY";
const char WriteMemoryName[] = "WRITE MEMORY LOCATION (DTR1, DTR0, data)";
const char Dtr0Name[] = "DTR0 (data)";
// Indexed by op - SearchAddressHigh, so the order high, middle, low must match the order of those
// ops. The longest name plus its terminator takes 19 of the 20 bytes.
const char SearchAddressNames[3][20]
        = {"SEARCHADDRH (data)", "SEARCHADDRM (data)", "SEARCHADDRL (data)"};
const char CompareName[] = "COMPARE";

constexpr int GroupCount = 16;
constexpr int SceneCount = 16;
// dapc drives units to 80 percent, converted to an arc level on curve 0.
constexpr int IdentifyPercent = 80;
constexpr int LogarithmicCurve = 0;
// INITIALISE data bytes: every unit, and the units without a short address.
constexpr int InitialiseAllUnits = 0x00;
constexpr int InitialiseUnaddressedUnits = 0xFF;
// The data byte that deletes a short address (MASK).
constexpr int DeleteAddressByte = 0xFF;
// Times the search asks a unit to confirm its new address before giving it up.
constexpr int VerifyAttempts = 3;

// The short-address byte 0AAAAAA1 of a short address.
int shortAddressByte(int address)
{
    // Address 5 gives 11 (0x0B) and address 63 gives 127 (0x7F); within 0 to 63 the mask never
    // changes the value.
    return (2 * address + 1) & 0xFF;
}

} // namespace

Device102OperInterface::Device102OperInterface(Master *master)
    : DeviceOperInterface(master)
{ }

Device102OperInterface::~Device102OperInterface() = default;

bool Device102OperInterface::initialise(int address)
{
    // Address 10 becomes data 21 and selects only that unit, while UnaddressedUnits becomes 0xFF.
    // Any other value, such as AllUnits or an out-of-range number, falls back to 0x00 and reaches
    // every unit.
    int data = InitialiseAllUnits;
    if (address >= 0 && address <= LastShortAddress)
        data = shortAddressByte(address);
    else if (address == UnaddressedUnits)
        data = InitialiseUnaddressedUnits;
    return sendSimple(send102, QLatin1String(InitialiseName), DALI_Instruction::SpecialCommand, 0,
                      data, Frame::SendTwice);
}

bool Device102OperInterface::terminate()
{
    return sendSimple(send102, QLatin1String(TerminateName), DALI_Instruction::SpecialCommand, 0, 0,
                      0);
}

bool Device102OperInterface::randomise()
{
    return sendSimple(send102, QLatin1String(RandomiseName), DALI_Instruction::SpecialCommand, 0, 0,
                      Frame::SendTwice);
}

bool Device102OperInterface::withdraw()
{
    return sendSimple(send102, QLatin1String(WithdrawName), DALI_Instruction::SpecialCommand, 0, 0,
                      0);
}

bool Device102OperInterface::queryPresent(int address)
{
    return queryAnswered(send102, QLatin1String(PresentName), address);
}

bool Device102OperInterface::addressMayBeTaken(int address)
{
    // Uses the same query as queryPresent, but the result is judged by queryAnsweredOrFailed
    // instead of queryAnswered.
    return queryAnsweredOrFailed(send102, QLatin1String(PresentName), address);
}

bool Device102OperInterface::reset(int address, int what)
{
    int busAddress = 0;
    // resetWay fills busAddress for the chosen addressing way, and resetRest derives from what the
    // extra parts to clear.
    const int way = resetWay(address, &busAddress);
    const bool toGroup = way == DALI_Instruction::GroupAddress;
    const int rest = resetRest(what);
    // A group reaches its members only while they are in it, and RESET takes them out, as
    // does their removal from that group: so for a group every other part goes first, while
    // the group still finds them, the group itself is the last one left, and RESET ends it.
    const int lastGroup = toGroup ? busAddress : GroupCount - 1;
    const auto removeFromGroups = [&](Port &p) {
        // The loop starts one past lastGroup and wraps, so the addressed group comes last. For
        // group 3 the order is 4 to 15, then 0 to 3; for other ways lastGroup is 15 and the order
        // is simply 0 to 15.
        for (int i = 1; i <= GroupCount; ++i) {
            const int group = (lastGroup + i) % GroupCount;
            send102(p, QString::fromLatin1(RemoveFromGroupPattern).arg(group), way, busAddress, 0,
                    Frame::SendTwice);
        }
    };
    const auto removeFromScenes = [&](Port &p) {
        for (int scene = 0; scene < SceneCount; ++scene)
            send102(p, QString::fromLatin1(RemoveFromScenePattern).arg(scene), way, busAddress, 0,
                    Frame::SendTwice);
    };
    return onPort([&](Port &p) {
        if (toGroup) {
            if (rest & DeleteShortAddress)
                setShortAddressOn(p, NoShortAddress, address);
            if (what & ResetMemoryBanks)
                resetMemoryBanks(send102, p, way, busAddress);
            if (rest & RemoveFromScenes)
                removeFromScenes(p);
            if (rest & RemoveFromGroups)
                removeFromGroups(p);
            if (what & ResetUnit)
                resetUnits(send102, p, way, busAddress);
            return true;
        }
        // Without group addressing, membership does not limit reach, so RESET can go first and the
        // clean-up follows. This lambda returns true once the frames are sent; the results of the
        // individual sends are not checked.
        if (what & ResetUnit)
            resetUnits(send102, p, way, busAddress);
        if (what & ResetMemoryBanks)
            resetMemoryBanks(send102, p, way, busAddress);
        if (rest & RemoveFromGroups)
            removeFromGroups(p);
        if (rest & RemoveFromScenes)
            removeFromScenes(p);
        if (rest & DeleteShortAddress)
            setShortAddressOn(p, NoShortAddress, address);
        return true;
    });
}

bool Device102OperInterface::dapc(int address)
{
    const int level = DALI_Instruction::percentToArc(IdentifyPercent, LogarithmicCurve);
    // unitWay picks the addressing way for address, and the arc level travels as the frame's data
    // byte.
    return sendSimple(send102, QLatin1String(DapcName), unitWay(address), address, level, 0);
}

bool Device102OperInterface::setShortAddress(int newAddress, int target)
{
    return onPort([&](Port &p) { return setShortAddressOn(p, newAddress, target); });
}

bool Device102OperInterface::setShortAddressOn(Port &port, int newAddress, int target)
{
    const bool deleting = newAddress == NoShortAddress;
    // Any other value outside 0 to 63 has no short-address byte; 127 would even turn into
    // the byte that deletes the address.
    if (!deleting && (newAddress < 0 || newAddress > LastShortAddress))
        return false;
    const int data = deleting ? DeleteAddressByte : shortAddressByte(newAddress);

    // A negative target means the unit the search has selected. Deletion is refused there, and the
    // result is true only if VERIFY is acknowledged.
    if (target < 0) {
        // The unit the search has selected.
        if (deleting)
            return false;
        send102(port, QLatin1String(ProgramShortAddressName), DALI_Instruction::SpecialCommand, 0,
                data, 0);
        return send102(port, QLatin1String(VerifyShortAddressName),
                       DALI_Instruction::SpecialCommand, 0, data, Frame::ExpectAnswer)
                == Port::Ack;
    }

    int way = DALI_Instruction::ShortAddress;
    int busAddress = target;
    // Only a short-address target may receive a new address. Group and broadcast targets are
    // accepted only for deletion, with GroupAddressBase + 6 mapping to bus group 6. Anything else
    // returns false.
    if (target <= LastShortAddress) {
        way = DALI_Instruction::ShortAddress;
    } else if (target >= GroupAddressBase && target <= LastGroupAddress && deleting) {
        way = DALI_Instruction::GroupAddress;
        busAddress = target - GroupAddressBase;
    } else if (target == AllUnits && deleting) {
        way = DALI_Instruction::Broadcast;
    } else {
        return false;
    }

    // LoadDtr0 together with the trailing data argument puts the address byte into DTR0, which is
    // where SET SHORT ADDRESS (DTR0) takes it from.
    const int setFlags = Frame::SendTwice | Frame::LoadDtr0;
    if (deleting) {
        // Deletion is sent without any check, and true is returned regardless.
        send102(port, QLatin1String(SetShortAddressName), way, busAddress, 0, setFlags, data);
        return true;
    }

    // VERIFY SHORT ADDRESS is only answered in the initialisation state, so the unit is
    // brought into it, alone, for the check. Nothing else may reach the bus meanwhile.
    const Port::TransactionLock lock = port.lockTransactions();
    // The unit is selected by its current address byte, while VERIFY below checks the new byte.
    send102(port, QLatin1String(InitialiseName), DALI_Instruction::SpecialCommand, 0,
            shortAddressByte(target), Frame::SendTwice);
    bool verified = false;
    try {
        send102(port, QLatin1String(SetShortAddressName), way, busAddress, 0, setFlags, data);
        verified = send102(port, QLatin1String(VerifyShortAddressName),
                           DALI_Instruction::SpecialCommand, 0, data, Frame::ExpectAnswer)
                == Port::Ack;
    } catch (Port::DevState) {
        // The unit is still in the initialisation state, so TERMINATE is tried before rethrowing.
        // Its own failure is swallowed so that the original error is the one that propagates.
        try {
            send102(port, QLatin1String(TerminateName), DALI_Instruction::SpecialCommand, 0, 0, 0);
        } catch (Port::DevState) { }
        throw;
    }
    send102(port, QLatin1String(TerminateName), DALI_Instruction::SpecialCommand, 0, 0, 0);
    return verified;
}

bool Device102OperInterface::groupCommand(const QString &pattern, int address, int group)
{
    // Groups 0 to 15 only. AllUnits is broadcast, any other target must be a short address from 0
    // to LastShortAddress, and anything else returns false.
    if (group < 0 || group >= GroupCount)
        return false;
    int way = DALI_Instruction::ShortAddress;
    if (address == AllUnits)
        way = DALI_Instruction::Broadcast;
    else if (address < 0 || address > LastShortAddress)
        return false;
    return sendSimple(send102, pattern.arg(group), way, address, 0, Frame::SendTwice);
}

bool Device102OperInterface::addToGroup(int address, int group)
{
    return groupCommand(QString::fromLatin1(AddToGroupPattern), address, group);
}

bool Device102OperInterface::removeFromGroup(int address, int group)
{
    return groupCommand(QString::fromLatin1(RemoveFromGroupPattern), address, group);
}

int Device102OperInterface::readMemoryBank(int address, int bank, int offset, int count,
                                           QList<uint16_t> *out)
{
    return readBankLocations(LoaderBus::gearBankFrames(), address, bank, offset, count, out, false);
}

int Device102OperInterface::readMemoryBankInFull(int address, int bank, int offset, int count,
                                                 QList<uint16_t> *out)
{
    // Identical to readMemoryBank except that true is passed as the last argument of
    // readBankLocations.
    return readBankLocations(LoaderBus::gearBankFrames(), address, bank, offset, count, out, true);
}

int Device102OperInterface::writeMemoryBank(int way, int address, int bank, int offset,
                                            QList<uint16_t> &data)
{
    // Encoding ENABLE WRITE MEMORY with the given way and address acts as a check that this
    // addressing can be encoded at all; a negative result rejects it.
    if (!bankRangeValid(bank, offset, data.size())
        || DALI_Instruction::encode102(QLatin1String(EnableWriteMemoryName), way, address, 0) < 0)
        return BankBadArguments;
    const QSharedPointer<Port> p = port();
    if (!p)
        return BankBadArguments;

    const QString write = QLatin1String(WriteMemoryName);
    const int special = DALI_Instruction::SpecialCommand;
    const auto confirmed = [way](Port::DevState result) {
        // Success is judged by LoaderBus::writeConfirmed according to the addressing way in use,
        // not by a plain comparison with Ack.
        return LoaderBus::writeConfirmed(result, DALI_Instruction::AddressingWay(way));
    };
    // The write enable and DTR0 live in the unit between the frames.
    const Port::TransactionLock lock = p->lockTransactions();
    const auto writes = [&]() {
        Port::DevState result = Port::Oper_OK;
        bool lockSent = false;
        try {
            result = LoaderBus::writeLockByte(*p, bank, BankUnlockValue);
            if (!confirmed(result))
                throw result;
            // DTR0 starts at offset, and the unit advances it after each write, so the values land
            // at consecutive locations. Only the low byte of each value is sent.
            send102(*p, QLatin1String(Dtr0Name), special, 0, offset, 0);
            for (const uint16_t value : qAsConst(data)) {
                result = send102(*p, write, special, 0, value & 0xFF, Frame::ExpectAnswer);
                if (!confirmed(result))
                    throw result;
            }
            // Set before the relock is attempted, so a failing lock write does not trigger
            // relockAfterFailure a second time.
            lockSent = true;
            result = LoaderBus::writeLockByte(*p, bank, BankLockValue);
            if (!confirmed(result))
                throw result;
            return true;
        } catch (Port::DevState failure) {
            qDebug().noquote() << QStringLiteral("write bank ecode ")
                            + BusTransfer::stateName(failure);
            // A write that stopped part-way must not leave the bank open for writing. Best
            // effort: the failure above is the one reported.
            if (!lockSent)
                LoaderBus::relockAfterFailure(*p, bank);
            return false;
        }
    };
    try {
        const auto unitWay = DALI_Instruction::AddressingWay(way);
        // The writes lambda runs inside runWriteJob for the given unit. A DevState thrown outside
        // the lambda's own handling also ends as BankTransferFailed.
        return LoaderBus::runWriteJob(*p, unitWay, address, writes) ? BankOk : BankTransferFailed;
    } catch (Port::DevState failure) {
        qDebug().noquote() << QStringLiteral("write bank ecode ") + BusTransfer::stateName(failure);
        return BankTransferFailed;
    }
}

// The third argument is ignored. A result of 0 means done or "no", 1 means a unit answered
// COMPARE, and -1 means failure or an unknown op.
int Device102OperInterface::searchStep(int op, int value, int)
{
    const QSharedPointer<Port> p = port();
    if (!p)
        return -1;
    const int special = DALI_Instruction::SpecialCommand;

    switch (op) {
    case SearchAddressHigh:
    case SearchAddressMiddle:
    case SearchAddressLow:
        return send102(*p, QLatin1String(SearchAddressNames[op - SearchAddressHigh]), special, 0,
                       value & 0xFF, 0)
                        == Port::Oper_OK
                ? 0
                : -1;
    case CompareStep: {
        const Port::DevState result
                = send102(*p, QLatin1String(CompareName), special, 0, 0, Frame::ExpectAnswer);
        // A frame error means several units answered at once, which still shows that at least one
        // unit is at or below the search address. A timeout means no unit answered.
        if (result == Port::Ack || result == Port::FrameError)
            return 1;
        return result == Port::AckTimeout ? 0 : -1;
    }
    // Part-102 gear needs no extra frames around the search, so the hooks just report success.
    case BeforeSearchHook:
    case PrepareSearchHook:
    case AfterSearchHook:
        return 0;
    case ProgramShortAddress: {
        const int data = shortAddressByte(value);
        if (send102(*p, QLatin1String(ProgramShortAddressName), special, 0, data, 0)
            != Port::Oper_OK) {
            // If PROGRAM itself failed, a delete is still sent so that no partly taken address
            // remains.
            send102(*p, QLatin1String(ProgramShortAddressName), special, 0, DeleteAddressByte, 0);
            return -1;
        }
        // One answer lost or garbled on the wire is no refusal: the unit is asked again.
        bool confirmed = false;
        for (int attempt = 0; attempt < VerifyAttempts && !confirmed; ++attempt)
            confirmed = send102(*p, QLatin1String(VerifyShortAddressName), special, 0, data,
                                Frame::ExpectAnswer)
                    == Port::Ack;
        if (confirmed
            && send102(*p, QLatin1String(WithdrawName), special, 0, 0, 0) == Port::Oper_OK)
            return 0;
        // The unit must not keep an address it did not confirm; nor may several units that
        // drew one random address, took the address together and garble every answer.
        send102(*p, QLatin1String(ProgramShortAddressName), special, 0, DeleteAddressByte, 0);
        // A confirmed unit whose WITHDRAW failed has now lost its address and is reported as a
        // failure.
        if (confirmed)
            return -1;
        // Withdrawn without an address, it no longer takes part: the search goes on with
        // the others and tells what it left.
        return send102(*p, QLatin1String(WithdrawName), special, 0, 0, 0) == Port::Oper_OK
                ? UnitLeftUnaddressed
                : -1;
    }
    default:
        return -1;
    }
}
