/*
 * Turns pointer positions into hoverEntered, hoverMoved and hoverLeft calls that a subclass
 * implements. The state carried between calls is m_hovered, which hover() sets and leave() clears.
 * Switching off, detaching the hovered item and losing the hit all end in leave().
 */
#include "drawings/plotitemhoverer.h"

#include <QPoint>

#include <qwt_plot.h>

#include "drawings/abstractdrawing.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

PlotItemHoverer::PlotItemHoverer(QTAChartPlot *pane)
    : PaneItemHoverer(pane)
{
}

PlotItemHoverer::~PlotItemHoverer() = default;

void PlotItemHoverer::setEnabled(bool enabled)
{
    PaneItemHoverer::setEnabled(enabled);
    if (!enabled)
        leave();
}

void PlotItemHoverer::leave()
{
    // The member is cleared before the handler runs, so hoverLeft() sees no hovered item and a
    // nested leave() does nothing.
    QwtPlotItem *item = m_hovered;
    m_hovered = nullptr;
    if (item && item->rtti() == PlotItemType::Drawing)
        hoverLeft(item);
}

void PlotItemHoverer::hover(QwtPlot *pane, const QPoint &pos)
{
    if (!isEnabled() || !pane)
        return;
    const QwtPlotItemList &items = pane->itemList();
    // Qwt keeps the list in rising z order, so walking it backwards tests the topmost item first.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QwtPlotItem *item = *it;
        if (!item->isVisible() || item->rtti() != PlotItemType::Drawing || !accepts(item))
            continue;
        if (hitTest(item, pos)) {
            if (item == m_hovered) {
                hoverMoved(item, pos);
            } else {
                leave();
                m_hovered = item;
                hoverEntered(item, pos);
            }
            return;
        }
        // The hovered item was missed, so the step ends here and items below it wait for the next
        // call.
        if (item == m_hovered) {
            leave();
            return;
        }
    }
}

void PlotItemHoverer::onItemAttached(QwtPlotItem *item, bool on)
{
    if (!on && item && item == m_hovered)
        leave();
}

bool PlotItemHoverer::accepts(QwtPlotItem *) const
{
    return true;
}

bool PlotItemHoverer::hitTest(QwtPlotItem *item, const QPoint &pos) const
{
    const QwtPlot *plot = item->plot();
    if (!plot || item->rtti() != PlotItemType::Drawing)
        return false;
    return static_cast<const drawingobjects::AbstractDrawing *>(item)->hitTest(
        QPointF(pos), plot->canvasMap(item->xAxis()), plot->canvasMap(item->yAxis()));
}
