#include "typedentry.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

TypedEntry::TypedEntry(QSpinBox *box)
    : QObject(box)
{
    // The value's changes cover the arrow keys and the wheel as well as typing.
    connect(box, &QSpinBox::textChanged, this, &TypedEntry::changed);
    watchKeys(box);
}

TypedEntry::TypedEntry(QDoubleSpinBox *box)
    : QObject(box)
{
    connect(box, &QDoubleSpinBox::textChanged, this, &TypedEntry::changed);
    watchKeys(box);
}

void TypedEntry::watchKeys(QAbstractSpinBox *box)
{
    // A number typed over the one shown, the same again, changes no value but is typed all the
    // same: the user means it for the unit.
    if (QLineEdit *edit = box->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::textEdited, this, [this]() { m_typed = true; });
}

void TypedEntry::write(const std::function<void()> &change)
{
    // A write may set off another (a slider pulled back into its range redraws the box).
    const bool outer = m_writing;
    m_writing = true;
    change();
    m_writing = outer;
    m_typed = false;
}

bool TypedEntry::takeTyped()
{
    const bool typed = m_typed;
    m_typed = false;
    return typed;
}

void TypedEntry::changed()
{
    if (!m_writing)
        m_typed = true;
}
