/*
 * Helpers the device pages share for reading stored values and handling spin-box keys.
 * unsignedValue turns a stored variant into an unsigned number, and endEditOnSpecialText is called
 * from a page's event filter so that Return on a box showing its special text does not store the
 * box's minimum.
 */
#include "pagevalues.h"

#include <QKeyEvent>
#include <QSpinBox>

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
    // A value that is present but negative or not numeric gives 0 rather than the default; a whole
    // number read back as the double 12.0 gives 12.
    if (ok && asDouble >= 0)
        return quint64(asDouble);
    return 0;
}

bool endEditOnSpecialText(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QSpinBox *>(watched);
    if (!box || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    const bool showsSpecialText = box->value() == box->minimum()
            && !box->specialValueText().isEmpty() && box->text() == box->specialValueText();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !showsSpecialText)
        return false;
    // The text is left as it is, and editingFinished still lets the page close the edit; returning
    // true keeps the box from reading its text back as a value.
    box->selectAll();
    emit box->editingFinished();
    return true;
}

} // namespace PageValue
