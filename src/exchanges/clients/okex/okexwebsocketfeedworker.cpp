#include "exchanges/clients/okex/okexwebsocketfeedworker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace okex {
namespace {

// The exchange stamps deals in China Standard Time, which has no daylight saving: a fixed
// offset is exact, and plain arithmetic on it is much cheaper than a time-zone object.
constexpr qint64 kZoneOffsetMs = 8 * 3600 * 1000;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b) < 0 ? 1 : 0);
}

// "hh:mm:ss" exactly, as milliseconds since midnight; -1 otherwise. Every deal carries one,
// and QTime's format parser costs microseconds per call (it consults the locale and the
// local time zone), which would be most of a frame's parse.
int timeOfDayMSecs(const QString &text)
{
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return -1;
    auto field = [&text](int at) {
        const int high = text.at(at).unicode() - '0';
        const int low = text.at(at + 1).unicode() - '0';
        return high >= 0 && high <= 9 && low >= 0 && low <= 9 ? high * 10 + low : -1;
    };
    const int hour = field(0);
    const int minute = field(3);
    const int second = field(6);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    return ((hour * 60 + minute) * 60 + second) * 1000;
}

} // namespace

qint64 dealTime(const QString &timeOfDay, qint64 nowMSecs)
{
    const int time = timeOfDayMSecs(timeOfDay);
    if (time < 0)
        return -1;
    const qint64 localNow = nowMSecs + kZoneOffsetMs;
    qint64 day = floorDiv(localNow, kDayMs);
    const int hourNow = int((localNow - day * kDayMs) / 3600000);
    if (time / 3600000 > 12 && hourNow < 12)
        --day;
    return day * kDayMs + time - kZoneOffsetMs;
}

bool readTicker(const QString &symbol, const QJsonObject &data, TickerEvent *ticker)
{
    TickerEvent record;
    record.symbol = symbol;
    const bool hasLast = cxfeed::readDecimal(data.value(QLatin1String("last")), &record.last);
    const bool hasBid = cxfeed::readDecimal(data.value(QLatin1String("buy")), &record.bid);
    const bool hasAsk = cxfeed::readDecimal(data.value(QLatin1String("sell")), &record.ask);
    if (!hasLast && !hasBid && !hasAsk)
        return false;
    cxfeed::readDecimal(data.value(QLatin1String("change")), &record.change);
    // OKEx writes the time as a number or as text; without one the quote still counts, but
    // no bid/ask update may stand at 1970.
    qint64 time = 0;
    if (cxfeed::readTimeMs(data.value(QLatin1String("timestamp")), 1, &time, cxfeed::TimeFraction::Truncated))
        record.time = time;
    *ticker = record;
    return true;
}

OkexWebSocketFeedWorker::OkexWebSocketFeedWorker(SubscriptionMapPtr subscriptions, cxdata::Clock *clock)
    : TradeTickerWorker(cxfeed::policies::Okex, clock, "okex::TradeEvent", "okex::TickerEvent")
    , m_subscriptions(std::move(subscriptions))
{
}

OkexWebSocketFeedWorker::~OkexWebSocketFeedWorker() = default;

void OkexWebSocketFeedWorker::parseFrame(const QByteArray &utf8)
{
    // Objects are answers to our own messages ({"event":"pong"}, errors): traffic only.
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isArray())
        return;
    const QJsonArray elements = document.array();
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        QString symbol;
        int kind = -1;
        // The confirmation of an addChannel names a channel we do not route.
        if (!m_subscriptions->lookup(element.value(QLatin1String("channel")).toString(), &symbol, &kind))
            continue;
        const QJsonValue data = element.value(QLatin1String("data"));
        if (kind == TickerChannel) {
            // Without its data a ticker has no price at all.
            TickerEvent ticker;
            if (data.isObject() && readTicker(symbol, data.toObject(), &ticker))
                m_tickers.append(ticker);
        } else if (kind == DealsChannel) {
            appendDeals(symbol, data.toArray());
        }
    }
}

void OkexWebSocketFeedWorker::appendDeals(const QString &symbol, const QJsonArray &deals)
{
    const qint64 now = clock()->currentMSecsSinceEpoch();
    for (const QJsonValue &value : deals) {
        // [id, price, amount, "hh:mm:ss", "bid" (a buy) or "ask" (a sell)]; a deal without a
        // usable time or price would draw a spike to another day or to zero.
        const QJsonArray deal = value.toArray();
        const QString side = deal.at(4).toString();
        appendTrade(symbol, deal.at(1), deal.at(2), dealTime(deal.at(3).toString(), now),
                    side == QLatin1String("bid")   ? cxfeed::TradeSide::Buy
                    : side == QLatin1String("ask") ? cxfeed::TradeSide::Sell
                                                   : cxfeed::TradeSide::Unknown);
    }
}

} // namespace okex
