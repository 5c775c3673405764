#pragma once

// The BITFINEX and ETHFINEX feeds (one class, one instance per feed): a chart's prices come
// from the "trades" channel, quotes and the watch list from the "ticker" channel of the
// feed's stream; history from the exchange's candles or Cryptowatch, whichever the
// catalogue record names first.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/clients/bitfinex/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace bfnx {

class BitfinexApiClient;
class BitfinexQuoteMaker;

class BitfinexPriceHistoryHandler : public cxdata::ChannelPriceHistoryHandler
{
    Q_OBJECT

public:
    BitfinexPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitfinexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BitfinexPriceHistoryHandler() override;

    BitfinexApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets its address from the settings.
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

    bool isIntervalSupported(int seconds) override;
    void setEndpoints(const cxdata::FeedEndpoints &endpoints) override;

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
    void publishTickers(const QVector<bfnx::TickerEvent> &tickers);
    void logWebSocketState();

    BitfinexApiClient *m_client;
    cwch::CryptowatchQt *m_cryptowatch;
    BitfinexQuoteMaker *m_quoteMaker;
    qint64 m_requestCounter = 0;
};

} // namespace bfnx
