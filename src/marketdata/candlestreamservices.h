#pragma once

// What every candle stream takes from the running program: the price-history mediator and
// the number of bars to load per interval unit. The market-data library sits below the
// application core, so the core hands both in here once at start-up; tests hand in their
// own mediator and counts. GUI thread only, like the streams that read them.

#include <functional>

#include "marketdata/marketdatatypes.h"

namespace cxdata {

class IPriceHistoryMediator;

namespace marketdata {

class CandleStreamServices
{
public:
    using BarCountFunction = std::function<int(DataIntervalType unit)>;

    // Not owned; forgotten automatically when the mediator is destroyed. Streams take the
    // mediator when they are constructed.
    static void setDefaultMediator(IPriceHistoryMediator *mediator);
    static IPriceHistoryMediator *defaultMediator();

    // Read at every reload; an empty function (the default) means 0 bars for every unit.
    static void setBarCountFunction(BarCountFunction function);
    static int barsToLoad(DataIntervalType unit);

    // Back to no mediator and no counts.
    static void reset();
};

} // namespace marketdata
} // namespace cxdata
