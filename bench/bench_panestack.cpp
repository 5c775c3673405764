// A chart's stack of panes as a chart window builds it: the price pane with candles, the
// moving-average set overlaid on it, and the MACD, RSI, stochastic and volume panes below,
// 1600 x 900 pixels in all, over 200 and over 50,000 bars.
//
// - Open: construction, the bars handed over, the studies computed, the first paint into a
//   QImage. Goal: at 50,000 bars at most 2x the cost at 200 bars.
// - LiveTick: one live price changes the last bar of the stream's series in place (as the
//   candle stream does), every pane is brought up to date as the chart window does after a
//   change of the last bar, and the stack is painted again. Goal: at most 1.5x.
// - LiveTickNoPaint: the same update without the paint, to show what the data side costs.
//
// The last two keep the stack; the series keeps its length, only the last bar moves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QSharedPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "drawings/drawingtools.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "core/chartcolorscheme.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/pricecurvecontroller.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/timescaledraw.h"
#include "plot/volumeindicator.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// A wandering price, so that bodies and wicks differ from bar to bar; one-minute bars.
TACandles makeBars(int count)
{
    TACandles c;
    c.reserve(count);
    double price = 100.0;
    for (int i = 0; i < count; ++i) {
        const double step = ((i * 7919LL) % 13 - 6) * 0.1;
        TACandle b;
        b.open = price;
        b.close = price + step;
        b.high = std::max(b.open, b.close) + 0.3 + (i % 5) * 0.1;
        b.low = std::min(b.open, b.close) - 0.3 - (i % 3) * 0.1;
        b.volume = 1000 + i % 17;
        b.timestamp = 1.5e12 + i * 60000.0;
        c.append(b);
        price = b.close;
    }
    return c;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The panes of one chart. The series object is the chart's shared one: the stream writes
// into it and the time axes read it.
struct PaneStack
{
    QSharedPointer<TACandles> bars;
    QWidget window;
    CandlePlot *price = nullptr;
    std::unique_ptr<PriceCurveController> controller;
    MovingAveragePlot *averages = nullptr;
    std::vector<IndicatorPlot *> studies;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    double tick = 0.0;

    explicit PaneStack(const QSharedPointer<TACandles> &series)
        : bars(series)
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

        for (QTAChartPlot *pane : panes()) {
            installDrawingTools(pane);
            pane->setCandles(bars);
            pane->timeScaleDraw()->setCandles(bars);
            pane->setIntervalType(cxdata::marketdata::DataIntervalType::Minute);
            pane->setColorScheme(scheme);
        }
        controller = std::make_unique<PriceCurveController>(price, nullptr);
        controller->setColorScheme(scheme);
        controller->setShowPriceLine(true);

        window.resize(kWidth, kHeight);
        window.show();
        settle();

        // The bars arrive: the price pane and its overlay, then every study pane.
        price->setSamples(*bars);
        controller->setSamples(*bars);
        price->ensureYSampleVisible();
        price->addOverlayIndicator(averages);
        averages->setSamples(*bars);
        averages->updateAll();
        const QwtScaleDiv view = price->axisScaleDiv(QwtPlot::xBottom);
        for (IndicatorPlot *study : studies) {
            study->setSamples(*bars);
            study->setAxisScaleDiv(QwtPlot::xBottom, view);
            study->updateAll();
        }
        settle();
    }

    ~PaneStack() { controller.reset(); }

    std::vector<QTAChartPlot *> panes() const
    {
        std::vector<QTAChartPlot *> all = {price, averages};
        all.insert(all.end(), studies.begin(), studies.end());
        return all;
    }

    void paint()
    {
        window.render(&image);
        benchmark::ClobberMemory();
    }

    // A live price inside the last bar, written in place as the candle stream writes it.
    void livePrice()
    {
        tick += 1.0;
        TACandles &c = *bars;
        const int last = c.size() - 1;
        // Reads through at(): a non-const operator[] would detach a column only read.
        const double p = c.open.at(last) + 0.05 * (int(tick) % 9 - 4);
        c.close[last] = p;
        if (p > c.high.at(last))
            c.high[last] = p;
        if (p < c.low.at(last))
            c.low[last] = p;
        c.volume[last] += 1.0;

        // What the chart window does after a change of the last bar, the price pane's part
        // as one batch.
        {
            AutoReplotGuard guard(price);
            price->updateLastBar(c);
            controller->setSamples(c);
            price->ensureYSampleVisible();
        }
        // Each study copies just the last bar into its own series, so the stream's next
        // write stays in place too.
        averages->updateLastBar(c);
        for (IndicatorPlot *study : studies)
            study->updateLastBar(c);
    }
};

void BM_Open(benchmark::State &state)
{
    const TACandles source = makeBars(int(state.range(0)));
    for (auto _ : state) {
        auto stack = std::make_unique<PaneStack>(QSharedPointer<TACandles>::create(source));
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
    PaneStack stack(QSharedPointer<TACandles>::create(makeBars(int(state.range(0)))));
    stack.paint();
    for (auto _ : state) {
        stack.livePrice();
        stack.paint();
    }
    state.counters["bars"] = double(stack.bars->size());
}

void BM_LiveTickNoPaint(benchmark::State &state)
{
    PaneStack stack(QSharedPointer<TACandles>::create(makeBars(int(state.range(0)))));
    stack.paint();
    for (auto _ : state)
        stack.livePrice();
    state.counters["bars"] = double(stack.bars->size());
}

} // namespace

BENCHMARK(BM_Open)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTick)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTickNoPaint)->Arg(200)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The panes are widgets: the application object must exist before the first benchmark and
// go before the program's static objects do.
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
