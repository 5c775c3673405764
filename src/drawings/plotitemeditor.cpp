#include "drawings/plotitemeditor.h"

#include <QMouseEvent>

#include <qwt_plot_canvas.h>

#include "plot/paneitem.h"
#include "plot/qtachartplot.h"

namespace {
void setItemSelected(QwtPlotItem *item, bool on)
{
    if (PaneItem *paneItem = PaneItem::of(item))
        paneItem->setSelected(on);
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

void PlotItemEditor::setItemZ(QwtPlotItem *item, double z)
{
    if (!item)
        return;
    QTAChartPlot *owner = pane();
    if (!owner->drawings().contains(item)) {
        item->setZ(z);
        return;
    }
    const bool selected = isSelected(item);
    QwtPlot *plot = item->plot();
    owner->removeDrawing(item, false);
    item->setZ(z);
    if (plot)
        item->attach(plot);
    owner->addDrawing(item);
    if (selected) {
        setItemSelected(item, true);
        // Leaving the pane dropped the item from the selection while the item itself still
        // says selected, so it does not announce itself again.
        if (!isSelected(item))
            itemSelectionChanged(item, true);
    }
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
