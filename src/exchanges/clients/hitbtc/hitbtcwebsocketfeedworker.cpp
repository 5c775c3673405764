/*
 * Turns one JSON text frame at a time into trade or ticker records. parseFrame chooses by the
 * message's "method" and hands its "params" to appendTrades or appendTicker; missing or wrongly
 * typed fields read as empty values there. Finished tickers gather in m_tickers, while trades go
 * through the base class's appendTrade.
 */
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>


namespace hitb {
namespace {

// ISO 8601 with or without milliseconds; -1 when the text is no time.
qint64 isoMSecs(const QJsonValue &value)
{
    // A value that is not a string reads as empty text, which is no valid time and gives -1.
    // "1970-01-01T00:00:01.500Z" gives 1500.
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

} // namespace

HitBtcWebSocketFeedWorker::HitBtcWebSocketFeedWorker(cxdata::Clock *clock)
    : TradeTickerWorker(cxfeed::policies::HitBtc, clock, "hitb::TradeEvent", "hitb::TickerEvent")
{
}

HitBtcWebSocketFeedWorker::~HitBtcWebSocketFeedWorker() = default;

void HitBtcWebSocketFeedWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    // Broken JSON gives a null document, so it is dropped here together with arrays.
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString method = message.value(QLatin1String("method")).toString();
    if (method == QLatin1String("updateTrades") || method == QLatin1String("snapshotTrades"))
        appendTrades(message.value(QLatin1String("params")).toObject());
    else if (method == QLatin1String("ticker"))
        appendTicker(message.value(QLatin1String("params")).toObject());
}

void HitBtcWebSocketFeedWorker::appendTrades(const QJsonObject &params)
{
    // A record nobody can route would be worse than none.
    const QString symbol = params.value(QLatin1String("symbol")).toString();
    if (symbol.isEmpty())
        return;
    // A missing "data", or one that is not an array, gives an empty array and no trades.
    const QJsonArray data = params.value(QLatin1String("data")).toArray();
    for (const QJsonValue &value : data) {
        // A trade without a usable time or price would draw a spike to 1970 or to zero.
        const QJsonObject trade = value.toObject();
        appendTrade(symbol, trade.value(QLatin1String("price")), trade.value(QLatin1String("quantity")),
                    isoMSecs(trade.value(QLatin1String("timestamp"))),
                    cxfeed::tradeSide(trade.value(QLatin1String("side")).toString()));
    }
}

void HitBtcWebSocketFeedWorker::appendTicker(const QJsonObject &params)
{
    TickerEvent ticker;
    if (readTicker(params, &ticker))
        m_tickers.append(ticker);
}

bool readTicker(const QJsonObject &params, TickerEvent *ticker)
{
    // Filled locally and copied out only at the end, so a refused notification leaves the caller's
    // record untouched.
    TickerEvent record;
    record.symbol = params.value(QLatin1String("symbol")).toString();
    record.time = isoMSecs(params.value(QLatin1String("timestamp")));
    // A time of exactly 0 passes; an unreadable one arrives as -1.
    if (record.symbol.isEmpty() || record.time < 0)
        return false;
    // All three are read before the test, because a short-circuiting condition would skip bid and
    // ask once "last" was found. One usable value of the three is enough.
    const bool hasLast = cxfeed::readDecimal(params.value(QLatin1String("last")), &record.last);
    const bool hasBid = cxfeed::readDecimal(params.value(QLatin1String("bid")), &record.bid);
    const bool hasAsk = cxfeed::readDecimal(params.value(QLatin1String("ask")), &record.ask);
    if (!hasLast && !hasBid && !hasAsk)
        return false;
    // The result is ignored: a ticker may lack its open, and an open alone does not make a ticker.
    cxfeed::readDecimal(params.value(QLatin1String("open")), &record.open);
    *ticker = record;
    return true;
}

} // namespace hitb
