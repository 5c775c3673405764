#include "drawings/fibcircle.h"

#include <QPainter>
#include <QPainterPath>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/canvaslines.h"
#include "drawings/drawinggeometry.h"
#include "plot/clampedround.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;

QPointF heldPixel(const QPointF &pixel)
{
    auto hold = [](double v) { return std::isfinite(v) ? qBound(-kPixelLimit, v, kPixelLimit) : 0.0; };
    return QPointF(hold(pixel.x()), hold(pixel.y()));
}
} // namespace

FibCircle::FibCircle()
{
    m_levels = makeLevels({0.382, 0.5, 0.618, 1.382, 1.618});
}

bool FibCircle::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

QVector<QRectF> FibCircle::circleRects(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QPointF centre = heldPixel(QwtScaleMap::transform(xMap, yMap, point2()));
    const QPointF outer = heldPixel(QwtScaleMap::transform(xMap, yMap, point1()));
    const double radius = QLineF(centre, outer).length();
    QVector<QRectF> rects;
    rects.reserve(m_levels.size());
    for (const StyledLevel &level : m_levels) {
        const double r = std::fabs(level.value) * radius;
        rects << QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    }
    return rects;
}

void FibCircle::dataChanged()
{
    parkHandles(anchorCount());
    if (!hasUnsetAnchor(2))
        m_radiusLine = QLineF(point2(), point1());
    // Lines of their own are not needed: each circle is one level.
    m_lines.clear();
    QwtPlotCurve::dataChanged();
}

void FibCircle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    drawGuideLine(painter, xMap, yMap, canvasRect, m_radiusLine);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    const QVector<QRectF> rects = circleRects(xMap, yMap);
    for (int i = 0; i < rects.size(); ++i) {
        const StyledLevel &level = m_levels.at(i);
        // A radius beyond the range of a double draws nothing anywhere.
        if (!level.enabled || !std::isfinite(rects.at(i).width()))
            continue;
        if (drawingOptions() & LevelsOwnStyle)
            painter->setPen(levelPen(lineOfLevel(level, QLineF())));
        QPainterPath path;
        path.addEllipse(rects.at(i));
        if (testPaintAttribute(ClipPolygons)) {
            // Cut just outside the canvas so that the cut edges never show.
            const double grow = qMax(painter->pen().widthF(), 1.0);
            QPainterPath canvas;
            canvas.addRect(canvasRect.adjusted(-grow, -grow, grow, grow));
            if (!canvas.contains(path))
                path = path.intersected(canvas);
        }
        // A circle of no radius (both anchors on one spot, or level 0) is a point: nothing to
        // show, and a broken path on a printed page.
        if (path.isEmpty() || (path.boundingRect().size().isNull() && strokesNothingAtAPoint(painter)))
            continue;
        QwtPainter::drawPath(painter, path);
    }
    painter->restore();
}

} // namespace drawingobjects
