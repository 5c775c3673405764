/*
 * Handles a vertical line for which only the anchor's bar matters. Its handle is shown and grabbed
 * at mid-height instead of at the anchor's value, so handlePositions() and handleAt() have to
 * agree on that spot.
 */
#include "drawings/vline.h"

#include <QPainter>
#include <QPen>

#include <qwt_scale_map.h>

#include "drawings/hline.h"

namespace drawingobjects {

QVector<QPointF> VLine::handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &, const QRectF &canvasRect) const
{
    return {QPointF(xMap.transform(point1().x()), canvasRect.center().y())};
}

int VLine::handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const
{
    // No canvas rectangle is passed here, so the middle comes from the two pixel ends of the y
    // map.
    const QPointF handle(xMap.transform(point1().x()), (yMap.p1() + yMap.p2()) / 2);
    // The pointer may be up to 4 pixels away in each direction; 0 is the index of the only handle.
    return QRectF(canvasPos.x() - 4, canvasPos.y() - 4, 8, 8).contains(handle) ? 0 : -1;
}

bool VLine::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &) const
{
    return qAbs(xMap.transform(point1().x()) - canvasPos.x()) <= lineHitTolerance(pen());
}

void VLine::dataChanged()
{
    const QPointF a1 = point1();
    parkHandles(1);
    // The values 0 and 1 only make the line vertical; drawCurve() has it extended both ways.
    m_line = QLineF(a1.x(), 0, a1.x(), 1);
    QwtPlotCurve::dataChanged();
}

void VLine::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLineExtendedBoth(painter, xMap, yMap, canvasRect, m_line);
    // At the foot of the canvas, ending 6 pixels left of the line.
    drawAxisText(this, xAxis(), point1().x(), painter,
                 QPointF(xMap.transform(point1().x()) - 6, canvasRect.bottom()),
                 Qt::AlignRight | Qt::AlignBottom);
}

} // namespace drawingobjects
