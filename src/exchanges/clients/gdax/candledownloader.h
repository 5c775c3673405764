#pragma once

// Builds the GDAX candle requests of a client, sends them through the client's queue and
// turns the answers into candles. The JSON answer is decoded on the global thread pool; the
// result comes back as reqFinished or reqFailed on the GUI thread, once per request id.

#include <QHash>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "exchanges/clients/gdax/candle.h"

class IexJsonDocumentParser;

namespace gdax {

class AVReply;
class Client;

class CandleDownloader : public QObject
{
    Q_OBJECT

public:
    explicit CandleDownloader(Client *client, QObject *parent = nullptr);
    ~CandleDownloader() override;

    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_restBaseUrl = url; }

    // base + "/products/<product id>/candles" with "start" and "end" (UTC, ISO 8601 with a
    // trailing Z, whole seconds; each only when valid) and "granularity". A product id that
    // cannot be one path segment gives a request without a URL, which fails when sent.
    static QNetworkRequest createCandlesRequest(const QString &restBaseUrl, const CandleRequest &request);

    void requestCandles(const QString &requestId, const CandleRequest &request);
    // Aborts the network reply of a pending request that was already sent, or takes one still
    // waiting in the queue out unsent (it would hold the rate limit for nobody); either way
    // the request then fails through the usual path.
    void cancelRequest(const QString &requestId);

    bool isPending(const QString &requestId) const { return m_pending.contains(requestId); }

signals:
    void reqFinished(const gdax::PriceHistoryResponse &response);
    void reqFailed(const QString &requestId, const QString &errorMessage);

private:
    struct Pending
    {
        CandleRequest request;
        QSharedPointer<AVReply> reply;
        QPointer<IexJsonDocumentParser> parser;
    };

    void onReplyFinished(AVReply *reply, IexJsonDocumentParser *parser);
    void complete(const QString &requestId, IexJsonDocumentParser *parser);

    Client *m_client = nullptr;
    QString m_restBaseUrl;
    QHash<QString, Pending> m_pending;
};

} // namespace gdax
