#pragma once

// The Huobi client the feed's adapter holds: the stream of trades and tickers (forwarded
// from its feed) and kline requests, which Huobi answers over the same socket. The address
// is a setting.

#include <QObject>
#include <QUrl>

#include <optional>

#include "exchanges/clients/common/feedclient.h"
#include "exchanges/clients/huobi/huobiwebsocketfeed.h"
#include "exchanges/clients/huobi/websocketresponse.h"

namespace huobi {

class HuobiQt : public cxfeed::FeedClient<HuobiQt, HuobiWebSocketFeed>
{
    Q_OBJECT

public:
    explicit HuobiQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HuobiQt() override;

    // The kline topic of the symbol and period with this client's next id ("0", "1", ...).
    std::optional<WebSocketRequest> createKlineRequest(const KlineRequest &request);
    // Queues the request on the stream; the caller owns the response.
    WebSocketResponse *requestKline(const WebSocketRequest &request);

signals:
    void lastTradeEvent(huobi::TradeEvent trade);
    // The stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QVector<huobi::TradeEvent> trades);
    void tickerEvent(huobi::TickerEvent ticker);
    // The stream's tickers as one batch, just before its tickerEvent signals.
    void tickerEvents(QVector<huobi::TickerEvent> tickers);
    void connectionStateChanged(huobi::ConnectionState newState, huobi::ConnectionState oldState);

private:
    cxdata::Clock *m_clock;
    qint64 m_nextRequestId = 0;
};

} // namespace huobi
