#pragma once

// The POLONIEX feed: one Poloniex websocket with a pair's trades for the prices of charts
// and the ticker channel for quotes; history from Poloniex's chart data and trade history
// or Cryptowatch, whichever the catalogue names first. Symbol times are UTC.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace polo {

class PoloniexApiClient;
class PoloniexCandleDownloader;
class PoloniexQt;
class PoloniexQuoteMaker;

using PoloniexChannelBase = cxdata::SocketChannelPriceHistoryHandler<PoloniexQt, PoloniexCandleDownloader>;

class PoloniexPriceHistoryHandler : public PoloniexChannelBase
{
    Q_OBJECT

public:
    PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~PoloniexPriceHistoryHandler() override;

    PoloniexApiClient *client() const { return m_client; }
    PoloniexQt *poloniex() const { return socket(); }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;

private:
    void publishTrade(const polo::TradeEvent &trade);
    void publishBidAsk(const polo::TickerEvent &ticker);

    PoloniexApiClient *m_client;
    PoloniexQuoteMaker *m_quoteMaker;
};

} // namespace polo
