#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <climits>
#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"

namespace bfnx {
namespace {

bool isFiniteNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

} // namespace

BitfinexWebSocketWorker::BitfinexWebSocketWorker(QSharedPointer<SubscriptionMap> map,
                                                 const cxfeed::FeedPolicy &policy, cxdata::Clock *clock)
    : TradeTickerWorker(policy, clock, "bfnx::TradeEvent", "bfnx::TickerEvent")
    , m_map(std::move(map))
{
}

BitfinexWebSocketWorker::~BitfinexWebSocketWorker() = default;

void BitfinexWebSocketWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (document.isArray())
        parseChannelMessage(document.array());
    else if (document.isObject())
        parseEvent(document.object());
}

void BitfinexWebSocketWorker::parseEvent(const QJsonObject &event)
{
    if (event.value(QLatin1String("event")).toString() != QLatin1String("subscribed"))
        return;
    const QString channel = event.value(QLatin1String("channel")).toString();
    if (channel != QLatin1String("trades") && channel != QLatin1String("ticker"))
        return;
    // A missing id reads as 0; one that is no whole number in range names no channel.
    qint64 chanId = 0;
    const QJsonValue id = event.value(QLatin1String("chanId"));
    if (!id.isUndefined() && (!cxfeed::readWholeNumber(id, &chanId) || chanId < INT_MIN || chanId > INT_MAX))
        return;
    // Records are routed by the symbol: a confirmation without one names no subscription.
    const QString symbol = event.value(QLatin1String("symbol")).toString();
    if (symbol.isEmpty())
        return;
    m_map->insert(int(chanId), channel, symbol, event.value(QLatin1String("pair")).toString());
}

void BitfinexWebSocketWorker::parseChannelMessage(const QJsonArray &message)
{
    // A channel id that is not a whole number in range names no channel.
    qint64 id = 0;
    if (!cxfeed::readWholeNumber(message.at(0), &id) || id < INT_MIN || id > INT_MAX)
        return;
    SubscriptionMap::Channel channel;
    if (!m_map->lookup(int(id), &channel))
        return;

    // Later positions (a sequence number some servers add) are not read.
    const QJsonValue second = message.at(1);
    if (channel.channel == QLatin1String("trades")) {
        const QString kind = second.toString();
        if ((kind == QLatin1String("te") || kind == QLatin1String("tu")) && message.at(2).isArray())
            appendChannelTrade(channel, message.at(2).toArray());
    } else if (channel.channel == QLatin1String("ticker")) {
        TickerEvent ticker;
        if (second.isArray()
            && readTicker(channel.symbol, channel.pair, second.toArray(), clock()->currentMSecsSinceEpoch(), &ticker))
            m_tickers.append(ticker);
    }
}

bool readTicker(const QString &symbol, const QString &pair, const QJsonArray &values, qint64 time,
                TickerEvent *ticker)
{
    // Ticker entries: the bid at 0, the ask at 2, the day's change as a fraction at 5, the last
    // price at 6, then volume, high and low. Entries are known only by position, so a ticker
    // short of any of them would put its volume where its last price belongs. A ticker without
    // its bid, ask and last price has nothing to show.
    if (values.size() < kTickerEntries)
        return false;
    TickerEvent record;
    if (!cxfeed::readDecimal(values.at(0), &record.bid) || !cxfeed::readDecimal(values.at(2), &record.ask)
        || !cxfeed::readDecimal(values.at(6), &record.last))
        return false;
    cxfeed::readDecimal(values.at(5), &record.change);
    record.symbol = symbol;
    record.pair = pair;
    record.time = time;
    *ticker = record;
    return true;
}

void BitfinexWebSocketWorker::appendChannelTrade(const SubscriptionMap::Channel &channel, const QJsonArray &trade)
{
    // [id, time ms, signed amount, price]: a trade missing any of them as a number cannot be
    // charted, and would otherwise count into some minute as nothing or as "nan"; one
    // without a price above 0 would draw a spike to the floor.
    qint64 tradeId = 0;
    qint64 ms = 0;
    if (!cxfeed::readWholeNumber(trade.at(0), &tradeId) || !trade.at(1).isDouble()
        || !cxfeed::readTimeMs(trade.at(1), 1, &ms)
        || !isFiniteNumber(trade.at(2)) || !isFiniteNumber(trade.at(3)))
        return;
    if (isRepeatedTrade(channel.symbol, tradeId))
        return;

    const double signedAmount = trade.at(2).toDouble();
    appendTrade(channel.symbol, trade.at(3), QJsonValue(std::abs(signedAmount)), ms,
                signedAmount > 0.0   ? cxfeed::TradeSide::Buy
                : signedAmount < 0.0 ? cxfeed::TradeSide::Sell
                                     : cxfeed::TradeSide::Unknown);
}

bool BitfinexWebSocketWorker::isRepeatedTrade(const QString &symbol, qint64 tradeId)
{
    SeenTrades &seen = m_seenTrades[symbol];
    if (seen.ids.contains(tradeId))
        return true;
    seen.ids.insert(tradeId);
    seen.order.enqueue(tradeId);
    if (seen.order.size() > kRememberedTradeIds)
        seen.ids.remove(seen.order.dequeue());
    return false;
}

} // namespace bfnx
