/*
 * Builds one set of editing helpers for a pane and hands them over together in a single call; for
 * a null pane nothing is created.
 */
#include "drawings/drawingtools.h"

#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "plot/qtachartplot.h"

void installDrawingTools(QTAChartPlot *pane)
{
    if (!pane)
        return;
    PaneDrawingTools tools;
    tools.factory = new DrawingFactory(pane);
    tools.plotItemEditor = new PlotItemEditor(pane);
    tools.drawingEditor = new DrawingEditor(pane);
    tools.hoverer = new AnchorHighlighter(pane);
    pane->setDrawingTools(tools);
}
