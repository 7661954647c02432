/*
 * Sorts a point of the main window into caption, client area or a border cell. The caption and
 * window-button checks on the title bar come first. After them, 5-pixel bands along each edge pick
 * the resize cell, and FrameHit::borderCell turns that cell into a code.
 */
#include "mainwindowhittest.h"

namespace MainWindowHitTest {

FrameHit::Code rule(const FrameRect &window, const QPoint &point, int topBorder)
{
    const int x = point.x();
    const int y = point.y();

    // y must lie strictly below window.top, so the topmost pixel row always goes to the border
    // checks. The title bar's left 90 pixels fall through to them too. At x = right - 120 the
    // caption check wins.
    const bool inTitleBar = y > window.top && y <= window.top + TitleBarHeight;
    if (inTitleBar && x >= window.left + TitleLeftPartWidth
        && x <= window.right - WindowButtonsWidth) {
        return FrameHit::Caption;
    }
    if (inTitleBar && x >= window.right - WindowButtonsWidth)
        return FrameHit::Client;

    // Points outside the window count as the middle row or column.
    const bool topRow = y >= window.top && y <= window.top + FrameHit::ResizeBand - 1;
    const bool bottomRow = y >= window.bottom - FrameHit::ResizeBand && y < window.bottom;
    const bool leftColumn = x >= window.left && x <= window.left + FrameHit::ResizeBand - 1;
    const bool rightColumn = x >= window.right - FrameHit::ResizeBand && x < window.right;
    return FrameHit::borderCell(topRow, bottomRow, leftColumn, rightColumn,
                                y < window.top + topBorder);
}

} // namespace MainWindowHitTest
