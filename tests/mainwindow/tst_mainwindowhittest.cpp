// Tests of the main window's frame rules: which points of the window move it, which resize
// it and which are left to the widgets.

#include "mainwindow/mainwindowhittest.h"

#include <QtTest>

using namespace FrameHit;

Q_DECLARE_METATYPE(FrameHit::Code)

class tst_MainWindowHitTest : public QObject
{
    Q_OBJECT

private slots:
    void hitCodes_data();
    void hitCodes();
};

void tst_MainWindowHitTest::hitCodes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("topBorder");
    QTest::addColumn<int>("dx"); // from the left edge, or from the right edge when negative
    QTest::addColumn<int>("dy"); // from the top edge, or from the bottom edge when negative
    QTest::addColumn<Code>("code");

    // A window of 1000 x 800 at (100, 50): R and B lie just outside it, so dx = -1 is the
    // last column and dy = -1 the last row.
    const int w = 1000;
    const int f = 8; // a typical platform top border
    QTest::newRow("title caption") << w << f << 200 << 2 << Caption;
    QTest::newRow("title, outermost row") << w << f << 200 << 0 << Top;
    QTest::newRow("title, last row") << w << f << 200 << 40 << Caption;
    QTest::newRow("below the title") << w << f << 200 << 41 << Unhandled;
    QTest::newRow("close button") << w << f << -3 << 20 << Client;
    QTest::newRow("close button, outermost row") << w << f << -3 << 0 << TopRight;
    QTest::newRow("right edge below the title") << w << f << -3 << 60 << Right;
    QTest::newRow("bottom-right corner") << w << f << -3 << -2 << BottomRight;
    QTest::newRow("bottom edge") << w << f << 300 << -5 << Bottom;
    QTest::newRow("above the bottom band") << w << f << 300 << -6 << Unhandled;
    QTest::newRow("bottom-left corner") << w << f << 0 << -1 << BottomLeft;
    QTest::newRow("left part of the title") << w << f << 50 << 20 << Unhandled;
    QTest::newRow("left part, caption starts") << w << f << 90 << 20 << Caption;
    QTest::newRow("left part, last client column") << w << f << 89 << 20 << Unhandled;
    QTest::newRow("left edge in the title") << w << f << 2 << 20 << Left;
    QTest::newRow("top-left corner") << w << f << 2 << 2 << TopLeft;
    QTest::newRow("top band in the left part") << w << f << 50 << 4 << Top;
    QTest::newRow("left edge") << w << f << 4 << 300 << Left;
    QTest::newRow("inside the left band's end") << w << f << 5 << 300 << Unhandled;
    QTest::newRow("right band's first column") << w << f << -5 << 300 << Right;
    QTest::newRow("client area") << w << f << 500 << 400 << Unhandled;

    // Below the platform's top border the top band drags; with none it drags throughout.
    QTest::newRow("no top border: top band in the left part") << w << 0 << 50 << 0 << Caption;
    QTest::newRow("no top border: corner still resizes") << w << 0 << 0 << 0 << TopLeft;

    // A narrow window: the window buttons take the last 120 pixels.
    QTest::newRow("300 wide, x = R - 120") << 300 << f << -120 << 20 << Caption;
    QTest::newRow("300 wide, x = R - 119") << 300 << f << -119 << 20 << Client;
}

void tst_MainWindowHitTest::hitCodes()
{
    QFETCH(int, width);
    QFETCH(int, topBorder);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(Code, code);

    const FrameRect window {100, 50, 100 + width, 50 + 800};
    const int x = dx >= 0 ? window.left + dx : window.right + dx;
    const int y = dy >= 0 ? window.top + dy : window.bottom + dy;
    QCOMPARE(MainWindowHitTest::rule(window, QPoint(x, y), topBorder), code);
}

QTEST_APPLESS_MAIN(tst_MainWindowHitTest)
#include "tst_mainwindowhittest.moc"
