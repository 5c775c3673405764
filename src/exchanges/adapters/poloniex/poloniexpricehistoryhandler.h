#pragma once

// The POLONIEX feed: one Poloniex websocket with a pair's trades for the prices of charts
// and the ticker channel for quotes; history from Poloniex's chart data and trade history
// or Cryptowatch, whichever the catalogue names first. Symbol times are UTC.

#include <limits>

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace polo {

class PoloniexApiClient;

// What the shared channel handler needs to know of POLONIEX: its types, its figures and how
// its records give prices.
struct PoloniexReader
{
    using Socket = PoloniexQt;
    using Downloader = PoloniexCandleDownloader;
    using ApiClient = PoloniexApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "POLONIEX";
    static constexpr const char *requestIdPrefix = "poloniex_";
    static constexpr const char *timeZoneId = "UTC";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
    // Poloniex sends the day's change as a fraction (0.0123 for 1.23 %).
    static double changePercent(const TickerEvent &ticker) { return ticker.change * 100.0; }
};

using PoloniexChannelBase = cxdata::SocketChannelPriceHistoryHandler<PoloniexReader>;
// Its quote maker fills every quote field from the ticker.
using PoloniexQuoteMaker = cxdata::TickerQuoteMaker<PoloniexReader>;

class PoloniexPriceHistoryHandler : public PoloniexChannelBase
{
    Q_OBJECT

public:
    // (log, api client, feed name, symbol record provider, parent), as every exchange handler.
    using PoloniexChannelBase::SocketChannelPriceHistoryHandler;

    PoloniexQt *poloniex() const { return socket(); }
};

} // namespace polo
