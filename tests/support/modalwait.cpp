/*
 * Runs test actions from inside modal event loops, either by polling a condition every 5 ms on a
 * timer owned by a context object or by catching a widget's next Show event. Each waiter fires at
 * most once and then deletes itself.
 */
#include "modalwait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

void whenReady(QObject *context, std::function<bool()> condition, std::function<void()> action,
               int timeoutMs)
{
    // The timer is a child of context, so it goes away with context even if the condition never
    // holds.
    auto *timer = new QTimer(context);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, condition, action]() {
        if (!condition()) {
            // Past the deadline the timer is stopped and deleted with a warning, and the action
            // never runs.
            if (deadline.hasExpired()) {
                qWarning("the awaited state was not reached");
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // Stopping and deleting the timer before the action runs keeps a nested event loop, such
        // as a dialog's exec(), from firing the action a second time.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

void whenModalShown(QObject *context, std::function<void(QDialog *)> action, int timeoutMs)
{
    auto modal = []() {
        // A modal widget that is not a QDialog gives null, which the condition treats as not
        // ready.
        return qobject_cast<QDialog *>(QApplication::activeModalWidget());
    };
    whenReady(
            context, [modal]() { return modal() && modal()->isVisible(); },
            [modal, action]() { action(modal()); }, timeoutMs);
}

namespace {

class ShowWatcher : public QObject
{
public:
    ShowWatcher(QWidget *widget, std::function<void()> action)
        : QObject(widget)
        , m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // m_action is cleared before the action runs, so only the first Show counts even if the
        // action shows the widget again.
        if (event->type() == QEvent::Show && m_action) {
            const std::function<void()> action = std::move(m_action);
            m_action = nullptr;
            deleteLater();
            action();
        }
        // Returning false lets the Show event still reach the widget.
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void whenShown(QWidget *widget, std::function<void()> action)
{
    new ShowWatcher(widget, std::move(action));
}
