#include "drawings/plotitemhoverer.h"

PlotItemHoverer::PlotItemHoverer(QTAChartPlot *pane)
    : PaneItemHoverer(pane)
{
}

void PlotItemHoverer::onItemAttached(QwtPlotItem *item, bool on)
{
    if (!on && item == m_hovered)
        m_hovered = nullptr;
}
