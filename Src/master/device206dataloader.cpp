#include "device206dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/virtual102data.h"

namespace {

constexpr int LedDeviceType = 6;

// What a load reads, in this order: each an application-extended query of device type 6.
struct Reading
{
    const char *key;
    const char *query;
};
const Reading Readings[] = {
        {ParamKey::FailureStatus, "QUERY FAILURE STATUS"},
        {ParamKey::Dt6DeviceFeatures, "QUERY FEATURES"},
        {ParamKey::FastFadeTime, "QUERY FAST FADE TIME"},
        {ParamKey::MinFastFadeTime, "QUERY MIN FAST FADE TIME"},
        {ParamKey::DimmingCurve, "QUERY DIMMING CURVE"},
};

// What a save writes: the stored value goes to DTR0, then the store command takes it.
struct Setting
{
    const char *key;
    const char *store;
};
const Setting Settings[] = {
        {ParamKey::FastFadeTime, "STORE DTR AS FAST FADE TIME"},
        {ParamKey::DimmingCurve, "SELECT DIMMING CURVE"},
};

bool coversLed(OperationLevel level)
{
    return level == AllParameters || level == DT6Parameters;
}

} // namespace

Device206DataLoader::Device206DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device206DataLoader::~Device206DataLoader() = default;

bool Device206DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversLed(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    try {
        for (const Reading &reading : Readings) {
            int answer = LoaderBus::NoAnswer;
            {
                // The enable arms only the frame right after it.
                const Port::TransactionLock lock = port->lockTransactions();
                LoaderBus::enableDeviceType(*port, LedDeviceType);
                answer = LoaderBus::query(*port, QLatin1String(reading.query), addressingWay,
                                          address);
            }
            const QString key = QLatin1String(reading.key);
            if (answer == LoaderBus::NoAnswer) {
                data->setValue(key, QVariant());
                return false;
            }
            data->setValue(key, uint(answer));
        }
    } catch (Port::DevState) {
        return false;
    }
    return true;
}

bool Device206DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversLed(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    try {
        for (const Setting &setting : Settings) {
            // A value that was never read is not sent: zero would be a real setting. Nor is
            // one DTR0 cannot hold (a hand-edited file): its low byte is a setting nobody gave.
            const QString key = QLatin1String(setting.key);
            const QVariant value = data->value(key);
            quint64 byte = 0;
            if (!LoaderBus::isPresent(value) || !Virtual102Data::sendsValue(*data, key)
                || !LoaderBus::fieldBits(value, 1, &byte))
                continue;
            // DTR0 goes first as a frame of its own: a preset in the command's request would
            // fall between the enable and the command.
            const Port::TransactionLock lock = port->lockTransactions();
            LoaderBus::loadDtr(*port, 0, int(byte));
            LoaderBus::enableDeviceType(*port, LedDeviceType);
            LoaderBus::command(*port, QLatin1String(setting.store), addressingWay, address, true);
        }
    } catch (Port::DevState) {
        return false;
    }
    return true;
}
