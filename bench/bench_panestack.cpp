// A chart's stack of panes as a chart window builds it: the price pane with candles, the
// moving-average set overlaid on it, and the MACD, RSI, stochastic and volume panes below,
// 1600 x 900 pixels in all, over 200 and over 50,000 bars, every pane following the bar
// series of a real candle stream that the tests' fake feed loads and ticks.
//
// - Open: construction, the stream's first load reaching every pane, the studies computed,
//   the first paint into a QImage. Goal: at 50,000 bars at most 2x the cost at 200 bars.
// - LiveTick: one live price through the feed and the mediator into the stream, which
//   writes its last bar in place and tells the panes; the chart window's own part (price
//   line, value axis) and a repaint of the stack. Goal: at most 1.5x.
// - LiveTickNoPaint: the same tick without the paint, what the data side costs. Goal: at
//   most 1.2x.
//
// The last two keep the stack; the series keeps its length, only the last bar moves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <qwt_scale_div.h>

#include <memory>
#include <vector>

#include "core/chartcolorscheme.h"
#include "drawings/drawingtools.h"
#include "marketdata/barseries.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatatypes.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/pricecurvecontroller.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"
#include "pricewalk.h"
#include "support/candlestreamrig.h"
#include "guibenchmarkmain.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The panes of one chart and the stream they follow.
struct PaneStack
{
    streamtest::CandleStreamRig rig;
    std::unique_ptr<CandleStream> stream;
    QWidget window;
    CandlePlot *price = nullptr;
    std::unique_ptr<PriceCurveController> controller;
    MovingAveragePlot *averages = nullptr;
    std::vector<IndicatorPlot *> studies;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    qint64 liveTime = 0;
    int tick = 0;

    explicit PaneStack(const TACandles &bars)
    {
        const ChartColorScheme scheme(6);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        price = new CandlePlot(&window);
        layout->addWidget(price, 3);
        studies = {new MacdPlot(&window), new RelativeStrengthIndexPlot(&window),
                   new StochasticOscillatorPlot(&window), new VolumeIndicator(&window)};
        for (IndicatorPlot *study : studies)
            layout->addWidget(study, 1);
        averages = new MovingAveragePlot(&window);
        averages->hide();
        price->addOverlayIndicator(averages);

        // The chart's stream; every pane follows its bar series before the first load.
        stream = rig.newStream();
        stream->setMaximumBars(bars.size());
        for (QTAChartPlot *pane : panes()) {
            installDrawingTools(pane);
            pane->setIntervalType(cxdata::marketdata::DataIntervalType::Minute);
            pane->setColorScheme(scheme);
            pane->setBarSeries(stream->series());
        }
        controller = std::make_unique<PriceCurveController>(price, nullptr);
        controller->setColorScheme(scheme);
        controller->setShowPriceLine(true);

        window.resize(kWidth, kHeight);
        window.show();
        settle();

        // The first load reaches every pane; the chart window then lines the study panes'
        // time axes up with the price pane's.
        stream->setInterval(QStringLiteral("m1"));
        stream->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, rig.feed.feed()));
        streamtest::spin();
        rig.feed.finishRequest(rig.feed.pendingRequestIds().constFirst(), bars);
        controller->setSamples(stream->series()->bars());
        price->ensureYSampleVisible();
        const QwtScaleDiv view = price->axisScaleDiv(QwtPlot::xBottom);
        for (IndicatorPlot *study : studies) {
            study->setAxisScaleDiv(QwtPlot::xBottom, view);
            study->updatePlot();
        }
        settle();
        liveTime = qint64(stream->series()->bars().timestamp.constLast()) + 30000;
    }

    ~PaneStack() { controller.reset(); }

    std::vector<QTAChartPlot *> panes() const
    {
        std::vector<QTAChartPlot *> all = {price, averages};
        all.insert(all.end(), studies.begin(), studies.end());
        return all;
    }

    int size() const { return stream->series()->size(); }

    void paint()
    {
        window.render(&image);
        benchmark::ClobberMemory();
    }

    // A live price inside the last bar, through the feed and the mediator into the stream,
    // which writes the bar in place and tells the panes.
    void livePrice()
    {
        ++tick;
        const TACandles &bars = stream->series()->bars();
        const double p = bars.open.at(bars.size() - 1) + 0.05 * (tick % 9 - 4);
        rig.feed.pushPrice(streamtest::quote(liveTime, p));
        // The chart window's own part after a change of the last bar.
        AutoReplotGuard guard(price);
        controller->setSamples(bars);
        price->ensureYSampleVisible();
    }
};

void BM_Open(benchmark::State &state)
{
    const TACandles source = benchbars::priceWalk(int(state.range(0)));
    for (auto _ : state) {
        auto stack = std::make_unique<PaneStack>(source);
        stack->paint();
        // The stack goes outside the measured time.
        state.PauseTiming();
        stack.reset();
        state.ResumeTiming();
    }
    state.counters["bars"] = double(source.size());
}

void BM_LiveTick(benchmark::State &state)
{
    PaneStack stack(benchbars::priceWalk(int(state.range(0))));
    stack.paint();
    for (auto _ : state) {
        stack.livePrice();
        stack.paint();
    }
    state.counters["bars"] = double(stack.size());
}

void BM_LiveTickNoPaint(benchmark::State &state)
{
    PaneStack stack(benchbars::priceWalk(int(state.range(0))));
    stack.paint();
    // Shows that every tick reached the price pane and copied no column of the series.
    int redrawn = 0;
    QObject::connect(stack.price, &CandlePlot::samplesChanged, [&redrawn] { ++redrawn; });
    const double *closes = stack.stream->series()->bars().close.constData();
    for (auto _ : state)
        stack.livePrice();
    state.counters["bars"] = double(stack.size());
    state.counters["redraws per tick"] = double(redrawn) / double(state.iterations());
    state.counters["close copied"] = closes != stack.stream->series()->bars().close.constData() ? 1 : 0;
}

} // namespace

BENCHMARK(BM_Open)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTick)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTickNoPaint)->Arg(200)->Arg(50000)->Unit(benchmark::kMicrosecond);

ORVANE_GUI_BENCHMARK_MAIN()
