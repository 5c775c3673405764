#pragma once

// The HUOBI feed: one Huobi websocket with a symbol's trades for the prices of charts and its
// detail topic for quotes; history from Huobi's klines over the same socket or Cryptowatch,
// whichever the catalogue names first. Huobi keeps its days in UTC+08:00, and so do the bars
// of its symbols.

#include <limits>

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/huobi/huobicandledownloader.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/huobi/tradeevent.h"

namespace huobi {

class HuobiApiClient;

// What the shared channel handler needs to know of HUOBI: its types, its figures and how
// its records give prices.
struct HuobiReader
{
    using Socket = HuobiQt;
    using Downloader = HuobiCandleDownloader;
    using ApiClient = HuobiApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "HUOBI";
    static constexpr const char *requestIdPrefix = "huobi_";
    static constexpr const char *timeZoneId = "UTC+08:00";

    static bool isIntervalSupported(int seconds);
    // A bid/ask update carries the tick's own time, not the message's.
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.tickTime; }
    // Read on the worker already in percent.
    static double changePercent(const TickerEvent &ticker) { return ticker.changePercent; }
};

using HuobiChannelBase = cxdata::SocketChannelPriceHistoryHandler<HuobiReader>;
// Its quote maker fills every quote field from the ticker.
using HuobiQuoteMaker = cxdata::TickerQuoteMaker<HuobiReader>;

class HuobiPriceHistoryHandler : public HuobiChannelBase
{
    Q_OBJECT

public:
    // (log, api client, feed name, symbol record provider, parent), as every exchange handler.
    using HuobiChannelBase::SocketChannelPriceHistoryHandler;

    HuobiQt *huobi() const { return socket(); }
};

} // namespace huobi
