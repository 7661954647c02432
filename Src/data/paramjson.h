#ifndef PARAMJSON_H
#define PARAMJSON_H

// Moves parameter values between a device's table and the JSON of device and project files.
// Conversion goes by the stored kind, never through QJsonValue::fromVariant/toVariant.

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantHash>

class ParamJson
{
public:
    // Whether unsigned 64-bit values are written. Device and project files both keep them.
    enum UInt64Policy { WriteUInt64, SkipUInt64 };

    // The JSON form of a stored value: integers and doubles become numbers, lists arrays of
    // integers, strings strings, booleans true or false. A 64-bit integer that a JSON number (a double) cannot hold
    // exactly is written as its decimal text, so that it reads back exactly. False for
    // kinds that files do not keep (byte array, and the like).
    static bool toJson(const QVariant &value, UInt64Policy policy, QJsonValue *out);
    // The stored form of a JSON value: a number becomes a double, an array a list of
    // doubles, a string a string, true and false a bool. Invalid for null and objects.
    static QVariant fromJson(const QJsonValue &value);

    // Every convertible entry of the table, under its key.
    static QJsonObject toJsonObject(const QVariantHash &params, UInt64Policy policy);
    // Every convertible member of the object, under its key.
    static QVariantHash fromJsonObject(const QJsonObject &object);

    // A stored value read as an unsigned 64-bit number, whichever form a file gave it: an
    // integer, a whole non-negative double, or decimal text. ok is false (and the result 0)
    // for anything else.
    static quint64 toUInt64(const QVariant &value, bool *ok = nullptr);
};

#endif // PARAMJSON_H
