#ifndef WINDOWFIT_H
#define WINDOWFIT_H

// Where a window opens on a screen smaller than itself: within the screen's available area
// (without task bars and panels), so that its title bar, its window buttons and its status
// strip can be seen and reached. A pure function of the geometries, shared by the main
// window and its tests.

#include <QRect>
#include <QSize>

namespace WindowFit {

// The geometry to show a window at, given the one it has and the screen's available area.
// A window that fits keeps its geometry (and the window manager places it). One that does
// not is made as large as the area but no smaller than minimum, and moved as little as needed
// to lie inside the area; where it cannot, it starts at the area's top left corner.
QRect fitInto(const QRect &window, const QRect &available, const QSize &minimum);

} // namespace WindowFit

#endif // WINDOWFIT_H
