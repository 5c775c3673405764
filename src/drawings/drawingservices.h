#pragma once

// The drawing tools' side of the chart panes: selection painting, re-synchronisation with
// the bar series, and the registration that makes every pane created afterwards use the
// drawing tools' factory, editors and hover highlighter. The program calls
// registerDrawingServices() once at start-up, before the first chart opens.

#include <QSharedPointer>

class QPainter;
class QRectF;
class QwtPlotItem;
class QwtScaleMap;
class TACandles;

void registerDrawingServices();

// Paints a selected drawing's bounding box and its 8 x 8 pixel handles in the palette's
// highlight colours (swapped when hovered).
void drawDrawingSelection(QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered);

// Re-derives an item's position from the bar series: markers from their time, shapes and
// drawings from their anchors' times; other items are left alone.
void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles);
