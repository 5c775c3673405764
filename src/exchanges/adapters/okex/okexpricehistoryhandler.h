#pragma once

// The OKEX feed: one OKEx websocket with a deals channel for the prices of charts and a
// ticker channel for quotes; history from OKEx's klines or Cryptowatch, whichever the
// catalogue names first. OKEx keeps its days in UTC+08:00, and so do the bars of its symbols.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace okex {

class OkexApiClient;
class OkexCandleDownloader;
class OkexQt;
class OkexQuoteMaker;

using OkexChannelBase = cxdata::SocketChannelPriceHistoryHandler<OkexQt, OkexCandleDownloader>;

class OkexPriceHistoryHandler : public OkexChannelBase
{
    Q_OBJECT

public:
    OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~OkexPriceHistoryHandler() override;

    OkexApiClient *client() const { return m_client; }
    OkexQt *okex() const { return socket(); }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;

private:
    void publishTrade(const okex::TradeEvent &trade);
    void publishBidAsk(const okex::TickerEvent &ticker);

    OkexApiClient *m_client;
    OkexQuoteMaker *m_quoteMaker;
};

} // namespace okex
