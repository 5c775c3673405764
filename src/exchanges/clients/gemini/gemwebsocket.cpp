/*
 * Runs the stream of one symbol: builds its address, starts the worker that parses the frames and
 * re-emits the worker's results with the symbol added. Each batch goes out whole first, then trade
 * by trade, then as the bid/ask if it has one. A state change is announced twice, once as new and
 * old state and once as the symbol alone, which suits an owner of several sockets.
 */
#include "exchanges/clients/gemini/gemwebsocket.h"

#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/gemini/gemwebsocketworker.h"

namespace gemq {

QUrl GemWebSocket::streamUrl(const QUrl &baseUrl, const QString &symbol)
{
    QUrl url = cxrest::restUrl(baseUrl.toString(QUrl::FullyEncoded), QStringLiteral("/v1/marketdata/%1"), {symbol});
    // Setting a query clears a QUrl's error, so an invalid address must be left untouched to stay
    // invalid.
    if (url.isValid())
        url.setQuery(QStringLiteral("heartbeat=true"));
    return url;
}

GemWebSocket::GemWebSocket(const QString &symbol, QObject *parent, const QUrl &baseUrl, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Gemini, parent, clock)
    , m_symbol(symbol)
{
    qRegisterMetaType<gemq::ConnectionState>("gemq::ConnectionState");
    if (!baseUrl.isEmpty())
        setUrl(baseUrl);
    auto *worker = new GemWebSocketWorker(this->clock(), m_symbol);
    // One crossing per flush: the trades and the bid/ask come over together.
    connect(worker, &GemWebSocketWorker::updateBatch, this, &GemWebSocket::onUpdateBatchReceived);
    startWorkerThread(worker);
}

GemWebSocket::~GemWebSocket() = default;

QUrl GemWebSocket::socketUrl() const
{
    return streamUrl(url(), m_symbol);
}

void GemWebSocket::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
    emit connectionStateChanged2(m_symbol);
}

void GemWebSocket::onUpdateBatchReceived(UpdateBatch batch)
{
    emit updateBatch(m_symbol, batch);
    onTradeEventsReceived(batch.trades);
    if (batch.hasBidAsk)
        emit bidAskUpdate(m_symbol, batch.bidAsk);
}

void GemWebSocket::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(m_symbol, trade);
}

} // namespace gemq
