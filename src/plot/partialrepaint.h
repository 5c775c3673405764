#pragma once

// Repaints a part of a pane's canvas instead of all of it. A live tick changes the last bar's
// column (and, on the price pane, the rows the price line leaves and reaches); redrawing just
// those strips into the canvas' backing store and showing only them costs a fraction of a
// full replot on a wide chart. The scales must be the ones the backing store was drawn with:
// a store drawn with other scales is refused (the caller replots), and a layout pass that
// moves an axis without resizing the canvas drops it (dropStaleStore).

#include <QRect>

class QPainter;
class QRectF;
class QwtPlot;
class QwtScaleMap;

namespace partialrepaint {

// The canvas strip, full height, holding the bars [firstX, lastX] with half a bar and a few
// pixels to spare on each side; empty when it lies outside the canvas.
QRect barColumns(const QwtPlot *pane, double firstX, double lastX);
// The canvas strip, full width, around value y of the right axis.
QRect valueRow(const QwtPlot *pane, double y, int halfHeight);

// Schedules the rectangle (canvas coordinates) to be redrawn into the canvas' backing store
// and painted. The redraw happens when the canvas next paints, once for everything asked for
// until then, with the items as they are at that moment. False, with nothing done, when the
// canvas keeps no up-to-date backing store, or one drawn with other scales than the pane's
// present ones; the caller then replots.
bool repaintCanvas(QwtPlot *pane, const QRect &rect);

// Draws the pane's items for a full paint of its canvas' backing store, as the toolkit's item
// loop does, and when the pane's lowest items are many drawings keeps a copy of the store as
// it stands after them, for live ticks' strips to start from. False, with nothing drawn, for
// any other painter (pictures, prints, strips); the caller then draws the items itself.
bool drawCanvasItems(const QwtPlot *pane, QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[]);
// After a layout pass: drops the canvas' backing store when it was drawn with other scales than
// the pane's present ones, so that the canvas paints it whole again.
void dropStaleStore(QwtPlot *pane);
// How many of the pane's lowest items the next strip takes from the kept picture: 0 when none
// is kept or the one kept no longer stands.
int keptItemCount(QwtPlot *pane);

} // namespace partialrepaint
