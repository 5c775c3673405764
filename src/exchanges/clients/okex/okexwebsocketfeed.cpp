/*
 * Keeps the wanted symbols in one list per channel kind and turns them into addChannel and
 * removeChannel messages. While connected, a new symbol is sent at once; otherwise it is only
 * listed and open() is called, and connectStepAfterActive() adds the listed channels later. Each
 * added channel name also goes into the map shared with the worker. The worker's batches come back
 * through two slots, which pass them on whole and then record by record.
 */
#include "exchanges/clients/okex/okexwebsocketfeed.h"

#include "exchanges/clients/common/jsontext.h"
#include "exchanges/clients/okex/okexwebsocketfeedworker.h"

namespace okex {
namespace {

// An empty channel leaves the key out, so the message then carries the event alone.
QString channelMessage(const char *event, const QString &channel)
{
    if (channel.isEmpty())
        return cxfeed::compactJsonText({{QStringLiteral("event"), QLatin1String(event)}});
    return cxfeed::compactJsonText({{QStringLiteral("event"), QLatin1String(event)},
                                    {QStringLiteral("channel"), channel}});
}

} // namespace

// The map is declared before the worker in the class, so it already exists when the worker takes
// its share of it. The constructor's parameter hides the clock() method, hence the explicit this.
OkexWebSocketFeed::OkexWebSocketFeed(QObject *parent, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Okex, parent, clock)
    , m_subscriptions(new SubscriptionMap)
    , m_worker(new OkexWebSocketFeedWorker(m_subscriptions, this->clock()))
{
    // Registered under the spelling used in the signal's signature, because queued connections
    // look a type up by that text and the alias has another full name.
    qRegisterMetaType<ConnectionState>("okex::ConnectionState");
    connect(m_worker, &OkexWebSocketFeedWorker::tradeEvents, this, &OkexWebSocketFeed::onTradeEventsReceived);
    connect(m_worker, &OkexWebSocketFeedWorker::tickerEvents, this, &OkexWebSocketFeed::onTickerEventsReceived);
    // Started after the connections are made, so that no batch is emitted before the slots listen.
    startWorkerThread(m_worker);
}

OkexWebSocketFeed::~OkexWebSocketFeed() = default;

QString OkexWebSocketFeed::channelName(int kind, const QString &symbol)
{
    switch (kind) {
    case TickerChannel:
        // "BTC_USDT" gives "ok_sub_spot_btc_usdt_ticker". The caller's spelling cannot be
        // recovered from that, which is why the map stores the symbol beside the channel.
        return QStringLiteral("ok_sub_spot_") + symbol.toLower() + QStringLiteral("_ticker");
    case DealsChannel:
        return QStringLiteral("ok_sub_spot_") + symbol.toLower() + QStringLiteral("_deals");
    default:
        return QString();
    }
}

void OkexWebSocketFeed::subscribeTicker(const QString &symbol)
{
    subscribe(m_tickerSymbols, TickerChannel, symbol);
}

void OkexWebSocketFeed::subscribeTrades(const QString &symbol)
{
    subscribe(m_dealSymbols, DealsChannel, symbol);
}

void OkexWebSocketFeed::unsubscribeTicker(const QString &symbol)
{
    unsubscribe(m_tickerSymbols, TickerChannel, symbol);
}

void OkexWebSocketFeed::unsubscribeTrades(const QString &symbol)
{
    unsubscribe(m_dealSymbols, DealsChannel, symbol);
}

void OkexWebSocketFeed::subscribe(QStringList &symbols, int kind, const QString &symbol)
{
    if (symbols.contains(symbol))
        return;
    symbols.append(symbol);
    if (isSocketConnected())
        sendAddChannel(kind, symbol);
    else
        open();
}

void OkexWebSocketFeed::unsubscribe(QStringList &symbols, int kind, const QString &symbol)
{
    // Nothing removed means the symbol was not subscribed for this kind, so no message goes out
    // and the map stays as it is.
    if (symbols.removeAll(symbol) == 0)
        return;
    if (isSocketConnected())
        socket().sendTextMessage(channelMessage("removeChannel", channelName(kind, symbol)));
    m_subscriptions->remove(kind, symbol);
}

void OkexWebSocketFeed::sendAddChannel(int kind, const QString &symbol)
{
    const QString channel = channelName(kind, symbol);
    // The route is stored before the request is sent, so the channel's first data already finds
    // it.
    if (!channel.isEmpty())
        m_subscriptions->insert(channel, symbol, kind);
    socket().sendTextMessage(channelMessage("addChannel", channel));
}

bool OkexWebSocketFeed::isSubscribed() const
{
    return !m_dealSymbols.isEmpty() || !m_tickerSymbols.isEmpty();
}

void OkexWebSocketFeed::connectStepAfterActive()
{
    for (const QString &symbol : qAsConst(m_dealSymbols))
        sendAddChannel(DealsChannel, symbol);
    for (const QString &symbol : qAsConst(m_tickerSymbols))
        sendAddChannel(TickerChannel, symbol);
}

void OkexWebSocketFeed::sendKeepAlive()
{
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("event"), QStringLiteral("ping")}}));
}

void OkexWebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

void OkexWebSocketFeed::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

void OkexWebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    emit tickerEvents(tickers);
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
}

} // namespace okex
