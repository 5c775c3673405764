/*
 * Builds the data tip's record for one bar from the candles, the price pane and the study panes,
 * keeping no state between calls. Items are appended in display order.
 */
#include "chart/datatipinfo.h"

#include "marketdata/tacandles.h"
#include "plot/indicatorplot.h"
#include "plot/qtachartplot.h"
#include "plot/timescaledraw.h"

DataTipInfo collectDataTipInfo(const TACandles &candles, QTAChartPlot *pricePane,
                               const QVector<IndicatorPlot *> &studyPanes, int bar)
{
    DataTipInfo info;
    info.time = qint64(candles.timeAt(bar));
    if (pricePane) {
        // Without a time-axis draw, timeSpecSet stays false, and the tip then shows a plain UTC
        // date.
        if (TimeScaleDraw *draw = pricePane->timeScaleDraw()) {
            info.setTimeSpec(draw->timeSpec());
            info.timeZone = draw->timeZone();
        }
        info.items = pricePane->dataTipItems(bar);
    }
    for (IndicatorPlot *pane : studyPanes) {
        if (!pane)
            continue;
        const QVector<DataTipItem> rows = pane->dataTipItems(bar);
        // Tested before the heading is made, so no heading stands without rows.
        if (rows.isEmpty())
            continue;
        DataTipItem heading;
        heading.setName(pane->indicatorName());
        heading.setHeader(true);
        info.items.append(heading);
        info.items += rows;
    }
    return info;
}
