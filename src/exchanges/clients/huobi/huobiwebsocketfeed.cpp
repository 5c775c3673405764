/*
 * Runs subscriptions and one-off requests over a single Huobi socket. Subscribing enters the topic
 * in the map shared with the worker, which looks up the channel of incoming data there; the symbol
 * lists are what a new connection is subscribed from. A request moves from m_pending to m_inFlight
 * when it is sent, leaves on its reply or a cancel, and returns to m_pending when the socket
 * drops.
 */
#include "exchanges/clients/huobi/huobiwebsocketfeed.h"

#include "exchanges/clients/common/jsontext.h"
#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"

namespace huobi {
namespace {

// Removes the first entry with this id and tells whether there was one; a later entry with the
// same id stays.
bool removeFirst(QList<QPair<QString, QString>> &requests, const QString &id)
{
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).first == id) {
            requests.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

HuobiWebSocketFeed::HuobiWebSocketFeed(QObject *parent, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Huobi, parent, clock)
    , m_subscriptions(new SubscriptionMap)
    , m_worker(new HuobiWebSocketFeedWorker(m_subscriptions, this->clock()))
{
    qRegisterMetaType<ConnectionState>("huobi::ConnectionState");
    connect(m_worker, &HuobiWebSocketFeedWorker::tradeEvents, this, &HuobiWebSocketFeed::onTradeEventsReceived);
    connect(m_worker, &HuobiWebSocketFeedWorker::tickerEvents, this, &HuobiWebSocketFeed::onTickerEventsReceived);
    connect(m_worker, &HuobiWebSocketFeedWorker::ping, this, &HuobiWebSocketFeed::onPing);
    connect(m_worker, &HuobiWebSocketFeedWorker::functionResult, this, &HuobiWebSocketFeed::onFunctionResult);
    // Started after the connections above, so that no ping, reply or batch can come before its
    // receiver is connected.
    startWorkerThread(m_worker);
    // After the family's close handling, which may already have started the reopen.
    connect(&socket(), &QWebSocket::disconnected, this, &HuobiWebSocketFeed::requeueUnanswered);
}

HuobiWebSocketFeed::~HuobiWebSocketFeed() = default;

QString HuobiWebSocketFeed::topicName(int kind, const QString &symbol, const QString &period)
{
    switch (kind) {
    case KlineTopic:
        // The two-argument arg() fills both places in one pass, so a "%2" inside the symbol would
        // not be replaced by the period.
        return QStringLiteral("market.%1.kline.%2").arg(symbol, period);
    case DepthTopic:
        return QStringLiteral("market.%1.depth.%2").arg(symbol, period);
    case TradeDetailTopic:
        return QStringLiteral("market.%1.trade.detail").arg(symbol);
    case DetailTopic:
        return QStringLiteral("market.%1.detail").arg(symbol);
    default:
        return QString();
    }
}

void HuobiWebSocketFeed::subscribeTicker(const QString &symbol)
{
    subscribe(m_tickerSymbols, DetailTopic, symbol);
}

void HuobiWebSocketFeed::subscribeTrades(const QString &symbol)
{
    subscribe(m_tradeSymbols, TradeDetailTopic, symbol);
}

void HuobiWebSocketFeed::unsubscribeTicker(const QString &symbol)
{
    unsubscribe(m_tickerSymbols, DetailTopic, symbol);
}

void HuobiWebSocketFeed::unsubscribeTrades(const QString &symbol)
{
    unsubscribe(m_tradeSymbols, TradeDetailTopic, symbol);
}

void HuobiWebSocketFeed::subscribe(QStringList &symbols, int kind, const QString &symbol)
{
    if (symbols.contains(symbol))
        return;
    // Offline, only this list remembers the symbol; its map entry is made by sendSubscribe after
    // the connect.
    symbols.append(symbol);
    if (isSocketConnected())
        sendSubscribe(kind, symbol);
    else
        open();
}

void HuobiWebSocketFeed::unsubscribe(QStringList &symbols, int kind, const QString &symbol)
{
    if (symbols.removeAll(symbol) == 0)
        return;
    if (isSocketConnected())
        socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("unsub"), topicName(kind, symbol)}}));
    // Done offline as well. Frames of the topic still on their way then find no entry in the
    // worker's lookup and are dropped.
    m_subscriptions->remove(kind, symbol);
}

void HuobiWebSocketFeed::sendSubscribe(int kind, const QString &symbol)
{
    const QString topic = topicName(kind, symbol);
    // Entered before the message goes out: the worker drops a channel it cannot look up, so the
    // first data could otherwise be lost.
    m_subscriptions->insert(topic, symbol, kind);
    socket().sendTextMessage(cxfeed::compactJsonText({{QStringLiteral("sub"), topic}}));
}

void HuobiWebSocketFeed::sendRequest(const WebSocketRequest &request)
{
    QString text;
    const QJsonValue topic(request.topic);
    const QJsonValue id(request.id);
    // An invalid time means no bound on that side; its key is then left out of the message instead
    // of being sent with a made-up value.
    const bool hasFrom = request.from.isValid();
    const bool hasTo = request.to.isValid();
    // Whole seconds, the milliseconds cut off by the integer division: 1500000000999 becomes
    // 1500000000.
    const QJsonValue from(double(request.from.toMSecsSinceEpoch() / 1000));
    const QJsonValue to(double(request.to.toMSecsSinceEpoch() / 1000));
    if (hasFrom && hasTo)
        text = cxfeed::compactJsonText({{QStringLiteral("req"), topic}, {QStringLiteral("id"), id},
                                        {QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    else if (hasFrom)
        text = cxfeed::compactJsonText({{QStringLiteral("req"), topic}, {QStringLiteral("id"), id},
                                        {QStringLiteral("from"), from}});
    else if (hasTo)
        text = cxfeed::compactJsonText({{QStringLiteral("req"), topic}, {QStringLiteral("id"), id},
                                        {QStringLiteral("to"), to}});
    else
        text = cxfeed::compactJsonText({{QStringLiteral("req"), topic}, {QStringLiteral("id"), id}});
    // The finished text is kept with the id, so that a repeat after a reconnect sends exactly the
    // same message.
    m_pending.append(Request(request.id, text));
    // Queued, so the caller can connect to the reply before anything is sent. After several
    // requests in a row the first flush sends them all and the later ones find the queue empty.
    QMetaObject::invokeMethod(this, &HuobiWebSocketFeed::flushPending, Qt::QueuedConnection);
}

void HuobiWebSocketFeed::flushPending()
{
    // The requests stay queued; connectStepAfterActive flushes them after the next connect.
    if (!isSocketConnected())
        return;
    while (!m_pending.isEmpty()) {
        const Request request = m_pending.takeFirst();
        socket().sendTextMessage(request.second);
        // Appended in sending order, which requeueUnanswered relies on to restore the queue.
        m_inFlight.append(request);
    }
}

void HuobiWebSocketFeed::cancelRequest(const QString &id)
{
    // Both lists are searched, as the id may be waiting, sent, or queued again after a drop.
    removeFirst(m_pending, id);
    removeFirst(m_inFlight, id);
}

void HuobiWebSocketFeed::onFunctionResult(QString reqId, QJsonObject responseObj)
{
    // A reply read after a drop belongs to a request already queued again.
    if (!removeFirst(m_inFlight, reqId))
        removeFirst(m_pending, reqId);
    // Emitted even when neither list held the id, as for a reply that comes after its cancel.
    emit functionResult(reqId, responseObj);
}

void HuobiWebSocketFeed::requeueUnanswered()
{
    // With 0 and 1 in flight and 2 waiting, the queue becomes 0, 1, 2. Clearing the in-flight list
    // keeps a second drop from queueing them twice.
    m_pending = m_inFlight + m_pending;
    m_inFlight.clear();
}

void HuobiWebSocketFeed::onPing(qlonglong time)
{
    // With nothing subscribed the exchange may as well close the connection.
    if (!isSubscribed())
        return;
    restartKeepAliveTimer();
    // Echoes the ping's own number, written as integer text so that all its digits are kept.
    socket().sendTextMessage(QStringLiteral("{\"pong\":%1}").arg(time));
}

bool HuobiWebSocketFeed::isSubscribed() const
{
    // Only symbols count: a waiting kline request alone does not make the feed subscribed, and
    // onPing then stays silent.
    return !m_tradeSymbols.isEmpty() || !m_tickerSymbols.isEmpty();
}

void HuobiWebSocketFeed::connectStepAfterActive()
{
    for (const QString &symbol : qAsConst(m_tradeSymbols))
        sendSubscribe(TradeDetailTopic, symbol);
    for (const QString &symbol : qAsConst(m_tickerSymbols))
        sendSubscribe(DetailTopic, symbol);
    // Sends what gathered or was queued again while offline, since the flush calls posted during
    // that time returned without sending.
    flushPending();
}

void HuobiWebSocketFeed::sendKeepAlive()
{
    socket().sendTextMessage(QStringLiteral("{\"ping\":%1}").arg(clock()->currentMSecsSinceEpoch()));
}

void HuobiWebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

void HuobiWebSocketFeed::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    // Batch first, then the single trades, read through qAsConst so that the shared vector is not
    // copied.
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

void HuobiWebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    emit tickerEvents(tickers);
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
}

} // namespace huobi
