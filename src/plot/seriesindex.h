#pragma once

// Small helpers shared by the bar and line series and the items that draw them: bar indexes
// from plot x values and the visible index range of a scale map.

#include <QRectF>

#include <algorithm>
#include <climits>
#include <cmath>

class QwtScaleMap;

namespace seriesindex {

// Nearest whole bar, halves upwards (2.5 gives 3, -2.5 gives -2). Values beyond the int range
// are held at its ends and a value that is not a number gives 0, so a wild scale never turns
// into an undefined conversion.
inline int roundHalfUp(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::floor(x + 0.5);
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

// The sample range [from, to] (both included) of a series whose sample i lies at
// x = x0 + i, cut to the x range the map shows across [p1, p2] pixels, with `margin` samples
// to spare on each side so that lines enter and leave the canvas. Returns false when no
// sample of [from, to] can be visible.
bool clampToVisible(const QwtScaleMap &map, double p1, double p2, double x0, int margin, int *from, int *to);

} // namespace seriesindex
