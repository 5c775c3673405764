#include "drawings/shapeoutline.h"

#include <qwt_scale_map.h>

namespace drawingobjects {

bool outlineContains(const QPainterPath &outline, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QPointF &canvasPos)
{
    return outline.contains(QPointF(xMap.invTransform(canvasPos.x()), yMap.invTransform(canvasPos.y())));
}

} // namespace drawingobjects
