/*
 * Turns canvas presses, moves and releases into selecting, dragging, reshaping or erasing plot
 * items, with the current mode choosing the path. A press that starts a drag hides the item and
 * puts up an overlay; moves then change the item itself, and the release shows it again, selects a
 * drawing or marker and reports the move. The overlay's existence is the drag state, while the
 * pointer to the dragged item outlives it and is cleared when that item leaves the pane. Stacking
 * moves compute a new z from the visible items and apply it through one common method.
 */
#include "drawings/plotitemeditor.h"

#include <QBrush>
#include <QDebug>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QStringList>

#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <cmath>

#include "drawings/abstractdrawing.h"
#include "drawings/canvasmouse.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/drawingoverlays.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/snaptobarprice.h"

using drawingobjects::AbstractDrawing;

namespace {

// Stands before the calls to PaneItem::of in the selection helpers: null or an item of another
// kind is turned away by its rtti, so it counts as unselected and ignores being selected.
bool isDrawingOrMarker(const QwtPlotItem *item)
{
    return item && (item->rtti() == PlotItemType::Drawing || item->rtti() == PlotItemType::Marker);
}

// Drawings and markers keep their own selected flag; nothing else can be selected.
bool itemSelected(const QwtPlotItem *item)
{
    const PaneItem *paneItem = isDrawingOrMarker(item) ? PaneItem::of(item) : nullptr;
    return paneItem && paneItem->isSelected();
}

void setItemSelected(QwtPlotItem *item, bool on)
{
    if (PaneItem *paneItem = isDrawingOrMarker(item) ? PaneItem::of(item) : nullptr)
        paneItem->setSelected(on);
}

// Tests the symbol's box and the label's boxes in canvas pixels, and last the marker's lines in
// plot coordinates. On the way tx and ty gather the tolerance of the line test from the pen width
// and half the symbol size.
bool markerHit(const QwtPlot *pane, const QwtPlotMarker *marker, const QPoint &p)
{
    const QwtScaleMap xMap = pane->canvasMap(marker->xAxis());
    const QwtScaleMap yMap = pane->canvasMap(marker->yAxis());
    const double px = xMap.invTransform(p.x());
    const double py = yMap.invTransform(p.y());
    const double x = marker->xValue();
    const double y = marker->yValue();
    const double cx = xMap.transform(x);
    const double cy = yMap.transform(y);
    // Pixel distances as plot distances, measured at the cursor.
    auto plotWidth = [&](double pixels) { return std::fabs(xMap.invTransform(p.x() + pixels) - px); };
    auto plotHeight = [&](double pixels) { return std::fabs(yMap.invTransform(p.y() + pixels) - py); };

    double tx = 0.0;
    double ty = 0.0;
    if (marker->lineStyle() != QwtPlotMarker::NoLine) {
        const double w = marker->linePen().widthF();
        // A pen 2 pixels wide accepts 2 pixels to either side of the line; one of 6 pixels accepts
        // 3, the half that is painted there.
        const double t = w < 4.0 ? w : w / 2.0;
        tx = plotWidth(t);
        ty = plotHeight(t);
    }
    if (const QwtSymbol *symbol = marker->symbol()) {
        const QSize size = symbol->size();
        const QRect box(int(cx - size.width() / 2.0), int(cy - size.height() / 2.0), size.width(), size.height());
        if (box.contains(p))
            return true;
        // A miss on the symbol's box still widens the line test: a 10 pixel symbol adds 5 pixels
        // to the tolerance.
        tx += plotWidth(size.width() / 2.0);
        ty += plotHeight(size.height() / 2.0);
    }
    const QwtText label = marker->label();
    if (!label.isEmpty()) {
        const QFontMetrics metrics(label.font());
        const QRect bounds = metrics.boundingRect(label.text());
        // This box is centred on the marker's point, whatever the label's alignment.
        const QRect centred(int(cx) - bounds.width() / 2, int(cy) - bounds.height() / 2, bounds.width(),
                            bounds.height());
        if (centred.contains(p))
            return true;

        // The box of a line's label at the canvas edge.
        const QStringList lines = label.text().split(QLatin1Char('\n'));
        QString longest;
        // The line with the most characters stands for the widest one; the box is then one line's
        // height times the number of lines.
        for (const QString &line : lines) {
            if (line.size() > longest.size())
                longest = line;
        }
        const QRect lineBounds = metrics.boundingRect(longest);
        int width = lineBounds.width();
        int height = lineBounds.height() * lines.size();
        const bool alignLeft = marker->labelAlignment() & Qt::AlignLeft;
        QPointF corner;
        bool hasBox = false;
        // Only a left-aligned label gets this box. On a horizontal line it hangs down from the
        // line at the canvas's left edge; on a vertical line a horizontal text's box has its lower
        // right corner at the marker's point.
        if (marker->lineStyle() == QwtPlotMarker::HLine && alignLeft) {
            corner = QPointF(0.0, cy);
            hasBox = true;
        } else if (marker->lineStyle() == QwtPlotMarker::VLine && alignLeft) {
            corner = QPointF(cx - width, cy - height);
            hasBox = true;
        }
        if (hasBox && !corner.isNull()) {
            if (marker->labelOrientation() != Qt::Horizontal)
                std::swap(width, height);
            if (QRect(corner.toPoint(), QSize(width, height)).contains(p))
                return true;
        }
    }
    // A coordinate of exactly 0 is unset and matches anywhere along the line.
    if (std::fabs(px - x) <= tx && (y == py || y == 0.0))
        return true;
    // A horizontal line at y 50 with x 0 is hit at any x, as long as the cursor is within ty of
    // 50.
    return (x == px || x == 0.0) && std::fabs(py - y) <= ty;
}

// The label's position is in canvas pixels, so no scale map is needed. Only the size of the
// measured bounds counts, because their own offset is relative to the text's baseline.
bool textLabelHit(const PlotTextLabel *label, const QPoint &p)
{
    const QRect bounds = QFontMetrics(label->font()).boundingRect(label->text());
    return QRect(label->position().toPoint(), bounds.size()).contains(p);
}

bool shapeHit(const QwtPlot *pane, const PlotShapeItem *shape, const QPoint &p)
{
    const double px = pane->canvasMap(shape->xAxis()).invTransform(p.x());
    const double py = pane->canvasMap(shape->yAxis()).invTransform(p.y());
    return shape->shape().intersects(QRectF(px - 3.0, py - 3.0, 6.0, 6.0));
}

// The casts rest on the rtti alone, so a class that returns one of these values must be of the
// matching type. Kinds without a case are never hit, which keeps them out of selecting, dragging
// and erasing by mouse.
bool itemHit(const QwtPlot *pane, const QwtPlotItem *item, const QPoint &p)
{
    switch (item->rtti()) {
    case PlotItemType::Drawing:
        return static_cast<const AbstractDrawing *>(item)->hitTest(QPointF(p), pane->canvasMap(item->xAxis()),
                                                                   pane->canvasMap(item->yAxis()));
    case PlotItemType::TextLabel:
        return textLabelHit(static_cast<const PlotTextLabel *>(item), p);
    case PlotItemType::Shape:
        return shapeHit(pane, static_cast<const PlotShapeItem *>(item), p);
    case PlotItemType::Marker:
        return markerHit(pane, static_cast<const QwtPlotMarker *>(item), p);
    default:
        return false;
    }
}

// The first element of a path within 50 pixels of the cursor (both ways) moves by the
// delta; a path with no element that close stays as it is.
QPainterPath movedVertex(const QPainterPath &path, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QPointF &cursor, const QPointF &delta)
{
    QPainterPath moved = path;
    for (int i = 0; i < moved.elementCount(); ++i) {
        const QPainterPath::Element element = moved.elementAt(i);
        // The path is in plot coordinates: its elements are mapped to pixels for the reach test,
        // while the delta, already in plot units, is added unmapped.
        const double dx = std::fabs(xMap.transform(element.x) - cursor.x());
        const double dy = std::fabs(yMap.transform(element.y) - cursor.y());
        if (dx <= 50.0 && dy <= 50.0) {
            moved.setElementPositionAt(i, element.x + delta.x(), element.y + delta.y());
            // Stopping here limits the move to one vertex when several are within reach; the first
            // in path order wins, not the nearest.
            break;
        }
    }
    return moved;
}

// The pane's visible items, ascending z.
QwtPlotItemList stackOf(const QwtPlot *pane)
{
    // Hidden items do not count for the stacking order, so the item being restacked may itself be
    // missing from this list.
    QwtPlotItemList visible;
    for (QwtPlotItem *item : pane->itemList()) {
        if (item->isVisible())
            visible << item;
    }
    return visible;
}

// Null for an empty selection, which the stacking moves accept and ignore.
QwtPlotItem *lastSelected(const PlotItemEditor *editor)
{
    const QList<QwtPlotItem *> items = editor->selectedItems();
    return items.isEmpty() ? nullptr : items.last();
}

} // namespace

PlotItemEditor::PlotItemEditor(QTAChartPlot *pane)
    : PanePlotItemEditor(pane)
    , m_chartPane(pane)
{
}

PlotItemEditor::~PlotItemEditor()
{
    // The guarded pointer reads null if the overlay was already destroyed elsewhere, and deleting
    // null does nothing.
    delete m_overlay.data();
}

void PlotItemEditor::setMode(Orvane::ChartAction mode)
{
    PanePlotItemEditor::setMode(mode);
}

void PlotItemEditor::setEnabled(bool enabled)
{
    PanePlotItemEditor::setEnabled(enabled);
    // A drag cut short by a change of mode must not leave its item hidden.
    if (!enabled && isDragging()) {
        // The steps so far changed the item itself, so it reappears where the drag had got to.
        // Unlike endDrag, this way out neither selects it nor emits plotItemMoved.
        if (m_dragged)
            m_dragged->setVisible(true);
        stopOverlay();
    }
}

bool PlotItemEditor::isDragging() const
{
    // m_dragged cannot answer this, since it keeps pointing at the item after its drag has ended.
    return !m_overlay.isNull();
}

DrawingEditor *PlotItemEditor::drawingEditor() const
{
    // Null when the pane has no drawing editor or one of another class; the mouse handlers check
    // for that.
    return qobject_cast<DrawingEditor *>(pane()->drawingEditor());
}

// ---- selection -----------------------------------------------------------------------

void PlotItemEditor::clearSelection()
{
    beginBatch();
    // The loop runs over its own copy, so deselecting items cannot change the list under it.
    const QList<QwtPlotItem *> items = selectedItems();
    for (QwtPlotItem *item : items)
        setItemSelected(item, false);
    endBatch();
}

void PlotItemEditor::select(QPoint pos, Qt::KeyboardModifiers modifiers)
{
    if (QwtPlotItem *item = plotItemAt(pos))
        selectPlotItem(item, modifiers);
}

void PlotItemEditor::select(QPoint pos)
{
    select(pos, Qt::NoModifier);
}

// Without Shift an unselected drawing or marker becomes the only selected item, while one that is
// already selected leaves the whole selection as it is. Shift toggles the item and keeps the
// others. Null, or a kind that cannot be selected, clears the selection. clearSelection opens its
// own batch inside this one, so batches have to nest.
void PlotItemEditor::selectPlotItem(QwtPlotItem *item, Qt::KeyboardModifiers modifiers)
{
    beginBatch();
    if (!isDrawingOrMarker(item)) {
        clearSelection();
    } else if (modifiers & Qt::ShiftModifier) {
        setItemSelected(item, !itemSelected(item));
    } else if (!itemSelected(item)) {
        clearSelection();
        setItemSelected(item, true);
    }
    endBatch();
}

void PlotItemEditor::selectPlotItem(QwtPlotItem *item)
{
    selectPlotItem(item, Qt::NoModifier);
}

bool PlotItemEditor::deselectPlotItem(QwtPlotItem *item)
{
    if (!isDrawingOrMarker(item))
        return false;
    // Read before the flag is cleared, because the caller is told whether the call changed
    // anything.
    const bool wasSelected = itemSelected(item);
    setItemSelected(item, false);
    return wasSelected;
}

// Acts on detachments only. The item leaves the selection and, if it is the dragged one, m_dragged
// as well, because later mouse moves would otherwise work on a pointer to an item that may be
// gone. Removing the overlay then ends the drag.
void PlotItemEditor::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (on)
        return;
    if (isSelected(plotItem)) {
        qDebug() << "PlotItemEditor::onItemAttached"
                 << "Plot item detached while selected.";
        itemSelectionChanged(plotItem, false);
    }
    if (plotItem == m_dragged) {
        m_dragged = nullptr;
        stopOverlay();
    }
}

void PlotItemEditor::forgetItem(QwtPlotItem *item)
{
    onItemAttached(item, false);
}

// ---- hit test ------------------------------------------------------------------------

QwtPlotItem *PlotItemEditor::plotItemAt(const QPoint &canvasPos) const
{
    const QwtPlotItemList &items = pane()->itemList();
    // The item list ascends by z, so walking it backwards meets the topmost item first. An item
    // hidden for its drag is passed over.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QwtPlotItem *item = *it;
        if (item->isVisible() && itemHit(pane(), item, canvasPos))
            return item;
    }
    return nullptr;
}

bool PlotItemEditor::isMovable(const QwtPlotItem *item)
{
    if (!item)
        return false;
    // Shapes and text labels can be dragged without any flag, drawings and markers only with
    // Movable. The lock of a drawing is not asked for here; dragStep does that.
    switch (item->rtti()) {
    case PlotItemType::Shape:
    case PlotItemType::TextLabel:
        return true;
    case PlotItemType::Drawing:
    case PlotItemType::Marker: {
        const PaneItem *paneItem = PaneItem::of(item);
        return paneItem && (paneItem->flags() & PaneItem::Movable);
    }
    default:
        return false;
    }
}

QwtPlotItem *PlotItemEditor::movablePlotItemAt(const QPoint &canvasPos) const
{
    QwtPlotItem *item = plotItemAt(canvasPos);
    return isMovable(item) ? item : nullptr;
}

// ---- mouse ---------------------------------------------------------------------------

bool PlotItemEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse handlers run first but have no say in the result: whether the event goes on to the
    // canvas is up to the base.
    dispatchCanvasMouse(watched, event, this);
    return PanePlotItemEditor::eventFilter(watched, event);
}

void PlotItemEditor::mousePressed(QMouseEvent *event)
{
    switch (mode()) {
    case Orvane::Selection: {
        DrawingEditor *handles = drawingEditor();
        // The drawing editor sees the press before any item does, since handles belong to the
        // selection. The press ends here only if the editor then holds a drawing; otherwise it
        // goes on and may start a drag of an item.
        if (handles && (hasSelection() || handles->holdsHandle())) {
            handles->mousePressed(event);
            if (handles->holdsDrawing())
                return;
        }
        startDrag(event);
        // No drag means that no movable item is on top, but an immovable one can still be
        // selected. On empty canvas nothing more happens, startDrag having cleared the old
        // selection. An item that did start a drag is selected in endDrag instead.
        if (!isDragging() && event->button() == Qt::LeftButton)
            select(event->pos(), event->modifiers());
        break;
    }
    case Orvane::Move:
    case Orvane::Pen:
        startDrag(event);
        break;
    case Orvane::Eraser:
        // The eraser takes the topmost hit item without asking for Movable, so an item that cannot
        // be dragged can still be erased.
        if (event->button() == Qt::LeftButton)
            erasePlotItem(plotItemAt(event->pos()));
        break;
    default:
        break;
    }
}

void PlotItemEditor::mouseReleased(QMouseEvent *event)
{
    switch (mode()) {
    case Orvane::Selection: {
        DrawingEditor *handles = drawingEditor();
        // A release goes to whichever of the two took the press. Only the left button starts an
        // item drag, so only its release ends one.
        if (handles && handles->holdsDrawing())
            handles->mouseReleased(event);
        else if (isDragging() && event->button() == Qt::LeftButton)
            endDrag();
        break;
    }
    case Orvane::Move:
    case Orvane::Pen:
        if (isDragging() && event->button() == Qt::LeftButton)
            endDrag();
        break;
    default:
        break;
    }
}

void PlotItemEditor::mouseMoved(QMouseEvent *event)
{
    switch (mode()) {
    case Orvane::Selection: {
        DrawingEditor *handles = drawingEditor();
        // While the drawing editor holds a drawing it gets the moves alone, without item drag or
        // hover highlight.
        if (handles && handles->holdsDrawing())
            handles->mouseMoved(event);
        else if (isDragging())
            dragStep(event->pos());
        else
            hover(event->pos());
        break;
    }
    case Orvane::Move:
        if (isDragging())
            dragStep(event->pos());
        else
            hover(event->pos());
        break;
    case Orvane::Eraser:
        hover(event->pos());
        break;
    case Orvane::Pen:
        if (isDragging())
            vertexStep(event->pos());
        break;
    default:
        break;
    }
}

void PlotItemEditor::hover(const QPoint &pos)
{
    if (auto *highlighter = qobject_cast<AnchorHighlighter *>(pane()->anchorHighlighter()))
        highlighter->hover(pane(), pos);
}

void PlotItemEditor::startDrag(QMouseEvent *event)
{
    if (isDragging() || event->button() != Qt::LeftButton)
        return;
    // Cleared before the hit test, so a left press on empty canvas or on an immovable item drops
    // the selection too.
    if (hasSelection())
        clearSelection();
    QwtPlotItem *item = movablePlotItemAt(event->pos());
    if (!item)
        return;
    m_dragged = item;
    m_lastPoint = event->pos();
    item->setVisible(false);
    QWidget *canvas = pane()->canvas();
    // The canvas may paint from a cached picture that still contains the item; without dropping it
    // the item would show twice, there and on the overlay.
    if (auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(canvas))
        plotCanvas->invalidateBackingStore();
    // Creating the overlay is what makes isDragging() true, so m_dragged and m_lastPoint are set
    // before it for the next mouse step to use.
    m_overlay = new PlotItemEditorOverlay(canvas, this);
    m_overlay->updateOverlay();
    m_overlay->show();
}

void PlotItemEditor::dragStep(const QPoint &pos)
{
    if (!m_dragged)
        return;
    QTAChartPlot *plot = pane();
    m_currentPoint = pos;
    const QwtScaleMap xMap = plot->canvasMap(m_dragged->xAxis());
    const QwtScaleMap yMap = plot->canvasMap(m_dragged->yAxis());
    // Both pixel points go through the same maps, which makes their difference a step in plot
    // units: on a linear axis with 0.5 units per pixel, 10 pixels to the right give 5.
    const QPointF last(xMap.invTransform(m_lastPoint.x()), yMap.invTransform(m_lastPoint.y()));
    const QPointF current(xMap.invTransform(m_currentPoint.x()), yMap.invTransform(m_currentPoint.y()));

    switch (m_dragged->rtti()) {
    case PlotItemType::Marker: {
        auto *marker = static_cast<PlotMarker *>(m_dragged);
        // A marker is placed at the snapped cursor position, not shifted by the step, so it does
        // not keep the distance at which it was grabbed.
        const QPointF target = snapToBarPrice(current, plot);
        // A coordinate of exactly 0 is unset: a horizontal line keeps x 0, a vertical one y 0.
        if (marker->xValue() != 0.0)
            marker->setXValue(target.x());
        if (marker->yValue() != 0.0)
            marker->setYValue(target.y());
        QwtText label = marker->label();
        if (!label.isEmpty()) {
            const QwtScaleDraw *draw = nullptr;
            double value = 0.0;
            // The text of a line's label is formatted anew from the coordinate just set, after
            // snapping, so that it agrees with the axis: the right one for a horizontal line, the
            // bottom one for a vertical line. With any other line style the label keeps its text.
            if (marker->lineStyle() == QwtPlotMarker::HLine) {
                draw = plot->axisScaleDraw(QwtPlot::yRight);
                value = marker->yValue();
            } else if (marker->lineStyle() == QwtPlotMarker::VLine) {
                draw = plot->axisScaleDraw(QwtPlot::xBottom);
                value = marker->xValue();
            }
            if (draw) {
                label.setText(draw->label(value).text());
                marker->setLabel(label);
            }
        }
        break;
    }
    case PlotItemType::Shape: {
        auto *shape = static_cast<PlotShapeItem *>(m_dragged);
        const QPointF delta = current - last;
        shape->setShapeAndTimes(shape->shape().translated(delta));
        break;
    }
    case PlotItemType::Drawing: {
        auto *drawing = static_cast<AbstractDrawing *>(m_dragged);
        // A locked drawing stays put while the drag runs on. m_lastPoint still follows the cursor,
        // so unlocking it midway would not make it jump. A pane without candles passes an empty
        // set to moveBy.
        if (!drawing->isLocked()) {
            const QSharedPointer<TACandles> candles = plot->candles();
            drawing->moveBy(current - last, candles ? *candles : TACandles());
        }
        break;
    }
    case PlotItemType::TextLabel:
        // A text label is positioned in canvas pixels, so it takes the cursor point unmapped and
        // ignores the step.
        static_cast<PlotTextLabel *>(m_dragged)->setPosition(m_currentPoint);
        break;
    default:
        break;
    }
    // Has to come after the switch: the step above is measured from the old point, and leaving
    // that in place would add the whole distance again at the next move.
    m_lastPoint = m_currentPoint;
    if (m_overlay)
        m_overlay->updateOverlay();
}

// The pen's drag step: the vertex that movedVertex finds near the cursor follows it. A marker
// without a path symbol is moved as a whole by dragStep, while a drawing or a text label is not
// changed.
void PlotItemEditor::vertexStep(const QPoint &pos)
{
    if (!m_dragged)
        return;
    QTAChartPlot *plot = pane();
    const QwtScaleMap xMap = plot->canvasMap(m_dragged->xAxis());
    const QwtScaleMap yMap = plot->canvasMap(m_dragged->yAxis());
    const QPointF cursor(pos);
    const QPointF delta(xMap.invTransform(cursor.x()) - xMap.invTransform(m_lastPoint.x()),
                        yMap.invTransform(cursor.y()) - yMap.invTransform(m_lastPoint.y()));

    if (m_dragged->rtti() == PlotItemType::Marker) {
        auto *marker = static_cast<PlotMarker *>(m_dragged);
        const QwtSymbol *symbol = marker->symbol();
        if (!symbol || symbol->style() != QwtSymbol::Path) {
            dragStep(pos);
            return;
        }
        auto *moved = new QwtSymbol(QwtSymbol::Path);
        moved->setPath(movedVertex(symbol->path(), xMap, yMap, cursor, delta));
        marker->setSymbol(moved);
    } else if (m_dragged->rtti() == PlotItemType::Shape) {
        auto *shape = static_cast<PlotShapeItem *>(m_dragged);
        shape->setShapeAndTimes(movedVertex(shape->shape(), xMap, yMap, cursor, delta));
    }
    m_lastPoint = cursor;
    if (m_overlay)
        m_overlay->updateOverlay();
}

void PlotItemEditor::endDrag()
{
    // A press and release without a move in between also ends here. That is how a plain click on a
    // movable drawing or marker selects it, and plotItemMoved is emitted for it as well.
    QwtPlotItem *item = m_dragged;
    if (item) {
        item->setVisible(true);
        if (item->rtti() == PlotItemType::Drawing) {
            setItemSelected(item, true);
        } else if (item->rtti() == PlotItemType::Marker) {
            if (auto *trade = dynamic_cast<TradePlotMarker *>(item)) {
                // The handler is held in a local copy, so it stays alive even if it frees the
                // marker it came from.
                if (const TradePlotMarker::DragFinishedHandler handler = trade->dragFinishedHandler())
                    handler(trade);
            }
            // The handler may have taken the marker off the pane.
            if (item == m_dragged)
                setItemSelected(item, true);
        }
    }
    if (auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(pane()->canvas()))
        plotCanvas->invalidateBackingStore();
    // A detachment sets m_dragged to null, so comparing the two pointers shows whether the item is
    // still there without touching it. The signal goes out before the overlay is removed, so a
    // directly connected receiver still sees isDragging() as true.
    if (item && item == m_dragged)
        emit plotItemMoved(item);
    stopOverlay();
}

// Ends the drag state only: m_dragged is left alone, so draggedItem() still gives the item of a
// finished drag. Showing the item again is up to the caller.
void PlotItemEditor::stopOverlay()
{
    delete m_overlay.data();
}

// ---- erasing and bulk changes --------------------------------------------------------

bool PlotItemEditor::erasePlotItem(QwtPlotItem *item)
{
    if (!item)
        return false;
    item->setVisible(false);
    QTAChartPlot *plot = pane();
    // The pane frees what it lists; an item it does not list belongs to whoever lent it and
    // is only taken off.
    if (plot->drawings().contains(item))
        plot->removeDrawing(item, true);
    else
        item->detach();
    return true;
}

void PlotItemEditor::removeSelectedItems()
{
    // Taken before the loop because an erased item leaves the pane and, through onItemAttached,
    // the selection.
    const QList<QwtPlotItem *> items = selectedItems();
    AutoReplotGuard guard(pane());
    for (QwtPlotItem *item : items)
        erasePlotItem(item);
}

void PlotItemEditor::changeSelectedItems(const std::function<void(QwtPlotItem *)> &change)
{
    AutoReplotGuard guard(pane());
    const QList<QwtPlotItem *> items = selectedItems();
    for (QwtPlotItem *item : items)
        change(item);
}

void PlotItemEditor::setSelectedItemsLocked(bool locked)
{
    // The lock exists on drawings only, so selected markers are passed over.
    changeSelectedItems([locked](QwtPlotItem *item) {
        if (item->rtti() == PlotItemType::Drawing)
            static_cast<AbstractDrawing *>(item)->setLocked(locked);
    });
}

void PlotItemEditor::setSelectedItemsPen(const QPen &pen)
{
    // Capturing the pen by reference is enough, because the changes run before the call returns.
    // Hidden items keep their pen.
    changeSelectedItems([&pen](QwtPlotItem *item) {
        if (!item->isVisible())
            return;
        if (item->rtti() == PlotItemType::Drawing) {
            static_cast<AbstractDrawing *>(item)->setPen(pen);
        } else if (item->rtti() == PlotItemType::Marker) {
            auto *marker = static_cast<QwtPlotMarker *>(item);
            // A marker with a line takes the whole pen; one with just a label takes only the pen's
            // colour, for its text.
            if (marker->lineStyle() != QwtPlotMarker::NoLine) {
                marker->setLinePen(pen);
            } else if (!marker->label().isEmpty()) {
                QwtText label = marker->label();
                label.setColor(pen.color());
                marker->setLabel(label);
            }
        }
    });
}

void PlotItemEditor::setSelectedItemsBrush(const QBrush &brush)
{
    changeSelectedItems([&brush](QwtPlotItem *item) {
        if (!item->isVisible())
            return;
        if (item->rtti() == PlotItemType::Drawing) {
            static_cast<AbstractDrawing *>(item)->setBrush(brush);
        } else if (item->rtti() == PlotItemType::Marker) {
            auto *marker = static_cast<QwtPlotMarker *>(item);
            // On a marker the brush fills the label's background, so one without a label is left
            // unchanged.
            if (!marker->label().isEmpty()) {
                QwtText label = marker->label();
                label.setBackgroundBrush(brush);
                marker->setLabel(label);
            }
        }
    });
}

void PlotItemEditor::editPlotItemAttributes(QwtPlotItem *item)
{
    if (item)
        emit editAttributes(item);
}

// ---- stacking order ------------------------------------------------------------------

void PlotItemEditor::bringForward(QwtPlotItem *item)
{
    if (!item)
        return;
    const QwtPlotItemList stack = stackOf(pane());
    const double k = std::trunc(item->z());
    double z = k;
    // With items at 10, 20 and 30, the one at 10 finds 20 as the first above it and gets 21, which
    // passes exactly one item. With two items at 10 and one at 20, the first finds the second just
    // before 20 and gets 11, staying below 20.
    auto above = std::find_if(stack.cbegin(), stack.cend(), [k](const QwtPlotItem *other) { return other->z() > k; });
    if (above != stack.cend()) {
        const QwtPlotItem *before = above != stack.cbegin() ? *(above - 1) : nullptr;
        // An item of the same z listed after this one is passed first.
        if (before && before != item && before->z() == item->z())
            z = std::trunc(before->z() + 1.0);
        else
            z = std::trunc((*above)->z() + 1.0);
    }
    // With nothing above it the item still has its old whole z, so a topmost item at 30 goes to
    // 40.
    if (z == item->z())
        z = item->z() + 10.0;
    setItemZ(item, z);
}

void PlotItemEditor::sendBackward(QwtPlotItem *item)
{
    if (!item)
        return;
    const QwtPlotItemList stack = stackOf(pane());
    const double k = std::trunc(item->z());
    double z = k;
    if (!stack.isEmpty()) {
        // With items at 10, 20 and 30, the one at 30 finds itself, steps back to 20 and gets 19.
        // The later of two items at 10 finds the earlier one and gets 9.
        auto at = std::find_if(stack.cbegin(), stack.cend(), [k](const QwtPlotItem *other) { return other->z() >= k; });
        // An item that is not stacked and lies above every stacked item has nothing below
        // it to pass: it stays as it is.
        if (at == stack.cend())
            return;
        // The lowest item has no predecessor to step back to; it keeps k, and a whole z of 10 then
        // becomes 0 through the step of 10 below.
        if (!(*at == item && at == stack.cbegin())) {
            if (*at == item)
                --at;
            z = std::trunc((*at)->z() - 1.0);
        }
    }
    if (z == item->z())
        z = item->z() - 10.0;
    setItemZ(item, z);
}

void PlotItemEditor::bringToFront(QwtPlotItem *item)
{
    if (!item)
        return;
    const QwtPlotItemList stack = stackOf(pane());
    // One above the top: with the last item at 30 this one gets 31. An item that is already last
    // keeps a whole z, and setItemZ is then not called.
    const double z = stack.isEmpty() || stack.last() == item ? std::trunc(item->z())
                                                             : std::trunc(stack.last()->z() + 1.0);
    if (z != item->z())
        setItemZ(item, z);
}

void PlotItemEditor::sendToBack(QwtPlotItem *item)
{
    if (!item)
        return;
    const QwtPlotItemList stack = stackOf(pane());
    // One below the bottom: with the first item at 10 this one gets 9, and an item that is already
    // first keeps a whole z.
    const double z = stack.isEmpty() || stack.first() == item ? std::trunc(item->z())
                                                              : std::trunc(stack.first()->z() - 1.0);
    if (z != item->z())
        setItemZ(item, z);
}

void PlotItemEditor::setItemZ(QwtPlotItem *item, double z)
{
    if (!item)
        return;
    // The selection is taken off before the item leaves the pane; otherwise onItemAttached would
    // log a detachment of a selected item.
    const bool selected = itemSelected(item);
    if (selected)
        setItemSelected(item, false);
    QTAChartPlot *plot = pane();
    const bool listed = plot->drawings().contains(item);
    if (listed && item->plot() == plot) {
        // Off the list and the pane while z changes, so the pane does not take the toolkit's
        // re-sorting detach for an unannounced removal.
        plot->removeDrawing(item, false);
        // The item has been taken off but not freed, since removeDrawing was given false here
        // where erasePlotItem gives true.
        item->setZ(z);
        item->attach(plot);
    } else {
        item->setZ(z);
    }
    // Listed again only once z has its new value, because the list is kept in z order.
    if (listed)
        plot->addDrawing(item);
    // The item was deselected above, so this call takes the branch that clears all other selected
    // items first.
    if (selected)
        selectPlotItem(item);
}

void PlotItemEditor::bringSelectionToFront()
{
    // Of several selected items only the last in the list moves. If its z changes, setItemZ leaves
    // it as the only selected item, so a repeated call works on the same one.
    bringToFront(lastSelected(this));
}

void PlotItemEditor::bringSelectionForward()
{
    bringForward(lastSelected(this));
}

void PlotItemEditor::sendSelectionBackward()
{
    sendBackward(lastSelected(this));
}

void PlotItemEditor::sendSelectionToBack()
{
    // Without a selection this passes null, which sendToBack turns away itself.
    sendToBack(lastSelected(this));
}
