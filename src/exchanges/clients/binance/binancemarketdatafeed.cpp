/*
 * Keeps at most one trades stream for a symbol and derives the feed's status from it. Trades pass
 * straight from signal to signal, while any state signal only prompts a fresh look at the stream;
 * the feed reports the result when it differs from the last one.
 */
#include "exchanges/clients/binance/binancemarketdatafeed.h"

#include "exchanges/clients/binance/binancetradeswebsocket.h"

namespace bncq {

BinanceMarketDataFeed::BinanceMarketDataFeed(const QString &symbol, QObject *parent, const QUrl &baseUrl)
    : QObject(parent)
    , m_symbol(symbol)
    , m_baseUrl(baseUrl)
{
}

BinanceMarketDataFeed::~BinanceMarketDataFeed()
{
    // The stream is a child and goes with the feed; its destruction must not call back
    // into a half-destroyed feed.
    if (m_trades)
        m_trades->disconnect(this);
}

void BinanceMarketDataFeed::startTrades()
{
    if (m_trades)
        return;
    m_trades = new BinanceTradesWebSocket(m_symbol, this, m_baseUrl);
    connect(m_trades, &BinanceTradesWebSocket::tradeEvents, this, &BinanceMarketDataFeed::tradeEvents);
    connect(m_trades, &BinanceTradesWebSocket::lastTradeEvent, this, &BinanceMarketDataFeed::lastTradeEvent);
    connect(m_trades, &BinanceTradesWebSocket::connectionStateChanged, this, &BinanceMarketDataFeed::updateFeedStatus);
    // The QPointer is already null when destroyed is emitted, so the status falls back to
    // Disconnected.
    connect(m_trades, &QObject::destroyed, this, &BinanceMarketDataFeed::updateFeedStatus);
    m_trades->open();
}

void BinanceMarketDataFeed::stopTrades()
{
    BinanceTradesWebSocket *trades = m_trades;
    // Cleared before the stop, so that state changes of the closing stream read as Disconnected
    // and a new startTrades can open another stream.
    m_trades = nullptr;
    if (!trades)
        return;
    trades->stop();
    trades->deleteLater();
}

void BinanceMarketDataFeed::updateFeedStatus()
{
    setFeedStatus(m_trades ? m_trades->connectionState() : Disconnected);
}

void BinanceMarketDataFeed::setFeedStatus(ConnectionState state)
{
    if (state == m_status)
        return;
    m_status = state;
    emit feedStateChanged(m_symbol);
}

} // namespace bncq
