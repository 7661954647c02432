/*
 * Counts queued slot calls by filtering MetaCall events on a receiver, and loads resource pictures
 * as images.
 */
#include "helper_modal.h"

#include <QEvent>
#include <QPixmap>

QueuedCallCounter::QueuedCallCounter(QObject *receiver)
    : QObject(receiver)
{
    // The counter is the receiver's child, so it and its filter are destroyed with the receiver.
    receiver->installEventFilter(this);
}

bool QueuedCallCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MetaCall)
        ++count;
    // The event is only counted, never consumed, so the queued call still runs.
    return false;
}

QImage resourceImage(const QString &path)
{
    return QPixmap(path).toImage();
}
