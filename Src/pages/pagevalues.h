#ifndef PAGEVALUES_H
#define PAGEVALUES_H

// Codes of the standard that the device pages show or store, and the fixed texts they show
// for them; spelled once here so the pages read as what they mean.

#include <QString>
#include <QVariant>

#include <cstdint>

class QEvent;
class QObject;

namespace PageValue {

// IEC 62386-102 and -209 codes.
inline constexpr int MaskLevel = 255;
inline constexpr int ColourTypeTc = 0x20;
inline constexpr int ColourTypeMask = 0xFF;
inline constexpr int TcMask = 0xFFFF;
inline constexpr int ColourDeviceType = 8;

// The colour value that stands for no colour, as a missing colour key reads.
inline QVariantList maskColour()
{
    return {ColourTypeMask, TcMask};
}

// Fixed texts (not translated).
inline constexpr char MaskText[] = "MASK";
inline constexpr char TMaskText[] = "TMASK";
inline constexpr char YesText[] = "Yes";
inline constexpr char NoText[] = "No";
// Shown for what a unit reports of itself while it has not been read from the unit.
inline constexpr char NotReadText[] = "-";

// The all-ones value of a field of the given width (MASK) and the value one below (TMASK).
constexpr quint64 maskOf(int bits)
{
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}
constexpr quint64 tmaskOf(int bits)
{
    return maskOf(bits) - 1;
}

// A stored number read as unsigned; missing or unreadable values give the default.
quint64 unsignedValue(const QVariant &stored, quint64 defaultValue);

// Return makes a spin box take its text again and report its value, even an unchanged one.
// A special text reads back as the box's minimum, which is not what the text stands for
// (a MASK or TMASK code, "not specified", a value out of the box's range or not read yet).
// Nothing was changed, so Return on a spin box showing its special text only ends the
// edit: true when the event was such a Return and has been dealt with. For the event
// filter of a page watching its spin boxes.
bool endEditOnSpecialText(QObject *watched, QEvent *event);

// Six significant digits, trailing zeros dropped, as measured values are printed.
inline QString generalNumber(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace PageValue

#endif // PAGEVALUES_H
