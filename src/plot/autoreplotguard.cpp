/*
 * Switches a plot's auto-replot off for a scope and puts the previous setting back afterwards.
 */
#include "plot/autoreplotguard.h"

#include <qwt_plot.h>

AutoReplotGuard::AutoReplotGuard(QwtPlot *plot, bool refresh)
    : m_plot(plot)
    , m_refresh(refresh)
{
    if (m_plot) {
        m_autoReplot = m_plot->autoReplot();
        m_plot->setAutoReplot(false);
    }
}

AutoReplotGuard::~AutoReplotGuard()
{
    if (!m_plot)
        return;
    // Restored before the refresh, because autoRefresh replots only while auto-replot is on.
    m_plot->setAutoReplot(m_autoReplot);
    if (m_refresh)
        m_plot->autoRefresh();
}
