#include "basedialog.h"

#include "framelessframe.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QWindow>

namespace {
const QColor ShadowColour(QStringLiteral("#444444"));
}

BaseDialog::BaseDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Owned by the dialog; on Windows nativeEvent does the same work instead.
    FramelessFrame::install(this, FrameHit::dialogRule);
}

BaseDialog::~BaseDialog() = default;

bool BaseDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (QWidget *active = QApplication::activeWindow(); active != this)
            m_openedOver = active;
        break;
    case QEvent::Hide:
        // Without a window manager, or with one that has not seen the dialog yet, nobody
        // else moves the activation away from a closed dialog.
        giveActivationBackLater();
        break;
    case QEvent::WindowActivate:
        // A dialog that a short bus job shows and closes again before the window manager has
        // mapped it still gets the window manager's activation afterwards: the keyboard would
        // then go to a window nobody sees.
        if (isHidden())
            giveActivationBackLater();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void BaseDialog::giveActivationBackLater()
{
    // Once the activation change under way has been delivered. Posted to the application
    // rather than to the dialog, whose own queued calls are the master's reports.
    QMetaObject::invokeMethod(
            qApp,
            [dialog = QPointer<BaseDialog>(this)]() {
                if (dialog)
                    dialog->giveActivationBack();
            },
            Qt::QueuedConnection);
}

void BaseDialog::giveActivationBack()
{
    QWindow *handle = windowHandle();
    const bool holdsActivation =
            isActiveWindow() || (handle && QGuiApplication::focusWindow() == handle);
    if (!isHidden() || !holdsActivation)
        return;
    QWindow *owner = nullptr;
    for (QWidget *candidate : {m_openedOver.data(), parentWidget()}) {
        if (candidate && candidate->window()->isVisible() && candidate->window()->windowHandle()) {
            owner = candidate->window()->windowHandle();
            break;
        }
    }
    if (!owner)
        return;

    // Qt activates the transient parent of the focused window by focusing it directly, which
    // changes nothing where the window manager left the focus on that parent all along: for
    // this request the closed dialog is nobody's transient, so that the window manager is
    // asked and Qt hears of the activation.
    QWindow *transientParent = handle ? handle->transientParent() : nullptr;
    if (handle)
        handle->setTransientParent(nullptr);
    owner->requestActivate();
    if (handle)
        handle->setTransientParent(transientParent);
}

bool BaseDialog::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    if (FramelessFrame::handleWindowsMessage(message, result, FrameHit::dialogRule))
        return true;
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

void BaseDialog::installFrameLook(QWidget *surface, qreal blurRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(ShadowColour);
    shadow->setBlurRadius(blurRadius);
    surface->setGraphicsEffect(shadow);
}
