/*
 * Keeps one feed per symbol and merges their trades and states into the signals of one object. A
 * feed announces only that its state changed; the slot looks the feed up, stores its status and
 * passes it on. The overall state is folded from the stored ones, so a symbol that has not
 * reported yet does not count.
 */
#include "exchanges/clients/binance/binanceqt.h"

#include "exchanges/clients/binance/binancemarketdatafeed.h"
#include "exchanges/clients/common/feedpolicy.h"

namespace bncq {

BinanceQt::BinanceQt(QObject *parent)
    : QObject(parent)
    , m_url(QString::fromLatin1(cxfeed::policies::Binance.defaultAddress))
{
    qRegisterMetaType<bncq::ConnectionState>("bncq::ConnectionState");
}

BinanceQt::~BinanceQt() = default;

void BinanceQt::subscribeTrades(const QString &symbol)
{
    BinanceMarketDataFeed *feed = m_feeds.value(symbol);
    if (!feed) {
        feed = new BinanceMarketDataFeed(symbol, this, m_url);
        connect(feed, &BinanceMarketDataFeed::feedStateChanged, this, &BinanceQt::onFeedConnectionStateChanged);
        // Entered before startTrades, because a state change reported during the start is looked
        // up here.
        m_feeds.insert(symbol, feed);
    }
    feed->startTrades();
    connect(feed, &BinanceMarketDataFeed::tradeEvents, this, &BinanceQt::tradeEvents, Qt::UniqueConnection);
    connect(feed, &BinanceMarketDataFeed::lastTradeEvent, this, &BinanceQt::lastTradeEvent, Qt::UniqueConnection);
}

void BinanceQt::unsubscribeTrades(const QString &symbol)
{
    BinanceMarketDataFeed *feed = m_feeds.take(symbol);
    if (!feed)
        return;
    // Left in place, the old state would still weigh on the overall state.
    m_states.remove(symbol);
    // Trades already on their way would otherwise still arrive under the symbol.
    feed->disconnect(this);
    feed->stopTrades();
    // Deferred, since this call may come from inside one of the feed's own signals.
    feed->deleteLater();
}

ConnectionState BinanceQt::connectionState() const
{
    return foldConnectionStates(m_states.values());
}

void BinanceQt::onFeedConnectionStateChanged(QString symbol)
{
    BinanceMarketDataFeed *feed = m_feeds.value(symbol);
    if (!feed)
        return;
    m_states.insert(symbol, feed->status());
    emit connectionStateChanged(symbol, feed->status());
}

} // namespace bncq
