#include "drawings/anchorhighlighter.h"

AnchorHighlighter::AnchorHighlighter(QTAChartPlot *pane)
    : PlotItemHoverer(pane)
{
}
