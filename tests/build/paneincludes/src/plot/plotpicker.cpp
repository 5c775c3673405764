// A tool that includes the pane back: the check must name it.
#include "plot/qtachartplot.h"

void pickOnPane(QTAChartPlot *)
{
}
