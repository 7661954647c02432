#include "framehittest.h"

namespace FrameHit {

Code borderCell(bool topRow, bool bottomRow, bool leftColumn, bool rightColumn,
                bool withinTopBorder)
{
    // The top row wins over the bottom row and the left column over the right one when a
    // window is too small for them to be apart.
    if (topRow) {
        if (leftColumn)
            return TopLeft;
        if (rightColumn)
            return TopRight;
        // Below the platform's own border the top row drags instead of resizing.
        return withinTopBorder ? Top : Caption;
    }
    if (bottomRow) {
        if (leftColumn)
            return BottomLeft;
        if (rightColumn)
            return BottomRight;
        return Bottom;
    }
    if (leftColumn)
        return Left;
    if (rightColumn)
        return Right;
    return Unhandled;
}

Code dialogRule(const FrameRect &window, const QPoint &point, int topBorder)
{
    if (!window.contains(point))
        return Unhandled;
    const int x = point.x();
    const int y = point.y();

    const bool inTitleStrip = y > window.top && y <= window.top + DialogTitleHeight;
    if (inTitleStrip)
        return x < window.right - DialogCloseCornerWidth ? Caption : Client;

    const bool topRow = y <= window.top + ResizeBand - 1;
    const bool bottomRow = y >= window.bottom - ResizeBand;
    const bool leftColumn = x <= window.left + ResizeBand - 1;
    const bool rightColumn = x >= window.right - ResizeBand;
    return borderCell(topRow, bottomRow, leftColumn, rightColumn, y < window.top + topBorder);
}

Qt::Edges edges(Code code)
{
    switch (code) {
    case Left:
        return Qt::LeftEdge;
    case Right:
        return Qt::RightEdge;
    case Top:
        return Qt::TopEdge;
    case TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case Bottom:
        return Qt::BottomEdge;
    case BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case Unhandled:
    case Client:
    case Caption:
        break;
    }
    return {};
}

} // namespace FrameHit
