#pragma once

// Repaints a part of a pane's canvas instead of all of it. A live tick changes the last bar's
// column (and, on the price pane, the rows the price line leaves and reaches); redrawing just
// those strips into the canvas' backing store and showing only them costs a fraction of a
// full replot on a wide chart. The scales must be the ones the backing store was drawn with:
// a change of either axis needs a full replot, which callers fall back to.

#include <QRect>

class QwtPlot;

namespace partialrepaint {

// The canvas strip, full height, holding the bars [firstX, lastX] with half a bar and a few
// pixels to spare on each side; empty when it lies outside the canvas.
QRect barColumns(const QwtPlot *pane, double firstX, double lastX);
// The canvas strip, full width, around value y of the right axis.
QRect valueRow(const QwtPlot *pane, double y, int halfHeight);

// Schedules the rectangle (canvas coordinates) to be redrawn into the canvas' backing store
// and painted. The redraw happens when the canvas next paints, once for everything asked for
// until then, with the items as they are at that moment. False, with nothing done, when the
// canvas keeps no up-to-date backing store; the caller then replots.
bool repaintCanvas(QwtPlot *pane, const QRect &rect);

} // namespace partialrepaint
