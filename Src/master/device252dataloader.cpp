/*
 * Loads the energy and power measurements of IEC 62386-252 memory banks 202, 203 and 204. The
 * three banks share one layout, so a table of parameter keys per bank drives a single read loop.
 * Each bank is read from location 4 for 12 locations, and its two scale bytes, 6-byte energy and
 * 4-byte power are stored under that bank's keys. A load also gives the auto-flush key the value
 * false when the data has none. Nothing is ever written to the unit.
 */
#include "device252dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"

namespace {

// IEC 62386-252 memory banks 202 to 204: the same layout, locations 4 to 15 read.
constexpr int FirstLocation = 4;
// Ends at location 15, the last byte of the power value: 12 plus width 4, minus 1.
constexpr int LocationsRead = 12;
constexpr int EnergyScaleLocation = 4;
constexpr int EnergyLocation = 5;
constexpr int EnergyWidth = 6;
constexpr int PowerScaleLocation = 11;
constexpr int PowerLocation = 12;
constexpr int PowerWidth = 4;

struct EnergyBank
{
    int bank;
    const char *energyScale;
    const char *energy;
    const char *powerScale;
    const char *power;
};
const EnergyBank Banks[] = {
        {202, ParamKey::ActiveEnergyScale, ParamKey::ActiveEnergy, ParamKey::ActivePowerScale,
         ParamKey::ActivePower},
        {203, ParamKey::ApparentEnergyScale, ParamKey::ApparentEnergy, ParamKey::ApparentPowerScale,
         ParamKey::ApparentPower},
        {204, ParamKey::LoadEnergyScale, ParamKey::LoadEnergy, ParamKey::LoadPowerScale,
         ParamKey::LoadPower},
};

} // namespace

Device252DataLoader::Device252DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device252DataLoader::~Device252DataLoader() = default;

bool Device252DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!data)
        return false;
    // The port is fetched only here, so a load for any other level needs no bus and still sets the
    // auto-flush default.
    if (level == AllParameters || level == Part252Parameters) {
        const QSharedPointer<Port> port = busPort();
        if (!port)
            return false;
        // Each bank's values are stored before the next bank is read, so a failure on bank 203
        // returns false but leaves bank 202's values in the data.
        for (const EnergyBank &bank : Banks) {
            QByteArray bytes;
            try {
                if (!LoaderBus::readBank(*port, addressingWay, address, bank.bank, FirstLocation,
                                         LocationsRead, &bytes))
                    return false;
            } catch (Port::DevState) {
                return false;
            }
            // Returns an index, not a byte: PowerLocation 12 gives 8.
            const auto at = [&bytes](int location) {
                return location - FirstLocation;
            };
            // Scale bytes are kept unsigned; the energy page reads them as signed powers of
            // ten. MASK values pass through for the page to show.
            data->setParams({
                    {QLatin1String(bank.energyScale),
                     int(quint8(bytes.at(at(EnergyScaleLocation))))},
                    {QLatin1String(bank.energy),
                     qulonglong(LoaderBus::bigEndian(bytes, at(EnergyLocation), EnergyWidth))},
                    {QLatin1String(bank.powerScale), int(quint8(bytes.at(at(PowerScaleLocation))))},
                    {QLatin1String(bank.power),
                     qulonglong(LoaderBus::bigEndian(bytes, at(PowerLocation), PowerWidth))},
            });
        }
    }
    // Runs for every level and keeps a value that is already there.
    if (!data->contains(QLatin1String(ParamKey::AutoFlush)))
        data->setValue(QLatin1String(ParamKey::AutoFlush), false);
    return true;
}

bool Device252DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel level)
{
    // Measurements cannot be written: a save of this part alone fails, while a save of
    // all parts has nothing to do here.
    return level != Part252Parameters;
}
