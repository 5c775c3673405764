#include "drawings/vline.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

bool VLine::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &) const
{
    return qAbs(xMap.transform(point1().x()) - canvasPos.x()) <= 4.0;
}

void VLine::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &,
                      const QRectF &canvasRect, int, int) const
{
    const double x = qBound(-kPixelLimit, xMap.transform(point1().x()), kPixelLimit);
    QwtPainter::drawLine(painter, QPointF(x, canvasRect.top()), QPointF(x, canvasRect.bottom()));
}

} // namespace drawingobjects
