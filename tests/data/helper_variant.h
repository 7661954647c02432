#ifndef HELPER_VARIANT_H
#define HELPER_VARIANT_H

// Comparison of stored parameter values by kind as well as value: a whole number that
// comes back as a double or a qlonglong is a different value to the readers of the table.

#include <QVariant>

// Same type and value; lists element by element.
bool sameKindAndValue(const QVariant &actual, const QVariant &expected);

// The same value as readers of the table take it after a file: numbers by value whatever
// their kind (a file brings them back as doubles), texts, true and false, and lists element
// by element. A number never equals its text, nor a bool.
bool sameValue(const QVariant &actual, const QVariant &expected);

#endif // HELPER_VARIANT_H
