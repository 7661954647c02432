#ifndef BASEDIALOG_H
#define BASEDIALOG_H

// The base of the program's dialogs: a frameless top-level window that draws its own frame,
// is dragged by its title strip and resized at its borders, and gives the keyboard back to
// the window it was opened over when it closes.

#include <QDialog>
#include <QPointer>

class BaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BaseDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~BaseDialog() override;

protected:
    bool event(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

    // The common look of the dialogs: everything outside surface is transparent and surface
    // casts a soft shadow of the given blur radius.
    void installFrameLook(QWidget *surface, qreal blurRadius);

private:
    // Makes the window the dialog was opened over active again, if the closed dialog still
    // holds the activation.
    void giveActivationBack();
    void giveActivationBackLater();

    // The window that was active when the dialog was shown.
    QPointer<QWidget> m_openedOver;
};

#endif // BASEDIALOG_H
