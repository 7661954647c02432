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
    // Device files keep unsigned 64-bit values; project files leave them out.
    enum UInt64Policy { WriteUInt64, SkipUInt64 };

    // The JSON form of a stored value: integers and doubles become numbers, lists arrays of
    // integers, strings strings. False for kinds that files do not keep (bool, byte array,
    // and the like).
    static bool toJson(const QVariant &value, UInt64Policy policy, QJsonValue *out);
    // The stored form of a JSON value: a number becomes a double, an array a list of
    // doubles, a string a string. Invalid for true, false, null and objects.
    static QVariant fromJson(const QJsonValue &value);

    // Every convertible entry of the table, under its key.
    static QJsonObject toJsonObject(const QVariantHash &params, UInt64Policy policy);
    // Every convertible member of the object, under its key.
    static QVariantHash fromJsonObject(const QJsonObject &object);
};

#endif // PARAMJSON_H
