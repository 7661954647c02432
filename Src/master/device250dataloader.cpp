/*
 * Reads and writes the bus power supply data held in IEC 62386-250 memory bank 201. A load reads
 * locations 4 to 6 in one bank call, then stores the two current bytes as ints and the status byte
 * as a bool. A save writes back only the status location. For levels other than all parameters or
 * part 250, both methods skip the bus and report success. Both return false for a missing port, a
 * data object that is gone, a failed bank call or a thrown Port::DevState.
 */
#include "device250dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/virtual102data.h"

namespace {

// IEC 62386-250 memory bank 201.
constexpr int PowerSupplyBank = 201;
constexpr int MinCurrentLocation = 4;
constexpr int MaxCurrentLocation = 5;
constexpr int StatusLocation = 6;
constexpr int FirstLocation = MinCurrentLocation;
// Covers locations 4, 5 and 6. A location added past 6 needs this count raised, or the lookup
// below reads past the block.
constexpr int LocationsRead = 3;
constexpr char SupplyOn = 1;
constexpr char SupplyOff = 0;

bool coversPowerSupply(OperationLevel level)
{
    return level == AllParameters || level == Part250Parameters;
}

} // namespace

Device250DataLoader::Device250DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device250DataLoader::~Device250DataLoader() = default;

bool Device250DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversPowerSupply(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    // A null strong reference means the data object no longer exists, so there is nothing to fill.
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    QByteArray bytes;
    try {
        if (!LoaderBus::readBank(*port, addressingWay, address, PowerSupplyBank, FirstLocation,
                                 LocationsRead, &bytes))
            return false;
    } catch (Port::DevState) {
        return false;
    }
    const auto at = [&bytes](int location) {
        // Turns a location into an index in the block: StatusLocation 6 minus 4 gives 2, the third
        // byte. The quint8 cast keeps a byte such as 0xC8 at 200 rather than -56.
        return quint8(bytes.at(location - FirstLocation));
    };
    data->setParams({
            {QLatin1String(ParamKey::BusPowerMinCurrent), int(at(MinCurrentLocation))},
            {QLatin1String(ParamKey::BusPowerMaxCurrent), int(at(MaxCurrentLocation))},
            {QLatin1String(ParamKey::BusPowerStatus), at(StatusLocation) != 0},
    });
    return true;
}

bool Device250DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversPowerSupply(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    // A status that was never read is not written: 0 would switch off the supply that may
    // be powering the bus.
    const QString key = QLatin1String(ParamKey::BusPowerStatus);
    const QVariant status = data->value(key);
    if (!LoaderBus::isPresent(status) || !Virtual102Data::sendsValue(*data, key))
        return true;
    // Writes 1 for on and 0 for off, whatever byte the unit reported when it was read.
    const QByteArray byte(1, status.toBool() ? SupplyOn : SupplyOff);
    try {
        return LoaderBus::writeBanks(*port, addressingWay, address,
                                     {{PowerSupplyBank, {{StatusLocation, byte}}}});
    } catch (Port::DevState) {
        return false;
    }
}
