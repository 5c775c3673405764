#pragma once

// The arithmetic of a chart's shared time axis, in bar positions (0 the oldest bar): where a
// visible range stands against the bars, and the roundings the chart uses to turn axis
// positions into bars. Kept apart from the widget so that the edges are checked exactly.

#include <cmath>

namespace chartview {

// Rounds halves away from zero (2.5 -> 3, -2.5 -> -3).
inline double roundHalfAway(double v)
{
    return std::round(v);
}

// The ceiling for positive values, the floor for negative ones.
inline double roundAwayFromZero(double v)
{
    return v >= 0.0 ? std::ceil(v) : std::floor(v);
}

// The view starts before the first bar: its lower bound truncated toward zero is below 0, so
// the half bar of margin in front of bar 0 (-0.5) does not count, -1.2 does.
inline bool reachesFirstBar(double lower)
{
    return std::trunc(lower) < 0.0;
}

// The view reaches past the last bar: its upper bound rounded away from zero is at least the
// number of bars.
inline bool reachesLastBar(double upper, int barCount)
{
    return roundAwayFromZero(upper) >= barCount;
}

} // namespace chartview
