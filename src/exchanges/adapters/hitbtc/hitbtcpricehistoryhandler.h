#pragma once

// The HITBTC feed: one HitBTC websocket with trades for the prices of charts and the ticker
// for quotes; history from HitBTC's candles or Cryptowatch, whichever the catalogue names
// first. Symbol times are UTC.

#include <limits>

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace hitb {

class HitBtcApiClient;

// What the shared channel handler needs to know of HITBTC: its types, its figures and how
// its records give prices.
struct HitBtcReader
{
    using Socket = HitBtcQt;
    using Downloader = HitBtcCandleDownloader;
    using ApiClient = HitBtcApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "HITBTC";
    static constexpr const char *requestIdPrefix = "hitbtc_";
    static constexpr const char *timeZoneId = "UTC";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
    // Measured from the day's open against the last price; a last price of 0 has no percentage.
    static double changePercent(const TickerEvent &ticker)
    {
        return ticker.last != 0.0 ? (ticker.last - ticker.open) / ticker.last * 100.0
                                  : std::numeric_limits<double>::quiet_NaN();
    }
};

using HitBtcChannelBase = cxdata::SocketChannelPriceHistoryHandler<HitBtcReader>;
// Its quote maker fills every quote field from the ticker.
using HitBtcQuoteMaker = cxdata::TickerQuoteMaker<HitBtcReader>;

class HitBtcPriceHistoryHandler : public HitBtcChannelBase
{
    Q_OBJECT

public:
    // (log, api client, feed name, symbol record provider, parent), as every exchange handler.
    using HitBtcChannelBase::SocketChannelPriceHistoryHandler;

    HitBtcQt *hitbtc() const { return socket(); }
};

} // namespace hitb
