/*
 * Narrows the ways a request can end to one finished() signal: the reply's own end and the
 * early-finish slots meet in setFinished(), which lets the first one through.
 */
#include "exchanges/clients/cryptowatch/futurenetworkreply.h"

#include <QMetaObject>
#include <QNetworkReply>

namespace cwch {

FutureNetworkReply::FutureNetworkReply(const QNetworkRequest &request, QObject *parent)
    : QObject(parent), m_request(request)
{
}

FutureNetworkReply::~FutureNetworkReply()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
}

void FutureNetworkReply::setNetworkReply(QNetworkReply *reply)
{
    // Without this check, setting the same reply again would schedule the deletion of the one just
    // kept.
    if (m_reply == reply)
        return;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    m_reply = reply;
    if (m_reply)
        connect(m_reply.data(), &QNetworkReply::finished, this, &FutureNetworkReply::setFinished);
}

void FutureNetworkReply::setFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

void FutureNetworkReply::maybeFinished()
{
    setFinished();
}

void FutureNetworkReply::setFinishedLater()
{
    QMetaObject::invokeMethod(this, &FutureNetworkReply::setFinished, Qt::QueuedConnection);
}

} // namespace cwch
