#pragma once

// Parses the Bitfinex stream on the feed's worker thread. Channel messages are arrays that
// start with the channel id the server gave in its "subscribed" event; the worker records
// those events in the shared map and routes every channel message through it. Trades come
// with the symbol's minute volume; each trade is counted once, although the server sends
// every trade twice ("te" when it executes, "tu" when it is booked).

#include <QHash>
#include <QJsonArray>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "exchanges/clients/bitfinex/subscriptionmap.h"
#include "exchanges/clients/bitfinex/tradeevent.h"
#include "exchanges/clients/common/tradetickerworker.h"

namespace bfnx {

class BitfinexWebSocketWorker : public cxfeed::TradeTickerWorker<BitfinexWebSocketWorker, TradeEvent, TickerEvent>
{
    Q_OBJECT

public:
    // Trade ids remembered per symbol to recognise the second message of a trade; the two
    // arrive next to each other, so a short memory is plenty.
    static constexpr int kRememberedTradeIds = 1024;

    BitfinexWebSocketWorker(QSharedPointer<SubscriptionMap> map,
                            const cxfeed::FeedPolicy &policy = cxfeed::policies::Bitfinex,
                            cxdata::Clock *clock = cxdata::Clock::instance());
    ~BitfinexWebSocketWorker() override;

signals:
    void tradeEvents(QVector<bfnx::TradeEvent> trades);
    void tickerEvents(QVector<bfnx::TickerEvent> tickers);

protected:
    void parseFrame(const QByteArray &utf8) override;

private:
    void parseEvent(const QJsonObject &event);
    void parseChannelMessage(const QJsonArray &message);
    void appendChannelTrade(const SubscriptionMap::Channel &channel, const QJsonArray &trade);
    bool isRepeatedTrade(const QString &symbol, qint64 tradeId);

    struct SeenTrades
    {
        QSet<qint64> ids;
        QQueue<qint64> order; // oldest first, to forget beyond kRememberedTradeIds
    };

    QSharedPointer<SubscriptionMap> m_map;
    QHash<QString, SeenTrades> m_seenTrades;
};

// The entries of a ticker array: bid, bid size, ask, ask size, change, relative change, last
// price, volume, high, low.
constexpr int kTickerEntries = 10;

// The record of a ticker array of the channel's `symbol` and `pair`, read at `time`; false
// when the array is short of entries or holds no usable bid, ask or last price (the worker
// drops it).
bool readTicker(const QString &symbol, const QString &pair, const QJsonArray &values, qint64 time,
                TickerEvent *ticker);

} // namespace bfnx
