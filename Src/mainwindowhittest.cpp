/*
 * Maps a screen point on the main window to a hit code. The title bar between its left client part
 * and its window buttons drags the window, and the buttons stay client area. The 5-pixel bands
 * along each edge and corner resize it. The title-bar tests run before the band tests, so within
 * the title bar's rows they take precedence over the top and side bands.
 */
#include "mainwindowhittest.h"

namespace MainWindowHitTest {

HitCode hitTest(const WindowRect &window, int frameTop, int x, int y)
{
    const bool inTitleBar = y > window.top && y <= window.top + TitleBarHeight;
    // With left 100, right 900 and top 50, a point (200, 60) is a caption point: y lies in 51..90,
    // and x lies in 190..780.
    if (inTitleBar && x > window.left + TitleLeftClientWidth - 1
        && x < window.right - WindowButtonsWidth + 1) {
        return Caption;
    }
    // This has no upper bound on x, so in the title bar's rows even the right band answers Client.
    // Point 780 was already taken as Caption above.
    if (inTitleBar && x >= window.right - WindowButtonsWidth)
        return Client;

    enum Band { Before, Middle, After };
    Band row = Middle;
    // Bands are inclusive at the top and left, top..top+4 and left..left+4. At the bottom and
    // right they run bottom-5..bottom-1 and right-5..right-1, since right and bottom lie outside.
    if (y >= window.top && y <= window.top + ResizeBand - 1)
        row = Before;
    else if (y >= window.bottom - ResizeBand && y < window.bottom)
        row = After;
    Band column = Middle;
    if (x >= window.left && x <= window.left + ResizeBand - 1)
        column = Before;
    else if (x >= window.right - ResizeBand && x < window.right)
        column = After;

    switch (row) {
    case Before:
        if (column == Before)
            return TopLeft;
        if (column == After)
            return TopRight;
        // With DefaultFrameTop (-5) the limit is top+5, so the whole band resizes. With frameTop 0
        // no band point lies above top, so all of it drags.
        return y < window.top - frameTop ? Top : Caption;
    case After:
        if (column == Before)
            return BottomLeft;
        if (column == After)
            return BottomRight;
        return Bottom;
    case Middle:
        break;
    }
    if (column == Before)
        return Left;
    if (column == After)
        return Right;
    // This covers the interior, and the title bar's left part below the top band.
    return NotHandled;
}

} // namespace MainWindowHitTest
