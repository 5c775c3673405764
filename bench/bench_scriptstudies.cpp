// A JavaScript study next to the built-in moving average it imitates, in the same run:
//
// - Full: a simple moving average of 20 closes over 50,000 bars, every value recomputed
//   (two equal series take turns, so every call recalculates): ScriptIndicatorPlot::updateAll
//   running the script's exec against MovingAveragePlot::updateAll.
// - Tick: a 1600 x 900 chart window of 50,000 one-minute bars with that study alone; one live
//   price inside the last bar through feed, mediator and stream until the repaint it causes
//   has finished. The script recomputes all bars on every tick (a study has no incremental
//   form); the "worst" counter is the longest tick, which tells whether a tick can block the
//   GUI thread past a 16 ms frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>

#include "feedchart.h"
#include "plot/movingaverageplot.h"
#include "pricewalk.h"
#include "scripting/scriptindicatorplot.h"
#include "studies/indicatorattributes.h"
#include "guibenchmarkmain.h"

using namespace streamtest;

namespace {

constexpr int kBars = 50000;

// The sliding sum keeps the script linear in the bars, as anyone writing an average would.
// "| 0" makes the period an integer: parseInt gives the engine a double, and indexing the
// closes with a double index looks the element up by its text, about five times slower.
const QString kScriptSma = QStringLiteral(R"(
    var obj = {
        name: "SMA",
        overlay: true,
        curves: [{ title: "SMA" }],
        parameters: [{ name: "Period", defaultValue: 20 }],
        exec: function () {
            var period = parseInt(obj.parameters[0].value) | 0;
            var closes = Plot.close();
            var n = closes.length;
            var out = [];
            var sum = 0;
            for (var i = 0; i < n; ++i) {
                sum += closes[i];
                if (i >= period)
                    sum -= closes[i - period];
                if (i >= period - 1)
                    out.push(sum / period);
            }
            out.reverse();
            return [out];
        }
    };)");

const TACandles &walkBars()
{
    static const TACandles bars = benchbars::priceWalk(kBars);
    return bars;
}

IndicatorPlot *makeStudy(bool script)
{
    if (script)
        return new ScriptIndicatorPlot(QString(), kScriptSma, new cxta::IndicatorAttributes, nullptr);
    return new MovingAveragePlot;
}

void BM_Full(benchmark::State &state, bool script)
{
    std::unique_ptr<IndicatorPlot> study(makeStudy(script));
    const TACandles a = walkBars();
    TACandles b = a;
    for (QVector<double> *column : {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.openInterest, &b.timestamp})
        column->detach();
    study->setSamples(a);
    study->updateAll();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        study->setSamples(flip ? b : a);
        study->updateAll();
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_Tick(benchmark::State &state, bool script)
{
    CandleStreamRig rig;
    const char *error = nullptr;
    const auto chart = benchchart::openOnFeed(
        rig, kBars, [script](QTAChartChart *target) { target->addOverlayIndicator(makeStudy(script)); }, &error);
    if (!chart) {
        state.SkipWithError(error);
        return;
    }
    qint64 tick = 0;
    qint64 worstNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        benchchart::pushTick(rig, kBars, ++tick);
        worstNs = std::max(worstNs, timer.nsecsElapsed());
    }
    state.counters["worst_ms"] = double(worstNs) / 1e6;
    state.counters["bars"] = double(kBars);
}

} // namespace

BENCHMARK_CAPTURE(BM_Full, Script, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Full, BuiltInMA, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, Script, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, BuiltInMA, false)->Unit(benchmark::kMillisecond);

ORVANE_GUI_BENCHMARK_MAIN()
