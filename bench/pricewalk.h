#pragma once

// The benchmarks' bars: a seeded geometric random walk, so that bodies, wicks, windows,
// averages and price scales see what a real market gives them (trends, quiet and wild
// stretches, levels that are left and revisited), as one-minute bar times from a fixed start.
// Each bar's close moves from its open by a normal step of kBarVolatility (about what an
// hourly bar of a major currency pair or of a large crypto coin moves), its wicks reach
// beyond the body by a further random part of that, and its volume varies around 1,000. The
// same bars for a given count and seed in every benchmark and on every machine (the
// generator is our own, not the standard library's), so their figures can be set side by
// side.

#include <QtGlobal>

#include "marketdata/tacandles.h"

namespace benchbars {

// One-minute bar times start here (ms since the epoch, on a minute boundary).
constexpr double kFirstBarTime = 1.5e12;
// The first open.
constexpr double kFirstPrice = 100.0;
// The standard deviation of a bar's close over its open, as a fraction of the price.
constexpr double kBarVolatility = 0.004;

TACandles priceWalk(int count, quint64 seed = 1);

// The same bars on a walk that keeps coming back: each bar's step is pulled towards
// kFirstPrice by kRevisitPull of the distance (in logarithms), so the price wanders with a
// spread of about 6 % (where the pull and the steps balance; 50,000 bars of seed 1 close
// between 81 and 123) and crosses the same levels again every few hundred bars, as a market
// in a range does. Over a long series the whole
// history lies in the band a recent view shows, so what a user drew months ago still
// crosses today's pane.
constexpr double kRevisitPull = 0.002;
TACandles revisitingWalk(int count, quint64 seed = 1);

} // namespace benchbars
