/*
 * Builds a fan of lines from anchor 1: the trend line to anchor 2 and one line per level.
 * dataChanged() rebuilds m_lines from the anchors and m_levels, and drawCurve() paints through the
 * inherited level drawing. Only the trend line reacts to the pointer.
 */
#include "drawings/speedresistancelines.h"

#include <QPainter>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

SpeedResistanceLines::SpeedResistanceLines()
{
    m_levels = makeLevels({0.333, 0.667});
    setDrawingOptions(ExtendRight);
}

bool SpeedResistanceLines::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

void SpeedResistanceLines::dataChanged()
{
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    parkHandles(anchorCount());
    m_lines.clear();
    m_lines << penLine(QLineF(a1, a2));
    // Each level scales the rise at anchor 2's bar: from 100 to 130, level 0.333 ends at 109.99
    // and level 0.667 at 120.01.
    for (const StyledLevel &level : qAsConst(m_levels))
        m_lines << lineOfLevel(level, QLineF(a1, QPointF(a2.x(), a1.y() + level.value * (a2.y() - a1.y()))));
    QwtPlotCurve::dataChanged();
}

void SpeedResistanceLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect, int, int) const
{
    drawLevelLines(painter, xMap, yMap, canvasRect, false);
    if (drawingOptions() & ExtendRight)
        drawAnchorDot(painter, xMap, yMap, canvasRect, point2());
}

} // namespace drawingobjects
