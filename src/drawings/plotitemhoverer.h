#pragma once

// Tracks the drawing under the pointer and reports entering it, moving over it and leaving
// it. The editors hand it the mouse moves that are not part of a drag. One step changes at
// most one thing: moving from a drawing straight onto one below it first leaves the upper
// one; the next step enters the lower one.

#include "plot/paneitemhoverer.h"

class QPoint;
class QwtPlot;
class QwtPlotItem;
class QTAChartPlot;

class PlotItemHoverer : public PaneItemHoverer
{
    Q_OBJECT

public:
    explicit PlotItemHoverer(QTAChartPlot *pane);
    ~PlotItemHoverer() override;

    QwtPlotItem *hoveredItem() const { return m_hovered; }
    // Switching off leaves the hovered drawing.
    void setEnabled(bool enabled) override;

    // One hover step over the pane's visible drawings, topmost first.
    virtual void hover(QwtPlot *pane, const QPoint &pos);

public Q_SLOTS:
    // A detached hovered drawing is left.
    void onItemAttached(QwtPlotItem *item, bool on) override;

protected:
    virtual bool accepts(QwtPlotItem *item) const;
    virtual bool hitTest(QwtPlotItem *item, const QPoint &pos) const;
    virtual void hoverEntered(QwtPlotItem *item, const QPoint &pos) = 0;
    virtual void hoverMoved(QwtPlotItem *item, const QPoint &pos) = 0;
    virtual void hoverLeft(QwtPlotItem *item) = 0;

private:
    void leave();

    QwtPlotItem *m_hovered = nullptr;
};
