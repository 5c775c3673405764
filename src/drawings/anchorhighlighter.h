#pragma once

// Shows the outline and handles of the selectable drawing under the pointer on an overlay
// of the canvas. Hit mode 0 counts the drawing's body only, 1 (Pen mode) its handles too.

#include <QPointer>

#include "drawings/plotitemhoverer.h"

class AnchorHighlighterOverlay;

class AnchorHighlighter : public PlotItemHoverer
{
    Q_OBJECT

public:
    explicit AnchorHighlighter(QTAChartPlot *pane);
    ~AnchorHighlighter() override;

    AnchorHighlighterOverlay *overlay() const;

protected:
    bool accepts(QwtPlotItem *item) const override;
    bool hitTest(QwtPlotItem *item, const QPoint &pos) const override;
    void hoverEntered(QwtPlotItem *item, const QPoint &pos) override;
    void hoverMoved(QwtPlotItem *item, const QPoint &pos) override;
    void hoverLeft(QwtPlotItem *item) override;

private:
    QPointer<AnchorHighlighterOverlay> m_overlay;
};
