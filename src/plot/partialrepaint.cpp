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
// Below this many drawings at the bottom of a pane, drawing them into a strip costs less than
// keeping a canvas-sized copy of them (and copying it on every full paint).
constexpr int kKeptMinItems = 16;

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
// the full replot's pattern. A drawing strokes its levels, guides and connecting lines with
// pens of its own besides its curve's, dashed ones among them, so it counts as such an item.
// Items a kept picture stands for are not drawn, so not asked.
bool hasThinDashes(const QwtPlot *pane, int firstItem)
{
    const QwtPlotItemList &items = pane->itemList();
    for (int i = firstItem; i < items.size(); ++i) {
        const QwtPlotItem *item = items.at(i);
        if (!item || !item->isVisible())
            continue;
        const PaneItem *paneItem = PaneItem::of(item);
        if (paneItem && paneItem->picturedFromOwnState())
            return true;
        const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
        if (curve && curve->pen().style() > Qt::SolidLine
            && (curve->pen().isCosmetic() || curve->pen().widthF() <= 1.0))
            return true;
    }
    return false;
}

// An item drawn as the toolkit's own item loop draws it, so that the kept picture of the
// lowest items and the items drawn over it give the pixels of an ordinary full paint.
void drawItem(QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &rect)
{
    painter->save();
    // (The toolkit also sets the old high-quality hint, which the raster engine ignores.)
    painter->setRenderHint(QPainter::Antialiasing, item->testRenderHint(QwtPlotItem::RenderAntialiased));
    item->draw(painter, xMap, yMap, rect);
    painter->restore();
}

void drawItems(const QwtPlotItemList &items, int from, int to, QPainter *painter, const QRectF &canvasRect,
               const QwtScaleMap maps[])
{
    for (int i = from; i < to; ++i) {
        QwtPlotItem *item = items.at(i);
        if (item && item->isVisible())
            drawItem(item, painter, maps[item->xAxis()], maps[item->yAxis()], canvasRect);
    }
}

// How many of the pane's lowest items (in drawing order) a kept picture stands for: items
// pictured from their own state, and hidden items between them; none when too few are.
int keptPrefix(const QwtPlotItemList &items)
{
    int prefix = 0;
    int pictured = 0;
    for (; prefix < items.size(); ++prefix) {
        const QwtPlotItem *item = items.at(prefix);
        if (!item || !item->isVisible())
            continue;
        const PaneItem *paneItem = PaneItem::of(item);
        if (!paneItem || !paneItem->picturedFromOwnState())
            break;
        ++pictured;
    }
    return pictured >= kKeptMinItems ? prefix : 0;
}

void drawStripItems(QwtPlot *pane, QPainter *painter, const QRect &rect, int firstItem)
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
    for (int i = firstItem; i < items.size(); ++i) {
        QwtPlotItem *item = items.at(i);
        if (!item || !item->isVisible())
            continue;
        const bool series = !drawnWhole(item) && !PaneItem::of(item) && dynamic_cast<QwtPlotSeriesItem *>(item) != nullptr;
        drawItem(item, painter, pane->canvasMap(item->xAxis()), pane->canvasMap(item->yAxis()),
                 series ? strip : canvasRect);
    }
}

// The canvas' background under the strip; with a kept picture of the lowest items, that
// picture's strip, which holds the background and those items as the last full paint drew them.
void drawUnder(QPainter *painter, QwtPlotCanvas *canvas, const QRect &rect, const QPixmap *kept)
{
    if (!kept) {
        painter->fillRect(rect, canvas->palette().brush(canvas->backgroundRole()));
        return;
    }
    const qreal ratio = kept->devicePixelRatio();
    const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawPixmap(rect.topLeft(), kept->copy(pixels));
    painter->restore();
}

// The store belongs to the canvas; redrawing a strip of it with the same scales and items
// leaves it as a full replot would have drawn it. With a kept picture, the items from
// firstItem on are drawn over it.
void drawStrip(QwtPlot *pane, QwtPlotCanvas *canvas, QPixmap *store, const QRect &rect, const QPixmap *kept,
               int firstItem)
{
    if (hasThinDashes(pane, firstItem)) {
        QPainter painter(store);
        painter.setClipRect(rect);
        drawUnder(&painter, canvas, rect, kept);
        drawStripItems(pane, &painter, rect, firstItem);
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
        drawUnder(&painter, canvas, rect, kept);
        drawStripItems(pane, &painter, rect, firstItem);
    }
    QPainter painter(store);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect.topLeft(), piece);
}

// The strips asked for since the canvas last painted. Live prices come in batches, and each
// price of a batch asks for the same columns again; drawing them into the store when the
// canvas paints draws them once per paint instead of once per price, with the items as they
// are by then.
//
// A pane whose lowest items are many drawings also keeps their picture: the store as the last
// full paint left it after them. A live tick's strip then starts from that picture and draws
// only the items above, instead of mapping and clipping every drawing for a few columns. The
// picture stands while the scales, the canvas' size, the lowest items in their order, and
// each kept item's visibility and change stamp are what they were (items added, removed or
// restacked above them do not matter, a kept item leaving the pane ends the picture);
// otherwise the strip draws every item.
class PendingStrips : public QObject
{
    struct KeptItem
    {
        const QwtPlotItem *item;
        const PaneItem *paneItem;
        bool visible;
        quint64 stamp;
    };

public:
    PendingStrips(QwtPlot *pane, QwtPlotCanvas *canvas)
        : QObject(canvas)
        , m_pane(pane)
        , m_canvas(canvas)
    {
        setObjectName(name());
        canvas->installEventFilter(this);
        // A kept item leaving the pane (or being restacked, or deleted) ends the picture, before
        // its entry could point at memory another item takes.
        QObject::connect(pane, &QwtPlot::itemAttached, this, [this](QwtPlotItem *item, bool on) {
            if (!on && std::any_of(m_keptItems.cbegin(), m_keptItems.cend(),
                                   [item](const KeptItem &kept) { return kept.item == item; }))
                dropKept();
        });
    }

    static PendingStrips *find(QwtPlotCanvas *canvas)
    {
        // Found by name: without a meta-object of its own, a cast would take any child.
        QObject *pending = canvas->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        return static_cast<PendingStrips *>(pending);
    }

    static PendingStrips *of(QwtPlot *pane, QwtPlotCanvas *canvas)
    {
        PendingStrips *pending = find(canvas);
        return pending ? pending : new PendingStrips(pane, canvas);
    }

    void add(const QRect &rect) { m_region += rect; }

    bool drawingStrips() const { return m_drawingStrips; }

    int keptCount() const
    {
        const QPixmap *store = currentStore(m_canvas);
        return store && keptStands(*store) ? m_keptItems.size() : 0;
    }

    void keep(const QPixmap &store, const QwtPlotItemList &items, int prefix, const QwtScaleMap maps[])
    {
        // Copied into the picture kept before where it fits: a fresh canvas-sized buffer on
        // every full paint costs its page faults again.
        if (m_kept.size() == store.size() && m_kept.devicePixelRatio() == store.devicePixelRatio()
            && m_kept.hasAlphaChannel() == store.hasAlphaChannel()) {
            QPainter painter(&m_kept);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawPixmap(0, 0, store);
        } else {
            m_kept = store.copy();
        }
        m_keptItems.clear();
        m_keptItems.reserve(prefix);
        for (int i = 0; i < prefix; ++i) {
            QwtPlotItem *item = items.at(i);
            const PaneItem *paneItem = item ? PaneItem::of(item) : nullptr;
            m_keptItems.append({item, paneItem, item && item->isVisible(), paneItem ? paneItem->changeStamp() : 0});
        }
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            m_keptMaps[axis] = maps[axis];
    }

    void dropKept()
    {
        m_kept = QPixmap();
        m_keptItems.clear();
    }

    // The canvas' next paint draws its store whole: it was dropped or has the wrong size.
    // Whatever strips were asked for come with it.
    bool storeDrawnWhole() const { return currentStore(m_canvas) == nullptr; }

    // The scales a full paint of the store is drawn with, taken as it starts.
    void storeDrawnWith(const QwtScaleMap maps[])
    {
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            m_storeMaps[axis] = maps[axis];
        m_storeMapsKnown = true;
    }

    // The store shows the items with the pane's present scales. A layout pass can move an
    // axis' ends without resizing the canvas (a longer label at the end of the time axis),
    // and nothing redraws the store then: a strip drawn into it with the new scales would sit
    // among bars drawn with the old ones.
    bool storeStands() const
    {
        if (!m_storeMapsKnown)
            return true;
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
            if (!sameMap(m_storeMaps[axis], m_pane->canvasMap(axis)))
                return false;
        }
        return true;
    }

    // Drops a store drawn with other scales and has the canvas paint anew, which draws it whole.
    void dropStaleStore()
    {
        if (storeDrawnWhole() || storeStands())
            return;
        m_region = QRegion();
        m_canvas->invalidateBackingStore();
        m_canvas->update(m_canvas->contentsRect());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_canvas || event->type() != QEvent::Paint)
            return false;
        if (storeDrawnWhole()) {
            m_region = QRegion();
            recordPresentMaps();
        } else if (!m_region.isEmpty()) {
            flush();
        }
        return false;
    }

private:
    static QString name() { return QStringLiteral("partialrepaint::PendingStrips"); }

    static bool sameMap(const QwtScaleMap &a, const QwtScaleMap &b)
    {
        return a.s1() == b.s1() && a.s2() == b.s2() && a.p1() == b.p1() && a.p2() == b.p2();
    }

    bool keptStands(const QPixmap &store) const
    {
        if (m_kept.isNull() || m_kept.size() != store.size() || m_kept.devicePixelRatio() != store.devicePixelRatio())
            return false;
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
            if (!sameMap(m_keptMaps[axis], m_pane->canvasMap(axis)))
                return false;
        }
        const QwtPlotItemList &items = m_pane->itemList();
        if (items.size() < m_keptItems.size())
            return false;
        for (int i = 0; i < m_keptItems.size(); ++i) {
            const KeptItem &kept = m_keptItems.at(i);
            const QwtPlotItem *item = items.at(i);
            if (item != kept.item || (item && item->isVisible() != kept.visible)
                || (kept.paneItem && kept.paneItem->changeStamp() != kept.stamp))
                return false;
        }
        return true;
    }

    void recordPresentMaps()
    {
        QwtScaleMap maps[QwtPlot::axisCnt];
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            maps[axis] = m_pane->canvasMap(axis);
        storeDrawnWith(maps);
    }

    void flush()
    {
        const QRegion region = m_region;
        m_region = QRegion();
        // A store dropped or resized since is drawn whole by the canvas' own paint.
        const QPixmap *store = currentStore(m_canvas);
        if (!store)
            return;
        if (!storeStands()) {
            // The scales moved after the strips were asked for: this paint draws the store
            // whole instead, and the canvas shows all of it.
            m_canvas->invalidateBackingStore();
            m_canvas->update(m_canvas->contentsRect());
            recordPresentMaps();
            return;
        }
        auto *pixmap = const_cast<QPixmap *>(store);
        const ChartPane *chartPane = ChartPane::of(m_pane);
        const bool selection = chartPane && chartPane->plotItemEditor()->hasSelection();
        const bool useKept = !selection && keptStands(*store);
        // Whatever paints during the strips is not the full paint a kept picture is taken from.
        m_drawingStrips = true;
        for (const QRect &rect : region)
            drawStrip(m_pane, m_canvas, pixmap, rect, useKept ? &m_kept : nullptr, useKept ? m_keptItems.size() : 0);
        m_drawingStrips = false;
    }

    QwtPlot *m_pane;
    QwtPlotCanvas *m_canvas;
    QRegion m_region;
    bool m_drawingStrips = false;
    QPixmap m_kept;
    QVector<KeptItem> m_keptItems;
    QwtScaleMap m_keptMaps[QwtPlot::axisCnt];
    QwtScaleMap m_storeMaps[QwtPlot::axisCnt];
    bool m_storeMapsKnown = false;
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

bool drawCanvasItems(const QwtPlot *pane, QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[])
{
    auto *mutablePane = const_cast<QwtPlot *>(pane);
    auto *canvas = qobject_cast<QwtPlotCanvas *>(mutablePane->canvas());
    const QPixmap *store = canvas ? currentStore(canvas) : nullptr;
    // Pictures, prints and strips draw as ever; only a full paint of the canvas' store keeps.
    if (!store || painter->device() != store)
        return false;
    PendingStrips *pending = PendingStrips::find(canvas);
    if (pending && pending->drawingStrips())
        return false;
    pending = PendingStrips::of(mutablePane, canvas);
    pending->storeDrawnWith(maps);
    const QwtPlotItemList &items = pane->itemList();
    const int prefix = keptPrefix(items);
    if (prefix == 0) {
        pending->dropKept();
        return false;
    }
    drawItems(items, 0, prefix, painter, canvasRect, maps);
    pending->keep(*store, items, prefix, maps);
    drawItems(items, prefix, items.size(), painter, canvasRect, maps);
    return true;
}

void dropStaleStore(QwtPlot *pane)
{
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane->canvas());
    if (PendingStrips *pending = canvas ? PendingStrips::find(canvas) : nullptr)
        pending->dropStaleStore();
}

int keptItemCount(QwtPlot *pane)
{
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane->canvas());
    const PendingStrips *pending = canvas ? PendingStrips::find(canvas) : nullptr;
    return pending ? pending->keptCount() : 0;
}

bool repaintCanvas(QwtPlot *pane, const QRect &rect)
{
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane->canvas());
    if (!canvas || !canvas->isVisible() || !currentStore(canvas))
        return false;
    PendingStrips *pending = PendingStrips::of(pane, canvas);
    if (!pending->storeStands())
        return false;
    if (rect.isEmpty())
        return true;
    pending->add(rect);
    canvas->update(rect);
    return true;
}

} // namespace partialrepaint
