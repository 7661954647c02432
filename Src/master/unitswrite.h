#ifndef UNITSWRITE_H
#define UNITSWRITE_H

// What a write to several units at once (a group, all units, the devices folder's target)
// carried, so that each unit's record can follow what the bus took: the window holds of a
// unit what the unit holds.

#include <QVariantHash>

class DeviceData;

struct UnitsWrite
{
    // Whole values, under their parameter keys.
    QVariantHash values;
    // The fade time and the fade rate, each alone (-1 when not sent): they share one stored
    // byte, whose other half stays each unit's own.
    int fadeTime = -1;
    int fadeRate = -1;

    bool isEmpty() const { return values.isEmpty() && fadeTime < 0 && fadeRate < 0; }

    // What a save of a group's or folder's parameter set sends to its units: with
    // basicValues the IEC 62386-102 settings, with partValues those of the device types.
    static UnitsWrite sentBy(const DeviceData &set, bool basicValues, bool partValues);
    // The same for a save at the operation level: all parameters, the basic page's or
    // one device type's page.
    static UnitsWrite sentAt(const DeviceData &set, int level);

    // Takes the values of the device types' settings out of this write and gives them: what
    // stays are the IEC 62386-102 settings, which a save writes first.
    UnitsWrite takeDeviceTypeValues();

    // Applies the write to one unit's record, for the keys the record holds (a unit never
    // read, or without the part a key belongs to, gains nothing). When the write was not
    // confirmed, the unit may or may not hold what it carried: those keys are forgotten
    // rather than kept at a value the unit may no longer have.
    void applyTo(DeviceData &unit, bool confirmed) const;
};

#endif // UNITSWRITE_H
