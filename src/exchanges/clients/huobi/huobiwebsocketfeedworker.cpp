#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"

namespace huobi {
namespace {

// Milliseconds since the epoch up to the year 9999; -1 for anything else.
qint64 msecsValue(const QJsonValue &value)
{
    qint64 ms = 0;
    return cxfeed::readTimeMs(value, 1, &ms, cxfeed::TimeFraction::Truncated) ? ms : -1;
}

} // namespace

HuobiWebSocketFeedWorker::HuobiWebSocketFeedWorker(SubscriptionMapPtr subscriptions, cxdata::Clock *clock)
    : TradeTickerWorker(cxfeed::policies::Huobi, clock, "huobi::TradeEvent", "huobi::TickerEvent")
    , m_subscriptions(std::move(subscriptions))
{
}

HuobiWebSocketFeedWorker::~HuobiWebSocketFeedWorker() = default;

void HuobiWebSocketFeedWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();

    const QString id = message.value(QLatin1String("id")).toString();
    if (!id.isEmpty()) {
        emit functionResult(id, message);
        return;
    }

    const QString channel = message.value(QLatin1String("ch")).toString();
    if (channel.isEmpty()) {
        // The exchange's "pong" answers to our keep-alive need nothing.
        // A ping no 64-bit integer holds cannot be echoed and goes unanswered.
        const QJsonValue pingTime = message.value(QLatin1String("ping"));
        qint64 pingValue = 0;
        if (pingTime.isDouble() && cxfeed::toWholeInt64(pingTime.toDouble(), &pingValue))
            emit ping(qlonglong(pingValue));
        return;
    }

    QString symbol;
    int kind = -1;
    if (!m_subscriptions->lookup(channel, &symbol, &kind))
        return;
    if (kind == TradeDetailTopic) {
        appendTrades(symbol, message);
    } else if (kind == DetailTopic) {
        TickerEvent ticker;
        if (readTicker(symbol, message, &ticker))
            m_tickers.append(ticker);
    }
}

bool readTicker(const QString &symbol, const QJsonObject &message, TickerEvent *ticker)
{
    TickerEvent record;
    record.symbol = symbol;
    record.time = msecsValue(message.value(QLatin1String("ts")));
    // Without its tick a ticker has no price at all.
    const QJsonValue tickValue = message.value(QLatin1String("tick"));
    if (record.time < 0 || !tickValue.isObject())
        return false;
    const QJsonObject tick = tickValue.toObject();
    const bool hasLast = cxfeed::readDecimal(tick.value(QLatin1String("close")), &record.last);
    const bool hasBid = cxfeed::readDecimal(tick.value(QLatin1String("buy")), &record.bid);
    const bool hasAsk = cxfeed::readDecimal(tick.value(QLatin1String("sell")), &record.ask);
    if (!hasLast && !hasBid && !hasAsk)
        return false;
    // A day's last price of 0 has no percentage.
    double dayLast = 0.0;
    double change = 0.0;
    if (cxfeed::readDecimal(tick.value(QLatin1String("last")), &dayLast) && dayLast != 0.0
        && cxfeed::readDecimal(tick.value(QLatin1String("change")), &change)
        && std::isfinite(change / dayLast * 100.0))
        record.changePercent = change / dayLast * 100.0;
    // Without a usable time of its own the tick still makes a quote, but no bid/ask update may
    // stand at 1970.
    const qint64 tickTime = msecsValue(tick.value(QLatin1String("timestamp")));
    if (tickTime > 0)
        record.tickTime = tickTime;
    *ticker = record;
    return true;
}

void HuobiWebSocketFeedWorker::appendTrades(const QString &symbol, const QJsonObject &message)
{
    const QJsonArray data = message.value(QLatin1String("tick")).toObject().value(QLatin1String("data")).toArray();
    for (const QJsonValue &value : data) {
        // A trade without its time or price would draw a spike to zero or to 1970.
        const QJsonObject trade = value.toObject();
        appendTrade(symbol, trade.value(QLatin1String("price")), trade.value(QLatin1String("amount")),
                    msecsValue(trade.value(QLatin1String("ts"))),
                    cxfeed::tradeSide(trade.value(QLatin1String("direction")).toString()));
    }
}

} // namespace huobi
