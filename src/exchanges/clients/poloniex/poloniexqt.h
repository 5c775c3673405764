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

#include "exchanges/clients/common/feedclient.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeed.h"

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

class PoloniexQt : public cxfeed::RestFeedClient<PoloniexQt, PoloniexWebSocketFeed>
{
    Q_OBJECT

public:
    static QString defaultRestBaseUrl();

    explicit PoloniexQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~PoloniexQt() override;

    // <base>/public?command=returnChartData&currencyPair=..&period=..&start=..&end=.. with
    // whole seconds since the epoch ("9999999999" for an open end). Nothing when the pair is
    // empty or the start invalid.
    std::optional<QNetworkRequest> createChartDataRequest(const ChartDataRequest &request) const;
    // The same with command=returnTradeHistory and no period.
    std::optional<QNetworkRequest> createTradeHistoryRequest(const TradeHistoryRequest &request) const;

signals:
    void lastTradeEvent(polo::TradeEvent trade);
    // The stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QVector<polo::TradeEvent> trades);
    void tickerEvent(polo::TickerEvent ticker);
    // The stream's tickers as one batch, just before its tickerEvent signals.
    void tickerEvents(QVector<polo::TickerEvent> tickers);
    void connectionStateChanged(polo::ConnectionState newState, polo::ConnectionState oldState);

private:
    std::optional<QNetworkRequest> publicRequest(const char *command, const QString &pair, const QDateTime &start,
                                                 const QDateTime &end, const qint64 *period) const;
};

} // namespace polo
