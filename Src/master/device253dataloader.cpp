#include "device253dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/virtual102data.h"

namespace {

// IEC 62386-253 memory banks 205 (control gear), 206 (light source) and 207 (luminaire
// maintenance), each read from location 4.
constexpr int FirstLocation = 4;
constexpr int GearBank = 205;
constexpr int LampBank = 206;
constexpr int MaintenanceBank = 207;

struct Field
{
    QString key;
    int location;
    int width;
    bool isUnsigned; // stored as an unsigned int; the others as plain ints
};

struct BankLayout
{
    int bank;
    int count; // locations read
    QList<Field> fields;
};

QString counter(const char *flagKey)
{
    return ParamKey::counterKey(QLatin1String(flagKey));
}

const QList<BankLayout> &layouts()
{
    static const QList<BankLayout> banks {
            {GearBank,
             25,
             {
                     {QLatin1String(ParamKey::GearOperatingTime), 4, 4, true},
                     {QLatin1String(ParamKey::GearStartCnt), 8, 3, true},
                     {QLatin1String(ParamKey::ExtSupplyVoltage), 11, 2, false},
                     {QLatin1String(ParamKey::ExtSupplyFreq), 13, 1, false},
                     {QLatin1String(ParamKey::PowerFactor), 14, 1, false},
                     {QLatin1String(ParamKey::OverallFailureCondition), 15, 1, false},
                     {counter(ParamKey::OverallFailureCondition), 16, 1, false},
                     {QLatin1String(ParamKey::ExtSupplyUnderVoltage), 17, 1, false},
                     {counter(ParamKey::ExtSupplyUnderVoltage), 18, 1, false},
                     {QLatin1String(ParamKey::ExtSupplyOverVoltage), 19, 1, false},
                     {counter(ParamKey::ExtSupplyOverVoltage), 20, 1, false},
                     {QLatin1String(ParamKey::OutputPowerLimition), 21, 1, false},
                     {counter(ParamKey::OutputPowerLimition), 22, 1, false},
                     {QLatin1String(ParamKey::ThermalDerating), 23, 1, false},
                     {counter(ParamKey::ThermalDerating), 24, 1, false},
                     {QLatin1String(ParamKey::ThernalShutdown), 25, 1, false},
                     {counter(ParamKey::ThernalShutdown), 26, 1, false},
                     {QLatin1String(ParamKey::GearTemperature), 27, 1, false},
                     {QLatin1String(ParamKey::OutputCurrentPercent), 28, 1, false},
             }},
            {LampBank,
             29,
             {
                     {QLatin1String(ParamKey::LampStartCntResettable), 4, 3, true},
                     {QLatin1String(ParamKey::LampStartCnt), 7, 3, true},
                     {QLatin1String(ParamKey::LampOnTimeResettable), 10, 4, true},
                     {QLatin1String(ParamKey::LampOnTime), 14, 4, true},
                     {QLatin1String(ParamKey::LampVoltage), 18, 2, false},
                     {QLatin1String(ParamKey::LampCurrent), 20, 2, false},
                     {QLatin1String(ParamKey::LampOverFailureCondition), 22, 1, false},
                     {counter(ParamKey::LampOverFailureCondition), 23, 1, false},
                     {QLatin1String(ParamKey::LampShortCircuit), 24, 1, false},
                     {counter(ParamKey::LampShortCircuit), 25, 1, false},
                     {QLatin1String(ParamKey::LampOpenCircuit), 26, 1, false},
                     {counter(ParamKey::LampOpenCircuit), 27, 1, false},
                     {QLatin1String(ParamKey::LampThermalDerating), 28, 1, false},
                     {counter(ParamKey::LampThermalDerating), 29, 1, false},
                     {QLatin1String(ParamKey::LampThermalShutdown), 30, 1, false},
                     {counter(ParamKey::LampThermalShutdown), 31, 1, false},
                     {QLatin1String(ParamKey::LampTemperature), 32, 1, false},
             }},
            {MaintenanceBank,
             4,
             {
                     {QLatin1String(ParamKey::LampLife), 4, 1, false},
                     {QLatin1String(ParamKey::LampInternalTemperature), 5, 1, false},
                     {QLatin1String(ParamKey::LampRatedStartCnt), 6, 2, false},
             }},
    };
    return banks;
}

// What a save writes: the resettable counters of bank 206 and the maintenance values of
// bank 207.
struct Writable
{
    int bank;
    const char *key;
    int location;
    int width;
    bool running; // the unit counts it on: written only when the user typed it
};
const Writable Writables[] = {
        {LampBank, ParamKey::LampStartCntResettable, 4, 3, true},
        {LampBank, ParamKey::LampOnTimeResettable, 10, 4, true},
        {MaintenanceBank, ParamKey::LampLife, 4, 1, false},
        {MaintenanceBank, ParamKey::LampInternalTemperature, 5, 1, false},
        {MaintenanceBank, ParamKey::LampRatedStartCnt, 6, 2, false},
};

bool coversDiagnostics(OperationLevel level)
{
    return level == AllParameters || level == Part253Parameters;
}

} // namespace

Device253DataLoader::Device253DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device253DataLoader::~Device253DataLoader() = default;

bool Device253DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversDiagnostics(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    // Nothing is stored unless all three banks were read.
    QVariantHash values;
    try {
        for (const BankLayout &layout : layouts()) {
            QByteArray bytes;
            if (!LoaderBus::readBank(*port, addressingWay, address, layout.bank, FirstLocation,
                                     layout.count, &bytes))
                return false;
            for (const Field &field : layout.fields) {
                const quint64 value
                        = LoaderBus::bigEndian(bytes, field.location - FirstLocation, field.width);
                values.insert(field.key,
                              field.isUnsigned ? QVariant(uint(value)) : QVariant(int(value)));
            }
        }
    } catch (Port::DevState) {
        return false;
    }
    // Replaces whatever the user typed for the counters: the unit's own count stands.
    data->setParams(values);
    return true;
}

bool Device253DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversDiagnostics(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    // Only values that were read or set are written; a bank with none is left locked. The
    // unit counts its running counters on by itself: any value the program holds for them
    // would turn them back, so they go out only when the user typed one for this unit. A
    // number its field cannot hold (a hand-edited file) is left as the unit has it: its low
    // bits would reset a counter or set a value nobody gave.
    struct TypedCounter
    {
        QString key;
        QVariant value;
        int bank;
        int run;
    };
    const QVariantHash stored = data->params();
    QMap<int, QList<LoaderBus::BankRun>> runs;
    QList<TypedCounter> counters;
    for (const Writable &w : Writables) {
        const QString key = QLatin1String(w.key);
        const QVariant value = stored.value(key);
        quint64 bits = 0;
        if (!LoaderBus::isPresent(value) || (w.running && !data->isTyped(key))
            || !Virtual102Data::sendsValue(*data, key)
            || !LoaderBus::fieldBits(value, w.width, &bits))
            continue;
        QList<LoaderBus::BankRun> &bankRuns = runs[w.bank];
        LoaderBus::addToRuns(&bankRuns, w.location, LoaderBus::bigEndianBytes(bits, w.width));
        if (w.running)
            counters.append({key, value, w.bank, int(bankRuns.size()) - 1});
    }
    if (runs.isEmpty())
        return true;
    QMap<int, int> confirmedRuns;
    bool written = false;
    try {
        written = LoaderBus::writeBanks(*port, addressingWay, address, runs, &confirmedRuns);
    } catch (Port::DevState) {
        written = false;
    }
    // A counter the unit confirmed counts on from there; one it did not stays to be written.
    for (const TypedCounter &counter : counters) {
        if (confirmedRuns.value(counter.bank) > counter.run)
            data->clearTyped(counter.key, counter.value);
    }
    return written;
}
