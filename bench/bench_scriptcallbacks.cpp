// What the script time limit costs where scripts run most often: arming and ending a limit
// (every sheet formula, every study run, every guarded call), and one call of a script's
// handler of a signal as the engine makes it and through the guard that holds it to the limit.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

#include "scripting/scriptcallbackguard.h"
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
        ScriptCallbackGuard::install(&engine, 5000);
    engine.globalObject().setProperty(QStringLiteral("Emitter"), engine.newQObject(&emitter));
    engine.evaluate(QStringLiteral("var calls = 0; Emitter.objectNameChanged.connect(function () { ++calls; });"));
    int i = 0;
    for (auto _ : state)
        emitter.setObjectName(QString::number(++i));
    if (engine.globalObject().property(QStringLiteral("calls")).toInt() != i)
        state.SkipWithError("the handler was not called for every emission");
}
BENCHMARK(BM_SignalHandler)->Arg(0)->Arg(1);

} // namespace
