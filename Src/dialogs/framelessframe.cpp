#include "framelessframe.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <windowsx.h>
#endif

FramelessFrame *FramelessFrame::install(QWidget *window, FrameHit::Rule rule)
{
#ifdef Q_OS_WIN
    Q_UNUSED(window)
    Q_UNUSED(rule)
    return nullptr;
#else
    return new FramelessFrame(window, std::move(rule));
#endif
}

FramelessFrame::FramelessFrame(QWidget *window, FrameHit::Rule rule)
    : QObject(window)
    , m_window(window)
    , m_rule(std::move(rule))
{
    // The mouse events of the whole window pass through its QWindow before any child
    // widget sees them; the widget itself is watched only to follow that QWindow, which is
    // created at the first show and replaced when the window flags change.
    m_window->installEventFilter(this);
    watchWindowHandle();
}

FramelessFrame::~FramelessFrame()
{
    if (m_handle)
        m_handle->removeEventFilter(this);
}

int FramelessFrame::platformTopBorder()
{
#ifdef Q_OS_WIN
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, FALSE,
                       0);
    return -frame.top;
#else
    // Without a platform frame the top band is as wide as the other borders.
    return FrameHit::ResizeBand;
#endif
}

FrameHit::Code FramelessFrame::hitTest(const QPoint &globalPoint) const
{
    const FrameRect rect = FrameRect::fromQRect(m_window->frameGeometry());
    const FrameHit::Code code = m_rule(rect, globalPoint, platformTopBorder());
    const Qt::Edges edges = FrameHit::edges(code);
    if (!edges)
        return code;

    // A fixed dimension cannot be dragged; say so before the user tries.
    Qt::Edges usable = edges;
    if (m_window->minimumWidth() == m_window->maximumWidth())
        usable &= ~(Qt::LeftEdge | Qt::RightEdge);
    if (m_window->minimumHeight() == m_window->maximumHeight())
        usable &= ~(Qt::TopEdge | Qt::BottomEdge);
    if (usable == edges)
        return code;
    if (usable == Qt::LeftEdge)
        return FrameHit::Left;
    if (usable == Qt::RightEdge)
        return FrameHit::Right;
    if (usable == Qt::TopEdge)
        return FrameHit::Top;
    if (usable == Qt::BottomEdge)
        return FrameHit::Bottom;
    return FrameHit::Unhandled;
}

void FramelessFrame::watchWindowHandle()
{
    QWindow *handle = m_window->windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    m_drag = Drag::None;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool FramelessFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
            watchWindowHandle();
            break;
        case QEvent::Hide:
            m_drag = Drag::None;
            restoreCursor();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched != m_handle)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return pressed(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return moved(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return released(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        return doubleClicked(static_cast<QMouseEvent *>(event));
    case QEvent::Leave:
        if (m_drag == Drag::None)
            restoreCursor();
        break;
    default:
        break;
    }
    return false;
}

bool FramelessFrame::pressed(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag != Drag::None)
        return false;

    const FrameHit::Code code = hitTest(event->globalPos());
    const Qt::Edges edges = FrameHit::edges(code);
    if (code != FrameHit::Caption && !edges)
        return false; // client area: the widgets get the press

    m_pressPoint = event->globalPos();
    m_startGeometry = edges ? m_window->geometry() : m_window->frameGeometry();
    if (!edges && m_doubleClickMaximises) {
        // A move handed to the window manager takes the mouse away from the window, which
        // would then never see the second click of a double-click: it starts only once the
        // mouse moves.
        m_drag = Drag::Pending;
        return true;
    }
    startDrag(edges);
    return true;
}

void FramelessFrame::startDrag(Qt::Edges edges)
{
    // The window manager moves and resizes best (snapping, screen edges); only where it
    // declines does the window follow the mouse by itself.
    const bool system = edges ? m_handle->startSystemResize(edges) : m_handle->startSystemMove();
    m_drag = system ? Drag::None : edges ? Drag::Resize : Drag::Move;
    m_edges = edges;
}

bool FramelessFrame::moved(QMouseEvent *event)
{
    if (m_drag != Drag::None) {
        if (!(event->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (a grab ended): the drag is over.
            m_drag = Drag::None;
            return false;
        }
        if (m_drag == Drag::Pending) {
            if ((event->globalPos() - m_pressPoint).manhattanLength()
                < QApplication::startDragDistance()) {
                return true;
            }
            startDrag({});
            if (m_drag == Drag::None)
                return true;
        }
        dragTo(event->globalPos());
        return true;
    }
    if (event->buttons() == Qt::NoButton)
        showCursorFor(hitTest(event->globalPos()));
    return false;
}

bool FramelessFrame::released(QMouseEvent *event)
{
    if (m_drag == Drag::None || event->button() != Qt::LeftButton)
        return false;
    if (m_drag != Drag::Pending)
        dragTo(event->globalPos());
    m_drag = Drag::None;
    return true;
}

bool FramelessFrame::doubleClicked(QMouseEvent *event)
{
    if (!m_doubleClickMaximises || event->button() != Qt::LeftButton
        || hitTest(event->globalPos()) != FrameHit::Caption) {
        return false;
    }
    m_drag = Drag::None;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
    return true;
}

void FramelessFrame::dragTo(const QPoint &globalPoint)
{
    // A window left where it is keeps its state: a click on the caption of a maximised window
    // must not restore it.
    const QPoint delta = globalPoint - m_pressPoint;
    if (m_drag == Drag::Move) {
        const QPoint target = m_startGeometry.topLeft() + delta;
        if (target != m_window->frameGeometry().topLeft())
            m_window->move(target);
        return;
    }

    // Resize: the dragged edges follow the mouse within the window's size limits, the
    // opposite edges stay where they were.
    const QSize minimum = m_window->minimumSize();
    const QSize maximum = m_window->maximumSize();
    QRect rect = m_startGeometry;
    if (m_edges & Qt::LeftEdge) {
        const int width = qBound(minimum.width(), rect.width() - delta.x(), maximum.width());
        rect.setLeft(rect.right() + 1 - width);
    } else if (m_edges & Qt::RightEdge) {
        rect.setWidth(qBound(minimum.width(), rect.width() + delta.x(), maximum.width()));
    }
    if (m_edges & Qt::TopEdge) {
        const int height = qBound(minimum.height(), rect.height() - delta.y(), maximum.height());
        rect.setTop(rect.bottom() + 1 - height);
    } else if (m_edges & Qt::BottomEdge) {
        rect.setHeight(qBound(minimum.height(), rect.height() + delta.y(), maximum.height()));
    }
    if (rect != m_window->geometry())
        m_window->setGeometry(rect);
}

void FramelessFrame::showCursorFor(FrameHit::Code code)
{
    Qt::CursorShape shape;
    switch (code) {
    case FrameHit::Left:
    case FrameHit::Right:
        shape = Qt::SizeHorCursor;
        break;
    case FrameHit::Top:
    case FrameHit::Bottom:
        shape = Qt::SizeVerCursor;
        break;
    case FrameHit::TopLeft:
    case FrameHit::BottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case FrameHit::TopRight:
    case FrameHit::BottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
    default:
        restoreCursor();
        return;
    }
    if (!m_cursorShown) {
        // Keep a cursor the window set for itself, to give it back off the border.
        m_hadOwnCursor = m_window->testAttribute(Qt::WA_SetCursor);
        m_ownCursor = m_window->cursor().shape();
        m_cursorShown = true;
    }
    m_window->setCursor(shape);
}

void FramelessFrame::restoreCursor()
{
    if (!m_cursorShown)
        return;
    m_cursorShown = false;
    if (m_hadOwnCursor)
        m_window->setCursor(m_ownCursor);
    else
        m_window->unsetCursor();
}

#ifdef Q_OS_WIN
bool FramelessFrame::handleWindowsMessage(void *message, long *result, const FrameHit::Rule &rule)
{
    const MSG *msg = static_cast<const MSG *>(message);
    switch (msg->message) {
    case WM_NCCALCSIZE:
        // The whole window is client area: the platform draws no frame.
        *result = 0;
        return true;
    case WM_NCHITTEST: {
        RECT rect;
        if (!GetWindowRect(msg->hwnd, &rect))
            return false;
        const FrameRect window {rect.left, rect.top, rect.right, rect.bottom};
        const QPoint point(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
        const FrameHit::Code code = rule(window, point, platformTopBorder());
        if (code == FrameHit::Unhandled)
            return false;
        *result = code;
        return true;
    }
    default:
        return false;
    }
}
#endif
