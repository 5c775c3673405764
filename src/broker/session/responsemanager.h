#pragma once

// Sends the session's requests and hands each answer to the one reply object of its request,
// on the GUI thread. The library answers on its own threads and tells every listener about
// every request, so the manager keeps the ids it sent, each with its reply, and hands only
// their first result to that reply: no reply ever hears another request's answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include "broker/session/sessionlisteners.h"
#include "platform/forexconnect/forexconnect.h"

Q_DECLARE_METATYPE(O2G2Ptr<IO2GRequest>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GResponse>)

namespace corvexa {
namespace forexconnect {

class ResponseManager;

// Re-posts the library's answers to the manager; drops them once the manager is gone.
class ResponseListener : public TO2GThreadSafeAddRef<IO2GResponseListener>
{
public:
    explicit ResponseListener(ResponseManager *manager);

    void onRequestCompleted(const char *requestID, IO2GResponse *response) override;
    void onRequestFailed(const char *requestID, const char *error) override;
    void onTablesUpdates(IO2GResponse *) override {}
    void detach() { m_manager.clear(); }

private:
    ListenerTarget<ResponseManager> m_manager;
};

// The answer of one request (or one batch); deletes itself one loop turn after finished().
// Whoever waits for it connects to its signals by pointer (sendAndConnectReply does so for
// the session's own parts); only the manager feeds it, by id.
class AbstractReply : public QObject
{
    Q_OBJECT

public:
    AbstractReply();

signals:
    void completed(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void failed(QByteArray requestId, QByteArray error);
    void finished();

private:
    friend class ResponseManager;

    // The manager's delivery of one answer, which the reply tells on if the id is its own.
    virtual void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response) = 0;
    virtual void onRequestFailed(QByteArray requestId, QByteArray error) = 0;
};

class Reply : public AbstractReply
{
    Q_OBJECT

public:
    explicit Reply(const QByteArray &requestId);
    QByteArray requestId() const { return m_requestId; }

private:
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response) override;
    void onRequestFailed(QByteArray requestId, QByteArray error) override;

    QByteArray m_requestId;
};

// A request made of child requests: one result per child, finished() after the last.
class BatchReply : public AbstractReply
{
    Q_OBJECT

public:
    explicit BatchReply(const QList<QByteArray> &childIds);

private:
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response) override;
    void onRequestFailed(QByteArray requestId, QByteArray error) override;
    void counted();

    QList<QByteArray> m_childIds;
    int m_results = 0;
};

class ResponseManager : public QObject
{
    Q_OBJECT

public:
    ResponseManager(IO2GSession *session, QObject *parent = nullptr);
    ~ResponseManager() override;

    // Never null. The request goes to the library only from the event loop, so the caller
    // connects to the reply before any answer can exist.
    AbstractReply *send(IO2GRequest *request);

private:
    Q_INVOKABLE void sendRequestLater(O2G2Ptr<IO2GRequest> request);
    Q_INVOKABLE void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    Q_INVOKABLE void onRequestFailed(QByteArray requestId, QByteArray error);

    friend class ResponseListener;

    // A batch the broker refuses as a whole is answered once, under the batch's own id: every
    // child still waiting then fails with that text, so no batch reply waits for ever.
    void failUnansweredChildren(const QByteArray &batchId, const QByteArray &error);
    void forgetAnsweredBatch(const QByteArray &childId);
    // The reply of a pending id, which stops pending; null when the id is not (or no longer) ours.
    QPointer<AbstractReply> takeReply(const QByteArray &requestId, bool *pending);
    // On the reply's own thread: directly when that is this one, else from its event loop.
    void deliverCompleted(AbstractReply *reply, const QByteArray &requestId, const O2G2Ptr<IO2GResponse> &response);
    void deliverFailed(AbstractReply *reply, const QByteArray &requestId, const QByteArray &error);

    O2G2Ptr<IO2GSession> m_session;
    ResponseListener *m_listener;
    // Pending request id (a batch's children, never the batch itself) -> the reply waiting for it.
    QHash<QByteArray, QPointer<AbstractReply>> m_pending;
    QHash<QByteArray, QList<QByteArray>> m_batches; // batch id -> child ids
    QHash<QByteArray, QByteArray> m_batchOf;        // child id -> batch id
};

} // namespace forexconnect
} // namespace corvexa
