// Moving and resizing a frameless window by its own frame where the platform does not do it
// (the offscreen platform refuses system moves and resizes, as a Linux desktop without a
// window manager does), and the edge cursors.

#include "dialogs/basedialog.h"
#include "dialogs/framelessframe.h"
#include "lumoraresources.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace {

const QRect StartGeometry(200, 150, 400, 300);

// Sends a mouse event to the window at a point in screen coordinates, as the platform
// would: the window's event filters see it before any widget.
void sendMouse(QWidget *window, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QWindow *handle = window->windowHandle();
    const QPointF local = handle->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
}

void drag(QWidget *window, const QPoint &from, const QPoint &to)
{
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void hover(QWidget *window, const QPoint &global)
{
    sendMouse(window, QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
}

// A frameless window with a button in its close corner, framed by the dialogs' rule.
struct FramedWindow
{
    FramedWindow()
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(StartGeometry);
        window.setMinimumSize(200, 120);
        closeButton = new QPushButton(&window);
        closeButton->setGeometry(365, 5, 30, 30);
        frame = new FramelessFrame(&window, FrameHit::dialogRule);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window) && window.geometry() == StartGeometry;
    }
    QPoint at(int dx, int dy) const { return StartGeometry.topLeft() + QPoint(dx, dy); }

    QWidget window;
    QPushButton *closeButton;
    FramelessFrame *frame;
};

} // namespace

class tst_FramelessFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleStripDragMovesWindow();
    void borderDragResizes_data();
    void borderDragResizes();
    void fixedSizeWindowIsNotResized();
    void closeCornerPressReachesWidget();
    void titleStripPressDoesNotReachWidget();
    void bordersShowResizeCursors_data();
    void bordersShowResizeCursors();
    void ownCursorComesBackOffTheBorder();
    void followsWindowRecreatedByNewFlags();
    void baseDialogIsDraggedByItsTitleStrip();
    void doubleClickableCaptionMovesOnceTheMouseMoves();
};

void tst_FramelessFrame::initTestCase()
{
    initLumoraResources();
}

void tst_FramelessFrame::titleStripDragMovesWindow()
{
    FramedWindow w;
    QVERIFY(w.show());
    drag(&w.window, w.at(100, 20), w.at(130, 45));
    QTRY_COMPARE(w.window.geometry(), StartGeometry.translated(30, 25));
    QVERIFY(!w.frame->isDraggingByHand());
}

void tst_FramelessFrame::borderDragResizes_data()
{
    QTest::addColumn<QPoint>("from"); // relative to the window's top left corner
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");

    const QRect g = StartGeometry;
    QTest::newRow("right border") << QPoint(398, 150) << QPoint(50, 7) << g.adjusted(0, 0, 50, 0);
    QTest::newRow("left border") << QPoint(1, 150) << QPoint(-20, 3) << g.adjusted(-20, 0, 0, 0);
    QTest::newRow("bottom border") << QPoint(200, 297) << QPoint(9, 40) << g.adjusted(0, 0, 0, 40);
    QTest::newRow("top edge") << QPoint(200, 0) << QPoint(0, -30) << g.adjusted(0, -30, 0, 0);
    QTest::newRow("bottom right corner")
            << QPoint(399, 299) << QPoint(25, 35) << g.adjusted(0, 0, 25, 35);
    QTest::newRow("top left corner")
            << QPoint(0, 0) << QPoint(-10, -12) << g.adjusted(-10, -12, 0, 0);
    // Below the minimum size (200x120) the dragged edge stops; the opposite edge stays.
    QTest::newRow("left border past minimum")
            << QPoint(2, 150) << QPoint(350, 0) << g.adjusted(200, 0, 0, 0);
    QTest::newRow("bottom border past minimum")
            << QPoint(200, 298) << QPoint(0, -400) << g.adjusted(0, 0, 0, -180);
}

void tst_FramelessFrame::borderDragResizes()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);

    FramedWindow w;
    QVERIFY(w.show());
    drag(&w.window, w.at(from.x(), from.y()), w.at(from.x(), from.y()) + delta);
    QTRY_COMPARE(w.window.geometry(), expected);
}

void tst_FramelessFrame::fixedSizeWindowIsNotResized()
{
    FramedWindow w;
    w.window.setFixedSize(StartGeometry.size());
    QVERIFY(w.show());

    QCOMPARE(w.frame->hitTest(w.at(398, 150)), FrameHit::Unhandled);
    hover(&w.window, w.at(398, 150));
    QCOMPARE(w.window.cursor().shape(), Qt::ArrowCursor);

    drag(&w.window, w.at(398, 150), w.at(460, 150));
    drag(&w.window, w.at(399, 299), w.at(450, 350));
    QTest::qWait(20);
    QCOMPARE(w.window.geometry(), StartGeometry);

    // Its title strip still drags it.
    drag(&w.window, w.at(50, 10), w.at(40, 30));
    QTRY_COMPARE(w.window.geometry(), StartGeometry.translated(-10, 20));
}

void tst_FramelessFrame::closeCornerPressReachesWidget()
{
    FramedWindow w;
    QVERIFY(w.show());
    QSignalSpy clicked(w.closeButton, &QPushButton::clicked);
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(380, 20));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(w.window.geometry(), StartGeometry);
}

void tst_FramelessFrame::titleStripPressDoesNotReachWidget()
{
    // A widget in the title strip left of the close corner is part of the drag handle.
    FramedWindow w;
    auto *titleButton = new QPushButton(&w.window);
    titleButton->setGeometry(100, 5, 30, 30);
    QVERIFY(w.show());
    QSignalSpy clicked(titleButton, &QPushButton::clicked);
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 20));
    QCOMPARE(clicked.count(), 0);
}

void tst_FramelessFrame::bordersShowResizeCursors_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape"); // -1: no cursor of the frame's

    QTest::newRow("left") << QPoint(2, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(397, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom") << QPoint(200, 299) << int(Qt::SizeVerCursor);
    QTest::newRow("top") << QPoint(200, 0) << int(Qt::SizeVerCursor);
    QTest::newRow("top left") << QPoint(0, 0) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom right") << QPoint(399, 298) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom left") << QPoint(1, 299) << int(Qt::SizeBDiagCursor);
    QTest::newRow("top right") << QPoint(398, 0) << int(Qt::SizeBDiagCursor);
    QTest::newRow("title strip") << QPoint(200, 20) << -1;
    QTest::newRow("client") << QPoint(200, 150) << -1;
}

void tst_FramelessFrame::bordersShowResizeCursors()
{
    QFETCH(QPoint, at);
    QFETCH(int, shape);

    FramedWindow w;
    QVERIFY(w.show());
    hover(&w.window, w.at(at.x(), at.y()));
    if (shape < 0) {
        QCOMPARE(w.window.cursor().shape(), Qt::ArrowCursor);
        return;
    }
    QCOMPARE(int(w.window.cursor().shape()), shape);

    // Back in the client area the frame's cursor goes.
    hover(&w.window, w.at(200, 150));
    QCOMPARE(w.window.cursor().shape(), Qt::ArrowCursor);
}

void tst_FramelessFrame::ownCursorComesBackOffTheBorder()
{
    FramedWindow w;
    w.window.setCursor(Qt::PointingHandCursor);
    QVERIFY(w.show());
    hover(&w.window, w.at(2, 150));
    QCOMPARE(w.window.cursor().shape(), Qt::SizeHorCursor);
    hover(&w.window, w.at(200, 150));
    QCOMPARE(w.window.cursor().shape(), Qt::PointingHandCursor);
}

void tst_FramelessFrame::followsWindowRecreatedByNewFlags()
{
    // Dialogs set their window flags after the form is built, which replaces the native
    // window; the frame must go on working on the new one.
    FramedWindow w;
    QVERIFY(w.show());
    w.window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.window.setGeometry(StartGeometry);
    QVERIFY(w.show());
    drag(&w.window, w.at(100, 20), w.at(90, 10));
    QTRY_COMPARE(w.window.geometry(), StartGeometry.translated(-10, -10));
}

void tst_FramelessFrame::baseDialogIsDraggedByItsTitleStrip()
{
    BaseDialog dialog(nullptr, Qt::Window | Qt::FramelessWindowHint);
    dialog.setGeometry(StartGeometry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), StartGeometry);
    drag(&dialog, StartGeometry.topLeft() + QPoint(100, 10),
         StartGeometry.topLeft() + QPoint(160, 50));
    QTRY_COMPARE(dialog.geometry(), StartGeometry.translated(60, 40));
}

void tst_FramelessFrame::doubleClickableCaptionMovesOnceTheMouseMoves()
{
    // Where a double-click on the caption means something, a press alone must not hand the
    // mouse to a move; the move follows once the mouse has gone the drag distance.
    FramedWindow w;
    w.frame->setCaptionDoubleClickMaximises(true);
    QVERIFY(w.show());
    const int nearby = QApplication::startDragDistance() / 2;

    sendMouse(&w.window, QEvent::MouseButtonPress, w.at(100, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&w.window, QEvent::MouseMove, w.at(100 + nearby, 20), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!w.frame->isDraggingByHand());
    sendMouse(&w.window, QEvent::MouseButtonRelease, w.at(100 + nearby, 20), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(w.window.geometry(), StartGeometry);

    drag(&w.window, w.at(100, 20), w.at(130, 45));
    QTRY_COMPARE(w.window.geometry(), StartGeometry.translated(30, 25));
    QVERIFY(!w.frame->isDraggingByHand());
}

QTEST_MAIN(tst_FramelessFrame)
#include "tst_framelessframe.moc"
