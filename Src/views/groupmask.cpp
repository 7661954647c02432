/*
 * Maps groups 0 to 31 onto four stored mask values of a device, one parameter key per eight
 * groups, and reads or changes single membership bits in them. A stored mask that is absent or not
 * an integer counts as 0.
 */
#include "groupmask.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/paramvalue.h"

namespace {

const char *const MaskKeys[] = {
        ParamKey::Group0To7,
        ParamKey::Group8To15,
        ParamKey::Group16To23,
        ParamKey::Group24To31,
};
constexpr int MaskKeyCount = int(sizeof(MaskKeys) / sizeof(MaskKeys[0]));
constexpr int GroupsPerMask = 8;
constexpr int MaskBits = 0xFF;

} // namespace

namespace GroupMask {

QString keyOf(int group)
{
    // Group 11 falls in slot 1, groups 8 to 15. The sign test is needed because -1 / 8 is 0 in
    // C++.
    const int slot = group / GroupsPerMask;
    if (group < 0 || slot >= MaskKeyCount)
        return QString();
    return QString::fromLatin1(MaskKeys[slot]);
}

int storedMask(const DeviceData &device, int group)
{
    const QString key = keyOf(group);
    if (key.isEmpty())
        return 0;
    int mask = 0;
    if (!ParamValue::toInt(device.value(key), &mask))
        return 0;
    return mask;
}

void store(DeviceData &device, int group, bool member)
{
    const QString key = keyOf(group);
    if (key.isEmpty())
        return;
    const int old = storedMask(device, group);
    device.setValue(key, member ? (old | bitOf(group)) : (old & ~bitOf(group)));
}

quint16 membership(const DeviceData &device)
{
    const uint low = uint(storedMask(device, 0)) & MaskBits;
    const uint high = uint(storedMask(device, GroupsPerMask)) & MaskBits;
    // Only groups 0 to 15 fit: the first mask becomes the low byte and the second the high byte.
    return quint16(low | (high << GroupsPerMask));
}

} // namespace GroupMask
