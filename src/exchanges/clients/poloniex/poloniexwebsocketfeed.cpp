/*
 * Turns subscribe and unsubscribe calls into JSON commands on the socket and passes the worker's
 * parsed batches on as signals. A call changes the list shared with the worker first. It then
 * sends its command if the socket is up; a new subscription made while it is down opens the socket
 * instead, and connectStepAfterActive sends the complete lists.
 */
#include "exchanges/clients/poloniex/poloniexwebsocketfeed.h"

#include "exchanges/clients/common/jsontext.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"

namespace polo {
namespace {

constexpr int kTickerChannel = 1002;

} // namespace

PoloniexWebSocketFeed::PoloniexWebSocketFeed(QObject *parent, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Poloniex, parent, clock)
    , m_subscriptions(new SubscriptionLists)
    , m_worker(new PoloniexWebSocketFeedWorker(m_subscriptions, this->clock()))
{
    // The connects come before startWorkerThread, so no batch or discovered name can be emitted
    // before its slot is attached.
    qRegisterMetaType<ConnectionState>("polo::ConnectionState");
    connect(m_worker, &PoloniexWebSocketFeedWorker::tradeEvents, this, &PoloniexWebSocketFeed::onTradeEventsReceived);
    connect(m_worker, &PoloniexWebSocketFeedWorker::tickerEvents, this, &PoloniexWebSocketFeed::onTickerEventsReceived);
    connect(m_worker, &PoloniexWebSocketFeedWorker::discoveredSymbol, this,
            &PoloniexWebSocketFeed::removeTempoarySymbolSubscription);
    startWorkerThread(m_worker);
}

PoloniexWebSocketFeed::~PoloniexWebSocketFeed() = default;

void PoloniexWebSocketFeed::subscribeTicker(const QString &symbol)
{
    // False means the pair is listed already, so nothing is sent twice.
    if (!m_subscriptions->addTickerPair(symbol))
        return;
    if (!isSocketConnected()) {
        // No command here: the pair is in the list by now, and connectStepAfterActive subscribes
        // it from there.
        open();
        return;
    }
    sendCommand("subscribe", kTickerChannel);
    // The pair's own channel tells its id; without it its tickers cannot be recognised.
    if (!m_subscriptions->hasTradePair(symbol))
        sendCommand("subscribe", symbol);
}

void PoloniexWebSocketFeed::subscribeTrades(const QString &symbol)
{
    if (!m_subscriptions->addTradePair(symbol))
        return;
    if (isSocketConnected())
        sendCommand("subscribe", symbol);
    else
        open();
}

void PoloniexWebSocketFeed::unsubscribeTicker(const QString &symbol)
{
    // The ticker channel carries every pair: it is left only with the last ticker pair.
    if (m_subscriptions->removeTickerPair(symbol) && isSocketConnected() && m_subscriptions->tickerPairs().isEmpty())
        sendCommand("unsubscribe", kTickerChannel);
}

void PoloniexWebSocketFeed::unsubscribeTrades(const QString &symbol)
{
    // The removal comes first in the condition so that the list changes even while the socket is
    // down; otherwise the next connect would subscribe the pair again.
    if (m_subscriptions->removeTradePair(symbol) && isSocketConnected())
        sendCommand("unsubscribe", symbol);
}

void PoloniexWebSocketFeed::removeTempoarySymbolSubscription(QString symbol)
{
    // The list is asked now, not when the channel was subscribed: trades may have been requested
    // in between, and then the channel must stay.
    if (!m_subscriptions->hasTradePair(symbol) && isSocketConnected())
        sendCommand("unsubscribe", symbol);
}

void PoloniexWebSocketFeed::sendCommand(const char *command, const QJsonValue &channel)
{
    // The channel goes out with the JSON type it came in: 1002 as a number, a pair name as text.
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("command"), QLatin1String(command)},
                                                      {QStringLiteral("channel"), channel}}));
}

bool PoloniexWebSocketFeed::isSubscribed() const
{
    return !m_subscriptions->tradePairs().isEmpty() || !m_subscriptions->tickerPairs().isEmpty();
}

void PoloniexWebSocketFeed::connectStepAfterActive()
{
    // Copies, so neither list's lock is held while the commands are sent.
    const QStringList tradePairs = m_subscriptions->tradePairs();
    for (const QString &pair : tradePairs)
        sendCommand("subscribe", pair);
    const QStringList tickerPairs = m_subscriptions->tickerPairs();
    if (tickerPairs.isEmpty())
        return;
    for (const QString &pair : tickerPairs) {
        // A pair in both lists is subscribed once: trades A, B and tickers B, C send A, B, C and
        // then 1002.
        if (!tradePairs.contains(pair))
            sendCommand("subscribe", pair);
    }
    sendCommand("subscribe", kTickerChannel);
}

void PoloniexWebSocketFeed::sendKeepAlive()
{
    sendCommand("ping", QStringLiteral("ping"));
}

void PoloniexWebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

void PoloniexWebSocketFeed::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

void PoloniexWebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    emit tickerEvents(tickers);
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
}

} // namespace polo
