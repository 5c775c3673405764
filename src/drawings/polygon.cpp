/*
 * Paints the inherited points as a closed, filled area and counts a click inside that area as a
 * hit. The paint leaves the polygon it drew, in canvas pixels, with the base class, and the hit
 * test reads it back from there. A hit therefore answers for the last paint, and the scale maps
 * handed to the hit test are not used.
 */
#include "drawings/polygon.h"

#include <QPainter>
#include <QPainterPath>

#include <qwt_clipper.h>
#include <qwt_painter.h>

#include "drawings/shapeoutline.h"

namespace drawingobjects {

Polygon::Polygon()
{
    setDrawingAttribute(Filled, true);
}

bool Polygon::hitTest(const QPointF &canvasPos, const QwtScaleMap &, const QwtScaleMap &) const
{
    const QPolygonF drawn = drawnPolygon();
    if (drawn.isEmpty())
        return false;
    QPainterPath path;
    path.addPolygon(drawn);
    // The 6 pixel square around the cursor lets a click up to 3 pixels outside the border still
    // hit.
    QRectF square(0, 0, 6, 6);
    square.moveCenter(canvasPos);
    return path.intersects(square);
}

void Polygon::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int from, int to) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kEdgeMargin)) {
        // Nothing drawn, so nothing left to hit where it was last painted.
        setDrawnPolygon(QPolygonF());
        return;
    }
    QPolygonF polygon = mapDrawnPolygon(xMap, yMap, canvasRect, from, to);
    if (polygon.isEmpty())
        return;
    if (testPaintAttribute(QwtPlotCurve::ClipPolygons)) {
        // The mapping step stored the unclipped polygon, so the clipped one must replace it or
        // hits would follow parts outside the canvas. The true argument clips it as a closed ring.
        polygon = QwtClipper::clipPolygonF(canvasRect, polygon, true);
        setDrawnPolygon(polygon);
    }
    painter->save();
    painter->setBrush(brush());
    QwtPainter::drawPolygon(painter, polygon);
    painter->restore();
}

} // namespace drawingobjects
