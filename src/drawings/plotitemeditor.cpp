#include "drawings/plotitemeditor.h"

#include <QMouseEvent>

#include <qwt_plot_canvas.h>

#include "drawings/abstractdrawing.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {
void setItemSelected(QwtPlotItem *item, bool on)
{
    if (item->rtti() == PlotItemType::Marker)
        static_cast<PlotMarker *>(item)->setSelected(on);
    else
        setDrawingSelected(item, on);
}
} // namespace

PlotItemEditor::PlotItemEditor(QTAChartPlot *pane)
    : PanePlotItemEditor(pane)
{
}

void PlotItemEditor::clearSelection()
{
    beginBatch();
    const QList<QwtPlotItem *> items = selectedItems();
    for (QwtPlotItem *item : items)
        setItemSelected(item, false);
    endBatch();
}

bool PlotItemEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the canvas also sends events while the pane is destroyed.
    if (event->type() != QEvent::MouseButtonPress || watched != pane()->canvas())
        return PanePlotItemEditor::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QwtPlotItem *item = plotItemAt(mouse->pos());
    switch (mode()) {
    case Orvane::Selection:
        beginBatch();
        if (mouse->modifiers() == Qt::NoModifier)
            clearSelection();
        if (item)
            setItemSelected(item, true);
        endBatch();
        return item != nullptr;
    case Orvane::Eraser:
        if (item && pane()->drawings().contains(item)) {
            pane()->removeDrawing(item, true);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool PlotItemEditor::hitTest(const QwtPlotItem *item, const QPoint &canvasPos) const
{
    if (item->rtti() != PlotItemType::Drawing)
        return PanePlotItemEditor::hitTest(item, canvasPos);
    const auto *drawing = static_cast<const drawingobjects::AbstractDrawing *>(item);
    if (!(drawing->flags() & drawingobjects::AbstractDrawing::Movable))
        return false;
    return drawing->hitTest(canvasPos, pane()->canvasMap(item->xAxis()), pane()->canvasMap(item->yAxis()));
}
