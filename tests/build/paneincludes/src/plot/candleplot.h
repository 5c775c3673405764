#pragma once

// A pane derived from the chart pane may include its header.
#include "plot/qtachartplot.h"

class CandlePlot : public QTAChartPlot
{
};
