#pragma once

// The HITBTC feed: one HitBTC websocket with trades for the prices of charts and the ticker
// for quotes; history from HitBTC's candles or Cryptowatch, whichever the catalogue names
// first. Symbol times are UTC.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/adapters/hitbtc/hitbtcquotemaker.h"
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
    using QuoteMaker = HitBtcQuoteMaker;
    using ApiClient = HitBtcApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "HITBTC";
    static constexpr const char *requestIdPrefix = "hitbtc_";
    static constexpr const char *timeZoneId = "UTC";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
};

using HitBtcChannelBase = cxdata::SocketChannelPriceHistoryHandler<HitBtcReader>;

class HitBtcPriceHistoryHandler : public HitBtcChannelBase
{
    Q_OBJECT

public:
    HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HitBtcPriceHistoryHandler() override;

    HitBtcQt *hitbtc() const { return socket(); }
};

} // namespace hitb
