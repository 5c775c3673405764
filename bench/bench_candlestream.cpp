// Live prices into one chart's candle stream: the hot path of the product. A stream holding
// 100,000 one-minute bars takes 1,000,000 prices through the fake feed and the mediator;
// every tenth price opens the next bar (an append), the others move the last bar.
//
// The second benchmark is a chart's real case: the stream at its default cap of 15,000 bars
// (each new bar drops the oldest), and a shallow copy of the series kept alive between
// prices, as the chart's panes keep the copy they were handed on samplesChanged. Each
// price then detaches the columns it writes, so it shows what holding the copy costs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <memory>

#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candlestreamrig.h"

using namespace cxdata::marketdata;
using namespace streamtest;

namespace {

constexpr int kPricesPerBar = 10;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_candlestream";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

std::unique_ptr<CandleStream> loadStream(CandleStreamRig &rig, int bars, int maximumBars)
{
    auto stream = rig.newStream();
    stream->setMaximumBars(maximumBars);
    stream->setInterval(QStringLiteral("m1"));
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    spin();
    if (rig.feed.pendingRequestIds().size() != 1)
        return nullptr;
    rig.feed.finishRequest(rig.feed.pendingRequestIds().constFirst(), makeBars(kBase, bars, kMinute));
    return stream;
}

// Price i: bar i / 10 after the last loaded one, 5 s apart within the minute.
PriceUpdate priceAt(int i, qint64 lastBar)
{
    const qint64 time = lastBar + qint64(i / kPricesPerBar) * kMinute + qint64(i % kPricesPerBar) * 5000;
    return quote(time, 100.0 + (i & 63) * 0.25);
}

void runPrices(benchmark::State &state, int bars, int maximumBars, int updates, bool chartHoldsCopy)
{
    ensureApplication();
    cxdata::registerMarketDataMetaTypes();
    qint64 applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CandleStreamRig rig;
        auto stream = loadStream(rig, bars, maximumBars);
        if (!stream || stream->samples().size() != bars) {
            state.SkipWithError("the stream did not load");
            return;
        }
        qint64 changes = 0;
        TACandles chartCopy;
        QObject::connect(stream.get(), &CandleStream::samplesChanged, [&] {
            ++changes;
            if (chartHoldsCopy)
                chartCopy = stream->samples();
        });
        const qint64 lastBar = kBase + qint64(bars - 1) * kMinute;
        state.ResumeTiming();

        for (int i = 0; i < updates; ++i)
            rig.feed.pushPrice(priceAt(i, lastBar));

        state.PauseTiming();
        const int expectedBars = std::min(maximumBars, bars + (updates - 1) / kPricesPerBar);
        if (changes != updates || stream->samples().size() != expectedBars)
            state.SkipWithError("prices were lost or bars are missing");
        applied += changes;
        chartCopy = TACandles();
        stream.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(applied);
    state.counters["updates_per_second"] = benchmark::Counter(double(applied), benchmark::Counter::kIsRate);
}

void BM_CandleStreamLivePrices(benchmark::State &state)
{
    runPrices(state, 100000, 1000000, 1000000, false);
}
BENCHMARK(BM_CandleStreamLivePrices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CandleStreamLivePricesWithChartCopy(benchmark::State &state)
{
    runPrices(state, CandleStream::DefaultMaximumBars, CandleStream::DefaultMaximumBars, 100000, true);
}
BENCHMARK(BM_CandleStreamLivePricesWithChartCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
