#pragma once

// The BITFINEX and ETHFINEX feeds (one class, one instance per feed): a chart's prices come
// from the "trades" channel, quotes and the watch list from the "ticker" channel of the
// feed's stream; history from the exchange's candles or Cryptowatch, whichever the
// catalogue record names first.

#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/clients/bitfinex/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace bfnx {

class BitfinexApiClient;
class BitfinexQuoteMaker;

class BitfinexPriceHistoryHandler : public cxdata::ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    BitfinexPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitfinexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BitfinexPriceHistoryHandler() override;

    BitfinexApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets its address from the settings.
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }
    int tradesChannelCount(const QString &symbol) const { return m_tradesChannelCounts.count(symbol); }
    int tickerChannelCount(const QString &symbol) const { return m_tickerChannelCounts.count(symbol); }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;
    // Quotes and the watch list listen to the ticker, prices to the trades.
    void addSymbolUse(const QString &symbol) override;
    void removeSymbolUse(const QString &symbol) override;
    void addPriceUse(const QString &symbol) override;
    void removePriceUse(const QString &symbol) override;
    void subscribeCountedSymbols() override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private:
    void publishTrade(const bfnx::TradeEvent &trade);
    void publishTicker(const bfnx::TickerEvent &ticker);
    void logWebSocketState();

    BitfinexApiClient *m_client;
    cwch::CryptowatchQt *m_cryptowatch;
    BitfinexQuoteMaker *m_quoteMaker;
    cxdata::SubscriptionCounts m_tradesChannelCounts;
    cxdata::SubscriptionCounts m_tickerChannelCounts;
    qint64 m_requestCounter = 0;
};

} // namespace bfnx
