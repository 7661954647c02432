#ifndef PARAMVALUE_H
#define PARAMVALUE_H

// Checked conversions of stored parameter values. Values may come from a file, so a reader
// must never trust their kind or range.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ParamValue {

// The value as an int when it is a number (an integer kind, or a finite double, rounded as
// QVariant::toInt rounds) within the int range; false otherwise, leaving out untouched.
bool toInt(const QVariant &value, int *out);

// The text's UTF-8 bytes, as many whole characters as fit in maxBytes: a memory-bank field
// never holds part of a character.
QByteArray utf8Prefix(const QString &text, int maxBytes);

} // namespace ParamValue

#endif // PARAMVALUE_H
