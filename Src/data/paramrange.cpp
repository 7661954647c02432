#include "paramrange.h"

#include "colourvalue.h"
#include "paramkeys.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// No value beyond the range is taken.
constexpr double NoOther = std::numeric_limits<double>::quiet_NaN();

enum class Kind {
    Number,       // a whole number within [min, max]
    NumberOrText, // the same, or its decimal text (wide numbers are written so)
    Real,         // any number within [min, max]
    Text,         // text of any length: the writer takes what fits its field
    Flag,         // true or false, or the number 0 or 1
    Colour,       // a colour value: a colour type byte, then 16-bit values
};

struct Range
{
    Kind kind = Kind::Number;
    double min = 0;
    double max = 0;
    // A value beyond [min, max] that the program itself stores under the key, or NoOther.
    double other = NoOther;
};

constexpr double Byte = 255;
constexpr double Word = 65535;
constexpr double Bits24 = 16777215;
constexpr double Bits32 = 4294967295.0;
// A colour-temperature limit whose read failed is kept as all 32 bits set.
constexpr double FailedLimit = Bits32;
// The luminaire page keeps a field set to "unknown" as -1, which the write sends as all
// ones, the field's MASK.
constexpr double Unknown = -1;
// What a group's set holds for a light distribution type not given; the unit's field is one
// byte, and the write leaves it as the unit has it.
constexpr double GroupNotGiven = 65535;

// The settings a write sends to a unit, each with what its frame or memory-bank field holds.
// What only describes a unit (its identity, readings and counters) is never sent, so it is
// not checked here.
const QHash<QString, Range> &ranges()
{
    static const QHash<QString, Range> table = [] {
        QHash<QString, Range> t;
        const auto add = [&t](const char *key, Kind kind, double max = 0, double min = 0) {
            t.insert(QLatin1String(key), {kind, min, max});
        };
        for (const char *key :
             {ParamKey::Group0To7, ParamKey::Group8To15, ParamKey::MinLevel, ParamKey::MaxLevel,
              ParamKey::PoweronLevel, ParamKey::SystemFailureLevel, ParamKey::FadeTimeRate,
              ParamKey::ExtendFadeTime, ParamKey::FastFadeTime, ParamKey::GearFeaturesStatus,
              ParamKey::LampManufactureWW, ParamKey::LampLife, ParamKey::LampInternalTemperature}) {
            add(key, Kind::Number, Byte);
        }
        for (const char *key : {ParamKey::LampManufactureYY, ParamKey::Cri})
            add(key, Kind::Number, Byte, Unknown);
        add(ParamKey::DimmingCurve, Kind::Number, 1);
        for (const char *key : {ParamKey::MinNomialAC, ParamKey::MaxNomialAC, ParamKey::Cct,
                                ParamKey::LampRatedStartCnt}) {
            add(key, Kind::NumberOrText, Word);
        }
        for (const char *key : {ParamKey::NomialInputPower, ParamKey::MinLevelPower})
            add(key, Kind::NumberOrText, Word, Unknown);
        // One byte in bank 1.
        t.insert(QLatin1String(ParamKey::LightDistributionType),
                 {Kind::NumberOrText, Unknown, Byte, GroupNotGiven});
        add(ParamKey::NomialLightOut, Kind::NumberOrText, Bits24, Unknown);
        add(ParamKey::LampStartCntResettable, Kind::NumberOrText, Bits24);
        // The diagnostics page keeps its edit of the resettable on time as a double.
        add(ParamKey::LampOnTimeResettable, Kind::Real, Bits32);
        for (const char *key : {ParamKey::ColourTcCoolest, ParamKey::ColourTcWarmest,
                                ParamKey::ColourTcPhyCoolest, ParamKey::ColourTcPhyWarmest}) {
            add(key, Kind::NumberOrText, FailedLimit);
        }
        // A text longer than its field goes out cut between two characters, and a file keeps
        // it whole: the page held it so before it counted bytes.
        add(ParamKey::LuminaireColor, Kind::Text);
        add(ParamKey::LuminaireIdentificatiion, Kind::Text);
        add(ParamKey::BusPowerStatus, Kind::Flag);
        for (const char *key : {ParamKey::PoweronColourValue, ParamKey::SystemFailureColourValue})
            add(key, Kind::Colour);
        for (int scene = 0; scene < ParamKey::SceneCount; ++scene) {
            t.insert(ParamKey::sceneLevelKey(scene), {Kind::Number, 0, Byte});
            t.insert(ParamKey::sceneColorValueKey(scene), {Kind::Colour, 0, 0});
        }
        return t;
    }();
    return table;
}

bool wholeWithin(double number, double min, double max)
{
    return std::isfinite(number) && std::floor(number) == number && number >= min
            && number <= max;
}

bool numberWithin(const QJsonValue &value, double min, double max)
{
    return value.isDouble() && wholeWithin(value.toDouble(), min, max);
}

bool decimalWithin(const QJsonValue &value, double min, double max)
{
    if (!value.isString())
        return false;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
    return ok && double(number) >= min && double(number) <= max;
}

} // namespace

bool ParamRange::accepts(const QString &key, const QJsonValue &value)
{
    const auto found = ranges().constFind(key);
    if (found == ranges().constEnd())
        return true;
    const Range &range = found.value();
    switch (range.kind) {
    case Kind::Number:
        return numberWithin(value, range.min, range.max)
                || numberWithin(value, range.other, range.other);
    case Kind::NumberOrText:
        return numberWithin(value, range.min, range.max)
                || decimalWithin(value, range.min, range.max)
                || numberWithin(value, range.other, range.other)
                || decimalWithin(value, range.other, range.other);
    case Kind::Real:
        return value.isDouble() && value.toDouble() >= range.min
                && value.toDouble() <= range.max;
    case Kind::Text:
        return value.isString();
    case Kind::Flag:
        return value.isBool() || numberWithin(value, 0, 1);
    case Kind::Colour: {
        if (!value.isArray() || value.toArray().isEmpty())
            return false;
        const QJsonArray list = value.toArray();
        if (!numberWithin(list.first(), 0, Byte))
            return false;
        // RGBWAF channel levels are single bytes; the other colour values 16 bits.
        const double limit = list.first().toInt() == ColourValue::TypeRgbwaf ? Byte : Word;
        return std::all_of(list.begin() + 1, list.end(),
                           [limit](const QJsonValue &v) { return numberWithin(v, 0, limit); });
    }
    }
    return false;
}

QStringList ParamRange::refuse(QJsonObject *object)
{
    QStringList refused;
    for (auto it = object->begin(); it != object->end();) {
        if (accepts(it.key(), it.value())) {
            ++it;
        } else {
            refused.append(it.key());
            it = object->erase(it);
        }
    }
    std::sort(refused.begin(), refused.end());
    return refused;
}
