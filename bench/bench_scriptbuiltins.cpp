// The bounded built-ins every engine of the program gets (scriptenginesetup.h) against the
// engine's own, on what a study holds most: an array of 50,000 prices. Turning it into JSON and
// back, into JSON alone, reading that JSON, and its text by join and by String; and the copies
// whose holes the set-up puts right (concat, slice, splice), on the same array.
// Argument 0: a plain engine; 1: an engine made ready by the program's set-up.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJSEngine>

#include "scripting/scriptenginesetup.h"

namespace {

constexpr int kElements = 50000;

// An engine needs the application object; one for the whole run.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_scriptbuiltins";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// An engine holding prices (a walk of kElements closes) and their JSON, and the function that
// runs program once a call.
struct PriceEngine
{
    explicit PriceEngine(bool setUp, const char *program)
    {
        if (setUp)
            setUpScriptEngine(&engine, 60000);
        engine.evaluate(QStringLiteral("var prices = []; var p = 100; for (var i = 0; i < %1; ++i) { "
                                       "p += Math.sin(i * 0.37) * 0.5 + (i % 7 - 3) * 0.01; "
                                       "prices[i] = Math.round(p * 100000) / 100000; } "
                                       "var pricesJson = JSON.stringify(prices);")
                            .arg(kElements));
        step = engine.evaluate(QStringLiteral("(function () { return %1; })").arg(QLatin1String(program)));
    }
    bool good() const { return step.isCallable(); }

    // The application object comes before the engine.
    const bool applicationMade = (ensureApplication(), true);
    QJSEngine engine;
    QJSValue step;
};

void runSteps(benchmark::State &state, const char *program)
{
    PriceEngine e(state.range(0) == 1, program);
    if (!e.good()) {
        state.SkipWithError("the program did not compile");
        return;
    }
    for (auto _ : state) {
        const QJSValue made = e.step.call();
        if (made.isError()) {
            state.SkipWithError(qPrintable(made.toString()));
            return;
        }
        benchmark::DoNotOptimize(made);
    }
}

void BM_JsonRoundTrip(benchmark::State &state)
{
    runSteps(state, "JSON.parse(JSON.stringify(prices)).length");
}
BENCHMARK(BM_JsonRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JsonStringify(benchmark::State &state)
{
    runSteps(state, "JSON.stringify(prices).length");
}
BENCHMARK(BM_JsonStringify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State &state)
{
    runSteps(state, "JSON.parse(pricesJson).length");
}
BENCHMARK(BM_JsonParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Join(benchmark::State &state)
{
    runSteps(state, "prices.join(',').length");
}
BENCHMARK(BM_Join)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_String(benchmark::State &state)
{
    runSteps(state, "String(prices).length");
}
BENCHMARK(BM_String)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Concat(benchmark::State &state)
{
    runSteps(state, "prices.concat([1]).length");
}
BENCHMARK(BM_Concat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Slice(benchmark::State &state)
{
    runSteps(state, "prices.slice(1).length");
}
BENCHMARK(BM_Slice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Splice(benchmark::State &state)
{
    runSteps(state, "prices.slice().splice(1, 40000).length");
}
BENCHMARK(BM_Splice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
