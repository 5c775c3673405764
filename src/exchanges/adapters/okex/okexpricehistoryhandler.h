#pragma once

// The OKEX feed: one OKEx websocket with a deals channel for the prices of charts and a
// ticker channel for quotes; history from OKEx's klines or Cryptowatch, whichever the
// catalogue names first. OKEx keeps its days in UTC+08:00, and so do the bars of its symbols.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/adapters/okex/okexquotemaker.h"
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
    using QuoteMaker = OkexQuoteMaker;
    using ApiClient = OkexApiClient;
    using Ticker = TickerEvent;
    static constexpr const char *dataFeed = "OKEX";
    static constexpr const char *requestIdPrefix = "okex_";
    static constexpr const char *timeZoneId = "UTC+08:00";

    static bool isIntervalSupported(int seconds);
    static qint64 bidAskTime(const TickerEvent &ticker) { return ticker.time; }
};

using OkexChannelBase = cxdata::SocketChannelPriceHistoryHandler<OkexReader>;

class OkexPriceHistoryHandler : public OkexChannelBase
{
    Q_OBJECT

public:
    OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~OkexPriceHistoryHandler() override;

    OkexQt *okex() const { return socket(); }
};

} // namespace okex
