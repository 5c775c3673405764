#pragma once

// The GDAX REST client for candle history: hands out request ids, builds candle requests and
// sends them through a request queue that keeps to the exchange's rate limit; the answers
// are decoded off the GUI thread and delivered through a reply object the caller holds. The
// live stream is not part of it.

#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "exchanges/clients/gdax/candle.h"

namespace kestal {
class Log;
}

namespace gdax {

class AVReply;
class CandleDownloader;
class PriceHistoryReply;
class RequestQueue;

class Client : public QObject
{
    Q_OBJECT

public:
    // The public REST base address; a setting, replaced in tests by a loopback address.
    static QString defaultRestBaseUrl();

    explicit Client(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~Client() override;

    QSharedPointer<kestal::Log> log() const { return m_log; }

    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url);

    // "gdax_1", "gdax_2", ...: one counter for the price-history handler's own ids and the
    // REST requests.
    QString nextRequestId();

    // Starts one candle request. The reply carries its id at once and finishes later, always
    // from the event loop, with the candles (oldest first) or an error text.
    QSharedPointer<PriceHistoryReply> requestPriceHistory(const CandleRequest &request);

    // Aborts the network request of a pending id that was already sent; see CandleDownloader.
    void cancelRequest(const QString &requestId);

    // Wraps the request in a new reply (no parent: the caller owns it) and queues it.
    AVReply *get(const QNetworkRequest &request);

    RequestQueue *requestQueue() const { return m_requestQueue; }
    CandleDownloader *candleDownloader() const { return m_candleDownloader; }

private:
    QSharedPointer<kestal::Log> m_log;
    RequestQueue *m_requestQueue = nullptr;
    CandleDownloader *m_candleDownloader = nullptr;
    QString m_restBaseUrl;
    qint64 m_requestCounter = 0;
};

} // namespace gdax
