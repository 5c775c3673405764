#pragma once

// The closed shapes keep their outline as a path in plot coordinates (x = bar index,
// y = value); a press anywhere inside it hits, not only on the border.

#include <QPainterPath>
#include <QPointF>

class QRectF;
class QwtScaleMap;

namespace drawingobjects {

// Whether the outline contains the canvas position mapped back to plot coordinates.
bool outlineContains(const QPainterPath &outline, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QPointF &canvasPos);

class AbstractDrawing;

// Margins for offCanvas: the pen of an outline, and labels beside their points.
constexpr double kEdgeMargin = 16.0;
constexpr double kLabelMargin = 240.0;

// Whether nothing of the drawing can show on the canvas: the box of its handles mapped to
// pixels, grown by `margin` pixels for what is painted beside them (labels, tags, figures),
// misses the canvas. A chart carries drawings over its whole history; the ones out of view
// must not pay for text layout or filling when the pane repaints.
bool offCanvas(const AbstractDrawing &drawing, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
               const QRectF &canvasRect, double margin);

} // namespace drawingobjects
