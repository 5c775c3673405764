#pragma once

// The HUOBI feed: one Huobi websocket with a symbol's trades for the prices of charts and its
// detail topic for quotes; history from Huobi's klines over the same socket or Cryptowatch,
// whichever the catalogue names first. Huobi keeps its days in UTC+08:00, and so do the bars
// of its symbols.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/clients/huobi/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace huobi {

class HuobiApiClient;
class HuobiQt;
class HuobiQuoteMaker;

class HuobiPriceHistoryHandler : public cxdata::ChannelPriceHistoryHandler
{
    Q_OBJECT

public:
    HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HuobiPriceHistoryHandler() override;

    HuobiApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    HuobiQt *huobi() const { return m_huobi; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;
    void subscribeTradesChannel(const QString &symbol) override;
    void unsubscribeTradesChannel(const QString &symbol) override;
    void subscribeTickerChannel(const QString &symbol) override;
    void unsubscribeTickerChannel(const QString &symbol) override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private:
    void publishTrade(const huobi::TradeEvent &trade);
    void publishBidAsk(const huobi::TickerEvent &ticker);

    HuobiApiClient *m_client;
    HuobiQt *m_huobi;
    HuobiQuoteMaker *m_quoteMaker;
    cwch::CryptowatchQt *m_cryptowatch;
    quint64 m_requestCounter = 0;
};

} // namespace huobi
