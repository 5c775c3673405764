#pragma once

// The Poloniex client the feed's adapter holds: the stream of tickers and trades (forwarded
// from its feed) and the REST chart-data and trade-history requests. Both addresses are
// settings.

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "exchanges/clients/poloniex/poloniexwebsocketfeed.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace polo {

struct ChartDataRequest
{
    QString currencyPair; // e.g. "BTC_ETH", sent unchanged
    QDateTime start;      // required
    QDateTime end;        // invalid: open-ended
    qint64 period = 0;    // candle length in seconds
};

struct TradeHistoryRequest
{
    QString currencyPair;
    QDateTime start; // required
    QDateTime end;   // invalid: open-ended
};

class PoloniexQt : public QObject
{
    Q_OBJECT

public:
    static QString defaultRestBaseUrl();

    explicit PoloniexQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~PoloniexQt() override;

    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_restBaseUrl = url; }
    QUrl webSocketUrl() const { return m_feed->url(); }
    void setWebSocketUrl(const QUrl &url) { m_feed->setUrl(url); }

    // <base>/public?command=returnChartData&currencyPair=..&period=..&start=..&end=.. with
    // whole seconds since the epoch ("9999999999" for an open end). Nothing when the pair is
    // empty or the start invalid.
    std::optional<QNetworkRequest> createChartDataRequest(const ChartDataRequest &request) const;
    // The same with command=returnTradeHistory and no period.
    std::optional<QNetworkRequest> createTradeHistoryRequest(const TradeHistoryRequest &request) const;
    // Sends a GET; the caller owns the reply and reads its body.
    QNetworkReply *get(const QNetworkRequest &request);

    void subscribeTicker(const QString &symbol) { m_feed->subscribeTicker(symbol); }
    void subscribeTrades(const QString &symbol) { m_feed->subscribeTrades(symbol); }
    void unsubscribeTicker(const QString &symbol) { m_feed->unsubscribeTicker(symbol); }
    void unsubscribeTrades(const QString &symbol) { m_feed->unsubscribeTrades(symbol); }

    ConnectionState connectionState() const { return m_feed->connectionState(); }
    PoloniexWebSocketFeed *feed() const { return m_feed; }

signals:
    void lastTradeEvent(polo::TradeEvent trade);
    void tickerEvent(polo::TickerEvent ticker);
    void connectionStateChanged(polo::ConnectionState newState, polo::ConnectionState oldState);

private:
    std::optional<QNetworkRequest> publicRequest(const char *command, const QString &pair, const QDateTime &start,
                                                 const QDateTime &end, const qint64 *period) const;

    PoloniexWebSocketFeed *m_feed;
    QNetworkAccessManager *m_manager;
    QString m_restBaseUrl;
};

} // namespace polo
