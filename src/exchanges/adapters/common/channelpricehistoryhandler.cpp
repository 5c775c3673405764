/*
 * Routes the base handler's use hooks to two separately counted channels: price uses open and
 * close the trades channel, symbol uses (quotes and watch list) the ticker channel. Counting goes
 * on while the catalogue lacks a symbol; only the subscribe call waits, and
 * subscribeCountedSymbols makes it up later.
 */
#include "exchanges/adapters/common/channelpricehistoryhandler.h"

namespace cxdata {

ChannelPriceHistoryHandler::~ChannelPriceHistoryHandler() = default;

void ChannelPriceHistoryHandler::addPriceUse(const QString &symbol)
{
    // An unknown symbol is only counted; the catalogue's arrival subscribes it.
    if (m_tradesChannelCounts.add(symbol) && isKnownSymbol(symbol))
        subscribeTradesChannel(symbol);
}

void ChannelPriceHistoryHandler::removePriceUse(const QString &symbol)
{
    if (m_tradesChannelCounts.remove(symbol))
        unsubscribeTradesChannel(symbol);
}

void ChannelPriceHistoryHandler::addSymbolUse(const QString &symbol)
{
    if (m_tickerChannelCounts.add(symbol) && isKnownSymbol(symbol))
        subscribeTickerChannel(symbol);
}

void ChannelPriceHistoryHandler::removeSymbolUse(const QString &symbol)
{
    if (m_tickerChannelCounts.remove(symbol))
        unsubscribeTickerChannel(symbol);
}

void ChannelPriceHistoryHandler::subscribeCountedSymbols()
{
    // This runs at each catalogue announcement of the feed, so a symbol that is already subscribed
    // gets the subscribe call again.
    const QStringList trades = m_tradesChannelCounts.keys();
    for (const QString &symbol : trades) {
        if (isKnownSymbol(symbol))
            subscribeTradesChannel(symbol);
    }
    const QStringList tickers = m_tickerChannelCounts.keys();
    for (const QString &symbol : tickers) {
        if (isKnownSymbol(symbol))
            subscribeTickerChannel(symbol);
    }
}

} // namespace cxdata
