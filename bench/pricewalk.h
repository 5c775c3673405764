#pragma once

// The benchmarks' bars: a price that wanders in small steps, so that bodies, wicks, windows
// and averages see real spreads, as one-minute bars from a fixed start. The same bars for a
// given count in every benchmark, so their figures can be set side by side.

#include "marketdata/tacandles.h"

namespace benchbars {

// One-minute bar times start here (ms since the epoch, on a minute boundary).
constexpr double kFirstBarTime = 1.5e12;

TACandles priceWalk(int count);

} // namespace benchbars
