/*
 * Sends an order request that holds nothing but a command, then passes the answer to the library's
 * response reader. The static start builds the request first and creates a waiting object only
 * once the library has accepted it. Either outcome of the reply ends in finished(), which disposes
 * of the waiter.
 */
#include "broker/session/updatemarginrequirements.h"

#include "broker/session/sessionclient.h"
#include "platform/forexconnect/requestparameters.h"

UpdateMarginRequirements::UpdateMarginRequirements(SessionClient *client) : m_client(client) {}

void UpdateMarginRequirements::start(SessionClient *client)
{
    // A null client is accepted and ends like a missing session.
    IO2GSession *session = client ? client->rawSession() : nullptr;
    const O2G2Ptr<IO2GRequestFactory> factory(session ? session->getRequestFactory() : nullptr);
    if (!factory)
        return;
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(requestparam::Command, "UpdateMarginRequirements");
    const O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    if (!request)
        return;
    auto *waiter = new UpdateMarginRequirements(client);
    corvexa::forexconnect::AbstractReply *reply = client->sendRequest(request);
    // A request that never ends (the session closed first) leaves its reply to the session;
    // the waiter goes with the reply rather than being lost.
    waiter->setParent(reply);
    connect(reply, &corvexa::forexconnect::AbstractReply::completed, waiter,
            &UpdateMarginRequirements::onRequestCompleted);
    connect(reply, &corvexa::forexconnect::AbstractReply::failed, waiter, &UpdateMarginRequirements::onRequestFailed);
    // Deletion is deferred because finished() is emitted from the waiter's own slots, which are
    // still running.
    connect(waiter, &UpdateMarginRequirements::finished, waiter, &QObject::deleteLater);
}

void UpdateMarginRequirements::onRequestCompleted(QByteArray, O2G2Ptr<IO2GResponse> response)
{
    // The client is asked again, since it or its session may have gone while the request was under
    // way.
    IO2GSession *session = m_client ? m_client->rawSession() : nullptr;
    const O2G2Ptr<IO2GResponseReaderFactory> readers(session ? session->getResponseReaderFactory() : nullptr);
    if (readers && response)
        readers->processMarginRequirementsResponse(response);
    // Emitted even if the answer could not be processed, or the waiter would linger until its
    // reply goes.
    emit finished();
}

void UpdateMarginRequirements::onRequestFailed(QByteArray, QByteArray)
{
    // Nothing to tell anyone: the next refresh asks again.
    emit finished();
}
