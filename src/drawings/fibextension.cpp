/*
 * Projects the price move from anchor 1 to anchor 2 onto anchor 3, with one horizontal line per
 * level. dataChanged() prepares these lines and the two connecting legs, and drawCurve() paints
 * the levels first and the legs over them.
 */
#include "drawings/fibextension.h"

#include <QPainter>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

FibExtension::FibExtension()
{
    m_levels = makeLevels({0, 0.382, 0.5, 0.618, 1, 1.382, 1.5, 1.618});
    setDrawingOptions(ExtendRight);
}

bool FibExtension::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize)
        || hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point2(), point3())), kHitSize);
}

void FibExtension::dataChanged()
{
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    const QPointF a3 = point3();
    parkHandles(anchorCount());
    m_trendLines = {QLineF(a1, a2), QLineF(a2, a3)};
    m_lines.clear();
    // Level lines start at anchor 3 and copy the first leg's width and direction; a vertical leg
    // gives them one unit instead.
    const double dx = a2.x() == a1.x() ? 1.0 : a2.x() - a1.x();
    for (const StyledLevel &level : qAsConst(m_levels)) {
        // Anchors at 100, 110 and 105 put level 1.618 at 105 + 16.18 = 121.18. A falling first leg
        // makes the difference negative and projects downwards.
        const double y = a3.y() + level.value * (a2.y() - a1.y());
        m_lines << lineOfLevel(level, QLineF(a3.x(), y, a3.x() + dx, y), levelLabel(level.value, y));
    }
    QwtPlotCurve::dataChanged();
}

void FibExtension::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int, int) const
{
    drawLevelLines(painter, xMap, yMap, canvasRect, point1().x() > point2().x());
    drawGuideLines(painter, xMap, yMap, canvasRect, m_trendLines);
}

} // namespace drawingobjects
