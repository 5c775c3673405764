/*
 * Joins the request queue and the candle downloader behind one object. A history request gets a
 * new id and a reply object that listens to the downloader; the downloader builds the network
 * request and hands it back to get(), which puts it in the queue.
 */
#include "exchanges/clients/gdax/client.h"

#include <QNetworkAccessManager>

#include "exchanges/clients/gdax/avreply.h"
#include "exchanges/clients/gdax/candledownloader.h"
#include "exchanges/clients/gdax/pricehistoryreply.h"
#include "exchanges/clients/gdax/requestqueue.h"

namespace gdax {

QString Client::defaultRestBaseUrl()
{
    return QStringLiteral("https://api.gdax.com");
}

Client::Client(QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_requestQueue(new RequestQueue(new QNetworkAccessManager(this), this))
    , m_candleDownloader(new CandleDownloader(this, this))
    , m_restBaseUrl(defaultRestBaseUrl())
{
    registerGdaxMetaTypes();
    m_candleDownloader->setRestBaseUrl(m_restBaseUrl);
}

Client::~Client() = default;

void Client::setRestBaseUrl(const QString &url)
{
    // Requests already queued keep the URL they were built with; only later ones use the new base.
    m_restBaseUrl = url;
    m_candleDownloader->setRestBaseUrl(url);
}

QString Client::nextRequestId()
{
    return QStringLiteral("gdax_") + QString::number(++m_requestCounter);
}

QSharedPointer<PriceHistoryReply> Client::requestPriceHistory(const CandleRequest &request)
{
    const QString requestId = nextRequestId();
    QSharedPointer<PriceHistoryReply> reply(new PriceHistoryReply(), &QObject::deleteLater);
    reply->setRequestId(requestId);
    // The downloader's signals reach every connected reply, and each picks its own result by id,
    // so the id is set and the signals are connected before the request starts.
    connect(m_candleDownloader, &CandleDownloader::reqFinished, reply.data(), &PriceHistoryReply::onRequestFinished);
    connect(m_candleDownloader, &CandleDownloader::reqFailed, reply.data(), &PriceHistoryReply::onRequestFailed);
    m_candleDownloader->requestCandles(requestId, request);
    return reply;
}

void Client::cancelRequest(const QString &requestId)
{
    m_candleDownloader->cancelRequest(requestId);
}

AVReply *Client::get(const QNetworkRequest &request)
{
    auto *reply = new AVReply(request);
    m_requestQueue->enqueue(reply);
    return reply;
}

} // namespace gdax
