#pragma once

// A candle stream's surroundings for tests: a price-history mediator with one fake feed and
// bar counts per interval unit (Minute 300, Hour 120, none for the others), handed to the
// streams it makes, plus bars, attributes and prices to feed it.

#include <QString>

#include <memory>

#include "marketdata/candlestream.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"

namespace streamtest {

// Monday 2018-01-15 10:00 UTC.
constexpr qint64 kBase = 1516010400000;
constexpr qint64 kMinute = 60000;
constexpr qint64 kM5 = 5 * kMinute;
extern const QString kSymbol; // "BTC-USD"

// UTC, days from midnight, trades at the weekend, point 0.01.
cxdata::marketdata::SymbolAttributes exchangeAttributes();
// New York, days from 17:00 of the previous day, closed at the weekend, point 0.0001.
cxdata::marketdata::SymbolAttributes fxcmAttributes();

// n bars from first, step apart; bar i closes at 100 + i, opens at close - 0.5, spans
// close - 1 to close + 1, volume 10.
TACandles makeBars(qint64 first, int n, qint64 step = kM5);

// A quote of kSymbol (ask = bid + 0.5, minute volume 1).
cxdata::marketdata::PriceUpdate quote(qint64 time, double bid,
                                      cxdata::marketdata::QuoteDelayStatus status = cxdata::marketdata::QuoteDelayStatus::None,
                                      const QString &symbol = kSymbol);

// Runs the zero-delay timers and queued calls of the stream and the fake feed.
void spin();

class CandleStreamRig
{
public:
    explicit CandleStreamRig(const fx::DataFeed &feedName = fx::DataFeed("GDAX"),
                             const cxdata::marketdata::SymbolAttributes &attributes = exchangeAttributes(),
                             bool knowSymbol = true);

    CandleStreamRig(const CandleStreamRig &) = delete;
    CandleStreamRig &operator=(const CandleStreamRig &) = delete;

    // A stream of kSymbol on the feed at the interval whose first load was answered with
    // bars (and the time and minute volume of the latest price in the last bar). The data
    // range, when given, is set before loading. nullptr when the stream did not ask once.
    std::unique_ptr<CandleStream> loadedStream(const TACandles &bars, const QString &interval = QStringLiteral("m5"),
                                               double lastBarTime = 0.0, double lastBarVolume = 0.0,
                                               const cxdata::marketdata::DataRange &range = {});

    // A stream wired to this rig's mediator and bar counts, not yet told what to show.
    std::unique_ptr<CandleStream> newStream();
    static CandleStream::BarCountSource barCounts();

    const FakeFeedHandler::Request &lastRequest() const { return feed.requests().constLast(); }

    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler feed;
};

} // namespace streamtest
