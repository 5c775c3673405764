// Painting a chart pane costs the bars in view, not the bars in the series: a pane of
// 1600 x 900 pixels showing the last 200 bars is painted into a QImage over a series of 200
// bars and over one of 1,000,000 bars, with the candles of a CandleStudy and with a PlotCurve
// over the closes. The two times of one item should differ by less than half (ratio < 1.5).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSharedPointer>

#include <qwt_plot_renderer.h>

#include <algorithm>

#include "marketdata/tacandles.h"
#include "pricewalk.h"
#include "plot/abstractstudy.h"
#include "core/chartcolorscheme.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"
#include "plot/qtachartplot.h"
#include "guibenchmarkmain.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kBarsInView = 200;

// A chart pane (time axis at the bottom, value axis on the right, its grid) with the last
// bars in view and the value axis fitted to them.
struct Pane
{
    QTAChartPlot plot;
    TACandles bars;

    explicit Pane(int count)
        : bars(benchbars::priceWalk(count))
    {
        plot.setAutoReplot(false);
        plot.enableAxis(QwtPlot::yLeft, false);
        plot.enableAxis(QwtPlot::yRight, true);
        plot.setCandles(QSharedPointer<TACandles>::create(bars));
        plot.setColorScheme(ChartColorScheme(6));

        const int last = count - 1;
        plot.setAxisScale(QwtPlot::xBottom, last - kBarsInView + 0.5, last + 0.5);
        double lo = bars.low[last];
        double hi = bars.high[last];
        for (int i = count - kBarsInView; i < count; ++i) {
            lo = std::min(lo, bars.low[i]);
            hi = std::max(hi, bars.high[i]);
        }
        plot.setAxisScale(QwtPlot::yRight, lo, hi);
        plot.resize(kWidth, kHeight);
    }

    void attach(QwtPlotItem *item)
    {
        item->setYAxis(QwtPlot::yRight);
        item->attach(&plot);
        plot.replot();
    }
};

void paint(benchmark::State &state, Pane &pane)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QwtPlotRenderer renderer;
    for (auto _ : state) {
        QPainter painter(&image);
        renderer.render(&pane.plot, &painter, QRectF(0, 0, kWidth, kHeight));
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["bars"] = double(pane.bars.size());
}

void BM_PaintCandleStudy(benchmark::State &state)
{
    Pane pane(int(state.range(0)));
    CandleStudy study;
    study.setColorScheme(ChartColorScheme(6));
    study.setStyle(101);
    study.setSamples(pane.bars);
    pane.attach(study.plotItem());
    paint(state, pane);
    study.plotItem()->detach();
}

void BM_PaintPlotCurve(benchmark::State &state)
{
    Pane pane(int(state.range(0)));
    auto *curve = new PlotCurve(QStringLiteral("Close"));
    auto *line = new LineData;
    line->setSamples(pane.bars);
    curve->setSamples(line);
    curve->setColorScheme(ChartColorScheme(6));
    pane.attach(curve);
    paint(state, pane);
}

} // namespace

BENCHMARK(BM_PaintCandleStudy)->Arg(kBarsInView)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPlotCurve)->Arg(kBarsInView)->Arg(1000000)->Unit(benchmark::kMicrosecond);

ORVANE_GUI_BENCHMARK_MAIN()
