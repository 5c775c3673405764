#pragma once

// The Huobi stream: one shared socket for the trades and tickers of every symbol and for
// kline requests. The feed keeps the subscribed symbols per kind and subscribes them all
// again on every connect.
//
// Requests wait in a queue until the socket is connected. A request that went out but got
// no reply before the socket dropped is put back at the head of the queue, so that it is
// asked again after the reconnect: its caller is waiting for the reply, and the new
// connection knows nothing of the old one's requests.

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/huobi/subscriptionmap.h"
#include "exchanges/clients/huobi/tradeevent.h"
#include "exchanges/clients/huobi/websocketrequest.h"

namespace huobi {

// The family's connection state (see cxfeed::ConnectionState).
using ConnectionState = cxfeed::ConnectionState;

class HuobiWebSocketFeedWorker;

class HuobiWebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    explicit HuobiWebSocketFeed(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HuobiWebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // "market.<symbol>.kline.<period>", ".depth.<period>", ".trade.detail", ".detail" for
    // the kinds 0 to 3; empty for another kind.
    static QString topicName(int kind, const QString &symbol, const QString &period = QString());

    void subscribeTicker(const QString &symbol);
    void subscribeTrades(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);
    void unsubscribeTrades(const QString &symbol);

    // Queues the request and sends the queue from the event loop once connected. Does not
    // open the socket.
    void sendRequest(const WebSocketRequest &request);
    // Sends every queued request while the socket is connected.
    void flushPending();
    // The caller no longer waits for the reply to `id`: the request is not sent (again).
    // One that is out already is not recalled.
    void cancelRequest(const QString &id);

    QStringList tradeSymbols() const { return m_tradeSymbols; }
    QStringList tickerSymbols() const { return m_tickerSymbols; }
    int queuedRequestCount() const { return m_pending.size(); }

signals:
    void lastTradeEvent(huobi::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<huobi::TradeEvent> trades);
    void tickerEvent(huobi::TickerEvent ticker);
    // The same tickers as one batch, as the worker handed them over, before tickerEvent goes
    // out for each: the feed's handler takes their best bid and ask so.
    void tickerEvents(QVector<huobi::TickerEvent> tickers);
    void connectionStateChanged(huobi::ConnectionState newState, huobi::ConnectionState oldState);
    void functionResult(QString reqId, QJsonObject responseObj);

private slots:
    void onTradeEventsReceived(QVector<huobi::TradeEvent> trades);
    void onTickerEventsReceived(QVector<huobi::TickerEvent> tickers);
    void onFunctionResult(QString reqId, QJsonObject responseObj);
    void onPing(qlonglong time);
    void requeueUnanswered();

protected:
    bool isSubscribed() const override;
    void connectStepAfterActive() override;
    void sendKeepAlive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    using Request = QPair<QString, QString>; // id, message text

    void subscribe(QStringList &symbols, int kind, const QString &symbol);
    void unsubscribe(QStringList &symbols, int kind, const QString &symbol);
    void sendSubscribe(int kind, const QString &symbol);

    SubscriptionMapPtr m_subscriptions;
    HuobiWebSocketFeedWorker *m_worker;
    QStringList m_tradeSymbols;
    QStringList m_tickerSymbols;
    QList<Request> m_pending;  // not sent yet, in sending order
    QList<Request> m_inFlight; // sent on the current connection, not answered yet
};

} // namespace huobi

