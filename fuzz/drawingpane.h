#pragma once

// The pane the drawing targets build their drawings on: the drawing tools over 20 hourly
// bars.

#include <QSharedPointer>

#include "drawings/drawingtools.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"

inline void setUpDrawingPane(QTAChartPlot &pane)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < 20; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.0 + i * 0.01;
        bar.timestamp = 1514764800000.0 + i * 3600000.0;
        bars->append(bar);
    }
    pane.setCandles(bars);
    installDrawingTools(&pane);
}
