#pragma once

// Selection and erasing of plot items on a pane's canvas: a left click in Selection mode
// selects the item under it (a modifier key adds to the selection), a left press in Eraser
// mode removes it.

#include "plot/paneplotitemeditor.h"

class QwtPlotItem;

class PlotItemEditor : public PanePlotItemEditor
{
    Q_OBJECT

public:
    explicit PlotItemEditor(QTAChartPlot *pane);

    void clearSelection();
    // Keeps the pane's drawing list in z order: an item already listed is taken out and put
    // back at its new place.
    void setItemZ(QwtPlotItem *item, double z);
    bool eventFilter(QObject *watched, QEvent *event) override;
};
