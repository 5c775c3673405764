#pragma once

// The GDAX feed: live prices and quotes from the "ticker" channel of GDAX's websocket (with
// "heartbeat" alongside to keep the stream counted as alive), history from GDAX's candles or
// Cryptowatch, whichever the catalogue record names first.
//
// Channels are counted per product: every price, quote and watch-list user of a product
// counts once in each channel table, and a channel goes to the exchange only for products
// the catalogue knows - the others wait for the catalogue.

#include <QHash>
#include <QSet>

#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/clients/gdax/tickerevent.h"
#include "exchanges/clients/gdax/websocketfeed.h"

namespace cwch {
class CryptowatchQt;
}

namespace gdax {

class Client;
class GdaxQuoteMaker;

class GdaxPriceHistoryHandler : public cxdata::ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    GdaxPriceHistoryHandler(QSharedPointer<kestal::Log> log, Client *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~GdaxPriceHistoryHandler() override;

    Client *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    WebSocketFeed *webSocketFeed() const { return m_webSocketFeed; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }
    GdaxQuoteMaker *gdaxQuoteMaker() const { return m_quoteMaker; }

    int channelCount(const QString &channel, const QString &product) const;

    bool supportsRequestKind(int kind) override;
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
    void cancelOtherRequest(const QString &requestId) override;
    void aboutToWatchSymbol() override;

private:
    void onTickers(const QVector<gdax::TickerEvent> &tickers);
    void onTicker(const gdax::TickerEvent &event);
    // The price updates a ticker gives: its trade and its best bid and ask, each when usable.
    void appendPrices(const gdax::TickerEvent &event, QVector<cxdata::marketdata::PriceUpdate> *prices);
    void updateChannelSubscription(cxdata::SubscriptionCounts &table, const char *channel, const QString &product,
                                   bool add);
    void logWebSocketState(WebSocketFeed::ConnectionState newState);
    // Sends a subscribe or unsubscribe of one product's channel when it changes what the
    // exchange was told: never twice the same, never an unsubscribe of what was not sent.
    void sendChannelChange(const QString &channel, const QString &product, bool subscribe);

    Client *m_client;
    cwch::CryptowatchQt *m_cryptowatch;
    WebSocketFeed *m_webSocketFeed;
    GdaxQuoteMaker *m_quoteMaker;
    cxdata::SubscriptionCounts m_tickerChannelCounts;
    cxdata::SubscriptionCounts m_heartbeatChannelCounts;
    // Per channel, the products a subscribe was sent for and no unsubscribe since.
    QHash<QString, QSet<QString>> m_sentChannels;
};

} // namespace gdax
