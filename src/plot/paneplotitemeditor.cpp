/*
 * Finds the editable item under a canvas point and keeps the pane's selection set. Items report
 * their own changes through itemSelectionChanged, which updates the set at once but leaves the
 * signal to the outermost endBatch while a batch is open. The set holds plain pointers it does not
 * own, so forgetItem has to run before an item is deleted.
 */
#include "plot/paneplotitemeditor.h"

#include <QWidget>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "plot/paneitem.h"

PanePlotItemEditor::PanePlotItemEditor(QwtPlot *pane)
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
        if (!item->isVisible())
            continue;
        const PaneItem *paneItem = PaneItem::of(item);
        // Items without a PaneItem side, such as grids, give null here and let the click through
        // to items below.
        if (!paneItem || !(paneItem->flags() & PaneItem::Movable))
            continue;
        // Each item is tested with the maps of its own axes, so items on different value axes can
        // share a canvas.
        if (paneItem->hitTest(canvasPos, m_pane->canvasMap(item->xAxis()), m_pane->canvasMap(item->yAxis())))
            return item;
    }
    return nullptr;
}

QList<QwtPlotItem *> PanePlotItemEditor::selectedItems() const
{
    return m_selection.values();
}

void PanePlotItemEditor::itemSelectionChanged(QwtPlotItem *item, bool selected)
{
    if (selected)
        m_selection.insert(item);
    else
        m_selection.remove(item);
    if (m_batchDepth > 0)
        m_batchChanged = true;
    else
        emit selectionChanged();
}

void PanePlotItemEditor::forgetItem(QwtPlotItem *item)
{
    if (m_selection.contains(item))
        itemSelectionChanged(item, false);
}

void PanePlotItemEditor::beginBatch()
{
    ++m_batchDepth;
}

void PanePlotItemEditor::endBatch()
{
    // Only the end that brings the depth to 0 goes on; a surplus call stops at the first test.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    if (m_batchChanged) {
        m_batchChanged = false;
        emit selectionChanged();
    }
}
