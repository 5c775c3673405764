#pragma once

// Parses the frames of the Poloniex stream on the feed's worker thread. Every message is a
// JSON array headed by its channel id. The ticker channel (1002) names pairs only by their
// numeric id, which is the id of the pair's own channel; the worker learns the names from
// the first ("i") message of each pair channel and keeps them for as long as it lives.

#include <QHash>
#include <QJsonArray>
#include <QVector>

#include "exchanges/clients/common/tradetickerworker.h"
#include "exchanges/clients/poloniex/subscriptionlists.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace polo {

class PoloniexWebSocketFeedWorker : public cxfeed::TradeTickerWorker<PoloniexWebSocketFeedWorker, TradeEvent, TickerEvent>
{
    Q_OBJECT

public:
    PoloniexWebSocketFeedWorker(SubscriptionListsPtr subscriptions, cxdata::Clock *clock = cxdata::Clock::instance());
    ~PoloniexWebSocketFeedWorker() override;

signals:
    void tradeEvents(QVector<polo::TradeEvent> trades);
    void tickerEvents(QVector<polo::TickerEvent> tickers);
    // The "i" message of a pair channel told the pair's name (again).
    void discoveredSymbol(QString symbol);
    // A known channel id now names another pair.
    void symbolDropped(QString symbol);

protected:
    void parseFrame(const QByteArray &utf8) override;

private:
    void parseTicker(const QJsonArray &ticker);
    void parsePairUpdates(int channelId, const QJsonArray &updates);
    void appendPairTrade(const QString &pair, const QJsonArray &update);

    SubscriptionListsPtr m_subscriptions;
    QHash<int, QString> m_pairNames; // channel id (= ticker pair id) to pair name
};

// The record of a ticker entry of `pair` parsed at `time`; false when it holds no usable last,
// bid or ask (the worker drops it).
bool readTicker(const QString &pair, const QJsonArray &entry, qint64 time, TickerEvent *ticker);

} // namespace polo
