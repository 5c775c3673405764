#include "drawings/drawingfactory.h"

DrawingFactory::DrawingFactory(QTAChartPlot *pane)
    : PaneDrawingFactory(pane)
{
}
