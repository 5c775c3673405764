// Drawings on a busy chart: a price pane of 1600 x 900 pixels over 50,000 bars (the last
// ones in view, as a chart opens), bare and carrying 1,000 drawings of every type the
// factory builds, spread over the whole series as a user's drawings of months would be.
//
// Two scenes, each measured bare and with the drawings:
// - walk: the benchmarks' free random walk (pricewalk.h). It drifts far over 50,000 bars, so
//   most old drawings lie above or below the prices in view.
// - revisiting: the walk that keeps coming back through the same levels (revisitingWalk), as
//   a market in a range does: every drawing's prices lie in the band of the view, so old
//   horizontal lines, zones, levels, rays and extended lines cross today's pane.
//
// - FullRepaint: the whole pane painted into a QImage. Goal: with drawings at most 1.5x
//   the bare pane.
// - CanvasReplot: the shown pane replots itself, as a scroll or zoom makes it: the canvas'
//   backing store drawn whole in the next paint cycle (and, with many drawings, the copy of it
//   the pane keeps after them for live ticks). For the figure; the goal is FullRepaint's.
// - LiveTick: a live price changes the last bar of the pane's bar series, and the pane
//   shows it the way the program does: the pane (a window of its own here) hears the
//   series' change, asks for the last bars' strip of its canvas, and the next paint cycle
//   redraws that strip into the canvas' backing store and flushes it. Measured from the
//   write to the series to the end of that paint cycle. The price line is off, as a chart
//   opens by default; with it on, a tick also redraws the rows it leaves and reaches.
//   Goal: at most 1.5x the bare pane, on both scenes.
//
// Drawings out of view must cost next to nothing: they map their few points and are
// clipped, and none of them recomputes on a tick.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBrush>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSharedPointer>

#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>

#include <memory>

#include "core/chartcolorscheme.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "marketdata/barseries.h"
#include "marketdata/tacandles.h"
#include "plot/candleplot.h"
#include "pricewalk.h"
#include "guibenchmarkmain.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kBars = 50000;

enum class Scene { Walk, Revisiting };

TACandles sceneBars(Scene scene)
{
    return scene == Scene::Walk ? benchbars::priceWalk(kBars) : benchbars::revisitingWalk(kBars);
}

// Every type with a drawing class (0-5, 9-39), as the factory knows them.
QVector<int> drawingTypes(DrawingFactory *factory)
{
    QVector<int> types;
    for (int type = 0; type <= 39; ++type) {
        if (type >= 6 && type <= 8)
            continue;
        if (drawingobjects::AbstractDrawing *probe = factory->createDrawing({{"rtti", 1100}, {"drawingType", type}})) {
            probe->detach();
            delete probe;
            types << type;
        }
    }
    return types;
}

struct Chart
{
    BarSeries series;
    CandlePlot plot;
    const TACandles &bars;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    QwtPlotRenderer renderer;
    int tick = 0;

    Chart(Scene scene, int drawings)
        : bars(series.bars())
    {
        series.reset(sceneBars(scene));
        plot.setAutoReplot(false);
        plot.setColorScheme(ChartColorScheme(6));
        installDrawingTools(&plot);
        plot.setBarSeries(&series);
        plot.resize(kWidth, kHeight);
        addDrawings(drawings);
        plot.replot();
        // Shown and painted once, the canvas keeps the backing store a tick's strip is
        // drawn into; from here on the pane repaints itself on changes, as in the program.
        // The pane's default zoom, which its first event loop turns to, would show fewer
        // bars: the view stays the one the series gave (about the last 1,000 bars).
        const QwtScaleDiv view = plot.axisScaleDiv(QwtPlot::xBottom);
        plot.show();
        QCoreApplication::processEvents();
        plot.setAxisScale(QwtPlot::xBottom, view.lowerBound(), view.upperBound());
        plot.replot();
        QCoreApplication::processEvents();
        plot.setAutoReplot(true);
    }

    void addDrawings(int count)
    {
        auto *factory = qobject_cast<DrawingFactory *>(plot.drawingFactory());
        const QVector<int> types = drawingTypes(factory);
        const int spacing = (kBars - 40) / qMax(count, 1);
        for (int i = 0; i < count; ++i) {
            const int first = i * spacing;
            QVariantMap points;
            for (int k = 0; k < 7; ++k) {
                const int bar = first + 3 * k;
                points.insert(QStringLiteral("p%1").arg(k + 1),
                              QPointF(bar, k % 2 ? bars.high.at(bar) : bars.low.at(bar)));
            }
            const QVariantMap request{{"drawingTool", types.at(i % types.size())},
                                      {"points", points},
                                      {"pen", QPen(QColor(30, 120, 220), 1)},
                                      {"brush", QBrush(QColor(30, 120, 220, 60))}};
            if (QwtPlotItem *item = factory->createLegacyItem(request))
                plot.addDrawing(item);
        }
    }

    int barsInView() const
    {
        const QwtScaleDiv view = plot.axisScaleDiv(QwtPlot::xBottom);
        return int(view.upperBound() - view.lowerBound());
    }

    // How many drawings have their anchors' price range overlap the prices in view: those
    // whose horizontal parts (lines, levels, zones) can cross the pane.
    int drawingsAcrossView() const
    {
        const QwtScaleDiv prices = plot.axisScaleDiv(QwtPlot::yRight);
        const double low = qMin(prices.lowerBound(), prices.upperBound());
        const double high = qMax(prices.lowerBound(), prices.upperBound());
        int across = 0;
        const int spacing = (kBars - 40) / qMax(plot.drawings().size(), 1);
        for (int i = 0; i < plot.drawings().size(); ++i) {
            double lowest = bars.low.at(i * spacing);
            double highest = bars.high.at(i * spacing);
            for (int k = 1; k < 7; ++k) {
                lowest = qMin(lowest, bars.low.at(i * spacing + 3 * k));
                highest = qMax(highest, bars.high.at(i * spacing + 3 * k));
            }
            if (highest >= low && lowest <= high)
                ++across;
        }
        return across;
    }

    void paint()
    {
        QPainter painter(&image);
        renderer.render(&plot, &painter, QRectF(0, 0, kWidth, kHeight));
        painter.end();
        benchmark::ClobberMemory();
    }

    // The pane's own full paint: what a scroll or zoom costs once the scales are set.
    void replot()
    {
        plot.replot();
        QCoreApplication::processEvents();
        benchmark::ClobberMemory();
    }

    // A live price inside the last bar, written to the series as the candle stream writes
    // it, and the paint cycle that shows it.
    void livePrice()
    {
        ++tick;
        const int last = bars.size() - 1;
        const double open = bars.open.at(last);
        const double close = open + 0.05 * (tick % 9 - 4);
        series.setLastBar(open, qMax(bars.high.at(last), close), qMin(bars.low.at(last), close), close,
                          bars.volume.at(last));
        QCoreApplication::processEvents();
        benchmark::ClobberMemory();
    }
};

void count(benchmark::State &state, const Chart &chart)
{
    state.counters["drawings"] = double(chart.plot.drawings().size());
    state.counters["across"] = double(chart.drawingsAcrossView());
    state.counters["bars"] = chart.barsInView();
}

void BM_FullRepaint(benchmark::State &state, Scene scene)
{
    Chart chart(scene, int(state.range(0)));
    for (auto _ : state)
        chart.paint();
    count(state, chart);
}

void BM_CanvasReplot(benchmark::State &state, Scene scene)
{
    Chart chart(scene, int(state.range(0)));
    for (auto _ : state)
        chart.replot();
    count(state, chart);
}

void BM_LiveTick(benchmark::State &state, Scene scene)
{
    Chart chart(scene, int(state.range(0)));
    for (auto _ : state)
        chart.livePrice();
    count(state, chart);
}

} // namespace

BENCHMARK_CAPTURE(BM_FullRepaint, walk, Scene::Walk)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, revisiting, Scene::Revisiting)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CanvasReplot, walk, Scene::Walk)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CanvasReplot, revisiting, Scene::Revisiting)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiveTick, walk, Scene::Walk)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiveTick, revisiting, Scene::Revisiting)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

ORVANE_GUI_BENCHMARK_MAIN()
