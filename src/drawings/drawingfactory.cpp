#include "drawings/drawingfactory.h"

#include "plot/paneitem.h"

DrawingFactory::DrawingFactory(QTAChartPlot *pane)
    : PaneDrawingFactory(pane)
{
}

void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles)
{
    if (PaneItem *paneItem = item ? PaneItem::of(item) : nullptr)
        paneItem->syncToSamples(candles);
}
