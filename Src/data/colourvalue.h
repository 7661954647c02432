#ifndef COLOURVALUE_H
#define COLOURVALUE_H

// What a colour-control unit can take of a stored colour value: a list of the colour type
// (IEC 62386-209) and its values. Values may come from a file, so the list is never trusted.

#include <QVariant>

namespace ColourValue {

// Colour types, the first element of a colour value.
inline constexpr int TypeXy = 0x10;
inline constexpr int TypeTemperature = 0x20;
inline constexpr int TypePrimaryN = 0x40;
inline constexpr int TypeRgbwaf = 0x80;
inline constexpr int TypeMask = 0xFF; // no colour: the unit keeps its own

// Whether a unit reporting these colour type features (QUERY COLOUR TYPE FEATURES: bit 0 xy,
// bit 1 colour temperature, bits 2-4 the number of primaries, bits 5-7 the number of RGBWAF
// channels) can show the colour: MASK always; xy and colour temperature when the unit
// has them; primary levels and channel levels when it has at least as many primaries or
// channels as the value gives. A unit ignores a colour it cannot show and keeps its own.
bool unitCanShow(const QVariant &colour, int features);

} // namespace ColourValue

#endif // COLOURVALUE_H
