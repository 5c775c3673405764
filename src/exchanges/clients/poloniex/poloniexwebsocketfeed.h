#pragma once

// The Poloniex stream: one shared socket. Trades come on each pair's own channel; tickers of
// all pairs come on channel 1002, named only by pair id. For a pair wanted only as a ticker
// the feed subscribes the pair's channel just until its first message has told the pair's
// id, then leaves it again. Everything subscribed is sent again on every connect.

#include <QJsonValue>
#include <QVector>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/poloniex/subscriptionlists.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace polo {

// The family's connection state (see cxfeed::ConnectionState).
using ConnectionState = cxfeed::ConnectionState;

class PoloniexWebSocketFeedWorker;

class PoloniexWebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    explicit PoloniexWebSocketFeed(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~PoloniexWebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    void subscribeTicker(const QString &symbol);
    void subscribeTrades(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);
    void unsubscribeTrades(const QString &symbol);

    const SubscriptionLists &subscriptions() const { return *m_subscriptions; }

signals:
    void lastTradeEvent(polo::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<polo::TradeEvent> trades);
    void tickerEvent(polo::TickerEvent ticker);
    // The same tickers as one batch, as the worker handed them over, before tickerEvent goes
    // out for each: the feed's handler takes their best bid and ask so.
    void tickerEvents(QVector<polo::TickerEvent> tickers);
    void connectionStateChanged(polo::ConnectionState newState, polo::ConnectionState oldState);

private slots:
    void onTradeEventsReceived(QVector<polo::TradeEvent> trades);
    void onTickerEventsReceived(QVector<polo::TickerEvent> tickers);
    // The worker learnt a pair's id: leave the pair's channel unless its trades are wanted.
    void removeTempoarySymbolSubscription(QString symbol);

protected:
    bool isSubscribed() const override;
    void connectStepAfterActive() override;
    void sendKeepAlive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    void sendCommand(const char *command, const QJsonValue &channel);

    SubscriptionListsPtr m_subscriptions;
    PoloniexWebSocketFeedWorker *m_worker;
};

} // namespace polo

