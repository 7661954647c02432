/*
 * Never rejects input: over-long text is trimmed to the byte limit, so the line edit always
 * accepts what it is left with.
 */
#include "utf8lengthvalidator.h"

#include "data/paramvalue.h"

Utf8LengthValidator::Utf8LengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{ }

QValidator::State Utf8LengthValidator::validate(QString &input, int &pos) const
{
    if (input.toUtf8().size() <= m_maxBytes)
        return Acceptable;
    const QString after = input.mid(pos);
    // room is the bytes left for the text before the cursor; with a limit of 10 and 4 bytes after
    // the cursor, 6 remain. A negative room cuts the whole text at its end.
    const int room = m_maxBytes - after.toUtf8().size();
    if (room < 0) {
        input = QString::fromUtf8(ParamValue::utf8Prefix(input, m_maxBytes));
        pos = qMin(pos, input.size());
        return Acceptable;
    }
    const QString before = QString::fromUtf8(ParamValue::utf8Prefix(input.left(pos), room));
    input = before + after;
    pos = before.size();
    return Acceptable;
}
