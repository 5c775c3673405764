#include "drawings/vline.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

void VLine::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &, const QRectF &canvasRect) const
{
    const double x = qBound(-kPixelLimit, xMap.transform(anchorPosition(0).x()), kPixelLimit);
    painter->save();
    painter->setPen(pen());
    painter->drawLine(QPointF(x, canvasRect.top()), QPointF(x, canvasRect.bottom()));
    painter->restore();
}

} // namespace drawingobjects
