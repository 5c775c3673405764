#pragma once

// The BINANCE feed: one aggregated-trade stream per symbol, shared by the symbol's prices,
// quotes and watch-list entry; history from the exchange's klines or Cryptowatch, whichever
// the catalogue record names first.

#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/clients/binance/connectionstate.h"
#include "exchanges/clients/binance/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace bncq {

class BinanceApiClient;
class BinanceQt;
class BinanceQuoteMaker;

class BinancePriceHistoryHandler : public cxdata::ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    BinancePriceHistoryHandler(QSharedPointer<kestal::Log> log, BinanceApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BinancePriceHistoryHandler() override;

    BinanceApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    BinanceQt *binance() const { return m_binance; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }
    int tradesChannelCount(const QString &symbol) const { return m_tradesChannelCounts.count(symbol); }

    bool isIntervalSupported(int seconds) override;
    void setEndpoints(const cxdata::FeedEndpoints &endpoints) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;
    void addSymbolUse(const QString &symbol) override;
    void removeSymbolUse(const QString &symbol) override;
    void subscribeCountedSymbols() override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private:
    // A stream's batch of trades: one batch of prices, then the quotes trade by trade.
    void publishTrades(const QString &symbol, const QVector<bncq::TradeEvent> &trades);
    void logWebSocketState();

    BinanceApiClient *m_client;
    cwch::CryptowatchQt *m_cryptowatch;
    BinanceQt *m_binance;
    BinanceQuoteMaker *m_quoteMaker;
    cxdata::SubscriptionCounts m_tradesChannelCounts;
    qint64 m_requestCounter = 0;
};

} // namespace bncq
