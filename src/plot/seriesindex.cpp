#include "plot/seriesindex.h"

#include <qwt_scale_map.h>

namespace seriesindex {

bool clampToVisible(const QwtScaleMap &map, double p1, double p2, double x0, int margin, int *from, int *to)
{
    double a = map.invTransform(p1);
    double b = map.invTransform(p2);
    if (a > b)
        std::swap(a, b);
    if (std::isnan(a) || std::isnan(b))
        return *from <= *to;

    // Index space as doubles first: the scale may lie far outside the series (or the int range).
    const double lo = std::floor(a - x0) - margin;
    const double hi = std::ceil(b - x0) + margin;
    if (hi < double(*from) || lo > double(*to))
        return false;
    if (lo > double(*from))
        *from = int(lo);
    if (hi < double(*to))
        *to = int(hi);
    return *from <= *to;
}

} // namespace seriesindex
