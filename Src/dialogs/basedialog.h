#ifndef BASEDIALOG_H
#define BASEDIALOG_H

// The base of the program's dialogs: a frameless top-level window that draws its own frame,
// is dragged by its title strip and resized at its borders.

#include <QDialog>

class BaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BaseDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~BaseDialog() override;

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

    // The common look of the dialogs: everything outside surface is transparent and surface
    // casts a soft shadow of the given blur radius.
    void installFrameLook(QWidget *surface, qreal blurRadius);
};

#endif // BASEDIALOG_H
