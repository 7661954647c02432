// The hit-test rule of the dialogs' own frame, as tables of points and codes.

#include "dialogs/framehittest.h"

#include <QtTest>

// Lets FrameHit::Code values be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(FrameHit::Code)

class tst_FrameHitTest : public QObject
{
    Q_OBJECT

private slots:
    void rectangleFromQRectHasOutsideRightAndBottom();
    void dialogRule_data();
    void dialogRule();
    void tooSmallWindowPrefersTopAndLeft_data();
    void tooSmallWindowPrefersTopAndLeft();
    void borderCellsPreferTopRowAndLeftColumn();
    void edgesOfCodes_data();
    void edgesOfCodes();
};

void tst_FrameHitTest::rectangleFromQRectHasOutsideRightAndBottom()
{
    // QRect(100, 200, 400, 300) has an inclusive right() of 499; FrameRect keeps right and bottom
    // one past the last pixel, 100 + 400 = 500, so contains rejects an x or y equal to 500.
    const FrameRect rect = FrameRect::fromQRect(QRect(100, 200, 400, 300));
    QCOMPARE(rect.left, 100);
    QCOMPARE(rect.top, 200);
    QCOMPARE(rect.right, 500);
    QCOMPARE(rect.bottom, 500);
    QVERIFY(rect.contains(QPoint(499, 499)));
    QVERIFY(!rect.contains(QPoint(500, 499)));
    QVERIFY(!rect.contains(QPoint(499, 500)));
}

void tst_FrameHitTest::dialogRule_data()
{
    QTest::addColumn<int>("dx"); // from the left (>= 0) or from the right (< 0)
    QTest::addColumn<int>("dy"); // from the top (>= 0) or from the bottom (< 0)
    QTest::addColumn<int>("topBorder");
    QTest::addColumn<FrameHit::Code>("code");

    // A point is given relative to the window: 100 means left + 100, -39 right - 39.
    QTest::newRow("title strip") << 100 << 1 << 8 << FrameHit::Caption;
    QTest::newRow("title strip, last row") << 100 << 40 << 8 << FrameHit::Caption;
    QTest::newRow("top edge, first row") << 100 << 0 << 8 << FrameHit::Top;
    QTest::newRow("first row without platform border") << 100 << 0 << 0 << FrameHit::Caption;
    QTest::newRow("below the title strip") << 100 << 41 << 8 << FrameHit::Unhandled;
    QTest::newRow("close corner") << -39 << 20 << 8 << FrameHit::Client;
    QTest::newRow("left of close corner") << -40 << 20 << 8 << FrameHit::Caption;
    QTest::newRow("close corner at the right edge") << -1 << 20 << 8 << FrameHit::Client;
    // In the strip the title wins over the side border: dx 2 is Caption at dy 20 but Left at dy
    // 60.
    QTest::newRow("left border in title strip") << 2 << 20 << 8 << FrameHit::Caption;
    QTest::newRow("left border") << 2 << 60 << 8 << FrameHit::Left;
    QTest::newRow("left border, inner pixel") << 4 << 60 << 8 << FrameHit::Left;
    QTest::newRow("inside left border") << 5 << 60 << 8 << FrameHit::Unhandled;
    QTest::newRow("right border") << -3 << 60 << 8 << FrameHit::Right;
    QTest::newRow("right border, inner pixel") << -5 << 60 << 8 << FrameHit::Right;
    QTest::newRow("inside right border") << -6 << 60 << 8 << FrameHit::Unhandled;
    QTest::newRow("top right corner") << -3 << 0 << 8 << FrameHit::TopRight;
    QTest::newRow("top left corner") << 0 << 0 << 8 << FrameHit::TopLeft;
    QTest::newRow("bottom right corner") << -1 << -1 << 8 << FrameHit::BottomRight;
    QTest::newRow("bottom left corner") << 2 << -2 << 8 << FrameHit::BottomLeft;
    QTest::newRow("bottom border") << 200 << -5 << 8 << FrameHit::Bottom;
    QTest::newRow("inside bottom border") << 200 << -6 << 8 << FrameHit::Unhandled;
    QTest::newRow("inside bottom left corner") << 5 << -6 << 8 << FrameHit::Unhandled;
    QTest::newRow("middle") << 200 << 150 << 8 << FrameHit::Unhandled;
}

void tst_FrameHitTest::dialogRule()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, topBorder);
    QFETCH(FrameHit::Code, code);

    // Negative screen coordinates occur on multi-monitor desktops; the rule works on both.
    for (const QRect &qrect : {QRect(100, 200, 400, 300), QRect(-1700, -300, 400, 300)}) {
        const FrameRect window = FrameRect::fromQRect(qrect);
        // Non-negative offsets count from left or top, negative ones from the exclusive right or
        // bottom, so -1 is the last pixel column or row.
        const QPoint point(dx >= 0 ? window.left + dx : window.right + dx,
                           dy >= 0 ? window.top + dy : window.bottom + dy);
        QCOMPARE(FrameHit::dialogRule(window, point, topBorder), code);
    }
}

void tst_FrameHitTest::tooSmallWindowPrefersTopAndLeft_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<FrameHit::Code>("code");

    // A window 8 pixels wide and 60 high: both columns cover x = 3 and 4.
    QTest::newRow("both columns") << QPoint(4, 50) << FrameHit::Left;
    QTest::newRow("right column only") << QPoint(5, 50) << FrameHit::Right;
    QTest::newRow("outside the window") << QPoint(8, 50) << FrameHit::Unhandled;
    QTest::newRow("above the window") << QPoint(4, -1) << FrameHit::Unhandled;
}

void tst_FrameHitTest::tooSmallWindowPrefersTopAndLeft()
{
    QFETCH(QPoint, point);
    QFETCH(FrameHit::Code, code);
    const FrameRect window {0, 0, 8, 60};
    QCOMPARE(FrameHit::dialogRule(window, point, 8), code);
}

void tst_FrameHitTest::borderCellsPreferTopRowAndLeftColumn()
{
    // In a window too low for its title strip the rows overlap the same way.
    QCOMPARE(FrameHit::borderCell(true, true, false, false, true), FrameHit::Top);
    QCOMPARE(FrameHit::borderCell(true, true, true, true, true), FrameHit::TopLeft);
    QCOMPARE(FrameHit::borderCell(false, true, true, true, false), FrameHit::BottomLeft);
    QCOMPARE(FrameHit::borderCell(false, false, true, true, false), FrameHit::Left);
}

void tst_FrameHitTest::edgesOfCodes_data()
{
    QTest::addColumn<FrameHit::Code>("code");
    QTest::addColumn<int>("edges");

    // Qt::Edges is a flag set, so the non-border codes give the empty set 0 and each corner
    // combines two edge bits.
    QTest::newRow("unhandled") << FrameHit::Unhandled << 0;
    QTest::newRow("client") << FrameHit::Client << 0;
    QTest::newRow("caption") << FrameHit::Caption << 0;
    QTest::newRow("left") << FrameHit::Left << int(Qt::LeftEdge);
    QTest::newRow("right") << FrameHit::Right << int(Qt::RightEdge);
    QTest::newRow("top") << FrameHit::Top << int(Qt::TopEdge);
    QTest::newRow("bottom") << FrameHit::Bottom << int(Qt::BottomEdge);
    QTest::newRow("top left") << FrameHit::TopLeft << int(Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("top right") << FrameHit::TopRight << int(Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("bottom left") << FrameHit::BottomLeft << int(Qt::BottomEdge | Qt::LeftEdge);
    QTest::newRow("bottom right") << FrameHit::BottomRight << int(Qt::BottomEdge | Qt::RightEdge);
}

void tst_FrameHitTest::edgesOfCodes()
{
    QFETCH(FrameHit::Code, code);
    QFETCH(int, edges);
    // edges returns a Qt::Edges flag set; converting it to int lets it be compared with the int
    // column built from the same flags.
    QCOMPARE(int(FrameHit::edges(code)), edges);
}

// No QApplication is created, because these checks use only FrameRect, QPoint and plain functions,
// with no widgets or windows.
QTEST_APPLESS_MAIN(tst_FrameHitTest)
#include "tst_framehittest.moc"
