#ifndef HELPER_MODAL_H
#define HELPER_MODAL_H

// Drives the dialogs' modal runs from inside: the action runs once a modal dialog is shown.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Runs action once condition holds, polled from the event loop (so it works inside exec()).
// Gives up with a warning after timeoutMs. The polling ends with context (the dialog under
// test), so it never outlives the test that started it.
void whenReady(QObject *context, std::function<bool()> condition, std::function<void()> action,
               int timeoutMs = 10000);

// Runs action on the active modal dialog as soon as there is one.
void whenModalShown(QObject *context, std::function<void(QDialog *)> action, int timeoutMs = 10000);

// Runs action when widget is next shown, before anything else happens to it.
void whenShown(QWidget *widget, std::function<void()> action);

// Counts the queued slot calls a receiver gets.
class QueuedCallCounter : public QObject
{
public:
    explicit QueuedCallCounter(QObject *receiver);
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The picture of a resource, for comparing with what a label shows.
QImage resourceImage(const QString &path);

#endif // HELPER_MODAL_H
