#pragma once

// The OKEx client the feed's adapter holds: the stream of tickers and deals (forwarded from
// its feed), the REST kline request and the decoding of its answer. Both addresses are
// settings.

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

#include <optional>

#include "exchanges/clients/common/feedclient.h"
#include "exchanges/clients/okex/okexwebsocketfeed.h"

namespace okex {

struct KlineRequest
{
    QString symbol;  // sent unchanged, e.g. "btc_usdt"
    QString type;    // period code: "1min", "5min", ..., "1week"
    QDateTime since; // first candle wanted; invalid leaves it out
    int size = 0;    // candles wanted; 0 or less leaves it out
};

// One row of a kline answer: [time in ms, open, high, low, close, volume].
struct Kline
{
    qint64 time = 0; // milliseconds since the epoch
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
};

struct KlineDecodeResult
{
    QVector<Kline> klines; // in the answer's order
    // Not empty when the answer as a whole is no list of rows (the exchange's error object,
    // invalid JSON); the remote text in it is cut short.
    QString error;
    int droppedRows = 0; // rows with a missing or non-numeric field
};

// Prices and volumes may be strings or numbers; both decode alike.
KlineDecodeResult decodeKlines(const QByteArray &body);

class OkexQt : public cxfeed::RestFeedClient<OkexQt, OkexWebSocketFeed>
{
    Q_OBJECT

public:
    static QString defaultRestBaseUrl();

    explicit OkexQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~OkexQt() override;

    // <base>/api/v1/kline.do?symbol=..&type=..[&size=..][&since=..]. Always built; an
    // unusable base address gives a request that fails once sent.
    std::optional<QNetworkRequest> createKlineRequest(const KlineRequest &request) const;

signals:
    void lastTradeEvent(okex::TradeEvent trade);
    // The stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QVector<okex::TradeEvent> trades);
    void tickerEvent(okex::TickerEvent ticker);
    // The stream's tickers as one batch, just before its tickerEvent signals.
    void tickerEvents(QVector<okex::TickerEvent> tickers);
    void connectionStateChanged(okex::ConnectionState newState, okex::ConnectionState oldState);
};

} // namespace okex
