/*
 * Builds the frames a test expects from the simulator's own codes and picks frames of one size out
 * of the bus log. It also provides StandInLoader, a part loader that records each call under a
 * mutex. Each StandInLoader call first runs the test's hook and records the call. Only at
 * AllParameters or at its own level does it then move the maximum level between the unit and the
 * device data, through BusTransfer over the master's port. At any other level it returns the set
 * result without touching the bus.
 */
#include "helper_masterbus.h"

#include "master/bustransfer.h"
#include "master/master.h"

#include "data/paramkeys.h"
#include "port/port.h"
#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"

namespace BusLog {

// Keeps the log's order and skips entries of any other size, so a 24-bit device command never
// shows among 16-bit frames.
QVector<quint32> frames(const sim::SimBus &bus, int bits)
{
    QVector<quint32> result;
    const QVector<sim::SimBus::LogEntry> log = bus.log();
    for (const sim::SimBus::LogEntry &entry : log) {
        if (entry.bits == bits)
            result.append(entry.frame);
    }
    return result;
}

int count(const QVector<quint32> &frames, quint32 frame)
{
    return int(std::count(frames.cbegin(), frames.cend(), frame));
}

int indexOf(const QVector<quint32> &frames, quint32 frame, int from)
{
    return frames.indexOf(frame, from);
}

quint32 unitCommand(int shortAddress, quint8 opcode)
{
    // The address byte is the short address shifted left once with the selector bit set, and the
    // opcode is the low byte; short address 2 gives ((4 | SelectorBit) << 8) | opcode.
    return (quint32((shortAddress << 1) | sim::GearCode::SelectorBit) << 8) | opcode;
}

quint32 groupCommand(int group, quint8 opcode)
{
    return (quint32(sim::GearCode::GroupPattern | (group << 1) | sim::GearCode::SelectorBit) << 8)
            | opcode;
}

quint32 broadcastCommand(quint8 opcode)
{
    return (quint32(sim::GearCode::Broadcast | sim::GearCode::SelectorBit) << 8) | opcode;
}

quint32 special(quint8 command, quint8 data)
{
    return (quint32(command) << 8) | data;
}

quint32 deviceBroadcast(quint8 opcode)
{
    // Three bytes: the device broadcast address on top, the instance byte in the middle and the
    // opcode at the bottom.
    return (quint32(sim::DeviceCode::Broadcast) << 16)
            | (quint32(sim::DeviceCode::InstanceDevice) << 8) | opcode;
}

quint32 startQuiescent()
{
    return deviceBroadcast(sim::DeviceCode::StartQuiescentMode);
}

quint32 stopQuiescent()
{
    return deviceBroadcast(sim::DeviceCode::StopQuiescentMode);
}

} // namespace BusLog

StandInLoader::StandInLoader(Master *master, int ownLevel, bool result)
    : DeviceDataLoader(master)
    , m_ownLevel(ownLevel)
    , m_result(result)
{ }

bool StandInLoader::record(bool save, int way, int address, int level)
{
    // The hook runs before the lock is taken, so it may call calls() without deadlocking.
    if (m_onCall)
        m_onCall();
    QMutexLocker locker(&m_mutex);
    m_calls.append({save, way, address, level});
    // True tells the caller to go on to the bus; at any other level the caller returns m_result at
    // once.
    return level == AllParameters || level == m_ownLevel;
}

QList<StandInLoader::Call> StandInLoader::calls() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

bool StandInLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                   QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!record(false, addressingWay, address, level))
        return m_result;
    const QSharedPointer<Port> port = master->port().toStrongRef();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    // A master with no port, or device data already freed, fails the call whatever result the test
    // set.
    if (!port || !data)
        return false;
    try {
        Frame reply;
        // Any state other than Ack, such as a missing answer, fails the load and leaves maxLevel
        // unset; otherwise the answer byte is stored as an unsigned number.
        if (BusTransfer::send102(*port, QStringLiteral("QUERY MAX LEVEL"), addressingWay, address,
                                 0, Frame::ExpectAnswer, 0, 0, 0, &reply)
            != Port::Ack)
            return false;
        data->setValue(QLatin1String(ParamKey::MaxLevel), uint(BusTransfer::answerByte(reply)));
    } catch (Port::DevState) {
        return false;
    }
    return m_result;
}

bool StandInLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                 QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!record(true, addressingWay, address, level))
        return m_result;
    const QSharedPointer<Port> port = master->port().toStrongRef();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;
    try {
        // The returned state is not looked at, so only a thrown transport failure fails the save.
        // A missing maxLevel goes out as 0, since an invalid QVariant converts to 0.
        BusTransfer::send102(*port, QStringLiteral("SET MAX LEVEL (DTR0)"), addressingWay, address,
                             0, Frame::SendTwice | Frame::LoadDtr0,
                             data->value(QLatin1String(ParamKey::MaxLevel)).toInt());
    } catch (Port::DevState) {
        return false;
    }
    return m_result;
}
