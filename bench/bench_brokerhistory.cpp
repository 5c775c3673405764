// Broker history on the GUI side: resampling 1,000,000 "m1" bars to "H1" (goal under 50 ms),
// and preparing a snapshot answer of 300,000 bar rows into a series (goal under 100 ms): the
// conversion alone, and the whole candle preparation task (pool conversion, report on the
// event loop).
//
// The bars are a steady walk over consecutive minutes from a Monday, weekend minutes included
// in the input so that the weekend test runs on every bar as it does on a broker answer.

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include "broker/session/brokerresampling.h"
#include "broker/session/brokerdates.h"
#include "broker/session/preparecandlestask.h"
#include "platform/forexconnect/standinobjects.h"

using namespace corvexa::forexconnect;

namespace {

const qint64 kMonday = QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr qint64 kMinute = 60 * 1000;

TACandles minuteBars(int n)
{
    TACandles bars;
    bars.reserve(n);
    double price = 1.1;
    for (int i = 0; i < n; ++i) {
        // In 64 bits: i * 7919 leaves the int range beyond 271,000 bars, and a signed overflow
        // is undefined, not a wrap.
        const double next = price + ((i * 7919LL) % 13 - 6) * 0.00001;
        bars.append(TACandle{price, qMax(price, next) + 0.0001, qMin(price, next) - 0.0001, next, 10.0 + i % 7, 0.0,
                             double(kMonday + i * kMinute)});
        price = next;
    }
    return bars;
}

IO2GMarketDataSnapshotResponseReader *snapshotRows(int n)
{
    QVector<o2gstandin::SnapshotBar> rows;
    rows.reserve(n);
    const TACandles bars = minuteBars(n);
    for (int i = 0; i < n; ++i) {
        o2gstandin::SnapshotBar row;
        row.date = dateTimeToOleTime(QDateTime::fromMSecsSinceEpoch(qint64(bars.timestamp[i]), Qt::UTC));
        row.bidOpen = bars.open[i];
        row.bidHigh = bars.high[i];
        row.bidLow = bars.low[i];
        row.bidClose = bars.close[i];
        row.askOpen = row.bidOpen + 0.0002;
        row.askHigh = row.bidHigh + 0.0002;
        row.askLow = row.bidLow + 0.0002;
        row.askClose = row.bidClose + 0.0002;
        row.volume = int(bars.volume[i]);
        rows.append(row);
    }
    return o2gstandin::makeSnapshotReader(rows, true);
}

void BM_ResampleMinutesToHours(benchmark::State &state)
{
    const TACandles bars = minuteBars(int(state.range(0)));
    int out = 0;
    for (auto _ : state) {
        const TACandles hours = resampleCandles(bars, QStringLiteral("H1"), false);
        out = hours.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["hours"] = out;
}
BENCHMARK(BM_ResampleMinutesToHours)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ConvertSnapshotRows(benchmark::State &state)
{
    const O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(snapshotRows(int(state.range(0))));
    for (auto _ : state) {
        const TACandles bars = snapshotBarsToCandles(reader, HistoricalOffer::Mid);
        benchmark::DoNotOptimize(bars.size());
    }
}
BENCHMARK(BM_ConvertSnapshotRows)->Arg(300000)->Unit(benchmark::kMillisecond);

// The whole task as the history service runs it: conversion on the pool, the report back on
// the event loop; with and without resampling the minutes to "m5".
void BM_PrepareCandlesTask(benchmark::State &state)
{
    // The task reports through the event loop, which wants an application object.
    static int argc = 1;
    static char name[] = "bench_brokerhistory";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    const O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(snapshotRows(int(state.range(0))));
    const bool resample = state.range(1) != 0;
    for (auto _ : state) {
        auto *task = new PrepareCandlesTask;
        QEventLoop loop;
        int bars = 0;
        QObject::connect(task, &PrepareCandlesTask::requestFinished,
                         [&](QString, TACandles samples, double, double) { bars = samples.size(); });
        QObject::connect(task, &PrepareCandlesTask::finished, &loop, &QEventLoop::quit);
        QObject::connect(task, &PrepareCandlesTask::finished, task, &QObject::deleteLater);
        task->run(reader, HistoricalOffer::Bid, QStringLiteral("1"), QStringLiteral("m5"), resample, false);
        loop.exec();
        benchmark::DoNotOptimize(bars);
    }
}
BENCHMARK(BM_PrepareCandlesTask)->Args({300000, 0})->Args({300000, 1})->Unit(benchmark::kMillisecond);

} // namespace
