#ifndef MESSAGEDIALOG_H
#define MESSAGEDIALOG_H

// The program's message box: a state picture, a title and a read-only message above a row
// of standard buttons, in the frameless dialog frame.

#include "basedialog.h"

#include <QDialogButtonBox>

class Ui_MessageDialog;

class MessageDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The pictures a message can carry: notices and failures both show the warning sign.
    enum MessageType { Notice = 0, Failure = 1, Success = 2, Lamp = 3 };

    explicit MessageDialog(QWidget *parent = nullptr);
    ~MessageDialog() override;

    // Shows the message modally and returns the dialog's result: QDialog::Accepted when an
    // accepting button closed it, QDialog::Rejected for a rejecting button, the close button
    // or Escape. A type outside MessageType keeps the picture shown so far.
    int showMessage(QDialogButtonBox::StandardButtons buttons, int type, const QString &title,
                    const QString &text);

private slots:
    void on_CloseButton_clicked();

private:
    Ui_MessageDialog *ui;
};

#endif // MESSAGEDIALOG_H
