#ifndef GROUPMASK_H
#define GROUPMASK_H

// A device's DALI group membership as it is stored in its parameters: group n is bit n mod 8
// of the mask under the n / 8-th of the keys "group0-7", "group8-15", "group16-23", ...

#include <QString>

class DeviceData;

namespace GroupMask {

// The groups a DALI bus offers.
constexpr int GroupCount = 16;

// The parameter key that holds the bit of the group; empty beyond the stored keys.
QString keyOf(int group);
// The bit of the group within the mask under keyOf(group).
inline int bitOf(int group)
{
    return 1 << (group % 8);
}
// The mask stored under keyOf(group); 0 when absent or not a number.
int storedMask(const DeviceData &device, int group);
// Sets or clears the group's bit in the stored mask.
void store(DeviceData &device, int group, bool member);
// Groups 0 to 15, bit n for group n.
quint16 membership(const DeviceData &device);

} // namespace GroupMask

#endif // GROUPMASK_H
