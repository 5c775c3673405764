// TA-Lib studies as the chart runs them, next to TA-Lib called directly in the same run:
//
// - Pane: RSI 14 and MACD 12/26/9 over 1,000,000 bars through TaLibIndicatorPlot::updateAll
//   (two equal series take turns, so every call recalculates), and Direct: the same functions
//   through TA-Lib's own entry points into buffers of their own. Goal: the pane costs at most
//   1.2x the direct call.
// - LiveTick: a 1600 x 900 chart window of 50,000 one-minute bars with three TA-Lib studies
//   (SMA 50 over the prices, RSI 14 and MACD panes) added to the shown window as a user adds
//   them, so each pane has the height a user sees (the label lists them); one live price
//   inside the last bar through feed, mediator and stream until the repaint it causes has
//   finished, on the steady climb (LiveTick) and on the price walk (LiveTickWalk). Goal:
//   under 2 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSplitter>
#include <QStringList>

#include <memory>
#include <vector>

#include <ta_libc.h>

#include "feedchart.h"
#include "pricewalk.h"
#include "studies/indicatorattributes.h"
#include "studies/talib/talibindicatorplot.h"

using namespace streamtest;

namespace {

constexpr int kMillion = 1000000;

const TACandles &millionBars()
{
    static const TACandles bars = benchbars::priceWalk(kMillion);
    return bars;
}

cxta::IndicatorAttributes *attributes(std::initializer_list<double> values)
{
    auto *result = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters parameters;
    int i = 0;
    for (double value : values)
        parameters.append(QString::number(i++), value);
    result->setParameters(parameters);
    return result;
}

cxta::IndicatorAttributes *attributesOf(const std::string &name)
{
    return name == "RSI" ? attributes({14}) : attributes({12, 26, 9});
}

void BM_Pane(benchmark::State &state, const std::string &name)
{
    TaLibIndicatorPlot study(QString::fromStdString(name), attributesOf(name));
    const TACandles a = millionBars();
    TACandles b = a;
    for (QVector<double> *column : {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.openInterest, &b.timestamp})
        column->detach();
    study.setSamples(a);
    study.updateAll();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        study.setSamples(flip ? b : a);
        study.updateAll();
    }
    if (study.lastRunFailed())
        state.SkipWithError("the study failed");
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_Direct(benchmark::State &state, const std::string &name)
{
    const QVector<double> &closes = millionBars().close;
    std::vector<double> one(size_t(closes.size()));
    std::vector<double> two(size_t(closes.size()));
    std::vector<double> three(size_t(closes.size()));
    for (auto _ : state) {
        int begin = 0;
        int count = 0;
        if (name == "RSI")
            TA_RSI(0, closes.size() - 1, closes.constData(), 14, &begin, &count, one.data());
        else
            TA_MACD(0, closes.size() - 1, closes.constData(), 12, 26, 9, &begin, &count, one.data(), two.data(),
                    three.data());
        benchmark::DoNotOptimize(one.data());
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

// The heights of the chart's panes, price pane first, as the label of a figure.
std::string paneHeights(const QTAChartChart &chart)
{
    QStringList heights;
    if (const auto *panes = chart.findChild<QSplitter *>()) {
        for (int height : panes->sizes())
            heights << QString::number(height);
    }
    return QStringLiteral("pane heights %1").arg(heights.join(QLatin1Char('/'))).toStdString();
}

void addThreeStudies(QTAChartChart *target)
{
    target->addOverlayIndicator(new TaLibIndicatorPlot(QStringLiteral("SMA"), attributes({50})));
    target->addIndicator(new TaLibIndicatorPlot(QStringLiteral("RSI"), attributes({14})));
    target->addIndicator(new TaLibIndicatorPlot(QStringLiteral("MACD"), attributes({12, 26, 9})));
}

// On the rig's steady climb: every study draws straight lines, and RSI and MACD meet a new
// extreme of their value axes on most ticks.
void BM_LiveTick(benchmark::State &state)
{
    const int count = int(state.range(0));
    CandleStreamRig rig;
    const char *error = nullptr;
    const auto chart = benchchart::openOnFeed(rig, count, addThreeStudies, &error);
    if (!chart) {
        state.SkipWithError(error);
        return;
    }
    qint64 tick = 0;
    for (auto _ : state)
        benchchart::pushTick(rig, count, ++tick);
    state.counters["bars"] = double(count);
    state.SetLabel(paneHeights(*chart));
}

// On the price walk; the live prices stay within about a bar's usual move of its close.
void BM_LiveTickWalk(benchmark::State &state)
{
    const int count = int(state.range(0));
    const TACandles bars = benchbars::priceWalk(count);
    const double close = bars.close.constLast();
    CandleStreamRig rig;
    const char *error = nullptr;
    const auto chart = benchchart::openOnFeed(rig, bars, addThreeStudies, &error);
    if (!chart) {
        state.SkipWithError(error);
        return;
    }
    qint64 tick = 0;
    for (auto _ : state)
        benchchart::pushTickAround(rig, close, close * benchbars::kBarVolatility / 4.0, ++tick);
    state.counters["bars"] = double(count);
    state.SetLabel(paneHeights(*chart));
}

} // namespace

BENCHMARK_CAPTURE(BM_Pane, RSI, std::string("RSI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Direct, RSI, std::string("RSI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pane, MACD, std::string("MACD"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Direct, MACD, std::string("MACD"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTick)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveTickWalk)->Arg(50000)->Unit(benchmark::kMicrosecond);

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
    return 0;
}
