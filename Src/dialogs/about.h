#ifndef ABOUT_H
#define ABOUT_H

// The about box: the program's mark and version, the support address that opens a feedback
// mail, the copyright line and the licence notices of the libraries the program uses.

#include "basedialog.h"

class Ui_About;

class About : public BaseDialog
{
    Q_OBJECT

public:
    // The feedback mail goes to this address; the licence notices are read from this path,
    // relative to the folder the program was started from.
    static const QString SupportAddress;
    static const QString LicencePath;

    explicit About(QWidget *parent = nullptr);
    ~About() override;

    // The mail link the support address opens: its subject and body are fixed.
    static QUrl feedbackMailUrl();

private slots:
    void on_EmailLink_clicked();
    void on_CloseButton_clicked();
    void on_ReferenceLibInfo_clicked();

private:
    Ui_About *ui;
};

#endif // ABOUT_H
