/*
 * Ties an overlay's lifetime to the hover state: entering a drawing creates the overlay or
 * refreshes the one already there, moves within it change nothing, and leaving deletes it. The
 * QPointer clears itself when the overlay is destroyed, so the null check on entry decides
 * correctly whether a new one is needed.
 */
#include "drawings/anchorhighlighter.h"

#include <QPoint>

#include <qwt_plot.h>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingoverlays.h"

using drawingobjects::AbstractDrawing;

AnchorHighlighter::AnchorHighlighter(QTAChartPlot *pane)
    : PlotItemHoverer(pane)
{
}

AnchorHighlighter::~AnchorHighlighter()
{
    delete m_overlay.data();
}

AnchorHighlighterOverlay *AnchorHighlighter::overlay() const
{
    return m_overlay.data();
}

bool AnchorHighlighter::accepts(QwtPlotItem *item) const
{
    return static_cast<const AbstractDrawing *>(item)->drawingAttributes() & AbstractDrawing::Selectable;
}

bool AnchorHighlighter::hitTest(QwtPlotItem *item, const QPoint &pos) const
{
    if (hitMode() == 0)
        return PlotItemHoverer::hitTest(item, pos);
    const QwtPlot *plot = item->plot();
    // Mode 1 takes the scale maps from the plot, so a detached item is not hit there; modes other
    // than 0 and 1 hit nothing.
    if (hitMode() != 1 || !plot)
        return false;
    return static_cast<const AbstractDrawing *>(item)->isHit(plot->canvasMap(item->xAxis()),
                                                             plot->canvasMap(item->yAxis()), QPointF(pos));
}

void AnchorHighlighter::hoverEntered(QwtPlotItem *item, const QPoint &)
{
    if (!m_overlay && item->plot()) {
        m_overlay = new AnchorHighlighterOverlay(item->plot()->canvas(), this);
        m_overlay->show();
    }
    if (m_overlay)
        m_overlay->updateOverlay();
}

void AnchorHighlighter::hoverMoved(QwtPlotItem *, const QPoint &)
{
}

void AnchorHighlighter::hoverLeft(QwtPlotItem *)
{
    delete m_overlay.data();
}
