#include "device102dataloader.h"

#include "bustransfer.h"
#include "loaderbus.h"

#include "data/paramkeys.h"

#include <QDebug>
#include <QThread>
#include <QVariantList>

namespace {

const char QueryDeviceTypeName[] = "QUERY DEVICE TYPE";
const char QueryNextDeviceTypeName[] = "QUERY NEXT DEVICE TYPE";

// Answers of the device-type queries (IEC 62386-102): several types follow, and no more.
constexpr int SeveralDeviceTypes = 255;
constexpr int NoMoreDeviceTypes = 254;

// The stored device types; a missing or unusable entry counts as none.
QList<int> storedDeviceTypes(const DeviceData &data)
{
    return data.intList(QLatin1String(ParamKey::DeviceTypes));
}

} // namespace

Device102DataLoader::Device102DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device102DataLoader::~Device102DataLoader() = default;

bool Device102DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (address < 0 || !port || !data)
        return false;

    QList<int> types = storedDeviceTypes(*data);
    try {
        switch (level) {
        case QueryDeviceTypes:
            if (!queryDeviceTypes(*port, addressingWay, address, *data, &types))
                return false;
            if (!readIdentity(*port, addressingWay, address, data, types))
                return false;
            // Read from the one unit at the address, the identity is that unit's.
            if (addressingWay == DALI_Instruction::ShortAddress)
                data->setFromBus(true);
            break;
        case BasicParameters:
            return readBasicParameters(*port, addressingWay, address, data, types);
        case AllParameters:
            if (!readAllParameters(*port, addressingWay, address, data, types))
                return false;
            break;
        default:
            break;
        }
    } catch (Port::DevState) {
        // What was stored before the failure stays stored.
        return false;
    }
    return subLoaderPass(Pass::Load, addressingWay, address, data, level, types);
}

bool Device102DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (address < 0 || !port || !data)
        return false;

    // The OEM identity failing does not keep the device types from being written; the save
    // still reports it at the end.
    bool oemWritten = true;
    if (level == QueryDeviceTypes || level == AllParameters || level == BasicParameters) {
        try {
            oemWritten = writeParameters(*port, addressingWay, address, data,
                                         storedDeviceTypes(*data), level);
        } catch (Port::DevState failure) {
            qWarning() << "save device data ecode:" << failure;
            return false;
        }
        if (level == BasicParameters)
            return oemWritten;
    }
    const bool typesWritten = subLoaderPass(Pass::Save, addressingWay, address, data, level,
                                            storedDeviceTypes(*data));
    return oemWritten && typesWritten;
}

bool Device102DataLoader::queryDeviceTypes(Port &port, DALI_Instruction::AddressingWay way,
                                           int address, DeviceData &data, QList<int> *types)
{
    // QUERY NEXT DEVICE TYPE walks a list the unit keeps between the frames.
    const Port::TransactionLock lock = port.lockTransactions();
    Frame reply;
    if (BusTransfer::send102(port, QLatin1String(QueryDeviceTypeName), way, address, 0,
                             Frame::ExpectAnswer, 0, 0, 0, &reply)
        < 0)
        return false;

    QList<int> found;
    const int first = BusTransfer::answerByte(reply);
    if (first != SeveralDeviceTypes) {
        found.append(first);
    } else {
        for (int i = 0; i < MaxNextDeviceTypes; ++i) {
            if (BusTransfer::send102(port, QLatin1String(QueryNextDeviceTypeName), way, address, 0,
                                     Frame::ExpectAnswer, 0, 0, 0, &reply)
                < 0)
                return false;
            const int next = BusTransfer::answerByte(reply);
            if (next == NoMoreDeviceTypes)
                break;
            found.append(next);
        }
    }

    QVariantList stored;
    for (int type : qAsConst(found))
        stored.append(QVariant(uint(type)));
    data.setValue(QLatin1String(ParamKey::DeviceTypes), stored);
    *types = found;
    return true;
}

bool Device102DataLoader::leavesWorkUndone(const QList<int> &types, OperationLevel level) const
{
    // A device-type loader acts at the level of all parameters and at its own page's level
    // only: skipping it at any other level (the search's identity read, say) leaves nothing
    // unread or unwritten.
    for (int type : types) {
        const bool acts = level == AllParameters || level == type;
        if (acts && !subLoader<DeviceDataLoader>(type).isNull())
            return true;
    }
    return false;
}

bool Device102DataLoader::subLoaderPass(Pass pass, DALI_Instruction::AddressingWay way, int address,
                                        const QSharedPointer<DeviceData> &data,
                                        OperationLevel level, const QList<int> &types)
{
    // A pass that calls no loader has nothing left undone; one failed loader fails the
    // whole pass, even when later ones succeed.
    bool allDone = true;
    for (int i = 0; i < types.size(); ++i) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            if (!leavesWorkUndone(types.mid(i), level))
                return allDone;
            if (pass == Pass::Save)
                LoaderBus::notePartsLeftUnwritten();
            return false;
        }
        const QSharedPointer<DeviceDataLoader> loader
                = subLoader<DeviceDataLoader>(types.at(i)).toStrongRef();
        if (!loader)
            continue;
        bool done = false;
        try {
            done = pass == Pass::Load ? loader->loadFromDevice(way, address, data, level)
                                      : loader->saveToDevice(way, address, data, level);
        } catch (Port::DevState) {
            done = false;
        }
        allDone = allDone && done;
    }
    return allDone;
}
