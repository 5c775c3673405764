#include "drawings/trend.h"

#include <QLineF>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

Trend::Trend()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

bool Trend::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestExtended(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), drawingOptions(), kHitSize);
}

QVector<DrawingHandle> Trend::handles() const
{
    return AbstractDrawing::handles().mid(0, 2);
}

void Trend::dataChanged()
{
    // No derived handles. The unused sample slots sit on anchor 1 so that the item's
    // bounding box is that of the line.
    parkHandles(2);
    QwtPlotCurve::dataChanged();
}

void Trend::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, {QLineF(point1(), point2())});
}

} // namespace drawingobjects
