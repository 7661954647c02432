/*
 * Builds from a group's or folder's parameter set the record of what one save sends to many units,
 * and later replays that record onto each unit's stored data. sentBy and sentAt choose the keys
 * that are present and sendable, split the shared fade byte into its two nibbles, and tie colours
 * to their levels. takeDeviceTypeValues moves the device-type values into a second write, so the
 * IEC 62386-102 settings can go out first. applyTo then keeps confirmed values and limits them as
 * a unit would, or blanks keys whose outcome is unknown.
 */
#include "unitswrite.h"

#include "loaderbus.h"
#include "operationlevel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/paramvalue.h"
#include "data/virtual102data.h"

#include <algorithm>

namespace {

constexpr int FadeTimeShift = 4;
constexpr int NibbleMask = 0x0F;
constexpr int MaskLevel = 255;
constexpr int HighestLevel = 254;
constexpr int ColourDeviceType = 8;

// The keys a save of several units never sends: the OEM identity names one unit.
bool neverSentToUnits(const QString &key)
{
    return key == QLatin1String(ParamKey::OemGtin)
            || key == QLatin1String(ParamKey::OemIdentifyNum);
}

// Returns fallback whenever the stored value cannot be read as an int, not only when the key is
// absent.
int storedInt(const DeviceData &data, const char *key, int fallback)
{
    int value = fallback;
    if (!ParamValue::toInt(data.value(QLatin1String(key)), &value))
        return fallback;
    return value;
}

// The level a unit keeps of a SET MAX LEVEL or SET MIN LEVEL: it holds each limit on its
// side of the other one (IEC 62386-102).
int keptMaxLevel(const DeviceData &unit, int sent)
{
    // MASK (255) for the maximum leaves the unit at 254; otherwise the maximum never drops below
    // the stored minimum, e.g. min 100 with 50 sent keeps 100.
    if (sent == MaskLevel)
        return HighestLevel;
    return std::max(sent, storedInt(unit, ParamKey::MinLevel, 0));
}

int keptMinLevel(const DeviceData &unit, int sent)
{
    const int physical = storedInt(unit, ParamKey::MinPhyLevel, 0);
    const int max = storedInt(unit, ParamKey::MaxLevel, HighestLevel);
    // Example: physical 85, max 200: 40 sent keeps 85, 254 keeps 200. If max is below physical,
    // the result is always max.
    return std::clamp(sent, std::min(physical, max), max);
}

// The IEC 62386-102 settings a save writes before the device types' own.
bool isBasicSetting(const QString &key)
{
    static const QStringList plain {
            QLatin1String(ParamKey::Group0To7),
            QLatin1String(ParamKey::Group8To15),
            QLatin1String(ParamKey::MaxLevel),
            QLatin1String(ParamKey::MinLevel),
            QLatin1String(ParamKey::FadeTimeRate),
            QLatin1String(ParamKey::ExtendFadeTime),
            QLatin1String(ParamKey::PoweronLevel),
            QLatin1String(ParamKey::PoweronColourValue),
            QLatin1String(ParamKey::SystemFailureLevel),
            QLatin1String(ParamKey::SystemFailureColourValue),
    };
    if (plain.contains(key))
        return true;
    // Each scene's level key and colour key both count as basic settings.
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene) {
        if (key == ParamKey::sceneLevelKey(scene) || key == ParamKey::sceneColorValueKey(scene))
            return true;
    }
    return false;
}

} // namespace

UnitsWrite UnitsWrite::sentBy(const DeviceData &set, bool basicValues, bool partValues)
{
    UnitsWrite write;
    const QVariantHash stored = set.params();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Skips absent values, values Virtual102Data does not send for this set, and the OEM
        // identity keys.
        if (!LoaderBus::isPresent(it.value()) || !Virtual102Data::sendsValue(set, it.key())
            || neverSentToUnits(it.key()))
            continue;
        if (isBasicSetting(it.key()) ? basicValues : partValues)
            write.values.insert(it.key(), it.value());
    }
    if (!basicValues)
        return write;

    const QString fadeKey = QLatin1String(ParamKey::FadeTimeRate);
    // The fade byte never goes out whole. Only the halves that sendsPart allows are sent, so the
    // other half stays as each unit has it.
    write.values.remove(fadeKey);
    if (LoaderBus::isPresent(stored.value(fadeKey))) {
        // Example: 0x73 gives fade time 7 and fade rate 3.
        const int fade = int(LoaderBus::toBits(stored.value(fadeKey)));
        if (Virtual102Data::sendsPart(set, fadeKey, QLatin1String(Virtual102Data::FadeTimePart)))
            write.fadeTime = (fade >> FadeTimeShift) & NibbleMask;
        if (Virtual102Data::sendsPart(set, fadeKey, QLatin1String(Virtual102Data::FadeRatePart)))
            write.fadeRate = fade & NibbleMask;
    }

    // A colour goes only with its level, and takes the level shown beside it along; on a set
    // of units without colour control the colours go nowhere.
    const bool colourSent = set.intList(QLatin1String(ParamKey::DeviceTypes))
                                    .contains(ColourDeviceType);
    QList<QPair<QString, QString>> rows {
            {QLatin1String(ParamKey::PoweronLevel), QLatin1String(ParamKey::PoweronColourValue)},
            {QLatin1String(ParamKey::SystemFailureLevel),
             QLatin1String(ParamKey::SystemFailureColourValue)},
    };
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene)
        rows.append({ParamKey::sceneLevelKey(scene), ParamKey::sceneColorValueKey(scene)});
    for (const auto &row : rows) {
        // Without device type 8, colour values are dropped but their levels stay.
        if (!colourSent) {
            write.values.remove(row.second);
            continue;
        }
        // The level goes out with its colour even if sendsValue left it out, provided the set
        // holds a level.
        if (write.values.contains(row.second) && LoaderBus::isPresent(stored.value(row.first)))
            write.values.insert(row.first, stored.value(row.first));
    }
    // These are removed only when basic values are sent, because the early return skips this step.
    write.values.remove(QLatin1String(ParamKey::CurColourValue));
    write.values.remove(QLatin1String(ParamKey::CurrentLevel));
    return write;
}

UnitsWrite UnitsWrite::sentAt(const DeviceData &set, int level)
{
    // BasicParameters sends only basic values, a device-type level sends only device-type values
    // with no fade halves, and AllParameters or QueryDeviceTypes send both.
    const bool basic
            = level == AllParameters || level == QueryDeviceTypes || level == BasicParameters;
    return sentBy(set, basic, level != BasicParameters);
}

UnitsWrite UnitsWrite::takeDeviceTypeValues()
{
    UnitsWrite taken;
    // erase returns the next iterator. The fade halves stay in this write, so the taken write has
    // none.
    for (auto it = values.begin(); it != values.end();) {
        if (isBasicSetting(it.key())) {
            ++it;
            continue;
        }
        taken.values.insert(it.key(), it.value());
        it = values.erase(it);
    }
    return taken;
}

void UnitsWrite::applyTo(DeviceData &unit, bool confirmed) const
{
    QVariantHash kept;
    const QString maxKey = QLatin1String(ParamKey::MaxLevel);
    const QString minKey = QLatin1String(ParamKey::MinLevel);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!unit.contains(it.key()))
            continue;
        QVariant value = it.value();
        int level = 0;
        // The unit sends its limits through each other, in the order the save sends them.
        if (confirmed && it.key() == maxKey && ParamValue::toInt(value, &level))
            value = uint(keptMaxLevel(unit, level));
        // An unconfirmed write turns every key it covers into a null value for the unit.
        kept.insert(it.key(), confirmed ? value : QVariant());
    }
    const QString fadeKey = QLatin1String(ParamKey::FadeTimeRate);
    if ((fadeTime >= 0 || fadeRate >= 0) && unit.contains(fadeKey)) {
        int own = 0;
        if (confirmed && ParamValue::toInt(unit.value(fadeKey), &own)) {
            // Example: the unit holds 0x52 and only fade time 7 was sent, giving 0x72.
            const int time = fadeTime >= 0 ? fadeTime : (own >> FadeTimeShift) & NibbleMask;
            const int rate = fadeRate >= 0 ? fadeRate : own & NibbleMask;
            kept.insert(fadeKey, uint(time << FadeTimeShift | rate));
        } else {
            kept.insert(fadeKey, QVariant());
        }
    }
    if (confirmed && kept.contains(minKey)) {
        // The maximum is written first so that keptMinLevel limits the new minimum by it.
        unit.setParams({{maxKey, kept.value(maxKey, unit.value(maxKey))}});
        int level = 0;
        if (ParamValue::toInt(kept.value(minKey), &level))
            kept.insert(minKey, uint(keptMinLevel(unit, level)));
        // The maximum is worked out again against the new minimum. Example: the unit has min 100
        // and physical 40, and the write sends max 80 and min 50. The loop gives max 100, the
        // minimum stays 50, and this step then restores max 80.
        if (values.contains(maxKey) && ParamValue::toInt(values.value(maxKey), &level)) {
            unit.setParams({{minKey, kept.value(minKey)}});
            kept.insert(maxKey, uint(keptMaxLevel(unit, level)));
        }
    }
    unit.setParams(kept);
}
