#pragma once

// The OKEx stream: one shared socket for the tickers and deals of every symbol. The feed
// keeps the subscribed symbols per kind and adds all their channels again on every connect;
// the channel names it adds go into the map its worker routes messages through.

#include <QStringList>
#include <QVector>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/okex/subscriptionmap.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace okex {

// The family's connection state (see cxfeed::ConnectionState).
using ConnectionState = cxfeed::ConnectionState;

class OkexWebSocketFeedWorker;

class OkexWebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    explicit OkexWebSocketFeed(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~OkexWebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // "ok_sub_spot_<symbol in lower case>_ticker" or "..._deals"; empty for another kind.
    static QString channelName(int kind, const QString &symbol);

    // Each symbol once per kind (case-sensitive). Subscribing adds the channel while
    // connected and opens the socket otherwise; unsubscribing removes it while connected and
    // forgets its route in any case.
    void subscribeTicker(const QString &symbol);
    void subscribeTrades(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);
    void unsubscribeTrades(const QString &symbol);

    QStringList dealSymbols() const { return m_dealSymbols; }
    QStringList tickerSymbols() const { return m_tickerSymbols; }

signals:
    void lastTradeEvent(okex::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<okex::TradeEvent> trades);
    void tickerEvent(okex::TickerEvent ticker);
    // The same tickers as one batch, as the worker handed them over, before tickerEvent goes
    // out for each: the feed's handler takes their best bid and ask so.
    void tickerEvents(QVector<okex::TickerEvent> tickers);
    void connectionStateChanged(okex::ConnectionState newState, okex::ConnectionState oldState);

private slots:
    void onTradeEventsReceived(QVector<okex::TradeEvent> trades);
    void onTickerEventsReceived(QVector<okex::TickerEvent> tickers);

protected:
    bool isSubscribed() const override;
    void connectStepAfterActive() override;
    void sendKeepAlive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    void subscribe(QStringList &symbols, int kind, const QString &symbol);
    void unsubscribe(QStringList &symbols, int kind, const QString &symbol);
    void sendAddChannel(int kind, const QString &symbol);

    SubscriptionMapPtr m_subscriptions;
    OkexWebSocketFeedWorker *m_worker;
    QStringList m_dealSymbols;
    QStringList m_tickerSymbols;
};

} // namespace okex

