#include "drawings/hline.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

bool HLine::hitTest(const QPointF &canvasPos, const QwtScaleMap &, const QwtScaleMap &yMap) const
{
    return qAbs(yMap.transform(point1().y()) - canvasPos.y()) <= 4.0;
}

void HLine::drawCurve(QPainter *painter, int, const QwtScaleMap &, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    const double y = qBound(-kPixelLimit, yMap.transform(point1().y()), kPixelLimit);
    QwtPainter::drawLine(painter, QPointF(canvasRect.left(), y), QPointF(canvasRect.right(), y));
}

} // namespace drawingobjects
