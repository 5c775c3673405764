#include "plot/partialrepaint.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_seriesitem.h>
#include <qwt_scale_map.h>

#include "plot/chartpane.h"
#include "plot/clampedround.h"
#include "plot/paneitem.h"
#include "plot/paneplotitemeditor.h"

#include <algorithm>
#include <cmath>

namespace partialrepaint {

namespace {
// Pens up to a few pixels wide, antialiasing and the candle wicks reach this far.
constexpr int kSpare = 3;

// The canvas keeps a backing store drawn at its present size.
const QPixmap *currentStore(const QwtPlotCanvas *canvas)
{
    if (!canvas->testPaintAttribute(QwtPlotCanvas::BackingStore))
        return nullptr;
    const QPixmap *store = canvas->backingStore();
    if (!store || store->isNull() || store->size() != canvas->size() * store->devicePixelRatio())
        return nullptr;
    return store;
}

// A dash pattern starts at the first point drawn, and a filled curve's area is one polygon
// over the points drawn: such a curve is drawn over all its visible points, or its pixels
// would shift.
bool drawnWhole(const QwtPlotItem *item)
{
    const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
    return curve
           && ((curve->pen().style() != Qt::SolidLine && curve->pen().style() != Qt::NoPen)
               || curve->brush().style() != Qt::NoBrush);
}

// Lines of a pixel or less go to the raster engine's own line drawer, whose dashes restart
// where the device clips a line away: drawn on a strip-sized device they would not continue
// the full replot's pattern.
bool hasThinDashes(const QwtPlot *pane)
{
    for (const QwtPlotItem *item : pane->itemList()) {
        const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
        if (curve && curve->isVisible() && curve->pen().style() > Qt::SolidLine
            && (curve->pen().isCosmetic() || curve->pen().widthF() <= 1.0))
            return true;
    }
    return false;
}

void drawItems(QwtPlot *pane, QPainter *painter, const QRect &rect)
{
    const ChartPane *chartPane = ChartPane::of(pane);
    if (chartPane && chartPane->plotItemEditor()->hasSelection()) {
        // Selection frames are the pane's own drawing on top of the items.
        pane->drawCanvas(painter);
        return;
    }
    // Series items draw only the samples inside the rectangle they are given: handed the
    // strip (with room, so that their own clipping ends outside the painter's clip), a curve
    // strokes a few segments instead of every visible one. Every other item keeps the whole
    // canvas for its layout (centred texts, lines across), and so does a pane item that is
    // a curve underneath (a drawing): it places texts and extends lines against the canvas'
    // edges, and leaves out what misses the painter's clip itself.
    const QRectF canvasRect = pane->canvas()->contentsRect();
    const QRectF strip = QRectF(rect).adjusted(-10, -10, 10, 10);
    const QwtPlotItemList &items = pane->itemList();
    for (QwtPlotItem *item : items) {
        if (!item || !item->isVisible())
            continue;
        painter->save();
        const bool antialiased = item->testRenderHint(QwtPlotItem::RenderAntialiased);
        painter->setRenderHint(QPainter::Antialiasing, antialiased);
        const bool series = !drawnWhole(item) && !PaneItem::of(item) && dynamic_cast<QwtPlotSeriesItem *>(item) != nullptr;
        item->draw(painter, pane->canvasMap(item->xAxis()), pane->canvasMap(item->yAxis()),
                   series ? strip : canvasRect);
        painter->restore();
    }
}

void drawStrip(QwtPlot *pane, QwtPlotCanvas *canvas, QPixmap *store, const QRect &rect)
{
    // The store belongs to the canvas; redrawing a strip of it with the same scales and items
    // leaves it as a full replot would have drawn it.
    const QBrush background = canvas->palette().brush(canvas->backgroundRole());
    if (hasThinDashes(pane)) {
        QPainter painter(store);
        painter.setClipRect(rect);
        painter.fillRect(rect, background);
        drawItems(pane, &painter, rect);
        return;
    }
    // Drawn on a pixmap of the strip's size, shifted by whole pixels, and copied in. A curve
    // drawn whole costs little there: Qt's dash stroker walks the whole line for the pattern's
    // phase but strokes only the dashes on the device, and the rasterizer fills only the
    // device's pixels, where on the store both would cover the whole width for a few columns.
    const qreal ratio = store->devicePixelRatio();
    QPixmap piece(rect.size() * ratio);
    piece.setDevicePixelRatio(ratio);
    if (store->hasAlphaChannel())
        piece.fill(Qt::transparent);
    {
        QPainter painter(&piece);
        painter.translate(-rect.topLeft());
        // The clip is the pixmap's own edge; it tells the items which part they paint.
        painter.setClipRect(rect);
        painter.fillRect(rect, background);
        drawItems(pane, &painter, rect);
    }
    QPainter painter(store);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect.topLeft(), piece);
}

// The strips asked for since the canvas last painted. Live prices come in batches, and each
// price of a batch asks for the same columns again; drawing them into the store when the
// canvas paints draws them once per paint instead of once per price, with the items as they
// are by then.
class PendingStrips : public QObject
{
public:
    PendingStrips(QwtPlot *pane, QwtPlotCanvas *canvas)
        : QObject(canvas)
        , m_pane(pane)
        , m_canvas(canvas)
    {
        setObjectName(name());
        canvas->installEventFilter(this);
    }

    static PendingStrips *of(QwtPlot *pane, QwtPlotCanvas *canvas)
    {
        // Found by name: without a meta-object of its own, a cast would take any child.
        QObject *pending = canvas->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        return pending ? static_cast<PendingStrips *>(pending) : new PendingStrips(pane, canvas);
    }

    void add(const QRect &rect) { m_region += rect; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_canvas && event->type() == QEvent::Paint && !m_region.isEmpty())
            flush();
        return false;
    }

private:
    static QString name() { return QStringLiteral("partialrepaint::PendingStrips"); }

    void flush()
    {
        const QRegion region = m_region;
        m_region = QRegion();
        // A store dropped or resized since is drawn whole by the canvas' own paint.
        const QPixmap *store = currentStore(m_canvas);
        if (!store)
            return;
        auto *pixmap = const_cast<QPixmap *>(store);
        for (const QRect &rect : region)
            drawStrip(m_pane, m_canvas, pixmap, rect);
    }

    QwtPlot *m_pane;
    QwtPlotCanvas *m_canvas;
    QRegion m_region;
};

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
    if (!canvas || !canvas->isVisible() || !currentStore(canvas))
        return false;
    if (rect.isEmpty())
        return true;
    PendingStrips::of(pane, canvas)->add(rect);
    canvas->update(rect);
    return true;
}

} // namespace partialrepaint
