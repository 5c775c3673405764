/*
 * Carries one request through sending, a possible retry and its end. setNetworkReply() attaches
 * the reply; when that finishes, status 429 sends this object back to its queue, and otherwise
 * finished() is emitted.
 */
#include "exchanges/clients/gdax/avreply.h"

#include <QNetworkReply>

#include "exchanges/clients/gdax/requestqueue.h"

namespace gdax {

namespace {
constexpr int kTooManyRequests = 429;
}

AVReply::AVReply(const QNetworkRequest &request, QObject *parent) : QObject(parent), m_request(request) {}

AVReply::~AVReply()
{
    releaseNetworkReply();
}

RequestQueue *AVReply::queue() const
{
    return m_queue.data();
}

void AVReply::setQueue(RequestQueue *queue)
{
    m_queue = queue;
}

QByteArray AVReply::readAll()
{
    return m_networkReply ? m_networkReply->readAll() : QByteArray();
}

void AVReply::setFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

void AVReply::setNetworkReply(QNetworkReply *reply)
{
    releaseNetworkReply();
    m_networkReply = reply;
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &AVReply::onNetworkReplyFinished);
}

void AVReply::releaseNetworkReply()
{
    if (!m_networkReply)
        return;
    // Disconnected first so that a reply aborted by its deletion cannot call back; deleted later
    // because this also runs inside the reply's own finished signal.
    m_networkReply->disconnect(this);
    m_networkReply->deleteLater();
    m_networkReply = nullptr;
}

void AVReply::onNetworkReplyFinished()
{
    // Stays 0 when no HTTP answer came, as after a failed connection, so such errors go straight
    // to the caller.
    const int status = m_networkReply
                           ? m_networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                           : 0;
    if (status == kTooManyRequests && m_queue) {
        // The exchange's own limit was hit: try again behind the requests already waiting,
        // without the caller seeing anything.
        releaseNetworkReply();
        m_queue->requeue(this);
        return;
    }
    setFinished();
}

} // namespace gdax
