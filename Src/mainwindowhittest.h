#ifndef MAINWINDOWHITTEST_H
#define MAINWINDOWHITTEST_H

// Where a point of the main window moves or resizes it: the caption part of the 40-pixel
// title bar moves, the three window buttons stay client area, and 5-pixel bands resize.

namespace MainWindowHitTest {

// The window rectangle in screen coordinates; right and bottom lie just outside the window.
struct WindowRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum HitCode {
    NotHandled = 0, // ordinary client area, left to the default handling
    Client = 1,
    Caption = 2,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

inline constexpr int TitleBarHeight = 40;
// The title bar's left part (the program icon and name) acts as client area.
inline constexpr int TitleLeftClientWidth = 90;
// The three 40-pixel window buttons at the right end of the title bar.
inline constexpr int WindowButtonsWidth = 120;
inline constexpr int ResizeBand = 5;
// The top frame offset where the platform gives none: the whole top band resizes.
inline constexpr int DefaultFrameTop = -ResizeBand;

// The hit code of the screen point (x, y). frameTop is the (zero or negative) top of the
// platform's frame around an empty client rectangle: the top band resizes above
// top - frameTop and drags below it.
HitCode hitTest(const WindowRect &window, int frameTop, int x, int y);

} // namespace MainWindowHitTest

#endif // MAINWINDOWHITTEST_H
