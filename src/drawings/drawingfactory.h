#pragma once

// Makes the drawings of one pane.

#include <QSharedPointer>

#include "plot/panedrawingfactory.h"

class QwtPlotItem;
class TACandles;

class DrawingFactory : public PaneDrawingFactory
{
    Q_OBJECT

public:
    explicit DrawingFactory(QTAChartPlot *pane);
};

// Re-derives an item's position from the bar series: a marker from its time, a shape and a
// drawing from their anchors' times (each item's own syncToSamples); other items are left
// alone.
void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles);
