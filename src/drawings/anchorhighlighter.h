#pragma once

// Highlights the handles of the drawing under the pointer; hit mode 0 tests the whole
// drawing, 1 only its handles.

#include "drawings/plotitemhoverer.h"

class AnchorHighlighter : public PlotItemHoverer
{
    Q_OBJECT

public:
    explicit AnchorHighlighter(QTAChartPlot *pane);
};
