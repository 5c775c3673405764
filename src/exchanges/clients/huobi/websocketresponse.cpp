/*
 * Waits for the reply to one request and finishes once, through the feed's functionResult or the
 * single-shot timer, whichever comes first. Both paths set m_finished before they emit finished(),
 * and each checks it on entry. A time-out stores an error object with the same keys as an exchange
 * reply, so hasError(), errorCode() and errorMessage() read both cases alike.
 */
#include "exchanges/clients/huobi/websocketresponse.h"

#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/huobi/huobiwebsocketfeed.h"

namespace huobi {

WebSocketResponse::WebSocketResponse(const WebSocketRequest &request, HuobiWebSocketFeed *feed, cxdata::Clock *clock)
    : QObject(nullptr)
    , m_request(request)
    , m_feed(feed)
    , m_timeout(this, clock)
{
    // Without a feed no reply can arrive, and the timer alone ends the wait.
    if (feed)
        connect(feed, &HuobiWebSocketFeed::functionResult, this, &WebSocketResponse::onFunctionResult);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &cxdata::ClockTimer::timeout, this, &WebSocketResponse::onTimeout);
    m_timeout.start(ReplyTimeoutMs);
}

WebSocketResponse::~WebSocketResponse()
{
    // m_feed is a QPointer and reads null once the feed is destroyed, so the response may outlive
    // it.
    if (!m_finished && !m_request.id.isEmpty() && m_feed)
        m_feed->cancelRequest(m_request.id);
}

bool WebSocketResponse::hasError() const
{
    return m_result.isEmpty() || m_result.value(QLatin1String("status")).toString() == QLatin1String("error");
}

QString WebSocketResponse::errorCode() const
{
    return cxrest::cutRemoteText(m_result.value(QLatin1String("err-code")).toString());
}

QString WebSocketResponse::errorMessage() const
{
    return cxrest::cutRemoteText(m_result.value(QLatin1String("err-msg")).toString());
}

void WebSocketResponse::onFunctionResult(QString reqId, QJsonObject responseObj)
{
    // The feed's signal reaches each connected response, so each one picks out its own id.
    if (reqId != m_request.id)
        return;
    // A repeated reply replaces the result but finishes nothing again.
    m_result = responseObj;
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    emit finished();
}

void WebSocketResponse::onTimeout()
{
    if (m_finished)
        return;
    m_finished = true;
    // From here on the caller has its answer; a reply that still comes changes nothing,
    // and the request is not asked again after a reconnect.
    if (m_feed) {
        // Cut off first, so that a late reply cannot overwrite the time-out result stored below.
        disconnect(m_feed, &HuobiWebSocketFeed::functionResult, this, &WebSocketResponse::onFunctionResult);
        m_feed->cancelRequest(m_request.id);
    }
    m_result = QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                           {QStringLiteral("err-code"), timeoutErrorCode()},
                           {QStringLiteral("err-msg"),
                            QStringLiteral("Network error: no reply to %1 within %2 s").arg(m_request.topic).arg(ReplyTimeoutMs / 1000)}};
    emit finished();
}

} // namespace huobi
