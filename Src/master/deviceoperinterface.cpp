/*
 * Shared groundwork of the device classes: bank-argument checks, the mapping of one-integer
 * addresses to addressing ways, sends that turn a thrown Port::DevState into a plain result, the
 * RESET and RESET MEMORY BANK steps, and bank reading. readBankLocations runs
 * LoaderBus::readBankBlock under the port's transaction lock, widens its bytes into out and, when
 * every location must answer, asks each silent one again. The search defaults report failure.
 */
#include "deviceoperinterface.h"

#include "master.h"

#include "dali/dali_instruction.h"

#include <QThread>
#include <QtGlobal>

namespace {

// Above any byte, so a location without an answer cannot be mistaken for one holding 0xFF.
constexpr uint16_t NoAnswer = 0xFFFF;
// Asks of a location that gave no answer in the block read, when every location must answer.
constexpr int LocationReasks = 2;
const char ResetName[] = "RESET";
const char ResetBankName[] = "RESET MEMORY BANK (DTR0)";

} // namespace

DeviceOperInterface::DeviceOperInterface(Master *master)
    : master(master)
{ }

DeviceOperInterface::~DeviceOperInterface() = default;

bool DeviceOperInterface::searchDevice()
{
    return false;
}

int DeviceOperInterface::searchStep(int, int, int)
{
    return -1;
}

QSharedPointer<Port> DeviceOperInterface::port() const
{
    return master ? master->port().toStrongRef() : QSharedPointer<Port>();
}

bool DeviceOperInterface::bankRangeValid(int bank, int offset, int count)
{
    // Example: offset 250 with count 5 ends at 254 and passes; count 6 reaches 255 and fails.
    if (bank < 0 || bank > LastBank || offset < 0 || count < 0)
        return false;
    const int locations = qMax(count, 1);
    return offset + locations - 1 <= LastBankLocation;
}

int DeviceOperInterface::unitWay(int address)
{
    // Negative numbers also go out as short addresses; everything from 64 up except 254, groups
    // included, goes out as broadcast.
    if (address < GroupAddressBase)
        return DALI_Instruction::ShortAddress;
    if (address == UnaddressedUnits)
        return DALI_Instruction::BroadcastUnaddressed;
    return DALI_Instruction::Broadcast;
}

int DeviceOperInterface::resetWay(int address, int *busAddress)
{
    *busAddress = address;
    // Example: 70 gives a group frame with busAddress 6; 80 to 253, negatives and 255 are
    // broadcast with busAddress left as given.
    if (address >= 0 && address <= LastShortAddress)
        return DALI_Instruction::ShortAddress;
    if (address >= GroupAddressBase && address <= LastGroupAddress) {
        *busAddress = address - GroupAddressBase;
        return DALI_Instruction::GroupAddress;
    }
    if (address == UnaddressedUnits)
        return DALI_Instruction::BroadcastUnaddressed;
    return DALI_Instruction::Broadcast;
}

bool DeviceOperInterface::sendSimple(BusTransfer::Sender send, const QString &name, int way,
                                     int address, int param, int flags)
{
    // The sender's returned state is not looked at: only no port or a thrown DevState gives false.
    return onPort([&](Port &p) {
        send(p, name, way, address, param, flags, 0, 0, 0, nullptr);
        return true;
    });
}

bool DeviceOperInterface::queryAnswered(BusTransfer::Sender send, const QString &name, int address)
{
    return onPort([&](Port &p) {
        const Port::DevState result = send(p, name, unitWay(address), address, 0,
                                           Frame::ExpectAnswer, 0, 0, 0, nullptr);
        // Several units answering at once garble the backward frame: still an answer.
        return result == Port::Ack || result == Port::FrameError;
    });
}

bool DeviceOperInterface::queryAnsweredOrFailed(BusTransfer::Sender send, const QString &name,
                                                int address)
{
    // Errs toward an answer: no port or a thrown failure gives true, and only AckTimeout, where
    // nothing answered, gives false.
    const QSharedPointer<Port> p = port();
    if (!p)
        return true;
    try {
        return send(*p, name, unitWay(address), address, 0, Frame::ExpectAnswer, 0, 0, 0, nullptr)
                != Port::AckTimeout;
    } catch (Port::DevState) {
        return true;
    }
}

void DeviceOperInterface::resetUnits(BusTransfer::Sender send, Port &port, int way, int busAddress)
{
    send(port, QLatin1String(ResetName), way, busAddress, 0, Frame::SendTwice, 0, 0, 0, nullptr);
    // The unit may ignore frames while it resets; never hold the port meanwhile.
    QThread::msleep(ResetSettleMs);
}

void DeviceOperInterface::resetMemoryBanks(BusTransfer::Sender send, Port &port, int way,
                                           int busAddress)
{
    // DTR0 0 selects every bank; whatever DTR0 held before would pick one at random.
    send(port, QLatin1String(ResetBankName), way, busAddress, 0, Frame::SendTwice | Frame::LoadDtr0,
         0, 0, 0, nullptr);
}

int DeviceOperInterface::resetRest(int what)
{
    // Example: 0x15 (unit, groups, short address) drops 0x04 and then 0x01, leaving 0x10; without
    // ResetUnit, 0x06 leaves 0x04.
    if (what & ResetUnit)
        what &= ~(RemoveFromGroups | RemoveFromScenes);
    return what & ~(ResetUnit | ResetMemoryBanks);
}

int DeviceOperInterface::readBankLocations(const LoaderBus::BankFrames &frames, int address,
                                           int bank, int offset, int count, QList<uint16_t> *out,
                                           bool everyLocation)
{
    // Checked before anything is sent; only short addresses 0 to 63 can be read.
    if (!out || !bankRangeValid(bank, offset, count) || address < 0 || address > LastShortAddress)
        return BankBadArguments;
    const QSharedPointer<Port> p = port();
    if (!p)
        return BankBadArguments;

    const int way = DALI_Instruction::ShortAddress;
    const int locations = qMax(count, 1);
    try {
        // Held across the block read and the re-asks below, so they run as one transaction on the
        // port.
        const Port::TransactionLock lock = p->lockTransactions();
        const LoaderBus::BankBlock block
                = LoaderBus::readBankBlock(*p, frames, way, address, bank, offset, locations);
        if (block.stopped)
            return BankStopped;
        QList<uint16_t> values;
        // quint8 keeps a byte such as 0xC8 at 200 rather than letting the char widen to 0xFFC8.
        for (int i = 0; i < locations; ++i)
            values.append(block.answered.at(i) ? uint16_t(quint8(block.bytes.at(i))) : NoAnswer);
        // An unconfirmed block still appends its values, every one 0xFFFF, and gives BankNotRead.
        int result = block.confirmed ? BankOk : BankNotRead;
        if (result == BankOk && everyLocation) {
            // Nothing there at all (a bank the unit lacks): no location will answer.
            if (block.confirmedSilent())
                result = BankNotRead;
            for (int i = 0; result == BankOk && i < locations; ++i) {
                if (values.at(i) != NoAnswer)
                    continue;
                // A stop between re-asks returns before out is touched.
                if (QThread::currentThread()->isInterruptionRequested())
                    return BankStopped;
                // Each re-ask runs up to LocationReasks single-location passes, each setting the
                // location again.
                const int value = LoaderBus::readLocation(*p, frames, way, address, bank,
                                                          offset + i, LocationReasks);
                if (value == LoaderBus::NoAnswer)
                    result = BankNotRead;
                else
                    values[i] = uint16_t(value);
            }
        }
        // Appends to out, keeping what the caller put there; a transport failure below leaves it
        // untouched.
        out->append(values);
        return result;
    } catch (Port::DevState) {
        return BankTransferFailed;
    }
}
