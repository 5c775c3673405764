#pragma once

// Parses the frames of the Huobi stream on the feed's worker thread. Every frame arrives
// gzip-compressed in a binary message and is inflated by the family's capped inflater
// first. Replies to our kline requests carry our id and go back to the feed whole; topic
// messages are routed through the shared map; the exchange's own pings go back to the feed,
// which answers them.

#include <QJsonObject>
#include <QVector>

#include "exchanges/clients/common/tradetickerworker.h"
#include "exchanges/clients/huobi/subscriptionmap.h"
#include "exchanges/clients/huobi/tradeevent.h"

namespace huobi {

class HuobiWebSocketFeedWorker : public cxfeed::TradeTickerWorker<HuobiWebSocketFeedWorker, TradeEvent, TickerEvent>
{
    Q_OBJECT

public:
    HuobiWebSocketFeedWorker(SubscriptionMapPtr subscriptions, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HuobiWebSocketFeedWorker() override;

signals:
    void tradeEvents(QVector<huobi::TradeEvent> trades);
    void tickerEvents(QVector<huobi::TickerEvent> tickers);
    void ping(qlonglong time);
    void functionResult(QString reqId, QJsonObject responseObj);

protected:
    void parseFrame(const QByteArray &utf8) override;

private:
    void appendTrades(const QString &symbol, const QJsonObject &message);

    SubscriptionMapPtr m_subscriptions;
};

// The record of a detail message (its "ts" and "tick") for `symbol`; false when the message has
// no usable time or its tick no usable last, bid or ask (the worker drops it).
bool readTicker(const QString &symbol, const QJsonObject &message, TickerEvent *ticker);

} // namespace huobi
