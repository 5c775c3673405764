// The chart window as the program opens it: a QTAChartChart at 1600 x 900 with candles, two
// moving-average overlays and the MACD, RSI, stochastic and volume panes, its bars answered
// by the tests' fake feed through a real mediator and candle stream.
//
// - Open: construction, the studies added, the history answered and merged, the studies
//   computed from the event loop and the first paint of the window, over 200, 50,000 and
//   1,000,000 one-minute bars. Goals: 50,000 bars within 1.5x of 200 bars; 1,000,000 bars
//   under 0.75 s.
// - LiveTick: one live price inside the last bar through feed, mediator and stream into
//   every pane, until the repaint it causes has finished, at 50,000 bars. Goal: under 2 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "chartwindowstudies.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candlestreamrig.h"

using namespace streamtest;
using benchchart::kHeight;
using benchchart::kWidth;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

struct OpenChart
{
    CandleStreamRig rig;
    std::unique_ptr<QTAChartChart> chart;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    // Everything up to the bars being merged; the caller paints.
    bool open(const TACandles &bars)
    {
        chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, CandleStream::BarCountSource(), nullptr);
        chart->stream()->setMaximumBars(bars.size());
        benchchart::setUpMeasuredWindow(chart.get());
        chart->show();
        chart->setInterval(QStringLiteral("m1"));
        chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
        settle();
        if (rig.feed.pendingRequestIds().isEmpty())
            return false;
        rig.feed.finishRequest(rig.feed.pendingRequestIds().constLast(), bars);
        settle();
        return chart->candles()->size() == bars.size();
    }

    // The whole window into an image, as its first paint does.
    void paint()
    {
        static_cast<QWidget *>(chart.get())->render(&image);
        benchmark::ClobberMemory();
    }
};

void BM_Open(benchmark::State &state)
{
    cxdata::registerMarketDataMetaTypes();
    const TACandles bars = makeBars(kBase - qint64(state.range(0)) * kMinute, int(state.range(0)), kMinute);
    for (auto _ : state) {
        auto chart = std::make_unique<OpenChart>();
        if (!chart->open(bars)) {
            state.SkipWithError("the chart did not load");
            return;
        }
        chart->paint();
        state.PauseTiming();
        chart.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["bars"] = double(bars.size());
}

void BM_LiveTick(benchmark::State &state)
{
    cxdata::registerMarketDataMetaTypes();
    const int count = int(state.range(0));
    OpenChart chart;
    if (!chart.open(makeBars(kBase - qint64(count) * kMinute, count, kMinute))) {
        state.SkipWithError("the chart did not load");
        return;
    }
    chart.paint();
    settle();
    // Prices inside the last bar, which runs from kBase - 1 minute to kBase.
    qint64 tick = 0;
    for (auto _ : state) {
        ++tick;
        const qint64 time = kBase - kMinute + 1000 + (tick % 50) * 1000;
        chart.rig.feed.pushPrice(quote(time, 100.0 + count + double(tick % 9) - 4.0));
        // The repaint requests the tick made are painted before the clock stops.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    state.counters["bars"] = double(count);
}

} // namespace

BENCHMARK(BM_Open)->Arg(200)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTick)->Arg(200)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
