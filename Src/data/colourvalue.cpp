/*
 * Checks a stored colour value, a list whose first element is the colour type, against the colour
 * type features a unit reports, taking the primary and channel counts out of their bit fields.
 */
#include "colourvalue.h"

#include "paramvalue.h"

namespace {

constexpr int FeatureXy = 0x01;
constexpr int FeatureTemperature = 0x02;
constexpr int PrimariesShift = 2;
constexpr int ChannelsShift = 5;
constexpr int CountMask = 0x07;

} // namespace

namespace ColourValue {

bool unitCanShow(const QVariant &colour, int features)
{
    if (colour.userType() != QMetaType::QVariantList)
        return false;
    const QVariantList list = colour.toList();
    int type = 0;
    if (list.isEmpty() || !ParamValue::toInt(list.first(), &type))
        return false;
    // The elements after the type are the values: for features 0x4C, primaries is (0x4C >> 2) & 7
    // = 3, so a primary value with three values fits and one with four does not.
    const int values = list.size() - 1;
    const int primaries = (features >> PrimariesShift) & CountMask;
    const int channels = (features >> ChannelsShift) & CountMask;
    switch (type) {
    case TypeMask:
        return true;
    case TypeXy:
        return features & FeatureXy;
    case TypeTemperature:
        return features & FeatureTemperature;
    case TypePrimaryN:
        return primaries > 0 && values <= primaries;
    case TypeRgbwaf:
        return channels > 0 && values <= channels;
    default:
        return false;
    }
}

} // namespace ColourValue
