/*
 * Numbers kline requests, queues them on the feed and pairs each one sent with a new response
 * object.
 */
#include "exchanges/clients/huobi/huobiqt.h"

namespace huobi {

HuobiQt::HuobiQt(QObject *parent, cxdata::Clock *clock)
    : FeedClient(parent, clock)
    , m_clock(clock ? clock : cxdata::Clock::instance())
{
    forwardFeedSignals();
}

HuobiQt::~HuobiQt() = default;

std::optional<WebSocketRequest> HuobiQt::createKlineRequest(const KlineRequest &request)
{
    WebSocketRequest result;
    result.topic = HuobiWebSocketFeed::topicName(KlineTopic, request.symbol, request.period);
    // Each call uses up an id, even if the request is never sent.
    result.id = QString::number(m_nextRequestId++);
    result.from = request.from;
    result.to = request.to;
    return result;
}

WebSocketResponse *HuobiQt::requestKline(const WebSocketRequest &request)
{
    // This only queues; sending waits for the event loop, so the response exists before its reply
    // can arrive.
    feed()->sendRequest(request);
    return new WebSocketResponse(request, feed(), m_clock);
}

} // namespace huobi
