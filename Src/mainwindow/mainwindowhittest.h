#ifndef MAINWINDOWHITTEST_H
#define MAINWINDOWHITTEST_H

// Where a point of the main window moves or resizes it: the caption part of the 40-pixel
// title bar moves, the three window buttons stay client area, and 5-pixel bands resize.

#include "dialogs/framehittest.h"

namespace MainWindowHitTest {

inline constexpr int TitleBarHeight = 40;
// The title bar's left part (the program icon and name) is left to the widgets.
inline constexpr int TitleLeftPartWidth = 90;
// The three 40-pixel window buttons at the right end of the title bar.
inline constexpr int WindowButtonsWidth = 120;

// The main window's frame rule (a FrameHit::Rule). topBorder is the thickness of the
// platform's top resize border: the top band resizes within it and drags below it.
FrameHit::Code rule(const FrameRect &window, const QPoint &point, int topBorder);

} // namespace MainWindowHitTest

#endif // MAINWINDOWHITTEST_H
