#include "pricewalk.h"

#include <algorithm>
#include <cmath>

namespace benchbars {

namespace {

// splitmix64: small, fast and the same everywhere.
quint64 nextBits(quint64 &state)
{
    quint64 z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Uniform in (0, 1): never 0, so the logarithm below stays finite.
double uniform(quint64 &state)
{
    return (double(nextBits(state) >> 11) + 0.5) / double(1ull << 53);
}

// A standard normal number (Box-Muller, one of the pair).
double normal(quint64 &state)
{
    const double u = uniform(state);
    const double v = uniform(state);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

// The bars of a walk whose log step is pulled towards the first price by `pull` of the
// distance (0: the free geometric walk).
TACandles walk(int count, quint64 seed, double pull)
{
    TACandles c;
    c.reserve(count);
    quint64 state = seed * 0x2545f4914f6cdd1dull + 1;
    double price = kFirstPrice;
    for (int i = 0; i < count; ++i) {
        TACandle b;
        b.open = price;
        // A geometric step, so that the walk never reaches zero and a move is a share of
        // the price at any level.
        b.close = price * std::exp(pull * std::log(kFirstPrice / price) + kBarVolatility * normal(state));
        b.high = std::max(b.open, b.close) * (1.0 + 0.5 * kBarVolatility * std::fabs(normal(state)));
        b.low = std::min(b.open, b.close) * (1.0 - 0.5 * kBarVolatility * std::fabs(normal(state)));
        b.volume = std::round(1000.0 * std::exp(0.5 * normal(state)));
        b.timestamp = kFirstBarTime + i * 60000.0;
        c.append(b);
        price = b.close;
    }
    return c;
}

} // namespace

TACandles priceWalk(int count, quint64 seed)
{
    return walk(count, seed, 0.0);
}

TACandles revisitingWalk(int count, quint64 seed)
{
    return walk(count, seed, kRevisitPull);
}

} // namespace benchbars
