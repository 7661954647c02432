#include "helper_variant.h"

#include <QVariantList>

bool sameKindAndValue(const QVariant &actual, const QVariant &expected)
{
    if (actual.userType() != expected.userType())
        return false;
    if (expected.userType() != QMetaType::QVariantList)
        return actual == expected;
    const QVariantList a = actual.toList();
    const QVariantList e = expected.toList();
    if (a.size() != e.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!sameKindAndValue(a.at(i), e.at(i)))
            return false;
    }
    return true;
}
