#pragma once

// The OKEX feed: one OKEx websocket with a deals channel for the prices of charts and a
// ticker channel for quotes; history from OKEx's klines or Cryptowatch, whichever the
// catalogue names first. OKEx keeps its days in UTC+08:00, and so do the bars of its symbols.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace okex {

class OkexApiClient;
class OkexQt;
class OkexQuoteMaker;

class OkexPriceHistoryHandler : public cxdata::ChannelPriceHistoryHandler
{
    Q_OBJECT

public:
    OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~OkexPriceHistoryHandler() override;

    OkexApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    OkexQt *okex() const { return m_okex; }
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
    void publishTrade(const okex::TradeEvent &trade);
    void publishBidAsk(const okex::TickerEvent &ticker);

    OkexApiClient *m_client;
    OkexQt *m_okex;
    OkexQuoteMaker *m_quoteMaker;
    cwch::CryptowatchQt *m_cryptowatch;
    quint64 m_requestCounter = 0;
};

} // namespace okex
