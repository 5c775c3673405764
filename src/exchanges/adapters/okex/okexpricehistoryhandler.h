#pragma once

// The OKEX feed: one OKEx websocket with a deals channel for the prices of charts and a
// ticker channel for quotes; history from OKEx's klines or Cryptowatch, whichever the
// catalogue names first. OKEx keeps its days in UTC+08:00, and so do the bars of its symbols.

#include <limits>

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace okex {

class OkexApiClient;

// What the shared channel handler needs to know of OKEX: its types, its figures and how
// its records give prices.
struct OkexReader
{
    using Socket = OkexQt;
    using Downloader = OkexCandleDownloader;
    using ApiClient = OkexApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "OKEX";
    static constexpr const char *requestIdPrefix = "okex_";
    static constexpr const char *timeZoneId = "UTC+08:00";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
    // OKEx gives the day's change as an amount; a last price of 0 has no percentage.
    static double changePercent(const TickerEvent &ticker)
    {
        return ticker.last != 0.0 ? ticker.change / ticker.last * 100.0 : std::numeric_limits<double>::quiet_NaN();
    }
};

using OkexChannelBase = cxdata::SocketChannelPriceHistoryHandler<OkexReader>;
// Its quote maker fills every quote field from the ticker.
using OkexQuoteMaker = cxdata::TickerQuoteMaker<OkexReader>;

class OkexPriceHistoryHandler : public OkexChannelBase
{
    Q_OBJECT

public:
    // (log, api client, feed name, symbol record provider, parent), as every exchange handler.
    using OkexChannelBase::SocketChannelPriceHistoryHandler;

    OkexQt *okex() const { return socket(); }
};

} // namespace okex
