#ifndef PARAMVALUE_H
#define PARAMVALUE_H

// Checked conversions of stored parameter values. Values may come from a file, so a reader
// must never trust their kind or range.

#include <QVariant>

namespace ParamValue {

// The value as an int when it is a number (an integer kind, or a finite double, rounded as
// QVariant::toInt rounds) within the int range; false otherwise, leaving out untouched.
bool toInt(const QVariant &value, int *out);

} // namespace ParamValue

#endif // PARAMVALUE_H
