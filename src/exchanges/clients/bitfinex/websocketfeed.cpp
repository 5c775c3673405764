/*
 * Keeps the wanted symbols in two lists, one for trades and one for tickers, and turns changes to
 * them into JSON messages on one socket. Subscribing goes out by symbol, but unsubscribing needs
 * the channel id, which the worker stores in the shared map when the server confirms. The lists
 * outlive a connection, so each connect can replay them. Records come back from the worker in
 * batches and are emitted both whole and one by one.
 */
#include "exchanges/clients/bitfinex/websocketfeed.h"

#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "exchanges/clients/common/jsontext.h"

namespace bfnx {
namespace {

const QString kTrades = QStringLiteral("trades");
const QString kTicker = QStringLiteral("ticker");

} // namespace

WebSocketFeed::WebSocketFeed(const QUrl &address, QObject *parent, const cxfeed::FeedPolicy &policy,
                             cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(policy, parent, clock)
    , m_map(QSharedPointer<SubscriptionMap>::create())
{
    // Registering the type by name lets queued connections carry it as an argument.
    qRegisterMetaType<bfnx::ConnectionState>("bfnx::ConnectionState");
    if (!address.isEmpty())
        setUrl(address);
    // The worker shares this feed's map, so the ids it records are those unsubscribeChannel looks
    // up. Its signals are connected before the thread starts, so no batch is emitted unheard.
    auto *worker = new BitfinexWebSocketWorker(m_map, policy, this->clock());
    connect(worker, &BitfinexWebSocketWorker::tradeEvents, this, &WebSocketFeed::onTradeEventsReceived);
    connect(worker, &BitfinexWebSocketWorker::tickerEvents, this, &WebSocketFeed::onTickerEventsReceived);
    startWorkerThread(worker);
}

WebSocketFeed::~WebSocketFeed() = default;

void WebSocketFeed::subscribeTrades(const QString &symbol)
{
    subscribeChannel(&m_tradeSymbols, kTrades, symbol);
}

void WebSocketFeed::subscribeTicker(const QString &symbol)
{
    subscribeChannel(&m_tickerSymbols, kTicker, symbol);
}

void WebSocketFeed::unsubscribeTrades(const QString &symbol)
{
    unsubscribeChannel(&m_tradeSymbols, kTrades, symbol);
}

void WebSocketFeed::unsubscribeTicker(const QString &symbol)
{
    unsubscribeChannel(&m_tickerSymbols, kTicker, symbol);
}

void WebSocketFeed::subscribeChannel(QStringList *symbols, const QString &channel, const QString &symbol)
{
    if (symbols->contains(symbol))
        return;
    // The symbol must be listed before the socket opens, because the connect step sends only what
    // the lists hold.
    symbols->append(symbol);
    if (isSocketConnected())
        sendSubscribe(channel, symbol);
    else
        openSocket(); // the connect step sends the whole list
}

void WebSocketFeed::unsubscribeChannel(QStringList *symbols, const QString &channel, const QString &symbol)
{
    // Removed before the id lookup, which may return early: even without a confirmed id, the next
    // connect no longer asks for this symbol.
    symbols->removeAll(symbol);
    int chanId = 0;
    if (!m_map->chanIdOf(symbol, channel, &chanId))
        return;
    if (isSocketConnected()) {
        // The id travels as a decimal string, not a number.
        socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("event"), QStringLiteral("unsubscribe")},
                                                          {QStringLiteral("chanId"), QString::number(chanId)}}));
    }
    // Forgotten even when disconnected and nothing was sent. Messages still arriving under this id
    // then find no route in the worker and are dropped.
    m_map->remove(symbol, channel);
}

void WebSocketFeed::sendSubscribe(const QString &channel, const QString &symbol)
{
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("event"), QStringLiteral("subscribe")},
                                                      {QStringLiteral("channel"), channel},
                                                      {QStringLiteral("symbol"), symbol}}));
}

bool WebSocketFeed::isSubscribed() const
{
    return !m_tradeSymbols.isEmpty() || !m_tickerSymbols.isEmpty();
}

// Sends both lists in full, since a new connection starts without subscriptions; the confirmations
// that follow replace the ids stored for each symbol and channel.
void WebSocketFeed::connectStepAfterActive()
{
    for (const QString &symbol : qAsConst(m_tradeSymbols))
        sendSubscribe(kTrades, symbol);
    for (const QString &symbol : qAsConst(m_tickerSymbols))
        sendSubscribe(kTicker, symbol);
}

void WebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    // Both names stand for the same enumeration, so the casts through int keep the value.
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

void WebSocketFeed::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

void WebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
    emit tickerEvents(tickers);
}

} // namespace bfnx
