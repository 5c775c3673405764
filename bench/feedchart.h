#pragma once

// The live-tick benchmarks' chart window: made on a candle stream rig's mediator, 1600 x 900,
// shown, its studies added by the caller to the shown window (as a user adds them, and as the
// workspace restores a chart: each new pane takes its share of the shown height), then set to
// "m1" bars of the rig's symbol and loaded with `count` one-minute bars through the fake feed;
// and one live price inside its last bar, run until the repaint it causes has finished.

#include <QApplication>
#include <QString>

#include <functional>
#include <memory>

#include "chart/qtachartchart.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candlestreamrig.h"

namespace benchchart {

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The chart loaded with the given bars, retimed as one-minute bars that end where the rig's
// live prices fall; or null with *error saying why not.
inline std::unique_ptr<QTAChartChart> openOnFeed(streamtest::CandleStreamRig &rig, TACandles bars,
                                                 const std::function<void(QTAChartChart *)> &addStudies,
                                                 const char **error)
{
    using namespace streamtest;
    const int count = bars.size();
    for (int i = 0; i < count; ++i)
        bars.timestamp[i] = double(kBase - qint64(count - i) * kMinute);
    cxdata::registerMarketDataMetaTypes();
    auto chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, CandleStream::BarCountSource(), nullptr);
    chart->stream()->setMaximumBars(count);
    chart->resize(1600, 900);
    chart->show();
    addStudies(chart.get());
    chart->setInterval(QStringLiteral("m1"));
    chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    settle();
    if (rig.feed.pendingRequestIds().isEmpty()) {
        *error = "the chart asked for no bars";
        return nullptr;
    }
    rig.feed.finishRequest(rig.feed.pendingRequestIds().constLast(), bars);
    settle();
    if (chart->candles()->size() != count) {
        *error = "the chart did not load";
        return nullptr;
    }
    return chart;
}

// The chart loaded with `count` bars of the rig's steady climb (see makeBars).
inline std::unique_ptr<QTAChartChart> openOnFeed(streamtest::CandleStreamRig &rig, int count,
                                                 const std::function<void(QTAChartChart *)> &addStudies,
                                                 const char **error)
{
    using namespace streamtest;
    return openOnFeed(rig, makeBars(kBase - qint64(count) * kMinute, count, kMinute), addStudies, error);
}

// Live price number `tick` inside the last bar: one of nine prices `step` apart around `close`.
inline void pushTickAround(streamtest::CandleStreamRig &rig, double close, double step, qint64 tick)
{
    using namespace streamtest;
    const qint64 time = kBase - kMinute + 1000 + (tick % 50) * 1000;
    rig.feed.pushPrice(quote(time, close + step * double(tick % 9 - 4)));
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Live price number `tick` of a chart of `count` bars of the steady climb: inside the last
// bar, around its close.
inline void pushTick(streamtest::CandleStreamRig &rig, int count, qint64 tick)
{
    pushTickAround(rig, 100.0 + count, 1.0, tick);
}

} // namespace benchchart
