#ifndef TYPEDENTRY_H
#define TYPEDENTRY_H

// Tells a number the user typed into a box from the numbers the program writes there: a box
// the keyboard only passed through, or left as the program filled it, holds nothing to send.

#include <QObject>

#include <functional>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QSpinBox;

class TypedEntry : public QObject
{
    Q_OBJECT

public:
    // Watches the box for as long as the box lives.
    explicit TypedEntry(QSpinBox *box);
    explicit TypedEntry(QDoubleSpinBox *box);

    // Runs the program's own change of the box: it is not the user's, and what the user had
    // typed there is gone with it.
    void write(const std::function<void()> &change);
    // Whether the user changed the box since it was last written or asked; an edit is
    // answered once, so a box left after Return has nothing more to send.
    bool takeTyped();

private:
    void watchKeys(QAbstractSpinBox *box);
    void changed();

    bool m_writing = false;
    bool m_typed = false;
};

#endif // TYPEDENTRY_H
