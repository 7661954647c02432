#ifndef DEVICETYPES_H
#define DEVICETYPES_H

// The DALI device types the views tell apart, and their display names.

#include <QHash>
#include <QString>

namespace DeviceType {

constexpr int Led = 6;             // IEC 62386-207, LED modules
constexpr int Switching = 7;       // IEC 62386-208
constexpr int ColourControl = 8;   // IEC 62386-209
constexpr int BusPowerSupply = 49; // IEC 62386-250
constexpr int LuminaireInfo = 50;  // IEC 62386-251
constexpr int Energy = 51;         // IEC 62386-252
constexpr int Diagnostics = 52;    // IEC 62386-253

// Parts 250 to 253 mark a luminaire with a D4i-style interface.
inline bool isLuminairePart(int type)
{
    return type >= BusPowerSupply && type <= Diagnostics;
}

} // namespace DeviceType

// Display names of the device types that have one ("DT6", "Part 250", ...).
const QHash<int, QString> &deviceTypeNames();

#endif // DEVICETYPES_H
