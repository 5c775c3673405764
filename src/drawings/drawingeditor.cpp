/*
 * Lets the user drag one handle of a drawing. Canvas events reach the three mouse methods through
 * the event filter. A press picks the drawing and handle, hides the drawing and puts up an
 * overlay; moves while the button is down pass the snapped cursor position to that drawing; the
 * release shows and selects it. The held drawing, its handle index, the button flag and the
 * overlay carry the state between these calls, and onItemAttached clears the held pointer when
 * that drawing leaves the pane.
 */
#include "drawings/drawingeditor.h"

#include <QMouseEvent>

#include <qwt_plot_canvas.h>

#include <algorithm>

#include "drawings/abstractdrawing.h"
#include "drawings/canvasmouse.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingoverlays.h"
#include "drawings/plotitemeditor.h"
#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"
#include "plot/snaptobarprice.h"

namespace {

using drawingobjects::AbstractDrawing;

struct HandleHit
{
    AbstractDrawing *drawing = nullptr;
    int handle = -1;
};

bool byZ(const QwtPlotItem *a, const QwtPlotItem *b)
{
    return a->z() < b->z();
}

// The topmost editable drawing of the list (ascending z) with a handle at the point. With
// body blocking a drawing whose body lies there ends the search empty-handed.
HandleHit findHandle(const QwtPlot *pane, const QList<QwtPlotItem *> &items, const QPointF &pos, bool bodyBlocks)
{
    // Walks from the highest z down, so the drawing painted on top wins; this relies on the caller
    // passing the list in ascending z.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QwtPlotItem *item = *it;
        if (item->rtti() != PlotItemType::Drawing)
            continue;
        auto *drawing = static_cast<AbstractDrawing *>(item);
        // Skipped before the body test, so a drawing that is not editable does not block the
        // handles below it.
        if (!(drawing->drawingAttributes() & AbstractDrawing::Editable))
            continue;
        const QwtScaleMap xMap = pane->canvasMap(item->xAxis());
        const QwtScaleMap yMap = pane->canvasMap(item->yAxis());
        const int handle = drawing->handleAt(xMap, yMap, pos);
        if (handle != -1)
            return {drawing, handle};
        if (bodyBlocks && drawing->hitTest(pos, xMap, yMap))
            return {};
    }
    return {};
}

// The pane's items without the selected ones, both in ascending z: for each selected item
// the first unmatched item of the same z is left out.
QList<QwtPlotItem *> withoutSelected(const QwtPlotItemList &all, QList<QwtPlotItem *> selected)
{
    QList<QwtPlotItem *> rest;
    auto s = selected.cbegin();
    for (QwtPlotItem *item : all) {
        // A selected entry with a z lower than this item's has no match left and is passed over.
        // With pane z values 1, 2, 2, 3 and selected 2, 3, the first 2 and the 3 are dropped and
        // 1, 2 remain.
        while (s != selected.cend() && (*s)->z() < item->z())
            ++s;
        if (s != selected.cend() && (*s)->z() == item->z()) {
            ++s;
            continue;
        }
        rest << item;
    }
    return rest;
}

} // namespace

DrawingEditor::DrawingEditor(QTAChartPlot *pane)
    : PaneDrawingEditor(pane)
    , m_chartPane(pane)
{
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(pane->canvas())) {
        canvas->setFocusPolicy(Qt::StrongFocus);
        canvas->setFocusIndicator(QwtPlotCanvas::ItemFocusIndicator);
        canvas->setFocus();
    }
    // The signal also fires on detach, which is the case the slot acts on.
    connect(pane, &QwtPlot::itemAttached, this, &DrawingEditor::onItemAttached);
}

DrawingEditor::~DrawingEditor()
{
    delete m_overlay.data();
}

void DrawingEditor::setEnabled(bool enabled)
{
    // Installing a filter again would move it ahead of those added later, so an unchanged state
    // must not reach the calls below.
    if (enabled == isEnabled())
        return;
    PaneDrawingEditor::setEnabled(enabled);
    if (QWidget *canvas = pane()->canvas()) {
        if (enabled)
            canvas->installEventFilter(this);
        else
            canvas->removeEventFilter(this);
    }
    if (!enabled)
        reset();
}

void DrawingEditor::reset()
{
    // A drag in progress has the drawing hidden; letting go without this would leave it invisible
    // on the pane.
    if (m_active)
        m_active->setVisible(true);
    m_active = nullptr;
    m_handle = -1;
    delete m_overlay.data();
}

bool DrawingEditor::eventFilter(QObject *watched, QEvent *event)
{
    dispatchCanvasMouse(watched, event, this);
    return PaneDrawingEditor::eventFilter(watched, event);
}

void DrawingEditor::mousePressed(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_buttonDown = true;
    QTAChartPlot *plot = pane();
    const QPointF pos(event->pos());
    QList<QwtPlotItem *> selected = plot->plotItemEditor()->selectedItems();
    // selectedItems() is put in ascending z because both findHandle and withoutSelected depend on
    // that order.
    std::stable_sort(selected.begin(), selected.end(), byZ);
    HandleHit hit = findHandle(plot, selected, pos, false);
    if (!hit.drawing)
        hit = findHandle(plot, withoutSelected(plot->itemList(), selected), pos, true);

    reset();
    if (!hit.drawing)
        return;
    m_active = hit.drawing;
    m_handle = hit.handle;
    m_active->setVisible(false);
    m_overlay = new DrawingEditorOverlay(plot->canvas(), this);
    m_overlay->updateOverlay();
    m_overlay->show();
}

void DrawingEditor::mouseMoved(const QMouseEvent *event)
{
    QTAChartPlot *plot = pane();
    if (m_active && m_buttonDown) {
        // A locked drawing can still be held and shown on the overlay, but its handle does not
        // move.
        if (!m_active->isLocked()) {
            // Pixels are converted with the drawing's own axes before snapping, since moveHandle
            // takes axis values.
            const QPointF point(plot->invTransform(m_active->xAxis(), event->pos().x()),
                                plot->invTransform(m_active->yAxis(), event->pos().y()));
            const QPointF snapped = snapToBarPrice(point, plot);
            const QSharedPointer<TACandles> candles = plot->candles();
            m_active->moveHandle(m_handle, snapped.x(), snapped.y(), candles ? *candles : TACandles());
        }
        if (m_overlay)
            m_overlay->updateOverlay();
        return;
    }
    if (auto *highlighter = qobject_cast<AnchorHighlighter *>(plot->anchorHighlighter()))
        highlighter->hover(plot, event->pos());
}

void DrawingEditor::mouseReleased(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_buttonDown = false;
    if (m_active) {
        m_active->setVisible(true);
        // The old selection is cleared first, so that the reshaped drawing ends up as the one
        // selected.
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane()->plotItemEditor()))
            editor->clearSelection();
        m_active->setSelected(true);
    }
    delete m_overlay.data();
}

void DrawingEditor::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    // Attachments and the detaching of other items leave the drag alone.
    if (on || !m_active || plotItem != m_active)
        return;
    m_active->setVisible(true);
    m_active = nullptr;
    delete m_overlay.data();
}
