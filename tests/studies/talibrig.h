#pragma once

// Bars for the TA-Lib study tests: a steady climb of small white candles, with one bullish
// engulfing at bar 40 and one bearish engulfing at bar 57 and no other pattern of that kind.

#include "marketdata/tacandles.h"

namespace talibtest {

inline TACandle climbingBar(int i)
{
    const double open = 100.0 + i;
    const double close = open + 0.5;
    return TACandle{open, close + 1.0, open - 1.0, close, 1000.0 + i, 0.0, 1.6e12 + i * 60000.0};
}

inline TACandles engulfingBars(int count = 100)
{
    TACandles bars;
    for (int i = 0; i < count; ++i) {
        TACandle bar = climbingBar(i);
        if (i == 39) { // black, inside the next bar's body
            bar.open = 140.0;
            bar.close = 139.5;
        } else if (i == 40) { // white, around the previous body
            bar.open = 139.0;
            bar.close = 141.0;
        } else if (i == 57) { // black, around the previous white body
            bar.open = 157.0;
            bar.close = 155.5;
        }
        bar.high = std::max(bar.open, bar.close) + 1.0;
        bar.low = std::min(bar.open, bar.close) - 1.0;
        bars.append(bar);
    }
    return bars;
}

} // namespace talibtest
