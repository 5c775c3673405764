#pragma once

// The HitBTC stream: one shared JSON-RPC socket for the trades and tickers of every symbol.
// The feed keeps the subscribed symbols per kind and sends them all again on every connect;
// while anything is subscribed a harmless request goes out every 30 s so that idle
// connections are not dropped by the exchange.

#include <QStringList>
#include <QVector>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace hitb {

// The family's connection state (see cxfeed::ConnectionState).
using ConnectionState = cxfeed::ConnectionState;

class HitBtcWebSocketFeedWorker;

class HitBtcWebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    explicit HitBtcWebSocketFeed(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HitBtcWebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // Each symbol once per kind (case-sensitive). Subscribing sends the request while
    // connected and opens the socket otherwise; unsubscribing sends only while connected.
    void subscribeTrades(const QString &symbol);
    void subscribeTicker(const QString &symbol);
    void unsubscribeTrades(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);

    QStringList tradeSymbols() const { return m_tradeSymbols; }
    QStringList tickerSymbols() const { return m_tickerSymbols; }

signals:
    void lastTradeEvent(hitb::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<hitb::TradeEvent> trades);
    void tickerEvent(hitb::TickerEvent ticker);
    // The same tickers as one batch, as the worker handed them over, before tickerEvent goes
    // out for each: the feed's handler takes their best bid and ask so.
    void tickerEvents(QVector<hitb::TickerEvent> tickers);
    void connectionStateChanged(hitb::ConnectionState newState, hitb::ConnectionState oldState);

private slots:
    void onTradeEventsReceived(QVector<hitb::TradeEvent> trades);
    void onTickerEventsReceived(QVector<hitb::TickerEvent> tickers);

protected:
    bool isSubscribed() const override;
    void connectStepAfterActive() override;
    void sendKeepAlive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    void subscribe(QStringList &symbols, const char *method, const QString &symbol);
    void unsubscribe(QStringList &symbols, const char *method, const QString &symbol);
    void sendRequest(const char *method, const QString &symbol);

    HitBtcWebSocketFeedWorker *m_worker;
    QStringList m_tradeSymbols;
    QStringList m_tickerSymbols;
};

} // namespace hitb

