/*
 * Stores the enabled state and hit mode without acting on them; the attach slot is an empty hook
 * for overrides.
 */
#include "plot/paneitemhoverer.h"

#include <qwt_plot.h>

PaneItemHoverer::PaneItemHoverer(QwtPlot *pane)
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
