#pragma once

// What a chart's data tip shows for one bar: the bar's time with the zone the time axis shows
// it in, and the rows the panes report, in display order. The chart builds it from its panes
// when the tip's bar changes; the tip only formats it.

#include <QTimeZone>
#include <QVector>

#include "plot/datatipitem.h"

class IndicatorPlot;
class QTAChartPlot;
class TACandles;

struct DataTipInfo
{
    QVector<DataTipItem> items;
    QTimeZone timeZone;
    qint64 time = 0; // milliseconds since the epoch
    int timeSpec = Qt::UTC;
    bool timeSpecSet = false;

    void setTimeSpec(int spec)
    {
        timeSpec = spec;
        timeSpecSet = true;
    }
};

// The record of bar in a chart whose bars are candles: the bar's time (extrapolated beyond
// both ends), the price pane's time-axis zone, the price pane's rows, then a heading and the
// rows of every study pane that has rows for the bar.
DataTipInfo collectDataTipInfo(const TACandles &candles, QTAChartPlot *pricePane,
                               const QVector<IndicatorPlot *> &studyPanes, int bar);
