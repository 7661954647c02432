#include "devicefileloader.h"

#include "colourvalue.h"
#include "devicedata.h"
#include "paramjson.h"
#include "paramkeys.h"
#include "paramrange.h"
#include "paramvalue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

const char ContentKey[] = "data";
const char DeviceClassKey[] = "deviceclass";

// What describes the one unit a file was saved from: its identity, versions and OEM
// numbers, what it reports of its present state (level, colour, status and failure bits,
// the features and physical limits it was built with), and what its meters and diagnostics
// counted and measured. Applied to another unit these would make it a twin of the first,
// show the first one's state as its own, or turn its counters back, so a unit keeps its
// own; the maintenance values of bank 207 are settings and do apply.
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
                ParamKey::DeviceTypes,
                ParamKey::SourceType,
                ParamKey::DeviceStatus,
                ParamKey::LampFailure,
                ParamKey::MinPhyLevel,
                ParamKey::CurrentLevel,
                ParamKey::CurColourValue,
                ParamKey::FailureStatus,
                ParamKey::Dt6DeviceFeatures,
                ParamKey::MinFastFadeTime,
                ParamKey::ColourTypeFeatures,
                ParamKey::ColourStatus,
                ParamKey::BusPowerMinCurrent,
                ParamKey::BusPowerMaxCurrent,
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

// Of the colour gear's features/status byte only automatic activation is a setting; the
// other bits tell what the unit can do.
constexpr quint64 AutomaticActivationBit = 0x01;

// The file's automatic activation with the unit's own other bits (none when the unit has
// not reported them).
QVariant gearFeaturesWithSetting(const QVariant &own, const QVariant &fromFile)
{
    bool fileOk = false;
    const quint64 file = fromFile.toULongLong(&fileOk);
    if (!fileOk)
        return QVariant();
    bool ownOk = false;
    const quint64 unit = own.isValid() ? own.toULongLong(&ownOk) : 0;
    return uint(((ownOk ? unit : 0) & ~AutomaticActivationBit) | (file & AutomaticActivationBit));
}

// The colours that go with a level, in the order they are named to the user.
QStringList levelColourKeys()
{
    QStringList keys {QLatin1String(ParamKey::PoweronColourValue),
                      QLatin1String(ParamKey::SystemFailureColourValue)};
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene)
        keys.append(ParamKey::sceneColorValueKey(scene));
    return keys;
}

} // namespace

QStringList DeviceFileLoader::keepColoursTheUnitCannotShow(const DeviceData &device,
                                                           QVariantHash *values)
{
    int features = 0;
    ParamValue::toInt(device.value(QLatin1String(ParamKey::ColourTypeFeatures)), &features);
    QStringList leftOut;
    for (const QString &key : levelColourKeys()) {
        const auto colour = values->constFind(key);
        if (colour == values->constEnd() || ColourValue::unitCanShow(*colour, features))
            continue;
        values->remove(key);
        leftOut.append(key);
    }
    return leftOut;
}

DeviceFileLoader::DeviceFileLoader()
    : FileLoader(DeviceFile)
{ }

DeviceFileLoader::~DeviceFileLoader() = default;

void DeviceFileLoader::keepUnitsOwn(const DeviceData &unit, QVariantHash *values)
{
    for (const QString &key : unitOwnKeys())
        values->remove(key);
    const QString gearFeatures = QLatin1String(ParamKey::GearFeaturesStatus);
    if (!values->contains(gearFeatures))
        return;
    const QVariant merged
            = gearFeaturesWithSetting(unit.value(gearFeatures), values->value(gearFeatures));
    if (merged.isValid())
        values->insert(gearFeatures, merged);
    else
        values->remove(gearFeatures);
}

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

bool DeviceFileLoader::loadToDevice(const QSharedPointer<DeviceData> &device,
                                    QStringList *leftOutColours)
{
    m_refused.clear();
    if (leftOutColours)
        leftOutColours->clear();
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

    QJsonObject settings = content;
    for (const QString &key : unitOwnKeys())
        settings.remove(key);
    m_refused = ParamRange::refuse(&settings);
    QVariantHash values = ParamJson::fromJsonObject(settings);
    keepUnitsOwn(*device, &values);
    const QStringList leftOut = keepColoursTheUnitCannotShow(*device, &values);
    if (leftOutColours)
        *leftOutColours = leftOut;
    device->setParams(values);
    return true;
}
