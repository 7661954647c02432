#ifndef FRAMELESSFRAME_H
#define FRAMELESSFRAME_H

// Moves and resizes a frameless top-level window from its own hit-test rule. On Windows the
// window answers the platform's non-client messages (handleWindowsMessage); elsewhere an
// event filter on the window turns a press into a system move or resize and sets the edge
// cursors, moving and resizing by hand where the platform cannot.

#include "framehittest.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QMouseEvent;
class QWidget;
class QWindow;

class FramelessFrame : public QObject
{
    Q_OBJECT

public:
    // Makes the frame of window follow rule. Returns the filter (owned by the window), or
    // nullptr on Windows, where the window's nativeEvent calls handleWindowsMessage instead.
    static FramelessFrame *install(QWidget *window, FrameHit::Rule rule);

    FramelessFrame(QWidget *window, FrameHit::Rule rule);
    ~FramelessFrame() override;

    // The thickness of the platform's top resize border, handed to the rule.
    static int platformTopBorder();

    // The rule's answer for a point in screen coordinates, reduced to what the window can
    // do: a border of a window that cannot change size in that direction is client area.
    FrameHit::Code hitTest(const QPoint &globalPoint) const;

    // Makes a double-click on the caption maximise the window, or restore it when it is
    // maximised, as the platform does for its own caption.
    void setCaptionDoubleClickMaximises(bool on) { m_doubleClickMaximises = on; }

    // True while a move or resize that the platform could not take over runs by hand.
    bool isDraggingByHand() const { return m_drag == Drag::Move || m_drag == Drag::Resize; }

#ifdef Q_OS_WIN
    // Answers WM_NCCALCSIZE with an empty frame and WM_NCHITTEST with the rule; returns
    // false for every other message, which the caller then passes on.
    static bool handleWindowsMessage(void *message, long *result, const FrameHit::Rule &rule);
#endif

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pending: the caption was pressed, and a move starts if the mouse moves far enough.
    enum class Drag { None, Pending, Move, Resize };

    void watchWindowHandle();
    bool pressed(QMouseEvent *event);
    void startDrag(Qt::Edges edges);
    bool moved(QMouseEvent *event);
    bool released(QMouseEvent *event);
    bool doubleClicked(QMouseEvent *event);
    void dragTo(const QPoint &globalPoint);
    void showCursorFor(FrameHit::Code code);
    void restoreCursor();

    QWidget *m_window;
    FrameHit::Rule m_rule;
    QPointer<QWindow> m_handle;
    bool m_doubleClickMaximises = false;

    Drag m_drag = Drag::None;
    Qt::Edges m_edges;
    QPoint m_pressPoint;
    QRect m_startGeometry;

    bool m_cursorShown = false;
    bool m_hadOwnCursor = false;
    Qt::CursorShape m_ownCursor = Qt::ArrowCursor;
};

#endif // FRAMELESSFRAME_H
