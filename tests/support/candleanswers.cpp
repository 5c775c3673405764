/*
 * Turns a loopback request into the JSON candle rows of four exchange services. Each answer reads
 * a candle length and a time window from the query or path, passes over or rejects a length of
 * zero or less, walks the multiples of that length and prices each candle through openOf(), so one
 * candle has the same numbers whichever service is asked. The functions keep no state between
 * calls; the process clock supplies a window end that the request leaves out.
 */
#include "support/candleanswers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

#include "core/clock.h"

namespace candleanswers {
namespace {

qint64 nowSeconds()
{
    return cxdata::Clock::instance()->currentMSecsSinceEpoch() / 1000;
}

qint64 isoSeconds(const QString &text, qint64 fallback)
{
    // An absent parameter arrives as empty text, which parses to an invalid date and so yields the
    // fallback, as malformed text does.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toSecsSinceEpoch() : fallback;
}

// Seconds of an interval code such as "1m", "4h", "1D", "1w" or "1M" (30 days); 0 when unknown.
qint64 codeSeconds(const QString &code)
{
    if (code.size() < 2)
        return 0;
    // A count that is not a number converts to 0, so the length is 0 and reads as unknown too;
    // "4h" gives 4 * 3600 = 14400.
    const qint64 count = code.left(code.size() - 1).toLongLong();
    // Case matters between minute and month: "1m" is 60, "1M" is 2592000.
    switch (code.at(code.size() - 1).toLatin1()) {
    case 'm':
        return count * 60;
    case 'h':
        return count * 3600;
    case 'D':
    case 'd':
        return count * 86400;
    case 'w':
        return count * 604800;
    case 'M':
        return count * 2592000;
    default:
        return 0;
    }
}

// Candle starts (seconds) of length `length` from the newest one at or before `endMs` (never
// after now) back to `startMs` (when >= 0), at most `limit` of them, newest first.
QList<qint64> gridStarts(qint64 length, qint64 startMs, qint64 endMs, int limit)
{
    QList<qint64> starts;
    const qint64 end = qMin(endMs / 1000, nowSeconds());
    // The length must be positive, which the callers check first. With length 300 and end 1000 the
    // walk goes 900, 600, 300, 0; a startMs of -1 never stops it, and the limit cuts off the
    // oldest candles.
    for (qint64 t = (end / length) * length; t >= 0 && t * 1000 >= startMs && starts.size() < limit; t -= length)
        starts.append(t);
    return starts;
}

qint64 msItem(const QUrlQuery &query, const QString &key, qint64 fallback)
{
    // The flag tells a real 0 from a failed conversion, which also returns 0.
    bool ok = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

// With length 300, start 3300 has index 11 and opens at 101. The length must not be 0.
double openOf(qint64 startSeconds, qint64 lengthSeconds)
{
    return 100.0 + double((startSeconds / lengthSeconds) % 10);
}

LoopbackHttpServer::Response gdaxCandles(const LoopbackHttpServer::Request &request)
{
    const qint64 granularity = request.query.queryItemValue(QStringLiteral("granularity")).toLongLong();
    // A missing granularity converts to 0 and lands here too, which keeps zero out of the
    // divisions below.
    if (granularity <= 0)
        return LoopbackHttpServer::Response::json(R"({"message":"Unsupported granularity"})", 400);
    const qint64 end = isoSeconds(request.query.queryItemValue(QStringLiteral("end")), nowSeconds());
    const qint64 start = isoSeconds(request.query.queryItemValue(QStringLiteral("start")), end - 300 * granularity);

    QJsonArray rows;
    for (qint64 t = (qMin(end, nowSeconds()) / granularity) * granularity; t >= start && t >= 0; t -= granularity) {
        const double open = openOf(t, granularity);
        rows.append(QJsonArray{double(t), open - 1, open + 1.5, open, open + 0.5, 1.0});
    }
    return LoopbackHttpServer::Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

LoopbackHttpServer::Response cryptowatchOhlc(const LoopbackHttpServer::Request &request)
{
    const qint64 before = request.query.hasQueryItem(QStringLiteral("before"))
        ? request.query.queryItemValue(QStringLiteral("before")).toLongLong() : nowSeconds();
    QJsonObject result;
    const QStringList periods = request.query.queryItemValue(QStringLiteral("periods")).split(QLatin1Char(','));
    for (const QString &text : periods) {
        const qint64 period = text.toLongLong();
        if (period <= 0)
            continue;
        // The default reaches back by a multiple of the period, so it is worked out anew for each
        // one.
        qint64 after = request.query.queryItemValue(QStringLiteral("after")).toLongLong();
        if (after == 0)
            after = before - 300 * period;
        QJsonArray rows;
        // Candles close on their grid; the one still forming closes after `before`.
        for (qint64 close = (after / period + 1) * period; close <= (before / period + 1) * period; close += period) {
            // Rows carry the close time, but openOf() counts by start, hence the step back by one
            // period.
            const double open = openOf(close - period, period);
            rows.append(QJsonArray{double(close), open, open + 1.5, open - 1, open + 0.5, 1.0, 0.0});
        }
        result.insert(QString::number(period), rows);
    }
    return LoopbackHttpServer::Response::json(
        QJsonDocument(QJsonObject{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact));
}

LoopbackHttpServer::Response bitfinexCandles(const LoopbackHttpServer::Request &request)
{
    // ".../candles/trade:<code>:<symbol>/hist"
    const QString key = request.path.section(QLatin1Char('/'), -2, -2);
    // The key is the path's last part but one: "trade:1m:tBTCUSD" gives "1m", hence 60. The symbol
    // is not looked at.
    const qint64 length = codeSeconds(key.section(QLatin1Char(':'), 1, 1));
    if (length <= 0)
        return LoopbackHttpServer::Response::json(R"(["error",10020,"time frame: invalid"])", 500);
    // The cap is applied in 64 bits, before the cast, so a huge limit becomes 1000 instead of
    // wrapping.
    const int limit = int(qMin<qint64>(msItem(request.query, QStringLiteral("limit"), 120), 1000));
    QJsonArray rows;
    const QList<qint64> starts = gridStarts(length, msItem(request.query, QStringLiteral("start"), -1),
                                            msItem(request.query, QStringLiteral("end"), nowSeconds() * 1000), limit);
    for (qint64 t : starts) {
        const double open = openOf(t, length);
        rows.append(QJsonArray{double(t * 1000), open, open + 0.5, open + 1.5, open - 1, 1.0});
    }
    return LoopbackHttpServer::Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

LoopbackHttpServer::Response binanceKlines(const LoopbackHttpServer::Request &request)
{
    const qint64 length = codeSeconds(request.query.queryItemValue(QStringLiteral("interval")));
    if (length <= 0)
        return LoopbackHttpServer::Response::json(R"({"code":-1120,"msg":"Invalid interval."})", 400);
    const int limit = int(msItem(request.query, QStringLiteral("limit"), 500));
    QList<qint64> starts = gridStarts(length, msItem(request.query, QStringLiteral("startTime"), -1),
                                      msItem(request.query, QStringLiteral("endTime"), nowSeconds() * 1000), limit);
    // gridStarts() has to walk from the newest so that the limit keeps the latest candles; only
    // then is the order turned round.
    std::reverse(starts.begin(), starts.end());
    QJsonArray rows;
    for (qint64 t : qAsConst(starts)) {
        const double open = openOf(t, length);
        // Prices go out as strings, times as numbers. The close time is the candle's last
        // millisecond: start 300 with length 300 gives 300000 and 599999.
        rows.append(QJsonArray{double(t * 1000), QString::number(open), QString::number(open + 1.5),
                               QString::number(open - 1), QString::number(open + 0.5), QStringLiteral("1"),
                               double((t + length) * 1000 - 1)});
    }
    return LoopbackHttpServer::Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

} // namespace candleanswers
