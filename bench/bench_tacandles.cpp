// Bar series at chart scale: loading older history into a long series, and turning times
// into bar indexes (every time label, marker and drawing does that).

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QVector>

#include "marketdata/tacandles.h"

namespace {

constexpr int kSeriesBars = 1000000;
constexpr int kOlderBars = 10000;
constexpr double kMinute = 60000.0;
constexpr double kStart = 1.6e12;

TACandles minuteBars(double first, int count)
{
    TACandles s;
    s.reserve(count);
    for (int i = 0; i < count; ++i) {
        TACandle b;
        b.open = 100.0 + i % 97;
        b.high = b.open + 1.0;
        b.low = b.open - 1.0;
        b.close = b.open + 0.5;
        b.volume = i % 1000;
        b.timestamp = first + i * kMinute;
        s.append(b);
    }
    return s;
}

// The chart's series is shared with the stream, so the merge works on a shared copy, as it
// does in the application.
void BM_MergeOlderBars(benchmark::State &state)
{
    const TACandles series = minuteBars(kStart, kSeriesBars);
    const TACandles older = minuteBars(kStart - kOlderBars * kMinute, kOlderBars);
    for (auto _ : state) {
        TACandles s = series;
        const bool atEnd = s.merge(older);
        benchmark::DoNotOptimize(atEnd);
        benchmark::DoNotOptimize(s.timestamp.constData());
    }
    state.SetItemsProcessed(state.iterations() * kOlderBars);
}
BENCHMARK(BM_MergeOlderBars)->Unit(benchmark::kMillisecond);

// Older bars overlapping the first part of the series: replacements and new bars mixed.
void BM_MergeOverlappingBars(benchmark::State &state)
{
    const TACandles series = minuteBars(kStart, kSeriesBars);
    TACandles incoming;
    for (int i = 0; i < kOlderBars; ++i) {
        TACandle b;
        b.open = 1.0;
        b.timestamp = kStart - kOlderBars * kMinute / 2 + i * kMinute * 0.75;
        incoming.append(b);
    }
    for (auto _ : state) {
        TACandles s = series;
        const bool atEnd = s.merge(incoming);
        benchmark::DoNotOptimize(atEnd);
        benchmark::DoNotOptimize(s.timestamp.constData());
    }
    state.SetItemsProcessed(state.iterations() * kOlderBars);
}
BENCHMARK(BM_MergeOverlappingBars)->Unit(benchmark::kMillisecond);

// A live series growing bar by bar through merges of one new bar each.
void BM_MergeNewestBar(benchmark::State &state)
{
    TACandles s = minuteBars(kStart, kSeriesBars);
    TACandles next = minuteBars(0.0, 1);
    double t = kStart + kSeriesBars * kMinute;
    for (auto _ : state) {
        next.timestamp[0] = t;
        t += kMinute;
        benchmark::DoNotOptimize(s.merge(next));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergeNewestBar)->Iterations(200000);

void BM_IndexOf(benchmark::State &state)
{
    const TACandles s = minuteBars(kStart, kSeriesBars);
    // Inside the series and in the empty space on both sides, in random order.
    QVector<double> times(4096);
    QRandomGenerator rng(7);
    const double span = (kSeriesBars + 2000) * kMinute;
    for (double &t : times)
        t = kStart - 1000 * kMinute + rng.generateDouble() * span;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.indexOf(times[i], true));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexOf);

// The floor for any writer of a shared series: copying its seven vectors.
void BM_DetachCopy(benchmark::State &state)
{
    const TACandles series = minuteBars(kStart, kSeriesBars);
    for (auto _ : state) {
        TACandles s = series;
        s.open.detach();
        s.high.detach();
        s.low.detach();
        s.close.detach();
        s.volume.detach();
        s.openInterest.detach();
        s.timestamp.detach();
        benchmark::DoNotOptimize(s.timestamp.constData());
    }
}
BENCHMARK(BM_DetachCopy)->Unit(benchmark::kMillisecond);

} // namespace
