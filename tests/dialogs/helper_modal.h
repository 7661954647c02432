#ifndef HELPER_MODAL_H
#define HELPER_MODAL_H

// Drives the dialogs' modal runs from inside: the action runs once a modal dialog is shown.

#include <QImage>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Runs action on the active modal dialog as soon as there is one (polled from the event
// loop, so it works inside exec()). Gives up after timeoutMs.
void whenModalShown(std::function<void(QDialog *)> action, int timeoutMs = 5000);

// The picture of a resource, for comparing with what a label shows.
QImage resourceImage(const QString &path);

#endif // HELPER_MODAL_H
