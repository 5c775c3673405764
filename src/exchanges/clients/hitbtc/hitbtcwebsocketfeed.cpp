/*
 * Keeps the wanted HitBTC symbols in one list per kind and turns changes to them into JSON-RPC
 * text messages on the base class's socket. A change goes out at once while the socket is
 * connected; on a connect, connectStepAfterActive sends both whole lists, so a symbol added
 * offline needs no queue of its own. Parsed batches come back from the worker by signal and are
 * passed on first whole, then record by record.
 */
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeed.h"

#include <QJsonObject>

#include "exchanges/clients/common/jsontext.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"

namespace hitb {
namespace {

constexpr char SubscribeTrades[] = "subscribeTrades";
constexpr char SubscribeTicker[] = "subscribeTicker";
constexpr char UnsubscribeTrades[] = "unsubscribeTrades";
constexpr char UnsubscribeTicker[] = "unsubscribeTicker";

} // namespace

HitBtcWebSocketFeed::HitBtcWebSocketFeed(QObject *parent, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::HitBtc, parent, clock)
    , m_worker(new HitBtcWebSocketFeedWorker(this->clock()))
{
    // Registered under the name the signal's signature spells, because a queued connection looks
    // its argument types up by that name.
    qRegisterMetaType<ConnectionState>("hitb::ConnectionState");
    connect(m_worker, &HitBtcWebSocketFeedWorker::tradeEvents, this, &HitBtcWebSocketFeed::onTradeEventsReceived);
    connect(m_worker, &HitBtcWebSocketFeedWorker::tickerEvents, this, &HitBtcWebSocketFeed::onTickerEventsReceived);
    // Started last, so that both connections stand before the worker can hand over a batch.
    startWorkerThread(m_worker);
}

HitBtcWebSocketFeed::~HitBtcWebSocketFeed() = default;

void HitBtcWebSocketFeed::subscribeTrades(const QString &symbol)
{
    subscribe(m_tradeSymbols, SubscribeTrades, symbol);
}

void HitBtcWebSocketFeed::subscribeTicker(const QString &symbol)
{
    subscribe(m_tickerSymbols, SubscribeTicker, symbol);
}

void HitBtcWebSocketFeed::unsubscribeTrades(const QString &symbol)
{
    unsubscribe(m_tradeSymbols, UnsubscribeTrades, symbol);
}

void HitBtcWebSocketFeed::unsubscribeTicker(const QString &symbol)
{
    unsubscribe(m_tickerSymbols, UnsubscribeTicker, symbol);
}

void HitBtcWebSocketFeed::subscribe(QStringList &symbols, const char *method, const QString &symbol)
{
    if (symbols.contains(symbol))
        return;
    // Stored before the socket is looked at: in the offline branch only the list carries the
    // symbol to connectStepAfterActive.
    symbols.append(symbol);
    if (isSocketConnected())
        sendRequest(method, symbol);
    else
        open();
}

void HitBtcWebSocketFeed::unsubscribe(QStringList &symbols, const char *method, const QString &symbol)
{
    // removeAll gives the number of entries removed; 0 means the symbol was not subscribed, so
    // there is nothing to tell the exchange.
    if (symbols.removeAll(symbol) == 0)
        return;
    // Offline, leaving the list is enough, since the next connect sends only what is still listed.
    if (isSocketConnected())
        sendRequest(method, symbol);
}

void HitBtcWebSocketFeed::sendRequest(const char *method, const QString &symbol)
{
    // The exchange echoes the id in its reply; nothing here waits for one.
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("method"), QLatin1String(method)},
                                                      {QStringLiteral("params"), QJsonObject{{QStringLiteral("symbol"), symbol}}},
                                                      {QStringLiteral("id"), QStringLiteral("123")}}));
}

bool HitBtcWebSocketFeed::isSubscribed() const
{
    // Reads the lists and not the exchange's replies, so a symbol counts from the moment it is
    // added, even before the socket is open.
    return !m_tradeSymbols.isEmpty() || !m_tickerSymbols.isEmpty();
}

void HitBtcWebSocketFeed::connectStepAfterActive()
{
    for (const QString &symbol : qAsConst(m_tradeSymbols))
        sendRequest(SubscribeTrades, symbol);
    for (const QString &symbol : qAsConst(m_tickerSymbols))
        sendRequest(SubscribeTicker, symbol);
}

void HitBtcWebSocketFeed::sendKeepAlive()
{
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("method"), QStringLiteral("getCurrency")},
                                                      {QStringLiteral("params"), QJsonObject{{QStringLiteral("currency"), QStringLiteral("ETH")}}},
                                                      {QStringLiteral("id"), QStringLiteral("ping")}}));
}

void HitBtcWebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

void HitBtcWebSocketFeed::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    // The batch goes out first. qAsConst keeps the loop from detaching, and so copying, a vector
    // whose data a receiver of the batch may still share.
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

void HitBtcWebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    emit tickerEvents(tickers);
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
}

} // namespace hitb
