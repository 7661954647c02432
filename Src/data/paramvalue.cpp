#include "paramvalue.h"

#include <cmath>
#include <limits>

namespace {

// The top two bits of a byte inside a UTF-8 character, after its first byte.
constexpr quint8 Utf8ContinuationMask = 0xC0;
constexpr quint8 Utf8Continuation = 0x80;

} // namespace

namespace ParamValue {

bool toInt(const QVariant &value, int *out)
{
    switch (value.userType()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<int>::max()))
            return false;
        *out = int(v);
        return true;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const qlonglong v = value.toLongLong();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        *out = int(v);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min()
            || d > std::numeric_limits<int>::max())
            return false;
        *out = int(qRound64(d)); // rounds as QVariant::toInt does
        return true;
    }
    default:
        return false;
    }
}

QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // A continuation byte at the cut belongs to a character that would not fit whole.
    int end = qMax(maxBytes, 0);
    while (end > 0 && (quint8(bytes.at(end)) & Utf8ContinuationMask) == Utf8Continuation)
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace ParamValue
