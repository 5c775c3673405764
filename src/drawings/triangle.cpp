#include "drawings/triangle.h"

#include "drawings/shapeoutline.h"

namespace drawingobjects {

Triangle::Triangle()
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

bool Triangle::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return outlineContains(m_outline, xMap, yMap, canvasPos);
}

void Triangle::dataChanged()
{
    const QPointF p1 = point1();
    // No derived handles; the unused sample slots sit on anchor 1 so that the item's
    // bounding box is that of the triangle.
    for (int i = 3; i < kHandleCount; ++i)
        setHandle(i, p1.x(), p1.y());
    QPainterPath outline;
    outline.moveTo(p1);
    outline.lineTo(point2());
    outline.lineTo(point3());
    outline.closeSubpath();
    m_outline = outline;
    QwtPlotCurve::dataChanged();
}

void Triangle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int, int) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kEdgeMargin))
        return;
    drawPlotPath(painter, xMap, yMap, canvasRect, m_outline);
}

} // namespace drawingobjects
