// The built-in studies over 1,000,000 bars: a full recalculation of each (as bars per
// second), next to TA-Lib's own SMA and RSI and to the bare kernels over the same closes;
// then the cost of a live change of the last bar (update(true)) over 1,000 and over
// 1,000,000 bars, which should not grow with the series.
//
// The study panes are not shown, so these are calculation costs: a hidden pane skips its
// repaint.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <functional>
#include <memory>

#include <ta_libc.h>

#include "marketdata/tacandles.h"
#include "pricewalk.h"
#include "plot/ichimokustudy.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/movingaverages.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"

namespace {

constexpr int kMillion = 1000000;

const TACandles &millionBars()
{
    static const TACandles bars = benchbars::priceWalk(kMillion);
    return bars;
}

std::unique_ptr<IndicatorPlot> createStudy(const std::string &name)
{
    if (name == "MACD")
        return std::make_unique<MacdPlot>();
    if (name == "Stoch")
        return std::make_unique<StochasticOscillatorPlot>();
    if (name == "RSI")
        return std::make_unique<RelativeStrengthIndexPlot>();
    if (name == "MA")
        return std::make_unique<MovingAveragePlot>();
    if (name == "ICHIMOKU")
        return std::make_unique<IchimokuStudy>();
    return std::make_unique<VolumeIndicator>();
}

// Everything from the first bar: equal bars in two storages take turns, so every
// updateAll() sees another series (and Ichimoku, which computes only while dirty, is marked).
void BM_FullRecalculation(benchmark::State &state, const std::string &name)
{
    std::unique_ptr<IndicatorPlot> study = createStudy(name);
    const TACandles a = millionBars();
    TACandles b = a;
    for (QVector<double> *column : {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.openInterest, &b.timestamp})
        column->detach();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        study->setSamples(flip ? b : a);
        study->setDirty(true);
        study->updateAll();
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

// The same series handed over again: nothing to do.
void BM_UpdateAllUnchanged(benchmark::State &state, const std::string &name)
{
    std::unique_ptr<IndicatorPlot> study = createStudy(name);
    study->setSamples(millionBars());
    study->updateAll();
    for (auto _ : state) {
        study->setSamples(millionBars());
        benchmark::DoNotOptimize(study->updateAll());
    }
}

// A live tick: two ready series that differ only in the last close take turns, so the
// figure is the study's own cost, not that of copying a series it shares.
void BM_LiveUpdate(benchmark::State &state, const std::string &name)
{
    const int count = int(state.range(0));
    const TACandles a = count == kMillion ? millionBars() : benchbars::priceWalk(count);
    TACandles b = a;
    b.close[count - 1] += 0.25;
    std::unique_ptr<IndicatorPlot> study = createStudy(name);
    study->setSamples(a);
    study->updateAll();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        study->setSamples(flip ? b : a);
        study->update(true);
    }
}

// For comparison: a tick written into a series the study still shares costs the writer a
// copy of that column (implicit sharing), whatever the study does.
void BM_LiveUpdateWithSeriesWrite(benchmark::State &state)
{
    TACandles bars = millionBars();
    MacdPlot study;
    study.setSamples(bars);
    study.updateAll();
    double delta = 0.25;
    for (auto _ : state) {
        bars.close[kMillion - 1] += delta;
        delta = -delta;
        study.setSamples(bars);
        study.update(true);
    }
}

void BM_TaLibSma(benchmark::State &state)
{
    const QVector<double> &closes = millionBars().close;
    std::vector<double> out(size_t(closes.size()));
    for (auto _ : state) {
        int begin = 0;
        int count = 0;
        TA_SMA(0, closes.size() - 1, closes.constData(), int(state.range(0)), &begin, &count, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_TaLibRsi(benchmark::State &state)
{
    const QVector<double> &closes = millionBars().close;
    std::vector<double> out(size_t(closes.size()));
    for (auto _ : state) {
        int begin = 0;
        int count = 0;
        TA_RSI(0, closes.size() - 1, closes.constData(), 14, &begin, &count, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_OwnSma(benchmark::State &state)
{
    const QVector<double> &closes = millionBars().close;
    for (auto _ : state)
        benchmark::DoNotOptimize(simpleMovingAverage(closes, int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_OwnEma(benchmark::State &state)
{
    const QVector<double> &closes = millionBars().close;
    for (auto _ : state)
        benchmark::DoNotOptimize(exponentialMovingAverage(closes, int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kMillion);
}

} // namespace

// The volume study has no full calculation to measure: it shows the series' own volume
// column, so it is left out here (its live update is measured below).
BENCHMARK_CAPTURE(BM_FullRecalculation, MACD, std::string("MACD"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRecalculation, Stoch, std::string("Stoch"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRecalculation, RSI, std::string("RSI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRecalculation, MA, std::string("MA"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRecalculation, ICHIMOKU, std::string("ICHIMOKU"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaLibSma)->Arg(8)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnSma)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaLibRsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnEma)->Arg(12)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_UpdateAllUnchanged, MACD, std::string("MACD"))->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_UpdateAllUnchanged, MA, std::string("MA"))->Unit(benchmark::kNanosecond);

// Ichimoku is left out: it recomputes only when dirty, never on a tick.
BENCHMARK_CAPTURE(BM_LiveUpdate, MACD, std::string("MACD"))->Arg(1000)->Arg(kMillion)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_LiveUpdate, Stoch, std::string("Stoch"))->Arg(1000)->Arg(kMillion)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_LiveUpdate, RSI, std::string("RSI"))->Arg(1000)->Arg(kMillion)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_LiveUpdate, MA, std::string("MA"))->Arg(1000)->Arg(kMillion)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_LiveUpdate, Volume, std::string("Volume"))->Arg(1000)->Arg(kMillion)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LiveUpdateWithSeriesWrite)->Unit(benchmark::kMicrosecond);

// The studies are widgets: the application object must exist before the first benchmark.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TA_Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TA_Shutdown();
    return 0;
}
