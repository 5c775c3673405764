#pragma once

// The POLONIEX feed: one Poloniex websocket with a pair's trades for the prices of charts
// and the ticker channel for quotes; history from Poloniex's chart data and trade history
// or Cryptowatch, whichever the catalogue names first. Symbol times are UTC.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace polo {

class PoloniexApiClient;
class PoloniexQt;
class PoloniexQuoteMaker;

class PoloniexPriceHistoryHandler : public cxdata::ChannelPriceHistoryHandler
{
    Q_OBJECT

public:
    PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~PoloniexPriceHistoryHandler() override;

    PoloniexApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    PoloniexQt *poloniex() const { return m_poloniex; }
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
    void publishTrade(const polo::TradeEvent &trade);
    void publishBidAsk(const polo::TickerEvent &ticker);

    PoloniexApiClient *m_client;
    PoloniexQt *m_poloniex;
    PoloniexQuoteMaker *m_quoteMaker;
    cwch::CryptowatchQt *m_cryptowatch;
    quint64 m_requestCounter = 0;
};

} // namespace polo
