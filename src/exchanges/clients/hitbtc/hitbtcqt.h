#pragma once

// The HitBTC client the feed's adapter holds: the stream of trades and tickers (forwarded
// from its feed) and the REST candles request. Both addresses are settings.

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "exchanges/clients/hitbtc/hitbtcwebsocketfeed.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace hitb {

struct CandlesRequest
{
    QString symbol; // e.g. "ETHBTC"
    QString period; // the exchange's period code, e.g. "M1"
    int limit = 0;  // candles wanted; 0 or less leaves it to the exchange
};

class HitBtcQt : public QObject
{
    Q_OBJECT

public:
    // The exchange never gives more candles per request than this.
    static constexpr int CandleLimitCap = 1000;

    // The REST base address the candles path is appended to.
    static QString defaultRestBaseUrl();

    explicit HitBtcQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HitBtcQt() override;

    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_restBaseUrl = url; }
    // The stream's address; used from the next open.
    QUrl webSocketUrl() const { return m_feed->url(); }
    void setWebSocketUrl(const QUrl &url) { m_feed->setUrl(url); }

    void subscribeTrades(const QString &symbol) { m_feed->subscribeTrades(symbol); }
    void subscribeTicker(const QString &symbol) { m_feed->subscribeTicker(symbol); }
    void unsubscribeTrades(const QString &symbol) { m_feed->unsubscribeTrades(symbol); }
    void unsubscribeTicker(const QString &symbol) { m_feed->unsubscribeTicker(symbol); }

    // <base>/api/2/public/candles/<symbol>?period=..&limit=.. (the limit capped, only when
    // above 0). Nothing when the symbol or the period is empty, or the symbol cannot be one
    // path segment.
    std::optional<QNetworkRequest> createCandlesRequest(const CandlesRequest &request) const;
    // Sends a GET; the caller owns the reply and reads its body.
    QNetworkReply *get(const QNetworkRequest &request);

    ConnectionState connectionState() const { return m_feed->connectionState(); }
    HitBtcWebSocketFeed *feed() const { return m_feed; }

signals:
    void lastTradeEvent(hitb::TradeEvent trade);
    void tickerEvent(hitb::TickerEvent ticker);
    void connectionStateChanged(hitb::ConnectionState newState, hitb::ConnectionState oldState);

private:
    HitBtcWebSocketFeed *m_feed;
    QNetworkAccessManager *m_manager;
    QString m_restBaseUrl;
};

} // namespace hitb
