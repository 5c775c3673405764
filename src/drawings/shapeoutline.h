#pragma once

// The closed shapes keep their outline as a path in plot coordinates (x = bar index,
// y = value); a press anywhere inside it hits, not only on the border.

#include <QPainterPath>
#include <QPointF>

class QwtScaleMap;

namespace drawingobjects {

// Whether the outline contains the canvas position mapped back to plot coordinates.
bool outlineContains(const QPainterPath &outline, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QPointF &canvasPos);

} // namespace drawingobjects
