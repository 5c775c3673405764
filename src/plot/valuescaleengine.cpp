#include "plot/valuescaleengine.h"

#include <qwt_scale_div.h>

#include <algorithm>

namespace {

int majorTicksInside(const QwtScaleDiv &div)
{
    const double low = std::min(div.lowerBound(), div.upperBound());
    const double high = std::max(div.lowerBound(), div.upperBound());
    const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
    return int(std::count_if(ticks.cbegin(), ticks.cend(), [=](double t) { return t >= low && t <= high; }));
}

} // namespace

QwtScaleDiv ValueScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                          double stepSize) const
{
    QwtScaleDiv div = QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
    // A step the caller chose stays; so does an empty range, which has room for one tick.
    if (stepSize != 0.0 || x1 == x2)
        return div;
    // Four steps across the range are at most half of it once rounded up to a nice size, so
    // two ticks fall inside by then: the loop ends.
    const int first = std::max(1, maxMajorSteps);
    for (int steps = first + 1; majorTicksInside(div) < 2 && steps <= std::max(4, first + 1); ++steps)
        div = QwtLinearScaleEngine::divideScale(x1, x2, steps, maxMinorSteps, 0.0);
    return div;
}
