#ifndef UTF8LENGTHVALIDATOR_H
#define UTF8LENGTHVALIDATOR_H

// Keeps a line edit's text within the UTF-8 bytes of the memory-bank field it goes to, so
// that the box shows what the unit will hold: what does not fit whole is not taken in.

#include <QValidator>

class Utf8LengthValidator : public QValidator
{
    Q_OBJECT

public:
    Utf8LengthValidator(int maxBytes, QObject *parent = nullptr);

    // Cuts what was just put in before the cursor (typed, pasted or chosen through an
    // input method) to the room left beside the text after it, between two characters, as
    // a line edit's maximum length does; text set as a whole is cut at its end.
    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes;
};

#endif // UTF8LENGTHVALIDATOR_H
