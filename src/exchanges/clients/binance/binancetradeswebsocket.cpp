/*
 * Runs the aggregated-trade socket of one symbol on the shared websocket base. It supplies the
 * stream address, starts a worker whose batches are re-emitted under the symbol, first whole and
 * then singly, and translates the base's connection states into this namespace's own.
 */
#include "exchanges/clients/binance/binancetradeswebsocket.h"

#include "exchanges/clients/binance/binancetradeswebsocketworker.h"
#include "exchanges/clients/common/resturl.h"

namespace bncq {

ConnectionState foldConnectionStates(const QList<ConnectionState> &states)
{
    // An empty list would otherwise fall through the loop and count as Active.
    if (states.isEmpty())
        return Disconnected;
    // The order is the rule: the earliest state here that any stream has wins. Active, Connecting
    // and Reconnecting together give Reconnecting; Active needs all four to be absent.
    for (ConnectionState first : {Disconnected, Disconnecting, Reconnecting, Connecting}) {
        if (states.contains(first))
            return first;
    }
    return Active;
}

QUrl BinanceTradesWebSocket::streamUrl(const QUrl &baseUrl, const QString &symbol)
{
    // Binance stream names are lower case: BTCUSDT gives /ws/btcusdt@aggTrade.
    return cxrest::restUrl(baseUrl.toString(QUrl::FullyEncoded), QStringLiteral("/ws/%1@aggTrade"),
                           {symbol.toLower()});
}

BinanceTradesWebSocket::BinanceTradesWebSocket(const QString &symbol, QObject *parent, const QUrl &baseUrl,
                                               cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Binance, parent, clock)
    , m_symbol(symbol)
{
    qRegisterMetaType<bncq::ConnectionState>("bncq::ConnectionState");
    if (!baseUrl.isEmpty())
        setUrl(baseUrl);
    // The constructor's parameter hides the method of the same name, hence this->.
    auto *worker = new BinanceTradesWebSocketWorker(this->clock(), m_symbol);
    connect(worker, &BinanceTradesWebSocketWorker::tradeEvents, this, &BinanceTradesWebSocket::onTradeEventsReceived);
    startWorkerThread(worker);
}

BinanceTradesWebSocket::~BinanceTradesWebSocket() = default;

void BinanceTradesWebSocket::stop()
{
    closeExplicitly();
}

QUrl BinanceTradesWebSocket::socketUrl() const
{
    return streamUrl(url(), m_symbol);
}

void BinanceTradesWebSocket::announceConnectionState(cxfeed::ConnectionState newState,
                                                     cxfeed::ConnectionState oldState)
{
    // The cast through int holds only while both enumerations number their states alike.
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
    emit connectionStateChanged2(m_symbol);
}

void BinanceTradesWebSocket::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(m_symbol, trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(m_symbol, trade);
}

} // namespace bncq
