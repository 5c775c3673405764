/*
 * Keeps the ellipse as one path in plot coordinates, which shape(), hit testing and painting all
 * read. The path is rebuilt from anchors 1 and 2 whenever the data changes, so it must be
 * refreshed before any of them is used after a move.
 */
#include "drawings/ellipse.h"

#include "drawings/shapeoutline.h"

namespace drawingobjects {

Ellipse::Ellipse()
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

bool Ellipse::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return outlineContains(m_outline, xMap, yMap, canvasPos);
}

void Ellipse::updateShape()
{
    QPainterPath outline;
    // Normalised: the anchors may be any two opposite corners.
    outline.addEllipse(QRectF(point1(), point2()).normalized());
    m_outline = outline;
}

void Ellipse::dataChanged()
{
    AbstractDrawing::dataChanged();
    updateShape();
}

void Ellipse::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    // Skips the path work when the drawing lies outside the canvas by more than the margin.
    if (offCanvas(*this, xMap, yMap, canvasRect, kEdgeMargin))
        return;
    drawPlotPath(painter, xMap, yMap, canvasRect, m_outline);
}

} // namespace drawingobjects
