/*
 * Holds one process-wide set of callbacks and the plain per-pane helpers that work without them.
 * Selecting a drawing and syncing drawings or shapes go through the callbacks and do nothing while
 * the entry is empty; markers are synced here directly. The editor looks for the topmost hit
 * marker, keeps the selection set that items report into, and holds selectionChanged back while a
 * batch is open. Each helper is a QObject child of its pane, which deletes it.
 */
#include "plot/panedrawingservices.h"

#include <cmath>

#include <QFont>
#include <QPen>
#include <QWidget>

#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {

PaneDrawingServices &registeredServices()
{
    // Built on the first call, so a registration made during static initialisation of another unit
    // still finds a constructed object.
    static PaneDrawingServices services;
    return services;
}

// Pixels around a line or a symbol within which a click still hits it.
constexpr double kHitTolerance = 4.0;

} // namespace

void setPaneDrawingServices(const PaneDrawingServices &services)
{
    // The whole struct is overwritten: an entry left empty in the new set becomes empty here, even
    // if the old set had it.
    registeredServices() = services;
}

const PaneDrawingServices &paneDrawingServices()
{
    // Callers get a reference to the one stored object, so a reference kept across a later
    // registration shows the new entries.
    return registeredServices();
}

void setDrawingSelected(QwtPlotItem *item, bool on)
{
    if (!item || item->rtti() != PlotItemType::Drawing)
        return;
    // The entry is tested before the call because calling an empty std::function throws; the
    // reference avoids copying it.
    if (const auto &select = paneDrawingServices().setDrawingSelected)
        select(item, on);
}

void syncPaneItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles)
{
    if (!item)
        return;
    switch (item->rtti()) {
    case PlotItemType::Marker: {
        auto *marker = static_cast<PlotMarker *>(item);
        // A marker bound to an older series object follows the pane to its current one;
        // markers made without a series (price lines) stay unbound.
        if (candles && marker->candles() && marker->candles() != candles)
            marker->setCandles(candles);
        else
            marker->updatePosition();
        break;
    }
    case PlotItemType::Drawing:
    case PlotItemType::Shape:
        if (const auto &sync = paneDrawingServices().syncToSamples)
            sync(item, candles);
        break;
    default:
        break;
    }
}

// --- PaneDrawingFactory ---------------------------------------------------------------

PaneDrawingFactory::PaneDrawingFactory(QTAChartPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

PlotMarker *PaneDrawingFactory::createHLineMarker(double value, const QPen &pen, const QString &label)
{
    // Lives until the return, so it also spans the attach and the setting of the value.
    AutoReplotGuard guard(m_pane);
    auto *marker = new PlotMarker;
    marker->setDrawingTool(2);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLinePen(pen);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);

    QColor colour = pen.color();
    colour.setAlpha(255);
    QString text = label;
    if (text.isEmpty()) {
        if (const QwtScaleDraw *draw = m_pane->axisScaleDraw(QwtPlot::yRight))
            text = draw->label(value).text();
    }
    QwtText labelText(text);
    QFont font;
    font.setPointSize(8);
    labelText.setFont(font);
    labelText.setBackgroundBrush(colour);
    labelText.setBorderPen(QPen(colour, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    labelText.setColor(PlotDisplayName::contrastColor(colour));
    marker->setLabel(labelText);

    marker->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    marker->attach(m_pane);
    marker->setYValue(value);
    return marker;
}

// --- PanePlotItemEditor ---------------------------------------------------------------

PanePlotItemEditor::PanePlotItemEditor(QTAChartPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PanePlotItemEditor::setMode(Orvane::ChartAction mode)
{
    m_mode = mode;
}

void PanePlotItemEditor::setEnabled(bool enabled)
{
    // An unchanged state returns early: installing a filter again would move it to the front of
    // the canvas's filter order.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (QWidget *canvas = m_pane->canvas()) {
        if (enabled)
            canvas->installEventFilter(this);
        else
            canvas->removeEventFilter(this);
    }
}

QwtPlotItem *PanePlotItemEditor::plotItemAt(const QPoint &canvasPos) const
{
    // The item list is sorted by z, so the topmost item is found from the back.
    const QwtPlotItemList &items = m_pane->itemList();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QwtPlotItem *item = *it;
        // Visibility is tested first, since hitTest relies on its caller for that.
        if (item->isVisible() && hitTest(item, canvasPos))
            return item;
    }
    return nullptr;
}

bool PanePlotItemEditor::hitTest(const QwtPlotItem *item, const QPoint &canvasPos) const
{
    if (item->rtti() != PlotItemType::Marker)
        return false;
    // The cast rests on the rtti check alone, so a class that returns PlotItemType::Marker must be
    // a PlotMarker.
    const auto *marker = static_cast<const PlotMarker *>(item);
    // Movable decides whether a marker can be found at all; one with only Selectable set is passed
    // over.
    if (!(marker->flags() & PlotMarker::Movable))
        return false;

    // The maps come from the marker's own axes, as a value on the right axis would land on another
    // pixel through the left one.
    const QwtScaleMap xMap = m_pane->canvasMap(marker->xAxis());
    const QwtScaleMap yMap = m_pane->canvasMap(marker->yAxis());
    const QPointF p(xMap.transform(marker->xValue()), yMap.transform(marker->yValue()));
    const QPointF pos(canvasPos);
    // The distance is in pixels and the limit is included: a line at y 120 is hit from 116 to 124,
    // at whatever x the point has.
    const bool onHLine = std::fabs(pos.y() - p.y()) <= kHitTolerance;
    const bool onVLine = std::fabs(pos.x() - p.x()) <= kHitTolerance;
    switch (marker->lineStyle()) {
    case QwtPlotMarker::HLine:
        if (onHLine)
            return true;
        break;
    case QwtPlotMarker::VLine:
        if (onVLine)
            return true;
        break;
    case QwtPlotMarker::Cross:
        if (onHLine || onVLine)
            return true;
        break;
    default:
        break;
    }
    // A marker whose line was missed, or that has none, can still be hit through its selection
    // rectangle.
    const QRectF canvasRect = m_pane->canvas()->contentsRect();
    QRectF box = marker->selectionRect(xMap, yMap, canvasRect, m_pane->canvas()->font());
    // An empty rectangle gets an 8 by 8 box around the marker's point, and the tolerance grows it
    // to 16 by 16: a point at (100, 50) is hit from x 92 to 108 and y 42 to 58.
    if (box.isEmpty()) {
        box = QRectF(0, 0, 8, 8);
        box.moveCenter(p);
    }
    return box.adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance).contains(pos);
}

QList<QwtPlotItem *> PanePlotItemEditor::selectedItems() const
{
    // A copy in no particular order, so a caller may deselect items while walking through it.
    return m_selection.values();
}

void PanePlotItemEditor::itemSelectionChanged(QwtPlotItem *item, bool selected)
{
    if (selected)
        m_selection.insert(item);
    else
        m_selection.remove(item);
    // The set is not compared with its former state, so a repeated report is announced too.
    if (m_batchDepth > 0)
        m_batchChanged = true;
    else
        emit selectionChanged();
}

void PanePlotItemEditor::forgetItem(QwtPlotItem *item)
{
    // Membership is tested first so that an unselected item leaving the pane causes no signal.
    if (m_selection.contains(item))
        itemSelectionChanged(item, false);
}

void PanePlotItemEditor::beginBatch()
{
    ++m_batchDepth;
}

void PanePlotItemEditor::endBatch()
{
    // An unmatched call returns before the decrement, so the depth never goes below zero. With two
    // nested batches the first end takes 2 to 1 and returns; the second reaches 0 and may
    // announce.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    if (m_batchChanged) {
        // Cleared before the signal, so a slot that runs its own batch without changes does not
        // announce again.
        m_batchChanged = false;
        emit selectionChanged();
    }
}

// --- PaneDrawingEditor, PaneItemHoverer -----------------------------------------------

PaneDrawingEditor::PaneDrawingEditor(QTAChartPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PaneDrawingEditor::setEnabled(bool enabled)
{
    // Only the state is kept; no event filter is installed, unlike in PanePlotItemEditor.
    m_enabled = enabled;
}

PaneItemHoverer::PaneItemHoverer(QTAChartPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PaneItemHoverer::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void PaneItemHoverer::setHitMode(int mode)
{
    m_hitMode = mode;
}

// Empty here, but virtual, so a connection to this slot reaches a derived override.
void PaneItemHoverer::onItemAttached(QwtPlotItem *, bool)
{
}
