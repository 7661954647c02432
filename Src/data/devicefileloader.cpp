#include "devicefileloader.h"

#include "devicedata.h"
#include "paramjson.h"
#include "paramkeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

const char ContentKey[] = "data";
const char DeviceClassKey[] = "deviceclass";

// What describes the one unit a file was saved from: its identity, versions and OEM
// numbers, and what its meters and diagnostics counted and measured. Applied to another
// unit these would make it a twin of the first or turn its counters back, so a unit keeps
// its own; the maintenance values of bank 207 are settings and do apply.
const QSet<QString> &unitOwnKeys()
{
    static const QSet<QString> keys = [] {
        const char *const plain[] = {
                ParamKey::Gtin,
                ParamKey::IdentifyNum,
                ParamKey::FirmwareVer,
                ParamKey::HardwareVer,
                ParamKey::DaliVer,
                ParamKey::OemGtin,
                ParamKey::OemIdentifyNum,
                ParamKey::ActiveEnergyScale,
                ParamKey::ActiveEnergy,
                ParamKey::ActivePowerScale,
                ParamKey::ActivePower,
                ParamKey::ApparentEnergyScale,
                ParamKey::ApparentEnergy,
                ParamKey::ApparentPowerScale,
                ParamKey::ApparentPower,
                ParamKey::LoadEnergyScale,
                ParamKey::LoadEnergy,
                ParamKey::LoadPowerScale,
                ParamKey::LoadPower,
                ParamKey::GearOperatingTime,
                ParamKey::GearStartCnt,
                ParamKey::ExtSupplyVoltage,
                ParamKey::ExtSupplyFreq,
                ParamKey::PowerFactor,
                ParamKey::GearTemperature,
                ParamKey::OutputCurrentPercent,
                ParamKey::LampStartCntResettable,
                ParamKey::LampStartCnt,
                ParamKey::LampOnTimeResettable,
                ParamKey::LampOnTime,
                ParamKey::LampVoltage,
                ParamKey::LampCurrent,
                ParamKey::LampTemperature,
        };
        // The failure conditions of banks 205 and 206, each with its counter.
        const char *const failures[] = {
                ParamKey::OverallFailureCondition, ParamKey::ExtSupplyUnderVoltage,
                ParamKey::ExtSupplyOverVoltage,    ParamKey::OutputPowerLimition,
                ParamKey::ThermalDerating,         ParamKey::ThernalShutdown,
                ParamKey::LampOverFailureCondition, ParamKey::LampShortCircuit,
                ParamKey::LampOpenCircuit,         ParamKey::LampThermalDerating,
                ParamKey::LampThermalShutdown,
        };
        QSet<QString> set;
        for (const char *key : plain)
            set.insert(QLatin1String(key));
        for (const char *flag : failures) {
            set.insert(QLatin1String(flag));
            set.insert(ParamKey::counterKey(QLatin1String(flag)));
        }
        return set;
    }();
    return keys;
}

} // namespace

DeviceFileLoader::DeviceFileLoader()
    : FileLoader(DeviceFile)
{ }

DeviceFileLoader::~DeviceFileLoader() = default;

bool DeviceFileLoader::saveFromDevice(const QSharedPointer<DeviceData> &device)
{
    if (!device)
        return false;
    QJsonObject content = ParamJson::toJsonObject(device->params(), ParamJson::WriteUInt64);
    content.insert(QLatin1String(DeviceClassKey), device->deviceClass());
    QJsonObject top = doc.object();
    top.insert(QLatin1String(ContentKey), content);
    doc = QJsonDocument(top);
    return true;
}

bool DeviceFileLoader::loadToDevice(const QSharedPointer<DeviceData> &device)
{
    if (!device)
        return false;
    const QJsonObject top = doc.object();
    const QJsonValue contentValue = top.value(QLatin1String(ContentKey));
    if (!contentValue.isObject())
        return false;
    const QJsonObject content = contentValue.toObject();
    if (content.value(QLatin1String(DeviceClassKey)).toInt() != device->deviceClass())
        return false;

    // The same device types, in any order. A stored list that cannot be read counts as
    // none, as a missing one does.
    const QList<int> ownTypes = device->intList(QLatin1String(ParamKey::DeviceTypes));
    const QJsonValue fileTypesValue = content.value(QLatin1String(ParamKey::DeviceTypes));
    if (!fileTypesValue.isUndefined() && !fileTypesValue.isArray())
        return false;
    const QJsonArray fileTypes = fileTypesValue.toArray();
    if (ownTypes.size() != fileTypes.size())
        return false;
    for (int type : ownTypes) {
        bool found = false;
        for (const QJsonValue &fileType : fileTypes) {
            if (fileType.isDouble() && fileType.toDouble() == type) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    QVariantHash values = ParamJson::fromJsonObject(content);
    for (const QString &key : unitOwnKeys())
        values.remove(key);
    device->setParams(values);
    return true;
}
