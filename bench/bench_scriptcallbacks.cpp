// What the script time limit costs where scripts run most often: arming and ending a limit
// (every sheet formula, every study run, every guarded call), one call of a script's handler of
// a signal as the engine makes it and through the guard that holds it to the limit, and a run
// that makes many promises, each with a callback, until all of them have settled: the guard's
// cost per promise is to stay the same however many there are.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scripttimelimit.h"

namespace {

// An engine needs the application object; one for the whole run.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_scriptcallbacks";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void BM_TimeLimit(benchmark::State &state)
{
    ensureApplication();
    QJSEngine engine;
    for (auto _ : state) {
        ScriptTimeLimit limit(&engine, 5000);
        benchmark::DoNotOptimize(&limit);
    }
}
BENCHMARK(BM_TimeLimit);

// Argument 0: the engine's own connect; 1: through the guard.
void BM_SignalHandler(benchmark::State &state)
{
    ensureApplication();
    QObject emitter;
    QJSEngine engine;
    QQmlEngine::setObjectOwnership(&emitter, QQmlEngine::CppOwnership);
    if (state.range(0) == 1)
        setUpScriptEngine(&engine, 5000);
    engine.globalObject().setProperty(QStringLiteral("Emitter"), engine.newQObject(&emitter));
    engine.evaluate(QStringLiteral("var calls = 0; Emitter.objectNameChanged.connect(function () { ++calls; });"));
    int i = 0;
    for (auto _ : state)
        emitter.setObjectName(QString::number(++i));
    if (engine.globalObject().property(QStringLiteral("calls")).toInt() != i)
        state.SkipWithError("the handler was not called for every emission");
}
BENCHMARK(BM_SignalHandler)->Arg(0)->Arg(1);

// Arguments: how many promises one run makes; 0 the engine's own Promise, 1 through the guard.
// One iteration is the run and the event loop's turns until every callback was called.
void BM_Promises(benchmark::State &state)
{
    ensureApplication();
    QJSEngine engine;
    if (state.range(1) == 1)
        setUpScriptEngine(&engine, 600000);
    const int count = int(state.range(0));
    const QString program = QStringLiteral(
        "settled = 0; for (var i = 0; i < %1; ++i) Promise.resolve(i).then(function (v) { ++settled; return v; });")
                                .arg(count);
    for (auto _ : state) {
        {
            ScriptTimeLimit limit(&engine, 600000);
            engine.evaluate(program);
        }
        while (engine.globalObject().property(QStringLiteral("settled")).toInt() < count)
            QCoreApplication::processEvents();
    }
    // Seconds per millionth of the promises: microseconds a promise.
    state.counters["per_promise_us"] = benchmark::Counter(
        double(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Promises)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
