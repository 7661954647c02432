// Tests of where the main window opens: within the screen's available area, at the form's
// size where that fits.

#include "mainwindow/windowfit.h"

#include <QtTest>

class tst_WindowFit : public QObject
{
    Q_OBJECT

private slots:
    void fitInto_data();
    void fitInto();
};

void tst_WindowFit::fitInto_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");

    const QRect form(0, 0, 1432, 892);
    const QSize minimum(925, 524);

    // Where the form fits, the window keeps its size and the window manager its place.
    QTest::newRow("full HD") << form << QRect(0, 0, 1920, 1040) << minimum << form;
    QTest::newRow("exactly the form's size") << form << QRect(0, 0, 1432, 892) << minimum << form;
    QTest::newRow("fits, placed elsewhere")
            << QRect(300, 100, 1432, 892) << QRect(0, 0, 1920, 1040) << minimum
            << QRect(300, 100, 1432, 892);

    // A laptop screen takes the whole available area.
    QTest::newRow("1366 x 768") << form << QRect(0, 0, 1366, 768) << minimum
                                << QRect(0, 0, 1366, 768);
    QTest::newRow("1366 x 768, task bar at the bottom")
            << form << QRect(0, 0, 1366, 728) << minimum << QRect(0, 0, 1366, 728);
    QTest::newRow("panel at the top") << form << QRect(0, 32, 1366, 736) << minimum
                                      << QRect(0, 32, 1366, 736);
    // 1080p at 125 %: wide enough, too low.
    QTest::newRow("1536 x 824") << form << QRect(0, 0, 1536, 824) << minimum
                                << QRect(0, 0, 1432, 824);
    QTest::newRow("too low, placed to the right")
            << QRect(200, 0, 1432, 892) << QRect(0, 0, 1536, 824) << minimum
            << QRect(104, 0, 1432, 824);
    QTest::newRow("second screen") << form << QRect(1920, 0, 1366, 768) << minimum
                                   << QRect(1920, 0, 1366, 768);

    // Never below the window's minimum size: it then starts at the area's top left.
    QTest::newRow("smaller than the minimum")
            << form << QRect(0, 0, 800, 600) << minimum << QRect(0, 0, 925, 600);
    QTest::newRow("smaller than the minimum, offset")
            << QRect(50, 50, 1432, 892) << QRect(10, 20, 800, 500) << minimum
            << QRect(10, 20, 925, 524);
}

void tst_WindowFit::fitInto()
{
    QFETCH(QRect, window);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QTEST(WindowFit::fitInto(window, available, minimum), "expected");
}

QTEST_MAIN(tst_WindowFit)
#include "tst_windowfit.moc"
