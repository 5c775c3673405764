#include "broker/session/responsemanager.h"

#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"

namespace corvexa {
namespace forexconnect {

ResponseListener::ResponseListener(ResponseManager *manager) : m_manager(manager) {}

void ResponseListener::onRequestCompleted(const char *requestID, IO2GResponse *response)
{
    // Runs on a library thread: only a reference and a queued call.
    const O2G2Ptr<IO2GResponse> held = O2G2Ptr<IO2GResponse>::shared(response);
    m_manager.post([&](QObject *manager) {
        QMetaObject::invokeMethod(manager, "onRequestCompleted", Qt::QueuedConnection,
                                  Q_ARG(QByteArray, QByteArray(requestID)), Q_ARG(O2G2Ptr<IO2GResponse>, held));
    });
}

void ResponseListener::onRequestFailed(const char *requestID, const char *error)
{
    m_manager.post([&](QObject *manager) {
        QMetaObject::invokeMethod(manager, "onRequestFailed", Qt::QueuedConnection,
                                  Q_ARG(QByteArray, QByteArray(requestID)), Q_ARG(QByteArray, QByteArray(error)));
    });
}

AbstractReply::AbstractReply()
{
    connect(this, &AbstractReply::finished, this, &QObject::deleteLater);
}

Reply::Reply(const QByteArray &requestId) : m_requestId(requestId) {}

void Reply::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    if (requestId != m_requestId)
        return;
    emit completed(requestId, response);
    emit finished();
}

void Reply::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (requestId != m_requestId)
        return;
    emit failed(requestId, error);
    emit finished();
}

BatchReply::BatchReply(const QList<QByteArray> &childIds) : m_childIds(childIds) {}

void BatchReply::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    if (!m_childIds.contains(requestId))
        return;
    emit completed(requestId, response);
    counted();
}

void BatchReply::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (!m_childIds.contains(requestId))
        return;
    emit failed(requestId, error);
    counted();
}

void BatchReply::counted()
{
    if (++m_results == m_childIds.size())
        emit finished();
}

ResponseManager::ResponseManager(IO2GSession *session, QObject *parent)
    : QObject(parent), m_session(O2G2Ptr<IO2GSession>::shared(session)), m_listener(new ResponseListener(this))
{
    qRegisterMetaType<O2G2Ptr<IO2GRequest>>("O2G2Ptr<IO2GRequest>");
    qRegisterMetaType<O2G2Ptr<IO2GResponse>>("O2G2Ptr<IO2GResponse>");
    if (m_session)
        m_session->subscribeResponse(m_listener);
}

ResponseManager::~ResponseManager()
{
    m_listener->detach();
    if (m_session)
        m_session->unsubscribeResponse(m_listener);
    m_listener->release();
}

AbstractReply *ResponseManager::send(IO2GRequest *request)
{
    AbstractReply *reply = nullptr;
    const int children = request->getChildrenCount();
    if (children > 0) {
        QList<QByteArray> ids;
        for (int i = 0; i < children; ++i) {
            const O2G2Ptr<IO2GRequest> child(request->getChildRequest(i));
            if (child)
                ids.append(QByteArray(child->getRequestID()));
        }
        const QByteArray batchId(request->getRequestID());
        for (const QByteArray &id : qAsConst(ids)) {
            m_pending.insert(id);
            m_batchOf.insert(id, batchId);
        }
        m_batches.insert(batchId, ids);
        reply = new BatchReply(ids);
    } else {
        const QByteArray id(request->getRequestID());
        m_pending.insert(id);
        reply = new Reply(id);
    }
    // A reply deletes itself when it finishes; one whose request never ends (the session closed
    // first) goes with the manager instead of being lost.
    if (reply->thread() == thread())
        reply->setParent(this);
    connect(this, SIGNAL(requestCompleted(QByteArray, O2G2Ptr<IO2GResponse>)), reply,
            SLOT(onRequestCompleted(QByteArray, O2G2Ptr<IO2GResponse>)));
    connect(this, SIGNAL(requestFailed(QByteArray, QByteArray)), reply, SLOT(onRequestFailed(QByteArray, QByteArray)));
    QMetaObject::invokeMethod(this, "sendRequestLater", Qt::QueuedConnection,
                              Q_ARG(O2G2Ptr<IO2GRequest>, O2G2Ptr<IO2GRequest>::shared(request)));
    return reply;
}

void ResponseManager::sendRequestLater(O2G2Ptr<IO2GRequest> request)
{
    if (m_session && request)
        m_session->sendRequest(request);
}

void ResponseManager::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    // Every listener hears every request of the session: forward only ours, and only once.
    if (m_pending.remove(requestId)) {
        forgetAnsweredBatch(requestId);
        emit requestCompleted(requestId, response);
    }
}

void ResponseManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (m_batches.contains(requestId)) {
        failUnansweredChildren(requestId, error);
        return;
    }
    if (m_pending.remove(requestId)) {
        forgetAnsweredBatch(requestId);
        emit requestFailed(requestId, error);
    }
}

void ResponseManager::failUnansweredChildren(const QByteArray &batchId, const QByteArray &error)
{
    const QList<QByteArray> children = m_batches.take(batchId);
    for (const QByteArray &child : children) {
        m_batchOf.remove(child);
        if (m_pending.remove(child))
            emit requestFailed(child, error);
    }
}

void ResponseManager::forgetAnsweredBatch(const QByteArray &childId)
{
    const QByteArray batchId = m_batchOf.take(childId);
    if (batchId.isEmpty())
        return;
    const QList<QByteArray> children = m_batches.value(batchId);
    for (const QByteArray &child : children) {
        if (m_pending.contains(child))
            return;
    }
    m_batches.remove(batchId);
}

} // namespace forexconnect
} // namespace corvexa

corvexa::forexconnect::AbstractReply *sendAndConnectReply(QObject *receiver, IO2GRequest *request)
{
    auto *facade = receiver ? qobject_cast<QForexConnect *>(receiver->parent()) : nullptr;
    if (!facade || !facade->client() || !request)
        return nullptr;
    corvexa::forexconnect::AbstractReply *reply = facade->client()->sendRequest(request);
    QObject::connect(reply, SIGNAL(completed(QByteArray, O2G2Ptr<IO2GResponse>)), receiver,
                     SLOT(onRequestCompleted(QByteArray, O2G2Ptr<IO2GResponse>)));
    QObject::connect(reply, SIGNAL(failed(QByteArray, QByteArray)), receiver,
                     SLOT(onRequestFailed(QByteArray, QByteArray)));
    return reply;
}
