#include "sequenceentry.h"

#include <QJsonValue>
#include <QtMath>

#include <cmath>
#include <limits>

namespace {

// Whole numbers beyond this are not exact in a JSON number anyway.
constexpr double LargestExactInteger = 9007199254740992.0; // 2^53

constexpr quint32 Mask16 = 0xFFFF;
constexpr quint32 Mask24 = 0xFFFFFF;

} // namespace

namespace SequenceEntry {

qint64 integer(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!qIsFinite(number))
        return 0;
    return qint64(qBound(-LargestExactInteger, number, LargestExactInteger));
}

QString text(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toString();
}

bool flag(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toBool();
}

bool is24Bit(const QJsonObject &entry)
{
    return integer(entry, CommandBit) != Frame16;
}

quint32 frame(const QJsonObject &entry)
{
    return quint32(quint64(integer(entry, Code)) & (is24Bit(entry) ? Mask24 : Mask16));
}

bool sendableFrame(const QJsonObject &entry, quint32 *frame)
{
    const QJsonValue code = entry.value(QLatin1String(Code));
    if (!code.isDouble())
        return false;
    const double number = code.toDouble();
    const quint32 largest = is24Bit(entry) ? Mask24 : Mask16;
    // Also false for NaN, which compares false with everything.
    if (!(number >= 0 && number <= largest) || std::floor(number) != number)
        return false;
    if (frame)
        *frame = quint32(number);
    return true;
}

int delayMs(const QJsonObject &entry)
{
    return int(qBound<qint64>(0, integer(entry, Delay), std::numeric_limits<int>::max()));
}

} // namespace SequenceEntry
