#include "drawings/hline.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

void HLine::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    const double y = qBound(-kPixelLimit, yMap.transform(anchorPosition(0).y()), kPixelLimit);
    painter->save();
    painter->setPen(pen());
    painter->drawLine(QPointF(canvasRect.left(), y), QPointF(canvasRect.right(), y));
    painter->restore();
}

} // namespace drawingobjects
