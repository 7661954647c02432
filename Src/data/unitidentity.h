#ifndef UNITIDENTITY_H
#define UNITIDENTITY_H

// Tells whether two parameter tables describe the same unit: by its GTIN, its serial
// (identification) number and its device types, the things that stay with a unit whatever
// address it is given.

#include <QVariantHash>

namespace UnitIdentity {

enum Match {
    SameUnit,  // all three known on both sides and equal
    OtherUnit, // one of them known on both sides and different
    Unknown,   // none differs, but one side lacks one of them
};

// Numbers may be held as text (as read from the bus) or as numbers (a file edited by
// hand); device types in any order.
Match compare(const QVariantHash &one, const QVariantHash &other);

} // namespace UnitIdentity

#endif // UNITIDENTITY_H
