#include "drawings/trend.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

namespace {
double held(double pixel)
{
    return qBound(-kPixelLimit, pixel, kPixelLimit);
}
} // namespace

void Trend::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &) const
{
    const QPointF a = anchorPosition(0);
    const QPointF b = anchorPosition(1);
    painter->save();
    painter->setPen(pen());
    painter->drawLine(QPointF(held(xMap.transform(a.x())), held(yMap.transform(a.y()))),
                      QPointF(held(xMap.transform(b.x())), held(yMap.transform(b.y()))));
    painter->restore();
}

QRectF Trend::boundingRect() const
{
    return QRectF(anchorPosition(0), anchorPosition(1)).normalized();
}

} // namespace drawingobjects
