#pragma once

// The chart window's menus, built fresh each time one opens so every entry shows the chart
// as it is now. A right-click on a time axis offers the time scale and the displayed time
// zone; anywhere else the menu is built from what lies under the mouse: the study pane and
// its overlays, the price scale, then the entries every pane shares, ending with the
// chart's properties. The "..." menu of the toolbar offers the data tips, the removal of
// studies and drawings and the scale resets. Entries that name a study hold it weakly,
// since the study may go while the menu is open; every entry runs a slot of the chart.
//
// On the price scale the menu offers entry orders and a price alert at the price under the
// mouse, rounded to the symbol's point size. A drawing under the mouse brings its own entries:
// its text (text labels and text markers), its place in the stacking order and its removal.

#include "marketdata/brokercapabilities.h"

class QMenu;
class QPoint;
class QTAChartChart;
class QWidget;
class IndicatorPlot;
class QTAChartPlot;

class ChartMenus
{
public:
    // The capabilities decide whether the price scale offers entry orders.
    ChartMenus(QTAChartChart *chart, cxdata::BrokerCapabilities capabilities)
        : m_chart(chart), m_capabilities(capabilities)
    {
    }

    // The context menu a right-click on the target widget at the global position brings; the
    // caller runs and deletes it.
    QMenu *createContextMenu(QWidget *target, const QPoint &globalPos) const;
    // Fills the "..." menu again, just before it shows.
    void fillMoreMenu(QMenu *menu) const;

private:
    void addTimeAxisEntries(QMenu *menu) const;
    void addPaneEntries(QMenu *menu, QWidget *target, IndicatorPlot *studyPane, const QPoint &globalPos) const;
    void addItemEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const;

    QTAChartChart *m_chart;
    cxdata::BrokerCapabilities m_capabilities;
};
