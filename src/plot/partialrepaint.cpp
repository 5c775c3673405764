#include "plot/partialrepaint.h"

#include <QPainter>
#include <QPixmap>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_seriesitem.h>
#include <qwt_scale_map.h>

#include "plot/clampedround.h"
#include "plot/paneplotitemeditor.h"
#include "plot/qtachartplot.h"

#include <algorithm>
#include <cmath>

namespace partialrepaint {

namespace {
// Pens up to a few pixels wide, antialiasing and the candle wicks reach this far.
constexpr int kSpare = 3;
} // namespace

QRect barColumns(const QwtPlot *pane, double firstX, double lastX)
{
    const QwtScaleMap map = pane->canvasMap(QwtPlot::xBottom);
    const double a = boundedPixel(map.transform(std::min(firstX, lastX) - 0.5));
    const double b = boundedPixel(map.transform(std::max(firstX, lastX) + 0.5));
    const QRect canvas = pane->canvas()->contentsRect();
    const int left = int(std::floor(std::min(a, b))) - kSpare;
    const int right = int(std::ceil(std::max(a, b))) + kSpare;
    return QRect(QPoint(left, canvas.top()), QPoint(right, canvas.bottom())).intersected(canvas);
}

QRect valueRow(const QwtPlot *pane, double y, int halfHeight)
{
    const double mapped = pane->canvasMap(QwtPlot::yRight).transform(y);
    const QRect canvas = pane->canvas()->contentsRect();
    if (!std::isfinite(mapped))
        return QRect();
    const double py = boundedPixel(mapped);
    const int top = int(std::floor(py)) - halfHeight - kSpare;
    const int bottom = int(std::ceil(py)) + halfHeight + kSpare;
    return QRect(QPoint(canvas.left(), top), QPoint(canvas.right(), bottom)).intersected(canvas);
}

bool repaintCanvas(QwtPlot *pane, const QRect &rect)
{
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane->canvas());
    if (!canvas || !canvas->testPaintAttribute(QwtPlotCanvas::BackingStore) || !canvas->isVisible())
        return false;
    const QPixmap *store = canvas->backingStore();
    if (!store || store->isNull() || store->size() != canvas->size() * store->devicePixelRatio())
        return false;
    if (rect.isEmpty())
        return true;

    // The store belongs to the canvas; redrawing a strip of it with the same scales and items
    // leaves it as a full replot would have drawn it.
    auto *pixmap = const_cast<QPixmap *>(store);
    QPainter painter(pixmap);
    painter.setClipRect(rect);
    painter.fillRect(rect, canvas->palette().brush(canvas->backgroundRole()));
    auto *chartPane = qobject_cast<QTAChartPlot *>(pane);
    if (chartPane && chartPane->plotItemEditor()->hasSelection()) {
        // Selection frames are the pane's own drawing on top of the items.
        pane->drawCanvas(&painter);
    } else {
        // Series items draw only the samples inside the rectangle they are given: handed the
        // strip (with room, so that their own clipping ends outside the painter's clip), a
        // curve strokes a few segments instead of every visible one. Every other item keeps
        // the whole canvas for its layout (centred texts, lines across).
        const QRectF canvasRect = canvas->contentsRect();
        const QRectF strip = QRectF(rect).adjusted(-10, -10, 10, 10);
        const QwtPlotItemList &items = pane->itemList();
        for (QwtPlotItem *item : items) {
            if (!item || !item->isVisible())
                continue;
            painter.save();
            const bool antialiased = item->testRenderHint(QwtPlotItem::RenderAntialiased);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            // A dash pattern starts at the first point drawn, and a filled curve's area is one
            // polygon over the points drawn: either is drawn whole, or its pixels would shift.
            const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
            const bool whole = curve
                               && ((curve->pen().style() != Qt::SolidLine && curve->pen().style() != Qt::NoPen)
                                   || curve->brush().style() != Qt::NoBrush);
            const bool series = !whole && dynamic_cast<QwtPlotSeriesItem *>(item) != nullptr;
            item->draw(&painter, pane->canvasMap(item->xAxis()), pane->canvasMap(item->yAxis()),
                       series ? strip : canvasRect);
            painter.restore();
        }
    }
    painter.end();
    canvas->update(rect);
    return true;
}

} // namespace partialrepaint
