#include "paramjson.h"

#include "paramvalue.h"

#include <QJsonArray>

bool ParamJson::toJson(const QVariant &value, UInt64Policy policy, QJsonValue *out)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Whole numbers read with QJsonValue::toVariant arrive as qlonglong; they are
        // numbers like any other and must not be dropped.
        *out = QJsonValue(value.toLongLong());
        return true;
    case QMetaType::ULongLong:
        if (policy == SkipUInt64)
            return false;
        // Through double, so that no value turns negative on the way.
        *out = QJsonValue(double(value.toULongLong()));
        return true;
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
