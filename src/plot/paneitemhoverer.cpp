#include "plot/paneitemhoverer.h"

#include "plot/qtachartplot.h"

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

void PaneItemHoverer::onItemAttached(QwtPlotItem *, bool)
{
}
