#include "pagevalues.h"

namespace PageValue {

quint64 unsignedValue(const QVariant &stored, quint64 defaultValue)
{
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    const quint64 value = stored.toULongLong(&ok);
    if (ok)
        return value;
    // Whole numbers read back from a file may arrive as doubles.
    const double asDouble = stored.toDouble(&ok);
    if (ok && asDouble >= 0)
        return quint64(asDouble);
    return 0;
}

} // namespace PageValue
