// Every live price is placed into its bar: the candle stream asks for the bar's open time
// and, at a bar change, its period. This measures that per-price cost on the FXCM calendar
// (New York with daylight saving), which should stay well below a microsecond and never
// allocate.

#include <benchmark/benchmark.h>

#include "marketdata/tradingschedule.h"

namespace {

using cxdata::marketdata::DataIntervalType;

constexpr qint64 kJune2018 = Q_INT64_C(1528800000000);

void barOpenTime(benchmark::State &state)
{
    const cxdata::marketdata::TradingSchedule schedule;
    const auto unit = DataIntervalType(state.range(0));
    qint64 time = kJune2018;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cxdata::marketdata::getBarOpenTime(time, unit, 1, schedule));
        time += 997;
    }
}

void barPeriod(benchmark::State &state)
{
    const cxdata::marketdata::TradingSchedule schedule;
    const auto unit = DataIntervalType(state.range(0));
    qint64 time = kJune2018;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cxdata::marketdata::getBarPeriod(time, unit, 1, schedule));
        time += 997;
    }
}

} // namespace

BENCHMARK(barOpenTime)->DenseRange(int(DataIntervalType::Minute), int(DataIntervalType::Year));
BENCHMARK(barPeriod)->DenseRange(int(DataIntervalType::Minute), int(DataIntervalType::Year));
