#pragma once

// The Bitfinex stream (and, with its own address, the Ethfinex one): trades and tickers of
// any number of symbols on one shared socket. The feed keeps its own lists of what is
// subscribed and sends them all again on every connect; it reports Active as soon as the
// socket connects and never Connecting.

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include "exchanges/clients/bitfinex/connectionstate.h"
#include "exchanges/clients/bitfinex/subscriptionmap.h"
#include "exchanges/clients/bitfinex/tradeevent.h"
#include "exchanges/clients/common/websocketfeedbase.h"

namespace bfnx {

class WebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    // address: the websocket address setting of this feed (the policy's address when empty);
    // policy: cxfeed::policies::Bitfinex or cxfeed::policies::Ethfinex.
    explicit WebSocketFeed(const QUrl &address, QObject *parent = nullptr,
                           const cxfeed::FeedPolicy &policy = cxfeed::policies::Bitfinex,
                           cxdata::Clock *clock = cxdata::Clock::instance());
    ~WebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // A symbol already listed (case-sensitive) changes nothing. Sent at once while
    // connected, else the socket is opened and the connect step sends it.
    void subscribeTrades(const QString &symbol);
    void subscribeTicker(const QString &symbol);
    // Sends the unsubscribe for the channel id the server confirmed, if any.
    void unsubscribeTrades(const QString &symbol);
    void unsubscribeTicker(const QString &symbol);

    QStringList tradeSymbols() const { return m_tradeSymbols; }
    QStringList tickerSymbols() const { return m_tickerSymbols; }

signals:
    void lastTradeEvent(bfnx::TradeEvent trade);
    void tickerEvent(bfnx::TickerEvent ticker);
    // The same records as one batch each, as the worker handed them over: the feed's handler
    // takes them so. Trades go before lastTradeEvent of each; tickers after tickerEvent of
    // each, since the quote maker takes a ticker before the handler gives its prices.
    void tradeEvents(QVector<bfnx::TradeEvent> trades);
    void tickerEvents(QVector<bfnx::TickerEvent> tickers);
    void connectionStateChanged(bfnx::ConnectionState newState, bfnx::ConnectionState oldState);

private slots:
    void onTradeEventsReceived(QVector<bfnx::TradeEvent> trades);
    void onTickerEventsReceived(QVector<bfnx::TickerEvent> tickers);

protected:
    bool isSubscribed() const override;
    void connectStepAfterActive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    void subscribeChannel(QStringList *symbols, const QString &channel, const QString &symbol);
    void unsubscribeChannel(QStringList *symbols, const QString &channel, const QString &symbol);
    void sendSubscribe(const QString &channel, const QString &symbol);

    QSharedPointer<SubscriptionMap> m_map;
    QStringList m_tradeSymbols;
    QStringList m_tickerSymbols;
};

} // namespace bfnx
