#ifndef MODALWAIT_H
#define MODALWAIT_H

// Drives modal runs from inside, for the tests of the widgets that open dialogs: the action
// runs once a dialog is shown, from the event loop that the dialog's exec() spins.

#include <QObject>

#include <functional>

class QDialog;
class QWidget;

// Runs action once condition holds, polled from the event loop (so it works inside exec()).
// Gives up with a warning after timeoutMs. The polling ends with context (the widget under
// test), so it never outlives the test that started it.
void whenReady(QObject *context, std::function<bool()> condition, std::function<void()> action,
               int timeoutMs = 10000);

// Runs action on the active modal dialog as soon as there is one.
void whenModalShown(QObject *context, std::function<void(QDialog *)> action, int timeoutMs = 10000);

// Runs action when widget is next shown, before anything else happens to it.
void whenShown(QWidget *widget, std::function<void()> action);

#endif // MODALWAIT_H
