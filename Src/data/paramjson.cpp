#include "paramjson.h"

#include "paramvalue.h"

#include <QJsonArray>

#include <cmath>

namespace {

// The largest integer a double holds exactly together with all integers below it.
constexpr qint64 ExactInDouble = qint64(1) << 53;

} // namespace

bool ParamJson::toJson(const QVariant &value, UInt64Policy policy, QJsonValue *out)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        *out = QJsonValue(value.toLongLong());
        return true;
    case QMetaType::LongLong: {
        // Whole numbers read with QJsonValue::toVariant arrive as qlonglong; they are
        // numbers like any other and must not be dropped.
        const qint64 number = value.toLongLong();
        if (number >= -ExactInDouble && number <= ExactInDouble)
            *out = QJsonValue(number);
        else
            *out = QJsonValue(QString::number(number));
        return true;
    }
    case QMetaType::ULongLong: {
        if (policy == SkipUInt64)
            return false;
        const quint64 number = value.toULongLong();
        if (number <= quint64(ExactInDouble))
            *out = QJsonValue(double(number));
        else
            *out = QJsonValue(QString::number(number));
        return true;
    }
    case QMetaType::Double:
        *out = QJsonValue(value.toDouble());
        return true;
    case QMetaType::QVariantList: {
        QJsonArray array;
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            // An element that is no number in the int range is written as 0, as
            // QVariant::toInt would give, but without its overflow.
            int number = 0;
            ParamValue::toInt(element, &number);
            array.append(number);
        }
        *out = array;
        return true;
    }
    case QMetaType::QString:
        *out = QJsonValue(value.toString());
        return true;
    case QMetaType::Bool:
        // A switch the user set on a unit (the bus power supply, say): a file without it
        // would let the unit's next write fall back to whatever it holds.
        *out = QJsonValue(value.toBool());
        return true;
    default:
        return false;
    }
}

QVariant ParamJson::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return QVariant(value.toDouble());
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            list.append(QVariant(element.toDouble()));
        return list;
    }
    default:
        return QVariant();
    }
}

QJsonObject ParamJson::toJsonObject(const QVariantHash &params, UInt64Policy policy)
{
    QJsonObject object;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QJsonValue json;
        if (toJson(it.value(), policy, &json))
            object.insert(it.key(), json);
    }
    return object;
}

QVariantHash ParamJson::fromJsonObject(const QJsonObject &object)
{
    QVariantHash params;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QVariant value = fromJson(it.value());
        if (value.isValid())
            params.insert(it.key(), value);
    }
    return params;
}

quint64 ParamJson::toUInt64(const QVariant &value, bool *ok)
{
    bool converted = false;
    quint64 result = 0;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (value.toLongLong() >= 0) {
            result = quint64(value.toLongLong());
            converted = true;
        }
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        result = value.toULongLong();
        converted = true;
        break;
    case QMetaType::Double: {
        // 2^64 is the first double beyond the range.
        const double number = value.toDouble();
        if (std::isfinite(number) && number >= 0 && number < 18446744073709551616.0
            && std::floor(number) == number) {
            result = quint64(number);
            converted = true;
        }
        break;
    }
    case QMetaType::QString:
        result = value.toString().trimmed().toULongLong(&converted, 10);
        break;
    default:
        break;
    }
    if (ok)
        *ok = converted;
    return converted ? result : 0;
}
