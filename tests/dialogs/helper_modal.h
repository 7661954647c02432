#ifndef HELPER_MODAL_H
#define HELPER_MODAL_H

// Drives the dialogs' modal runs from inside (modalwait.h), counts queued calls and loads
// resource pictures for the dialog tests.

#include "modalwait.h"

#include <QImage>
#include <QObject>
#include <QString>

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
