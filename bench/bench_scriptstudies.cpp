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
// - HostMemory: ten study panes (ten charts' studies) of 50,000 bars each, each run once; the
//   host's resident memory then ("host_mb"), and that of a fresh host with one study loaded and
//   not yet run ("one_study_mb").

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

#include "feedchart.h"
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

} // namespace

BENCHMARK_CAPTURE(BM_Open, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Full, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Full, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, Script, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, BuiltInMA, false)->UseManualTime()->Unit(benchmark::kMillisecond);

ORVANE_GUI_BENCHMARK_MAIN()
