#include "exchanges/clients/huobi/huobiqt.h"

namespace huobi {

HuobiQt::HuobiQt(QObject *parent, cxdata::Clock *clock)
    : QObject(parent)
    , m_clock(clock ? clock : cxdata::Clock::instance())
    , m_feed(new HuobiWebSocketFeed(this, m_clock))
{
    connect(m_feed, &HuobiWebSocketFeed::lastTradeEvent, this, &HuobiQt::lastTradeEvent);
    connect(m_feed, &HuobiWebSocketFeed::tickerEvent, this, &HuobiQt::tickerEvent);
    connect(m_feed, &HuobiWebSocketFeed::connectionStateChanged, this, &HuobiQt::connectionStateChanged);
}

HuobiQt::~HuobiQt() = default;

std::optional<WebSocketRequest> HuobiQt::createKlineRequest(const KlineRequest &request)
{
    WebSocketRequest result;
    result.topic = HuobiWebSocketFeed::topicName(KlineTopic, request.symbol, request.period);
    result.id = QString::number(m_nextRequestId++);
    result.from = request.from;
    result.to = request.to;
    return result;
}

WebSocketResponse *HuobiQt::requestKline(const WebSocketRequest &request)
{
    m_feed->sendRequest(request);
    return new WebSocketResponse(request, m_feed, m_clock);
}

} // namespace huobi
