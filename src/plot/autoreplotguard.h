#pragma once

// Suspends a plot's automatic replotting for one batch of changes: the plot is redrawn once
// when the outermost guard ends instead of once per change. Nested guards are cheap: an
// inner guard finds auto-replot already off, restores "off" and its refresh does nothing.

class QwtPlot;

class AutoReplotGuard
{
public:
    explicit AutoReplotGuard(QwtPlot *plot, bool refresh = true);
    ~AutoReplotGuard();

    AutoReplotGuard(const AutoReplotGuard &) = delete;
    AutoReplotGuard &operator=(const AutoReplotGuard &) = delete;

private:
    QwtPlot *m_plot;
    bool m_autoReplot = false;
    bool m_refresh;
};
