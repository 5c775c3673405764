/*
 * Paints a horizontal line rightwards from one anchor and labels it through drawAxisText().
 * dataChanged() stores a segment one unit long, whose start and direction serve both hitTest() and
 * drawCurve().
 */
#include "drawings/hray.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "drawings/drawinggeometry.h"
#include "drawings/hline.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

bool HRay::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestRay(canvasPos, mapLine(xMap, yMap, m_line), kHitSize);
}

void HRay::dataChanged()
{
    const QPointF a1 = point1();
    parkHandles(1);
    m_line = QLineF(a1.x(), a1.y(), a1.x() + 1, a1.y());
    QwtPlotCurve::dataChanged();
}

void HRay::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int, int) const
{
    drawLineExtendedRight(painter, xMap, yMap, canvasRect, m_line);
    // Keeps the text in view when the anchor is scrolled off: an anchor at -50 with the canvas
    // starting at 0 puts it at 12.
    const double start = qMax(canvasRect.left(), xMap.transform(point1().x()));
    drawAxisText(this, yAxis(), point1().y(), painter, QPointF(start + 12, yMap.transform(point1().y())));
}

} // namespace drawingobjects
