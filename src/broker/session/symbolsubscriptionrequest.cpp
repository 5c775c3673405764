/*
 * Builds subscription changes as broker requests and counts the answers until none is missing.
 * send() makes a single request and sendAll() a parent with one child per change; both hand it to
 * sendRequest(), which records the ids to wait for and connects the reply. Each completion or
 * failure then strikes its id off the list, and the last one emits the collected errors, if there
 * are any, followed by finished().
 */
#include "broker/session/symbolsubscriptionrequest.h"

#include <QTimer>

#include "broker/session/sessionclient.h"
#include "platform/forexconnect/requestparameters.h"

SymbolSubscriptionRequest::SymbolSubscriptionRequest(SessionClient *client, QObject *parent)
    : QObject(parent), m_client(client), m_session(client ? client->session() : O2G2Ptr<IO2GSession>())
{
}

SymbolSubscriptionRequest::~SymbolSubscriptionRequest() = default;

void SymbolSubscriptionRequest::fillSubscription(IO2GValueMap *valueMap, const QVariantMap &subscription) const
{
    // A key missing from the map becomes an empty string here, not an error. The temporary byte
    // arrays live until each setString call returns.
    valueMap->setString(requestparam::Command, "SetSubscriptionStatus");
    valueMap->setString(requestparam::SubscriptionStatus,
                        subscription.value(QStringLiteral("subscriptionStatus")).toByteArray().constData());
    valueMap->setString(requestparam::OfferId, subscription.value(QStringLiteral("offerId")).toByteArray().constData());
}

QByteArray SymbolSubscriptionRequest::send(const QVariantMap &subscription)
{
    const O2G2Ptr<IO2GRequestFactory> factory(m_session ? m_session->getRequestFactory() : nullptr);
    // Both are checked because they can go separately: the client pointer clears itself when the
    // client is destroyed, while the session is held here by its own smart pointer.
    if (!factory || !m_client) {
        finishLater();
        return QByteArray();
    }
    const O2G2Ptr<IO2GValueMap> valueMap(factory->createValueMap());
    fillSubscription(valueMap, subscription);
    const O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(valueMap));
    if (!request) {
        finishLater();
        return QByteArray();
    }
    sendRequest(request);
    return QByteArray(request->getRequestID());
}

void SymbolSubscriptionRequest::sendAll(const QVariantList &subscriptions)
{
    const O2G2Ptr<IO2GRequestFactory> factory(m_session ? m_session->getRequestFactory() : nullptr);
    if (!factory || !m_client) {
        finishLater();
        return;
    }
    const O2G2Ptr<IO2GValueMap> parentMap(factory->createValueMap());
    parentMap->setString(requestparam::Command, "SetSubscriptionStatus");
    int children = 0;
    for (const QVariant &element : subscriptions) {
        if (element.type() != QVariant::Map)
            continue;
        const O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
        fillSubscription(child, element.toMap());
        parentMap->appendChild(child);
        ++children;
    }
    // A parent without children would ask the broker for a change of no offer.
    const O2G2Ptr<IO2GRequest> request(children > 0 ? factory->createOrderRequest(parentMap) : nullptr);
    if (!request) {
        finishLater();
        return;
    }
    sendRequest(request);
}

void SymbolSubscriptionRequest::sendRequest(IO2GRequest *request)
{
    // Answers are matched by child id, so for a parent with children only the children's ids are
    // awaited; adding the parent's too would leave an id that these answers never remove.
    const int children = request->getChildrenCount();
    for (int i = 0; i < children; ++i) {
        const O2G2Ptr<IO2GRequest> child(request->getChildRequest(i));
        if (child)
            m_unanswered.append(QByteArray(child->getRequestID()));
    }
    // A plain request from send() has no children and is awaited under its own id.
    if (children == 0)
        m_unanswered.append(QByteArray(request->getRequestID()));
    corvexa::forexconnect::AbstractReply *reply = m_client->sendRequest(request);
    connect(reply, &corvexa::forexconnect::AbstractReply::completed, this,
            &SymbolSubscriptionRequest::onRequestCompleted);
    connect(reply, &corvexa::forexconnect::AbstractReply::failed, this, &SymbolSubscriptionRequest::onRequestFailed);
}

void SymbolSubscriptionRequest::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse>)
{
    answered(requestId);
}

void SymbolSubscriptionRequest::onRequestFailed(QByteArray requestId, QByteArray error)
{
    // The offers table keeps the status the broker refused to change; the text says why.
    const QString text = QString::fromUtf8(error);
    // Checked before answered() removes the id, so a failure for an id not awaited adds no text.
    // If three changes are refused, two with the same words, the list holds two texts.
    if (m_unanswered.contains(requestId) && !m_errors.contains(text))
        m_errors.append(text);
    answered(requestId);
}

void SymbolSubscriptionRequest::answered(const QByteArray &requestId)
{
    // An unknown or repeated id stops here, which keeps finished() from being emitted again for
    // it. With A and B awaited, the answer to A leaves B and returns; the answer to B empties the
    // list and goes on.
    if (!m_unanswered.removeOne(requestId) || !m_unanswered.isEmpty())
        return;
    if (!m_errors.isEmpty())
        emit refused(m_errors.join(QLatin1Char('\n')));
    emit finished();
}

void SymbolSubscriptionRequest::finishLater()
{
    // Waiting for the event loop lets a caller connect to finished() even after send() or
    // sendAll() has returned. With this object as the context, the timer does nothing if it is
    // destroyed first.
    QTimer::singleShot(0, this, &SymbolSubscriptionRequest::finished);
}
