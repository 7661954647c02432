/*
 * Builds the name table once, on first call, and returns the same read-only hash every time; a
 * type missing from it, such as 0, has no display name.
 */
#include "devicetypes.h"

const QHash<int, QString> &deviceTypeNames()
{
    static const QHash<int, QString> names {
            {DeviceType::Led, QStringLiteral("DT6")},
            {DeviceType::Switching, QStringLiteral("DT7")},
            {DeviceType::ColourControl, QStringLiteral("DT8")},
            {DeviceType::BusPowerSupply, QStringLiteral("Part 250")},
            {DeviceType::LuminaireInfo, QStringLiteral("Part 251")},
            {DeviceType::Energy, QStringLiteral("Part 252")},
            {DeviceType::Diagnostics, QStringLiteral("Part 253")},
    };
    return names;
}
