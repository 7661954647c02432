/*
 * Tells whether two parameter tables describe the same unit. The GTIN and the identification
 * number are first turned into decimal text, then the device types into sorted lists. The first
 * pair that is known on both sides and differs gives OtherUnit at once. A number that is missing
 * or unreadable only keeps the answer from being SameUnit, while device types missing on either
 * side end the comparison as Unknown.
 */
#include "unitidentity.h"

#include "paramkeys.h"
#include "paramvalue.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace {

// A GTIN or serial number as decimal text; false when it is missing or not a number.
bool numberText(const QVariant &value, QString *out)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    // Text is trimmed before it is parsed, so the text " 0042" and the number 42 both become "42".
    const qulonglong number = value.userType() == QMetaType::QString
            ? value.toString().trimmed().toULongLong(&ok)
            : value.toULongLong(&ok);
    if (!ok)
        return false;
    *out = QString::number(number);
    return true;
}

// The device types in ascending order; false when missing or not a list of numbers.
bool sortedTypes(const QVariant &value, QList<int> *out)
{
    // Any other kind, including an invalid variant, gives false.
    if (value.userType() != QMetaType::QVariantList)
        return false;
    QList<int> types;
    for (const QVariant &element : value.toList()) {
        int type = 0;
        // One element that is not a number rejects the whole list.
        if (!ParamValue::toInt(element, &type))
            return false;
        types.append(type);
    }
    // Sorted so that [50, 8] and [8, 50] compare equal.
    std::sort(types.begin(), types.end());
    *out = types;
    return true;
}

} // namespace

UnitIdentity::Match UnitIdentity::compare(const QVariantHash &one, const QVariantHash &other)
{
    bool allKnown = true;
    // A number missing or unreadable on either side only clears allKnown, and the loop goes on to
    // the next key.
    for (const char *key : {ParamKey::Gtin, ParamKey::IdentifyNum}) {
        QString a;
        QString b;
        if (!numberText(one.value(QLatin1String(key)), &a)
            || !numberText(other.value(QLatin1String(key)), &b)) {
            allKnown = false;
            continue;
        }
        if (a != b)
            return OtherUnit;
    }
    QList<int> a;
    QList<int> b;
    // Without readable device types on both sides the answer is Unknown, even when both numbers
    // matched.
    if (!sortedTypes(one.value(QLatin1String(ParamKey::DeviceTypes)), &a)
        || !sortedTypes(other.value(QLatin1String(ParamKey::DeviceTypes)), &b))
        return Unknown;
    if (a != b)
        return OtherUnit;
    return allKnown ? SameUnit : Unknown;
}
