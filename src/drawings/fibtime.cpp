/*
 * Turns two anchors into vertical lines at fixed multiples of their distance. dataChanged()
 * computes the lines in plot coordinates and stores them, and drawCurve() paints what was stored.
 * hitTest() goes back to the anchors, so a press counts near the guide line but not on a zone
 * line.
 */
#include "drawings/fibtime.h"

#include <QPainter>
#include <QPen>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

bool FibTime::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

void FibTime::dataChanged()
{
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    parkHandles(2);
    m_zones.clear();
    m_zoneLines.clear();
    for (double ratio : ratios()) {
        // The distance keeps its sign: anchors at 10 and 14 put ratio 3 at 22, while anchors at 14
        // and 10 put it at 2.
        const double x = a1.x() + ratio * (a2.x() - a1.x());
        m_zones << x;
        m_zoneLines << QLineF(x, 0, x, 1);
    }
    m_guideLine = QLineF(a1, a2);
    m_anchorLine = QLineF(a1.x(), 0, a1.x(), 1);
    QwtPlotCurve::dataChanged();
}

void FibTime::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    drawGuideLine(painter, xMap, yMap, canvasRect, m_guideLine);
    painter->save();
    QPen dashed = painter->pen();
    dashed.setStyle(Qt::DashLine);
    painter->setPen(dashed);
    drawLineExtendedRight(painter, xMap, yMap, canvasRect, m_anchorLine);
    painter->restore();
    drawLinesExtendedRight(painter, xMap, yMap, canvasRect, m_zoneLines);
}

} // namespace drawingobjects
