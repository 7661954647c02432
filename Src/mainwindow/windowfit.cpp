#include "windowfit.h"

#include <QtGlobal>

namespace WindowFit {

namespace {

// The start of a span of the given length, moved as little as needed to lie within the
// area's span, or the area's start where it is too long for it.
int placeWithin(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    return qBound(areaStart, start, areaStart + areaLength - length);
}

} // namespace

QRect fitInto(const QRect &window, const QRect &available, const QSize &minimum)
{
    if (window.width() <= available.width() && window.height() <= available.height())
        return window;
    const QSize size = window.size().boundedTo(available.size()).expandedTo(minimum);
    return QRect(placeWithin(window.x(), size.width(), available.x(), available.width()),
                 placeWithin(window.y(), size.height(), available.y(), available.height()),
                 size.width(), size.height());
}

} // namespace WindowFit
