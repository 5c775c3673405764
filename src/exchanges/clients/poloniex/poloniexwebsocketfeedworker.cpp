#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace polo {
namespace {

constexpr int kTickerChannel = 1002;

// A channel or pair id: a number, or a number written as a string; 0 otherwise.
int idValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toInt();
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// A trade's side: 1 (a buy) or 0 (a sell), as a number or as text.
cxfeed::TradeSide tradeSide(const QJsonValue &value)
{
    double side = -1.0;
    if (!cxfeed::readDecimal(value, &side))
        return cxfeed::TradeSide::Unknown;
    return side == 1.0 ? cxfeed::TradeSide::Buy : side == 0.0 ? cxfeed::TradeSide::Sell : cxfeed::TradeSide::Unknown;
}

} // namespace

PoloniexWebSocketFeedWorker::PoloniexWebSocketFeedWorker(SubscriptionListsPtr subscriptions, cxdata::Clock *clock)
    : TradeTickerWorker(cxfeed::policies::Poloniex, clock, "polo::TradeEvent", "polo::TickerEvent")
    , m_subscriptions(std::move(subscriptions))
{
}

PoloniexWebSocketFeedWorker::~PoloniexWebSocketFeedWorker() = default;

void PoloniexWebSocketFeedWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isArray())
        return;
    const QJsonArray message = document.array();
    const int channelId = idValue(message.at(0));
    switch (channelId) {
    case 1001: // our account's notifications
    case 1003: // 24-hour volumes
    case 1010: // the exchange's heartbeat: traffic only
        return;
    case kTickerChannel:
        // [1002, 1] confirms the subscription and carries no ticker.
        if (message.at(2).isArray())
            parseTicker(message.at(2).toArray());
        return;
    default:
        if (message.at(2).isArray())
            parsePairUpdates(channelId, message.at(2).toArray());
        return;
    }
}

void PoloniexWebSocketFeedWorker::parseTicker(const QJsonArray &ticker)
{
    const QString pair = m_pairNames.value(idValue(ticker.at(0)));
    if (pair.isEmpty() || !m_subscriptions->hasTickerPair(pair))
        return;
    TickerEvent record;
    if (readTicker(pair, ticker, clock()->currentMSecsSinceEpoch(), &record))
        m_tickers.append(record);
}

bool readTicker(const QString &pair, const QJsonArray &entry, qint64 time, TickerEvent *ticker)
{
    TickerEvent record;
    record.symbol = pair;
    record.time = time;
    const bool hasLast = cxfeed::readDecimal(entry.at(1), &record.last);
    const bool hasAsk = cxfeed::readDecimal(entry.at(2), &record.ask);
    const bool hasBid = cxfeed::readDecimal(entry.at(3), &record.bid);
    if (!hasLast && !hasBid && !hasAsk)
        return false;
    cxfeed::readDecimal(entry.at(4), &record.change);
    *ticker = record;
    return true;
}

void PoloniexWebSocketFeedWorker::parsePairUpdates(int channelId, const QJsonArray &updates)
{
    for (const QJsonValue &value : updates) {
        // Updates may carry more trailing elements than we read; they are left alone.
        const QJsonArray update = value.toArray();
        const QString type = update.at(0).toString();
        if (type == QLatin1String("i")) {
            const QString pair = update.at(1).toObject().value(QLatin1String("currencyPair")).toString();
            if (pair.isEmpty())
                continue;
            const auto known = m_pairNames.constFind(channelId);
            if (known != m_pairNames.constEnd() && *known != pair)
                emit symbolDropped(*known);
            m_pairNames.insert(channelId, pair);
            // Also for a name we knew: the feed subscribed the channel again (after a
            // reconnect) and, for a pair wanted only as a ticker, must leave it again.
            emit discoveredSymbol(pair);
        } else if (type == QLatin1String("t")) {
            const QString pair = m_pairNames.value(channelId);
            if (!pair.isEmpty() && m_subscriptions->hasTradePair(pair))
                appendPairTrade(pair, update);
        }
    }
}

void PoloniexWebSocketFeedWorker::appendPairTrade(const QString &pair, const QJsonArray &update)
{
    // A trade without its time cannot be placed on any chart, and one without a price would
    // draw a spike to zero. A fraction of a second is dropped before the time becomes
    // milliseconds. The side is 1 for a buy and 0 for a sell.
    qint64 time = 0;
    if (!cxfeed::readTimeMs(update.at(5), 1000, &time, cxfeed::TimeFraction::Truncated))
        return;
    appendTrade(pair, update.at(3), update.at(4), time, tradeSide(update.at(2)));
}

} // namespace polo
