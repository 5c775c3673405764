#include "drawings/cyclelines.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include <cmath>
#include <limits>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;

bool isFuzzyZero(double period)
{
    return std::fabs(period) * 1e12 <= qMin(std::fabs(1 + period), 1.0);
}

// Positions from x stepping by `step` while `more(k, x)` holds, k counting from `first`.
template <typename More>
void appendSteps(QVector<double> *out, double x, double step, int first, More more, int maxLines)
{
    for (int k = first; out->size() < maxLines; ++k) {
        const double position = x + k * step;
        if (!more(k, position))
            break;
        out->append(position);
    }
}
// The first step of a walk from anchor 1 given how many steps lie wholly off the canvas:
// none when the walk starts on or towards it, and never beyond what an int counts.
int firstStep(double stepsOff)
{
    return int(qBound(0.0, stepsOff, double(std::numeric_limits<int>::max() / 2)));
}
} // namespace

bool CycleLines::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

QVector<double> CycleLines::cyclePositions(double left, double right, int maxLines) const
{
    const double x1 = point1().x();
    const double x2 = point2().x();
    const double period = std::fabs(x2 - x1);
    QVector<double> positions;
    if (isFuzzyZero(period))
        return {x1};
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(period))
        return positions;
    const bool extendLeft = drawingOptions() & ExtendLeft;
    const double towardsRight = std::ceil((right - x1) / period);
    const double towardsLeft = std::ceil((x1 - left) / period);
    // Cycles more than one period beyond the far edge of the canvas from anchor 1 show
    // nothing: the walk starts at the last one before that edge, so an anchor months back
    // costs no more than one in view, and the line cap counts only lines on the canvas.
    const int skipRight = firstStep(std::floor((left - x1) / period) - 1);
    const int skipLeft = firstStep(std::floor((x1 - right) / period) - 1);
    const double span = extendLeft ? right - left : (x2 >= x1 ? right - x1 : x1 - left);
    positions.reserve(int(qBound(0.0, qMin(span, right - left) / period + 4, double(maxLines))));
    if (x2 >= x1) {
        appendSteps(&positions, x1, period, skipRight, [&](int k, double) { return k <= towardsRight; }, maxLines);
        if (extendLeft)
            appendSteps(&positions, x1, -period, qMax(1, skipLeft), [&](int k, double) { return k <= towardsLeft; },
                        maxLines);
    } else {
        appendSteps(&positions, x1, -period, skipLeft, [&](int k, double) { return k <= towardsLeft; }, maxLines);
        if (extendLeft)
            appendSteps(&positions, x1, period, qMax(1, skipRight), [&](int, double x) { return x < right; },
                        maxLines);
    }
    return positions;
}

void CycleLines::dataChanged()
{
    parkHandles(2);
    QwtPlotCurve::dataChanged();
}

void CycleLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int, int) const
{
    drawGuideLine(painter, xMap, yMap, canvasRect, QLineF(point1(), point2()));
    const double x1 = point1().x();
    if (isFuzzyZero(std::fabs(point2().x() - x1))) {
        drawLineExtendedRight(painter, xMap, yMap, canvasRect, QLineF(x1, 0, point2().x(), 1));
        return;
    }
    // Lines closer together than a pixel add nothing, so a tiny period cannot ask for
    // millions of them.
    const int maxLines = int(qBound(2.0, canvasRect.width() + 2, double(kMaxLines)));
    // The lines are those of the whole canvas; a paint that can change only a part of it (a
    // live tick's strip) draws those that reach into that part, pen and antialiasing included.
    const QRectF painted = paintedCanvas(painter, canvasRect);
    const double reach = painter->pen().widthF() / 2 + 2;
    const double left = painted.left() - reach;
    const double right = painted.right() + reach;
    QVector<QLineF> lines;
    for (double x : cyclePositions(xMap.invTransform(canvasRect.left()), xMap.invTransform(canvasRect.right()), maxLines)) {
        const double px = xMap.transform(x);
        if (px >= left && px <= right)
            lines << QLineF(x, 0, x, 1);
    }
    if (!lines.isEmpty())
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, lines);
}

} // namespace drawingobjects
