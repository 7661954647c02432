#ifndef FRAMEHITTEST_H
#define FRAMEHITTEST_H

// Where a point lies on a window that draws its own frame: the title strip that drags it,
// the corner that belongs to its buttons, and the borders that resize it. Pure functions,
// shared by the Windows message handler and the Linux event filter.

#include <QPoint>
#include <QRect>

#include <functional>

// A window rectangle in screen coordinates as the platform reports it: left and top lie
// inside the window, right and bottom just outside it.
struct FrameRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // QRect's right() and bottom() are the last pixels inside; a FrameRect's are one beyond.
    static FrameRect fromQRect(const QRect &rect)
    {
        return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    }
    bool contains(const QPoint &point) const
    {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    }
};

namespace FrameHit {

// The answers of a hit test. The values are the platform's own hit codes, so the Windows
// handler passes them on unchanged.
enum Code {
    Unhandled = -1, // ordinary client area: the window's widgets get the mouse
    Client = 1,     // client area inside the title strip (the window's buttons)
    Caption = 2,    // drags the window
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

// A hit-test rule: the window rectangle, the point (both in screen coordinates) and the
// thickness of the platform's top resize border (zero or more) give a Code.
using Rule = std::function<Code(const FrameRect &window, const QPoint &point, int topBorder)>;

// Height of the draggable title strip of a dialog, and width of the strip's right end that
// belongs to the close button.
constexpr int DialogTitleHeight = 40;
constexpr int DialogCloseCornerWidth = 39;
// Width of the resize bands at the left, right and bottom edges; the top band is as wide.
constexpr int ResizeBand = 5;

// The dialogs' rule: drag by the top 40 pixels except the close-button corner, resize at
// the 5-pixel borders (at the top only within the platform's own border thickness).
Code dialogRule(const FrameRect &window, const QPoint &point, int topBorder);

// The resize edges of a code; empty for the codes that do not resize.
Qt::Edges edges(Code code);

// The code of a border cell: the row (top, middle or bottom band) and column picked by
// the caller, with the middle of the top row decided by the top border thickness. Shared
// by the rules of the dialogs and of the main window.
Code borderCell(bool topRow, bool bottomRow, bool leftColumn, bool rightColumn,
                bool withinTopBorder);

} // namespace FrameHit

#endif // FRAMEHITTEST_H
