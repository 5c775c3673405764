// A JavaScript study next to the built-in moving average it imitates, in the same run. The
// script study's engine runs in the study host process, so each figure is split in what the
// GUI thread spends and what the engine spends:
//
// - Full: a simple moving average of 20 closes over 50,000 bars, every value recomputed
//   (two equal series take turns, so every call recalculates): ScriptIndicatorPlot::updateAll
//   until its result is on the curve, against MovingAveragePlot::updateAll. The time is the
//   wall time until the result is shown; "gui_ms" the GUI thread's CPU time in it (which now
//   holds handing the bars to the host and reading its answer), "exec_ms" the engine's time
//   in the host.
// - Open: a new study pane on 50,000 bars, from its making (the host loads the file, the pane
//   waits for its description) to its first result on the curves: what adding the study to an
//   open chart costs, the host already running; the built-in average's pane beside it shows
//   what making any pane costs.
// - Tick: a 1600 x 900 chart window of 50,000 one-minute bars with that study alone; one live
//   price inside the last bar through feed, mediator and stream, and for the script study on
//   until its result is applied and repainted. The time is the GUI thread's CPU time from the
//   price's arrival to that repaint (the wait for the host costs the GUI thread nothing: it
//   sleeps in its event loop); "gui_worst_ms" is the longest of them, which tells whether a
//   tick can block the GUI thread past a 16 ms frame; "exec_ms" is the engine's time per tick
//   (it recomputes all bars: a study has no incremental form) and "wall_ms" the time until the
//   result shows.
// - HostRecovery: one, and ten, study panes of 50,000 bars each with their results; the host is then
//   killed from outside (as the OOM killer or a session's end would), and the time is the wall
//   time from the kill until every pane has its result again: each study loaded again in a new
//   host, with its parameters, and run over its bars ("back_ms" the mean, "worst_ms" the
//   longest, "studies" how many). Each kill comes 5.5 s after the host's start, past the quick
//   end that would make the next start wait.
// - Redraw: a study pane (not shown) whose exec draws N text labels under the same N ids at
//   every run, run after run, as a study that marks bars redraws its marks at every tick. The
//   time is the GUI thread's CPU time per run from the result's arrival to its being applied
//   (the drawings replaced); "items" is what the pane holds after the last run, "items_first"
//   after the first, and "rss_growth_mb" the program's resident memory after the last run
//   less that after the first ("rss_growth_second_half_mb" over the second half of the runs
//   alone): a study that redraws its ids must hold the same items and the same memory after an
//   hour as after a minute. "paint_ms" is one repaint of the pane with
//   its drawings, into a picture.
// - HostMemory: ten study panes (ten charts' studies) of 50,000 bars each, each run once; the
//   host's resident memory then ("host_mb"), and that of a fresh host with one study loaded and
//   not yet run ("one_study_mb").

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <qwt_plot_renderer.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <limits>
#include <memory>

#include "feedchart.h"
#include "residentmemory.h"
#include "plot/movingaverageplot.h"
#include "pricewalk.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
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

// The host is found beside the program; a benchmark runs from the build folder's bench/.
void findStudyHost()
{
    if (qEnvironmentVariableIsEmpty("ORVANE_STUDY_HOST"))
        qputenv("ORVANE_STUDY_HOST", QFile::encodeName(QCoreApplication::applicationDirPath()
                                                       + QStringLiteral("/../src/startup/program/orvane-studyhost")));
}

// The host of the bench's studies, as a main window holds one for its charts.
QPointer<StudyHost> g_host;

StudyHost *benchHost()
{
    if (!g_host)
        g_host = new StudyHost(QCoreApplication::instance());
    return g_host;
}

IndicatorPlot *makeStudy(bool script)
{
    findStudyHost();
    if (script)
        return new ScriptIndicatorPlot(AppServices(), benchHost(), QString(), kScriptSma, new cxta::IndicatorAttributes,
                                       nullptr);
    return new MovingAveragePlot;
}

// CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Counts a script study's applied results; the wait lets the GUI thread sleep in its event
// loop as it does in the program.
class ResultWaiter
{
public:
    explicit ResultWaiter(IndicatorPlot *study)
        : m_study(qobject_cast<ScriptIndicatorPlot *>(study))
    {
        if (m_study)
            QObject::connect(m_study, &ScriptIndicatorPlot::resultApplied, [this] { ++m_applied; });
    }
    int applied() const { return m_applied; }
    qint64 execNs() const { return m_study ? m_study->lastExecNs() : 0; }
    // Until the count passes `before` (false after 10 s without), then the repaints the result
    // asked for.
    bool waitPast(int before) const
    {
        if (!m_study)
            return true;
        if (m_applied <= before) {
            QEventLoop loop;
            QObject::connect(m_study, &ScriptIndicatorPlot::resultApplied, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        return m_applied > before;
    }
    // Until no run is under way or waiting.
    bool settle() const
    {
        for (int round = 0; m_study && (m_study->isRunning() || m_study->hasPendingRun()); ++round) {
            if (round == 100 || !waitPast(m_applied))
                return false;
        }
        return true;
    }

private:
    ScriptIndicatorPlot *m_study = nullptr;
    int m_applied = 0;
};

void BM_Full(benchmark::State &state, bool script)
{
    std::unique_ptr<IndicatorPlot> study(makeStudy(script));
    ResultWaiter waiter(study.get());
    const TACandles a = walkBars();
    TACandles b = a;
    for (QVector<double> *column : {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.openInterest, &b.timestamp})
        column->detach();
    study->setSamples(a);
    study->updateAll();
    if (!waiter.settle()) {
        state.SkipWithError("the study gave no result");
        return;
    }
    bool flip = false;
    qint64 guiNs = 0;
    qint64 execNs = 0;
    QElapsedTimer wall;
    for (auto _ : state) {
        flip = !flip;
        wall.start();
        const qint64 cpu = threadCpuNs();
        const int before = waiter.applied();
        study->setSamples(flip ? b : a);
        study->updateAll();
        if (!waiter.waitPast(before)) {
            state.SkipWithError("the study gave no result");
            return;
        }
        guiNs += threadCpuNs() - cpu;
        execNs += waiter.execNs();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["gui_ms"] = double(guiNs) / n / 1e6;
    state.counters["exec_ms"] = double(execNs) / n / 1e6;
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_Tick(benchmark::State &state, bool script)
{
    CandleStreamRig rig;
    const char *error = nullptr;
    IndicatorPlot *study = nullptr;
    const auto chart = benchchart::openOnFeed(
        rig, kBars,
        [script, &study](QTAChartChart *target) {
            study = makeStudy(script);
            target->addOverlayIndicator(study);
        },
        &error);
    if (!chart) {
        state.SkipWithError(error);
        return;
    }
    ResultWaiter waiter(study);
    // The results of the load are not a tick's.
    if (!waiter.settle()) {
        state.SkipWithError("the study gave no result");
        return;
    }
    qint64 tick = 0;
    qint64 worstNs = 0;
    qint64 execNs = 0;
    qint64 wallNs = 0;
    QElapsedTimer wall;
    for (auto _ : state) {
        wall.start();
        const qint64 cpu = threadCpuNs();
        const int before = waiter.applied();
        benchchart::pushTick(rig, kBars, ++tick);
        if (!waiter.waitPast(before)) {
            state.SkipWithError("the tick gave no result");
            return;
        }
        const qint64 gui = threadCpuNs() - cpu;
        wallNs += wall.nsecsElapsed();
        worstNs = std::max(worstNs, gui);
        execNs += waiter.execNs();
        state.SetIterationTime(double(gui) / 1e9);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["gui_worst_ms"] = double(worstNs) / 1e6;
    state.counters["exec_ms"] = double(execNs) / n / 1e6;
    state.counters["wall_ms"] = double(wallNs) / n / 1e6;
    state.counters["bars"] = double(kBars);
}

// Ten script studies on one chart, as a trader who stacks them: the GUI thread's CPU time per
// live tick until every study's result is on the chart ("gui_worst_ms" the longest tick).
void BM_TickMany(benchmark::State &state)
{
    const int count = int(state.range(0));
    CandleStreamRig rig;
    const char *error = nullptr;
    std::vector<IndicatorPlot *> studies;
    const auto chart = benchchart::openOnFeed(
        rig, kBars,
        [count, &studies](QTAChartChart *target) {
            for (int i = 0; i < count; ++i) {
                studies.push_back(makeStudy(true));
                target->addOverlayIndicator(studies.back());
            }
        },
        &error);
    if (!chart) {
        state.SkipWithError(error);
        return;
    }
    std::vector<std::unique_ptr<ResultWaiter>> waiters;
    for (IndicatorPlot *study : studies)
        waiters.emplace_back(std::make_unique<ResultWaiter>(study));
    for (const auto &waiter : waiters) {
        if (!waiter->settle()) {
            state.SkipWithError("a study gave no result");
            return;
        }
    }
    qint64 tick = 0;
    qint64 worstNs = 0;
    for (auto _ : state) {
        std::vector<int> before;
        for (const auto &waiter : waiters)
            before.push_back(waiter->applied());
        const qint64 cpu = threadCpuNs();
        benchchart::pushTick(rig, kBars, ++tick);
        for (size_t i = 0; i < waiters.size(); ++i) {
            if (!waiters[i]->waitPast(before[i])) {
                state.SkipWithError("the tick gave no result");
                return;
            }
        }
        const qint64 gui = threadCpuNs() - cpu;
        worstNs = std::max(worstNs, gui);
        state.SetIterationTime(double(gui) / 1e9);
    }
    state.counters["gui_worst_ms"] = double(worstNs) / 1e6;
    state.counters["studies"] = count;
    state.counters["bars"] = double(kBars);
}

void BM_Open(benchmark::State &state, bool script)
{
    const TACandles bars = walkBars();
    // The host is started before the first measure: a chart opened in a running program finds
    // it running.
    delete makeStudy(true);
    qint64 guiNs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = threadCpuNs();
        std::unique_ptr<IndicatorPlot> study(makeStudy(script));
        ResultWaiter waiter(study.get());
        study->setSamples(bars);
        study->updateAll();
        if (!waiter.waitPast(0)) {
            state.SkipWithError("the study gave no result");
            return;
        }
        QApplication::sendPostedEvents();
        guiNs += threadCpuNs() - cpu;
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["gui_ms"] = double(guiNs) / n / 1e6;
}

// Resident memory of a process, in megabytes; 0 when it cannot be read.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

void BM_HostMemory(benchmark::State &state)
{
    findStudyHost();
    const TACandles bars = walkBars();
    double oneStudyMb = 0.0;
    double hostMb = 0.0;
    for (auto _ : state) {
        // A host of its own for the studies: the charts' host, ended first, starts anew.
        StudyHost *host = benchHost();
        delete host;
        host = benchHost();
        std::vector<std::unique_ptr<IndicatorPlot>> studies;
        studies.emplace_back(makeStudy(true));
        QElapsedTimer wall;
        wall.start();
        for (int i = 1; i < 10; ++i)
            studies.emplace_back(makeStudy(true));
        for (const auto &study : studies) {
            ResultWaiter waiter(study.get());
            study->setSamples(bars);
            study->updateAll();
            if (!waiter.waitPast(0)) {
                state.SkipWithError("a study gave no result");
                return;
            }
        }
        hostMb = residentMb(host->processId());
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        studies.clear();
        delete host;
        // A fresh host with one study for the comparison.
        host = benchHost();
        std::unique_ptr<IndicatorPlot> one(makeStudy(true));
        oneStudyMb = residentMb(host->processId());
    }
    state.counters["host_mb"] = hostMb;
    state.counters["one_study_mb"] = oneStudyMb;
}

void BM_HostRecovery(benchmark::State &state)
{
    findStudyHost();
    const TACandles bars = walkBars();
    const int kStudies = int(state.range(0));
    std::vector<std::unique_ptr<IndicatorPlot>> studies;
    std::vector<std::unique_ptr<ResultWaiter>> waiters;
    for (int i = 0; i < kStudies; ++i) {
        studies.emplace_back(makeStudy(true));
        waiters.emplace_back(std::make_unique<ResultWaiter>(studies.back().get()));
        studies.back()->setSamples(bars);
        studies.back()->updateAll();
    }
    for (const auto &waiter : waiters) {
        if (!waiter->settle()) {
            state.SkipWithError("a study gave no result");
            return;
        }
    }
    StudyHost *host = benchHost();
    double worstMs = 0.0;
    double sumMs = 0.0;
    for (auto _ : state) {
        // The host lives past the quick end first: a kill then costs no back-off, as in a
        // program that has run a while.
        QEventLoop settle;
        QTimer::singleShot(5500, &settle, &QEventLoop::quit);
        settle.exec();
        std::vector<int> before;
        for (const auto &waiter : waiters)
            before.push_back(waiter->applied());
        QElapsedTimer wall;
        wall.start();
        ::kill(pid_t(host->processId()), SIGKILL);
        for (int i = 0; i < kStudies; ++i) {
            if (!waiters[size_t(i)]->waitPast(before[size_t(i)])) {
                state.SkipWithError("a study did not come back");
                return;
            }
        }
        const double backMs = double(wall.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, backMs);
        sumMs += backMs;
        state.SetIterationTime(backMs / 1e3);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["back_ms"] = sumMs / n;
    state.counters["worst_ms"] = worstMs;
    state.counters["studies"] = kStudies;
}

void BM_Redraw(benchmark::State &state)
{
    findStudyHost();
    const int labels = int(state.range(0));
    std::unique_ptr<ScriptIndicatorPlot> study(new ScriptIndicatorPlot(
        AppServices(), benchHost(), QString(),
        QStringLiteral("var runs = 0;"
                       "var obj = { curves: [{}], exec: function () {"
                       "  ++runs; var pen = Plot.newPen(1, 1, 'red'), brush = Plot.newBrush('yellow', 1),"
                       "      font = Plot.newFont('Sans', 8);"
                       "  for (var i = 0; i < %1; ++i)"
                       "    Plot.addLabel(Plot.newPoint(i %% 200, 1000 + runs %% 9), 'run ' + runs, font, pen, brush, 'mark' + i);"
                       "  return [[runs]]; } };")
            .arg(labels)
            .replace(QStringLiteral("%%"), QStringLiteral("%")),
        new cxta::IndicatorAttributes, nullptr));
    ResultWaiter waiter(study.get());
    study->setSamples(benchbars::priceWalk(500));
    study->updateAll();
    if (!waiter.settle()) {
        state.SkipWithError("the study gave no result");
        return;
    }
    const double itemsFirst = double(study->itemList().size());
    const double rssFirst = benchmemory::residentMegabytes();
    // The GUI thread's CPU from asking for a run to its result applied; it sleeps while the
    // host runs the script.
    qint64 guiNs = 0;
    QTimer wake;
    wake.start(1000);
    qint64 secondHalfNs = 0;
    benchmark::IterationCount run = 0;
    double rssHalf = rssFirst;
    for (auto _ : state) {
        if (++run == state.max_iterations / 2)
            rssHalf = benchmemory::residentMegabytes();
        const qint64 cpu = threadCpuNs();
        const int before = waiter.applied();
        study->updateAll();
        // Not waitPast: its timer per wait outlives the wait, and a thousand of them pending
        // would be counted as the study's cost. One timer wakes the loop for the deadline.
        QElapsedTimer deadline;
        deadline.start();
        while (waiter.applied() <= before && deadline.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (waiter.applied() <= before) {
            state.SkipWithError("the study gave no result");
            return;
        }
        const qint64 spent = threadCpuNs() - cpu;
        guiNs += spent;
        if (run > state.max_iterations / 2)
            secondHalfNs += spent;
        state.SetIterationTime(double(spent) / 1e9);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["gui_ms"] = double(guiNs) / n / 1e6;
    // Against the first half's: a per-run time that grows shows here.
    const double half = double(std::max<benchmark::IterationCount>(1, state.iterations() - state.max_iterations / 2));
    const double firstHalf = std::max(1.0, n - half);
    state.counters["gui_ms_first_half"] = double(guiNs - secondHalfNs) / firstHalf / 1e6;
    state.counters["gui_ms_second_half"] = double(secondHalfNs) / half / 1e6;
    state.counters["items_first"] = itemsFirst;
    state.counters["items"] = double(study->itemList().size());
    const double rssLast = benchmemory::residentMegabytes();
    state.counters["rss_growth_mb"] = rssLast - rssFirst;
    state.counters["rss_growth_second_half_mb"] = rssLast - rssHalf;
    state.counters["stopped"] = study->isStopped() ? 1.0 : 0.0;
    // What the kept drawings cost each repaint: the pane (1200 x 400) painted into a picture,
    // the best of five.
    study->resize(1200, 400);
    study->updateAxes();
    QImage picture(1200, 400, QImage::Format_ARGB32_Premultiplied);
    qint64 paintNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        picture.fill(Qt::black);
        QPainter painter(&picture);
        QElapsedTimer paint;
        paint.start();
        QwtPlotRenderer().render(study.get(), &painter, picture.rect());
        paintNs = std::min(paintNs, paint.nsecsElapsed());
    }
    state.counters["paint_ms"] = double(paintNs) / 1e6;
}

} // namespace

BENCHMARK(BM_HostRecovery)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Over an hour of ticks every second (4,000 runs) for a study redrawing 500 marks, a quarter
// of an hour (1,000) at the bound.
BENCHMARK(BM_Redraw)->Arg(500)->Iterations(4000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->Arg(2000)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Full, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Full, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickMany)->Arg(10)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

ORVANE_GUI_BENCHMARK_MAIN()
