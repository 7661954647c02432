/*
 * Compares QVariants for the tests, either strictly by type and value or loosely with every
 * numeric kind taken as a double. Each public function passes itself to sameAs as the element
 * comparer, so nested lists follow the same rule at every depth.
 */
#include "helper_variant.h"

#include <QVariantList>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Same type and value, lists element by element as `same` compares them.
bool sameAs(const QVariant &actual, const QVariant &expected,
            bool (*same)(const QVariant &, const QVariant &))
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
        if (!same(a.at(i), e.at(i)))
            return false;
    }
    return true;
}

} // namespace

bool sameKindAndValue(const QVariant &actual, const QVariant &expected)
{
    return sameAs(actual, expected, sameKindAndValue);
}

bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // A numeric expectation accepts any numeric kind of equal value: 7u against 7.0 gives 7.0 ==
    // 7.0, while true or the text "7" fails isNumber.
    if (isNumber(expected))
        return isNumber(actual) && actual.toDouble() == expected.toDouble();
    return sameAs(actual, expected, sameValue);
}
