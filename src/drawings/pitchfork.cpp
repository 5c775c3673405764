/*
 * Computes the lines of a three-anchor pitchfork in plot coordinates, paints them and tests them
 * for hits. A change of data rebuilds the level lines and the base line, and painting works from
 * those stored results. Hit testing maps the anchors to pixels itself.
 */
#include "drawings/pitchfork.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

Pitchfork::Pitchfork()
{
    m_levels = makeLevels({1});
    setDrawingOptions(ExtendRight);
}

bool Pitchfork::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QLineF base = mapLine(xMap, yMap, QLineF(point2(), point3()));
    if (hitTestSegment(canvasPos, base, kHitSize))
        return true;
    // The parallels take no hits, and neither does the median beyond the base line.
    const QPointF start = QwtScaleMap::transform(xMap, yMap, point1());
    return hitTestSegment(canvasPos, QLineF(start, base.center()), kHitSize);
}

void Pitchfork::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    if (handle >= 0 && handle <= 2)
        AbstractDrawing::moveHandle(handle, x, y, candles);
}

void Pitchfork::dataChanged()
{
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    const QPointF a3 = point3();
    parkHandles(anchorCount());
    const QPointF c = (a2 + a3) / 2.0;
    const QPointF u = c - a1;
    m_lines.clear();
    // With anchors (0,0), (4,2) and (4,-2), c and u are both (4,0) and the median ends at (12,0).
    // It goes in first because drawCurve reads the first line's length.
    m_lines << penLine(QLineF(a1, a1 + 3 * u));
    for (const StyledLevel &level : qAsConst(m_levels)) {
        // In that example level 0.5 starts the upper parallel at (4,1) and ends it at (12,1),
        // level with the median's end.
        const QPointF upper = c + level.value * (a2 - c);
        const QPointF lower = c + level.value * (a3 - c);
        m_lines << lineOfLevel(level, QLineF(upper, upper + 2 * u));
        m_lines << lineOfLevel(level, QLineF(lower, lower + 2 * u));
    }
    m_baseLine = QLineF(a2, a3);
    QwtPlotCurve::dataChanged();
}

void Pitchfork::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    // A median of no length (anchor 1 on the midpoint) has no direction: nothing but the
    // base line shows.
    if (!m_lines.isEmpty() && m_lines.first().line.length() > 0)
        drawLevelLines(painter, xMap, yMap, canvasRect, false);
    drawGuideLine(painter, xMap, yMap, canvasRect, m_baseLine);
}

} // namespace drawingobjects
