/*
 * Answers two geometric questions for drawings: whether a canvas position lies inside an outline
 * kept in plot coordinates, and whether a drawing is far enough outside the canvas to skip
 * painting.
 */
#include "drawings/shapeoutline.h"

#include "drawings/abstractdrawing.h"

#include <QRectF>

#include <qwt_scale_map.h>

namespace drawingobjects {

bool outlineContains(const QPainterPath &outline, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QPointF &canvasPos)
{
    return outline.contains(QPointF(xMap.invTransform(canvasPos.x()), yMap.invTransform(canvasPos.y())));
}

bool offCanvas(const AbstractDrawing &drawing, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
               const QRectF &canvasRect, double margin)
{
    const QVector<DrawingHandle> handles = drawing.handles();
    // Without handles there is no box to judge by, so the drawing counts as visible.
    if (handles.isEmpty())
        return false;
    double left = handles.first().barIndex, right = left;
    double bottom = handles.first().value, top = bottom;
    for (const DrawingHandle &handle : handles) {
        left = qMin(left, handle.barIndex);
        right = qMax(right, handle.barIndex);
        bottom = qMin(bottom, handle.value);
        top = qMax(top, handle.value);
    }
    const QRectF pixels = QwtScaleMap::transform(xMap, yMap, QRectF(QPointF(left, bottom), QPointF(right, top))).normalized();
    // Growing the box after mapping keeps the margin in pixels: with a margin of 16, a box ending
    // 10 pixels left of the canvas still counts as visible.
    return !pixels.adjusted(-margin, -margin, margin, margin).intersects(canvasRect);
}

} // namespace drawingobjects
