#pragma once

// Hover detection over a pane's drawings.

#include "plot/paneitemhoverer.h"

class QwtPlotItem;

class PlotItemHoverer : public PaneItemHoverer
{
    Q_OBJECT

public:
    explicit PlotItemHoverer(QTAChartPlot *pane);

    QwtPlotItem *hoveredItem() const { return m_hovered; }

public Q_SLOTS:
    // Forgets the hovered drawing when it leaves the plot.
    void onItemAttached(QwtPlotItem *item, bool on) override;

protected:
    void setHoveredItem(QwtPlotItem *item) { m_hovered = item; }

private:
    QwtPlotItem *m_hovered = nullptr;
};
