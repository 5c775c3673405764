#pragma once

// The HITBTC feed: one HitBTC websocket with trades for the prices of charts and the ticker
// for quotes; history from HitBTC's candles or Cryptowatch, whichever the catalogue names
// first. Symbol times are UTC.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace hitb {

class HitBtcApiClient;
class HitBtcCandleDownloader;
class HitBtcQt;
class HitBtcQuoteMaker;

using HitBtcChannelBase = cxdata::SocketChannelPriceHistoryHandler<HitBtcQt, HitBtcCandleDownloader>;

class HitBtcPriceHistoryHandler : public HitBtcChannelBase
{
    Q_OBJECT

public:
    HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HitBtcPriceHistoryHandler() override;

    HitBtcApiClient *client() const { return m_client; }
    HitBtcQt *hitbtc() const { return socket(); }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;

private:
    void publishTrade(const hitb::TradeEvent &trade);
    void publishBidAsk(const hitb::TickerEvent &ticker);

    HitBtcApiClient *m_client;
    HitBtcQuoteMaker *m_quoteMaker;
};

} // namespace hitb
