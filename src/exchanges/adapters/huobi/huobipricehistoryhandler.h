#pragma once

// The HUOBI feed: one Huobi websocket with a symbol's trades for the prices of charts and its
// detail topic for quotes; history from Huobi's klines over the same socket or Cryptowatch,
// whichever the catalogue names first. Huobi keeps its days in UTC+08:00, and so do the bars
// of its symbols.

#include "exchanges/adapters/common/socketchannelpricehistoryhandler.h"
#include "exchanges/clients/huobi/tradeevent.h"

namespace huobi {

class HuobiApiClient;
class HuobiCandleDownloader;
class HuobiQt;
class HuobiQuoteMaker;

using HuobiChannelBase = cxdata::SocketChannelPriceHistoryHandler<HuobiQt, HuobiCandleDownloader>;

class HuobiPriceHistoryHandler : public HuobiChannelBase
{
    Q_OBJECT

public:
    HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HuobiPriceHistoryHandler() override;

    HuobiApiClient *client() const { return m_client; }
    HuobiQt *huobi() const { return socket(); }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;

private:
    void publishTrade(const huobi::TradeEvent &trade);
    void publishBidAsk(const huobi::TickerEvent &ticker);

    HuobiApiClient *m_client;
    HuobiQuoteMaker *m_quoteMaker;
};

} // namespace huobi
