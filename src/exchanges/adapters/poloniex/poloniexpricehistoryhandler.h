#pragma once

// The POLONIEX feed: one Poloniex websocket with a pair's trades for the prices of charts
// and the ticker channel for quotes; history from Poloniex's chart data and trade history
// or Cryptowatch, whichever the catalogue names first. Symbol times are UTC.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "exchanges/adapters/poloniex/poloniexquotemaker.h"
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
    using QuoteMaker = PoloniexQuoteMaker;
    using ApiClient = PoloniexApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "POLONIEX";
    static constexpr const char *requestIdPrefix = "poloniex_";
    static constexpr const char *timeZoneId = "UTC";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
};

using PoloniexChannelBase = cxdata::SocketChannelPriceHistoryHandler<PoloniexReader>;

class PoloniexPriceHistoryHandler : public PoloniexChannelBase
{
    Q_OBJECT

public:
    PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~PoloniexPriceHistoryHandler() override;

    PoloniexQt *poloniex() const { return socket(); }
};

} // namespace polo
