#pragma once

// The client of one Bitfinex-protocol feed (Bitfinex or Ethfinex; they differ only in their
// addresses and name): its websocket stream, whose signals and subscriptions it passes on,
// and the candle requests of the exchange's REST interface (version 2).

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include <optional>

#include "exchanges/clients/bitfinex/connectionstate.h"
#include "exchanges/clients/bitfinex/tradeevent.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kestal {
class Log;
}

namespace bfnx {

class WebSocketFeed;

// What tells the Bitfinex and the Ethfinex client apart, in construction order.
struct BitfinexApiConfig
{
    QString restBaseUrl;  // the exchange's REST address with the path "/v2"
    QString webSocketUrl; // its websocket address with the path "/ws/2"
    QString feedName;     // "BITFINEX" or "ETHFINEX"
};

// One REST candle request.
struct CandleRequest
{
    QString timeframe;       // "1m", "1h", ...
    QString symbol;          // the exchange's symbol ("tBTCUSD")
    QString section;         // always "hist"
    int limit = 0;           // candles wanted, at most 1000 are asked for; 0 or less: none
    QDateTime start;         // sent only when valid
    QDateTime end;           // sent only when valid
    bool newestFirst = true; // false asks for ascending order
};

class BitfinexApiClient : public QObject
{
    Q_OBJECT

public:
    // The most candles the exchange gives in one answer.
    static constexpr int kMaxCandles = 1000;

    BitfinexApiClient(QSharedPointer<kestal::Log> log, const BitfinexApiConfig &config, QObject *parent = nullptr);
    ~BitfinexApiClient() override;

    QString feedName() const { return m_config.feedName; }
    QString restBaseUrl() const { return m_config.restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_config.restBaseUrl = url; }
    QString webSocketUrl() const { return m_config.webSocketUrl; }
    // The stream's address; used from the next open.
    void setWebSocketUrl(const QUrl &url);
    WebSocketFeed *webSocketFeed() const { return m_webSocketFeed; }

    ConnectionState connectionState() const;
    void subscribeTrades(const QString &symbol);
    void unsubscribeTrades(const QString &symbol);
    void subscribeTicker(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);

    // "<rest base>/candles/trade:<timeframe>:<symbol>/<section>" with "limit", "start",
    // "end" and "sort"; nothing when the timeframe, symbol or section is empty.
    std::optional<QNetworkRequest> candleRequest(const CandleRequest &request) const;
    QNetworkReply *get(const QNetworkRequest &request);

signals:
    void lastTradeEvent(bfnx::TradeEvent trade);
    void tickerEvent(bfnx::TickerEvent ticker);
    // The stream's records as one batch each: trades just before lastTradeEvent of each,
    // tickers just after tickerEvent of each.
    void tradeEvents(QVector<bfnx::TradeEvent> trades);
    void tickerEvents(QVector<bfnx::TickerEvent> tickers);
    void connectionStateChanged(bfnx::ConnectionState newState, bfnx::ConnectionState oldState);

private:
    QSharedPointer<kestal::Log> m_log;
    BitfinexApiConfig m_config;
    WebSocketFeed *m_webSocketFeed;
    QNetworkAccessManager *m_network;
};

} // namespace bfnx
