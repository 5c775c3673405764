/*
 * Tracks requests by id from sending to answer and hands each result to the reply object waiting
 * for it. send() enters the ids in m_pending before it queues the request, so an answer finds its
 * reply already registered. The listener's queued calls bring answers back to the manager, which
 * takes the id out of m_pending and delivers on the reply's thread; the reply compares the id and
 * emits its signals. A batch is tracked by its children, with m_batches and m_batchOf linking both
 * ways so that a refusal under the batch's id reaches them.
 */
#include "broker/session/responsemanager.h"

#include <QThread>

namespace corvexa {
namespace forexconnect {

ResponseListener::ResponseListener(ResponseManager *manager) : m_manager(manager) {}

void ResponseListener::onRequestCompleted(const char *requestID, IO2GResponse *response)
{
    // Runs on a library thread: only a reference and a queued call.
    m_manager.queue([id = QByteArray(requestID), held = O2G2Ptr<IO2GResponse>::shared(response)](
                        ResponseManager *manager) { manager->onRequestCompleted(id, held); });
}

void ResponseListener::onRequestFailed(const char *requestID, const char *error)
{
    // Both strings are copied into the queued call, which runs after this callback has returned
    // and so cannot rely on the library's pointers.
    m_manager.queue([id = QByteArray(requestID), text = QByteArray(error)](ResponseManager *manager) {
        manager->onRequestFailed(id, text);
    });
}

AbstractReply::AbstractReply()
{
    // deleteLater and not delete: finished() is emitted from inside the reply's own methods, which
    // are still running when this connection fires.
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

// Successes and failures count alike: with three children, two completed and one failed bring
// m_results to 3 and end the batch. Answered ids are not ticked off here, so the count relies on
// the manager delivering each child only once.
void BatchReply::counted()
{
    if (++m_results == m_childIds.size())
        emit finished();
}

ResponseManager::ResponseManager(IO2GSession *session, QObject *parent)
    : QObject(parent), m_session(O2G2Ptr<IO2GSession>::shared(session)), m_listener(new ResponseListener(this))
{
    // Qt needs both types registered to carry them by value through queued signal connections and
    // invocations.
    qRegisterMetaType<O2G2Ptr<IO2GRequest>>("O2G2Ptr<IO2GRequest>");
    qRegisterMetaType<O2G2Ptr<IO2GResponse>>("O2G2Ptr<IO2GResponse>");
    if (m_session)
        m_session->subscribeResponse(m_listener);
}

ResponseManager::~ResponseManager()
{
    // Detached first, so that an answer arriving while the unsubscription is under way finds no
    // manager to post to. The listener is reference counted, hence release() and not delete.
    m_listener->detach();
    if (m_session)
        m_session->unsubscribeResponse(m_listener);
    m_listener->release();
}

// The request must not be null, as it is read at once. A batch B with children B1 and B2 gives
// m_pending B1 and B2 with the same reply, m_batchOf B1 and B2 with B, and m_batches B with both
// ids; a plain request only enters its own id in m_pending.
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
        reply = new BatchReply(ids);
        for (const QByteArray &id : qAsConst(ids)) {
            m_pending.insert(id, reply);
            m_batchOf.insert(id, batchId);
        }
        m_batches.insert(batchId, ids);
    } else {
        const QByteArray id(request->getRequestID());
        reply = new Reply(id);
        m_pending.insert(id, reply);
    }
    // A reply deletes itself when it finishes; one whose request never ends (the session closed
    // first) goes with the manager instead of being lost.
    if (reply->thread() == thread())
        reply->setParent(this);
    // The lambda holds its own reference, so the request outlives the caller's until the event
    // loop gets to it.
    QMetaObject::invokeMethod(
        this, [this, held = O2G2Ptr<IO2GRequest>::shared(request)] { sendRequestLater(held); },
        Qt::QueuedConnection);
    return reply;
}

void ResponseManager::sendRequestLater(O2G2Ptr<IO2GRequest> request)
{
    if (m_session && request)
        m_session->sendRequest(request);
}

// The flag and the pointer say different things: an id can be pending while its reply is null,
// because its owner already deleted the reply. The id is then still removed, and the answer goes
// nowhere.
QPointer<AbstractReply> ResponseManager::takeReply(const QByteArray &requestId, bool *pending)
{
    const auto it = m_pending.find(requestId);
    *pending = it != m_pending.end();
    if (!*pending)
        return nullptr;
    const QPointer<AbstractReply> reply = it.value();
    m_pending.erase(it);
    // Must follow the erase: the batch counts as answered only when none of its children is left
    // in m_pending.
    forgetAnsweredBatch(requestId);
    return reply;
}

void ResponseManager::deliverCompleted(AbstractReply *reply, const QByteArray &requestId,
                                       const O2G2Ptr<IO2GResponse> &response)
{
    if (!reply)
        return;
    if (reply->thread() == QThread::currentThread())
        reply->onRequestCompleted(requestId, response);
    else
        QMetaObject::invokeMethod(
            reply, [reply, requestId, response] { reply->onRequestCompleted(requestId, response); },
            Qt::QueuedConnection);
}

void ResponseManager::deliverFailed(AbstractReply *reply, const QByteArray &requestId, const QByteArray &error)
{
    if (!reply)
        return;
    if (reply->thread() == QThread::currentThread())
        reply->onRequestFailed(requestId, error);
    else
        QMetaObject::invokeMethod(
            reply, [reply, requestId, error] { reply->onRequestFailed(requestId, error); }, Qt::QueuedConnection);
}

void ResponseManager::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    // Every listener hears every request of the session: only ours count, and only once.
    bool pending = false;
    const QPointer<AbstractReply> reply = takeReply(requestId, &pending);
    if (!pending)
        return;
    deliverCompleted(reply, requestId, response);
}

void ResponseManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    // Checked before m_pending, where a batch's own id is never entered.
    if (m_batches.contains(requestId)) {
        failUnansweredChildren(requestId, error);
        return;
    }
    bool pending = false;
    const QPointer<AbstractReply> reply = takeReply(requestId, &pending);
    if (!pending)
        return;
    deliverFailed(reply, requestId, error);
}

void ResponseManager::failUnansweredChildren(const QByteArray &batchId, const QByteArray &error)
{
    // Taken out before any delivery, since a reply on this thread emits its signals directly and a
    // listener may call back into the manager. For the same reason each child leaves m_pending
    // before its failure is delivered. If B1 of B1, B2 and B3 was already answered, only B2 and B3
    // fail here.
    const QList<QByteArray> children = m_batches.take(batchId);
    for (const QByteArray &child : children) {
        m_batchOf.remove(child);
        const auto it = m_pending.find(child);
        if (it == m_pending.end())
            continue;
        const QPointer<AbstractReply> reply = it.value();
        m_pending.erase(it);
        deliverFailed(reply, child, error);
    }
}

// Drops the batch once its last child is answered: with B1 and B2, the answer to B1 finds B2 still
// pending and keeps the entry, and the answer to B2 removes it. A failure told later under the
// batch's id is then ignored as unknown.
void ResponseManager::forgetAnsweredBatch(const QByteArray &childId)
{
    const QByteArray batchId = m_batchOf.take(childId);
    // A request sent on its own has no entry in m_batchOf, so take() returns an empty id.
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
