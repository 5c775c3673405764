#pragma once

// The chart window the chart benchmarks measure, so that their figures stay comparable: 1600 x
// 900, candles with two moving-average overlays, and the MACD, RSI, stochastic and volume panes.

#include "chart/qtachartchart.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"

namespace benchchart {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// Sizes the chart as the measured window and adds its studies; callers add any further pane.
inline void setUpMeasuredWindow(QTAChartChart *chart)
{
    chart->resize(kWidth, kHeight);
    chart->addOverlayIndicator(new MovingAveragePlot);
    chart->addOverlayIndicator(new MovingAveragePlot);
    chart->addIndicator(new MacdPlot);
    chart->addIndicator(new RelativeStrengthIndexPlot);
    chart->addIndicator(new StochasticOscillatorPlot);
    chart->addIndicator(new VolumeIndicator);
}

} // namespace benchchart
