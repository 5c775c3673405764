// The chart window as a user opens it: a QTAChartChart of 1600 x 900 with candles, two
// moving-average overlays and the MACD, RSI, stochastic and volume panes (the measured
// window of chartwindowstudies.h), its one-minute bars (the shared price walk) answered by the
// tests' fake feed on the next event-loop turn, through a real mediator and candle stream.
//
// - FirstOpen: every measurement is the first open in a fresh process (this program started
//   again with --first-open <bars>), from the chart's construction until its final frame:
//   the bars loaded, every study computed, the loading veil faded out and the window painted
//   without it. The child also reports the first frame that shows the bars (the veil still
//   fading over them), the peak and final resident memory, the page faults and the height of
//   the price pane. Over 200, 50,000 and 1,000,000 bars. Goals: 50,000 bars within 1.5x of
//   200 bars; 1,000,000 bars under 0.75 s and under 200 MB resident.
// - LiveTick: one live price inside the last bar through feed, mediator and stream into
//   every pane, until the repaint it causes has finished (warm: a running chart), at 200 and
//   50,000 bars. Goal: under 2 ms at 50,000.
//
// `bench_chartwindow --first-open 1000000` runs one open and prints its figures, with the
// resident memory after each step of it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QSplitter>
#include <QTextStream>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "chartwindowstudies.h"
#include "marketdata/marketdatametatypes.h"
#include "pricewalk.h"
#include "residentmemory.h"
#include "support/candlestreamrig.h"
#include "widgets/activityindicatorview.h"

using namespace streamtest;
using benchchart::kHeight;
using benchchart::kWidth;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The bytes malloc has handed out and not had back, in MB (mapped blocks included).
double heapInUseMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Counts the frames of a top-level window: each update request it gets paints and flushes
// whatever is dirty in it. The first frame that starts when isFinal() holds is noted.
class FrameCounter : public QObject
{
public:
    std::function<bool()> isFinal;
    int frames = 0;
    int finalFrame = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++frames;
            if (finalFrame < 0 && isFinal && isFinal())
                finalFrame = frames;
        }
        return QObject::eventFilter(watched, event);
    }
};

// One first open in this process; prints "key=value" figures on one line, then the resident
// memory after each step when verbose. Returns the process's exit code.
int firstOpen(int count, bool verbose)
{
    cxdata::registerMarketDataMetaTypes();
    QTextStream out(stdout);
    QStringList steps;
    const auto step = [&](const char *what) {
        steps << QStringLiteral("%1: %2 MB resident, %3 MB heap")
                     .arg(QLatin1String(what))
                     .arg(benchmemory::residentMegabytes(), 0, 'f', 1)
                     .arg(heapInUseMegabytes(), 0, 'f', 1);
    };
    step("application");

    // The feed's answer exists before the clock starts, as it would arrive from the network,
    // and it is handed over, not kept: as with a real feed, the answer's memory is the
    // stream's once it is merged. Later requests (older bars) get nothing.
    CandleStreamRig rig;
    TACandles bars = benchbars::priceWalk(count);
    rig.feed.setResponder([&bars](const cxdata::PriceHistoryRequest &) {
        cxdata::PriceHistoryResponse response;
        response.samples = std::move(bars);
        bars = TACandles();
        return response;
    });
    settle();
    step("bars made");
    const double before = benchmemory::residentMegabytes();
    const long faultsBefore = minorFaults();

    QElapsedTimer clock;
    clock.start();
    auto chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, CandleStreamRig::barCounts(), nullptr);
    chart->stream()->setMaximumBars(count);
    FrameCounter frames;
    chart->installEventFilter(&frames);
    // Shown before its studies are added, as the workspace opens a chart file and as a user
    // adds studies to an open chart: each new pane then gets its share of the height.
    chart->resize(kWidth, kHeight);
    chart->show();
    benchchart::setUpMeasuredWindow(chart.get());
    chart->setInterval(QStringLiteral("m1"));
    chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));

    ActivityIndicatorView *veil = chart->activityIndicator();
    const auto loaded = [&chart, count] { return chart->candles() && chart->candles()->size() == count; };
    // The final frame: the bars are there and the veil has faded out (its last step paints
    // at no opacity, and it hides in the same turn).
    frames.isFinal = [&] { return loaded() && (!veil || !veil->isVisible() || veil->opacity() <= 0.0); };
    qint64 dataFrameAt = -1;
    int framesAtData = 0;
    qint64 finalFrameAt = -1;
    bool stepped = false;
    int lastFrames = 0;
    bool lastVeil = true;
    QStringList timeline;
    while (clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (verbose && (frames.frames != lastFrames || (veil && veil->isVisible() != lastVeil))) {
            lastFrames = frames.frames;
            lastVeil = veil && veil->isVisible();
            timeline << QStringLiteral("%1 ms: %2 frames, veil %3, %4 bars")
                            .arg(clock.elapsed())
                            .arg(lastFrames)
                            .arg(lastVeil ? QStringLiteral("shown") : QStringLiteral("hidden"))
                            .arg(chart->candles() ? chart->candles()->size() : 0);
        }
        if (!loaded()) {
            framesAtData = frames.frames;
            continue;
        }
        if (!stepped) {
            step("bars loaded");
            stepped = true;
        }
        if (dataFrameAt < 0 && frames.frames > framesAtData) {
            dataFrameAt = clock.nsecsElapsed();
            step("first frame with the bars");
        }
        // The frame has been painted and flushed when the turn that started it returns.
        if (frames.finalFrame > 0) {
            finalFrameAt = clock.nsecsElapsed();
            break;
        }
    }
    if (verbose) {
        for (const QString &line : qAsConst(timeline))
            out << "  " << line << "\n";
    }
    if (finalFrameAt < 0) {
        out << "error=the chart did not reach its final frame (" << (chart->candles() ? chart->candles()->size() : 0)
            << " of " << count << " bars)\n";
        return 1;
    }
    step("final frame");
    const QList<int> heights = chart->findChild<QSplitter *>() ? chart->findChild<QSplitter *>()->sizes() : QList<int>();
    QStringList paneHeights;
    for (int h : heights)
        paneHeights << QString::number(h);

    out << "open_ms=" << double(finalFrameAt) / 1e6 << " data_frame_ms=" << double(dataFrameAt) / 1e6
        << " before_mb=" << before << " rss_mb=" << benchmemory::residentMegabytes()
        << " peak_mb=" << benchmemory::peakResidentMegabytes() << " faults=" << (minorFaults() - faultsBefore)
        << " panes=" << paneHeights.join(QLatin1Char('/')) << "\n";
    if (verbose) {
        for (const QString &line : qAsConst(steps))
            out << "  " << line << "\n";
        out << "  malloc_info:\n";
        out.flush();
        malloc_info(0, stdout);
    }
    out.flush();
    return 0;
}

// Each iteration starts this program again for one first open and takes the time it reports.
void BM_FirstOpen(benchmark::State &state)
{
    const QString count = QString::number(state.range(0));
    double peak = 0;
    double faults = 0;
    double dataFrame = 0;
    QString panes;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-open"), count});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the child did not open the chart");
            return;
        }
        QMap<QString, QString> figures;
        for (const QByteArray &field : child.readAllStandardOutput().trimmed().split(' ')) {
            const int eq = field.indexOf('=');
            if (eq > 0)
                figures.insert(QString::fromLatin1(field.left(eq)), QString::fromLatin1(field.mid(eq + 1)));
        }
        if (!figures.contains(QStringLiteral("open_ms"))) {
            state.SkipWithError("the child printed no figures");
            return;
        }
        state.SetIterationTime(figures.value(QStringLiteral("open_ms")).toDouble() / 1000.0);
        dataFrame += figures.value(QStringLiteral("data_frame_ms")).toDouble();
        peak = std::max(peak, figures.value(QStringLiteral("peak_mb")).toDouble());
        faults += figures.value(QStringLiteral("faults")).toDouble();
        panes = figures.value(QStringLiteral("panes"));
    }
    state.counters["data_frame_ms"] = benchmark::Counter(dataFrame, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = peak;
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.SetLabel(QStringLiteral("pane heights %1").arg(panes).toStdString());
}

struct OpenChart
{
    CandleStreamRig rig;
    std::unique_ptr<QTAChartChart> chart;

    bool open(const TACandles &bars)
    {
        chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, CandleStreamRig::barCounts(), nullptr);
        chart->stream()->setMaximumBars(bars.size());
        chart->resize(kWidth, kHeight);
        chart->show();
        benchchart::setUpMeasuredWindow(chart.get());
        chart->setInterval(QStringLiteral("m1"));
        chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
        settle();
        if (rig.feed.pendingRequestIds().isEmpty())
            return false;
        rig.feed.finishRequest(rig.feed.pendingRequestIds().constLast(), bars);
        settle();
        return chart->candles()->size() == bars.size();
    }
};

void BM_LiveTick(benchmark::State &state)
{
    cxdata::registerMarketDataMetaTypes();
    const int count = int(state.range(0));
    const TACandles bars = benchbars::priceWalk(count);
    OpenChart chart;
    if (!chart.open(bars)) {
        state.SkipWithError("the chart did not load");
        return;
    }
    chart.chart->repaint();
    settle();
    // Prices inside the last bar, around its close.
    const double lastOpen = bars.timestamp.constLast();
    const double lastClose = bars.close.constLast();
    qint64 tick = 0;
    for (auto _ : state) {
        ++tick;
        const qint64 time = qint64(lastOpen) + 1000 + (tick % 50) * 1000;
        chart.rig.feed.pushPrice(quote(time, lastClose + double(tick % 9) * 0.1 - 0.4));
        // The repaint requests the tick made are painted before the clock stops.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    state.counters["bars"] = double(count);
}

} // namespace

BENCHMARK(BM_FirstOpen)->Arg(200)->Arg(50000)->Arg(1000000)->Iterations(1)->Repetitions(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTick)->Arg(200)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--first-open") == 0)
        return firstOpen(QByteArray(argv[2]).toInt(), argc >= 4 && qstrcmp(argv[3], "--verbose") == 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
