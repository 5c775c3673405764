#include "support/candleanswers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/clock.h"

namespace candleanswers {
namespace {

qint64 nowSeconds()
{
    return cxdata::Clock::instance()->currentMSecsSinceEpoch() / 1000;
}

qint64 isoSeconds(const QString &text, qint64 fallback)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toSecsSinceEpoch() : fallback;
}

} // namespace

double openOf(qint64 startSeconds, qint64 lengthSeconds)
{
    return 100.0 + double((startSeconds / lengthSeconds) % 10);
}

LoopbackHttpServer::Response gdaxCandles(const LoopbackHttpServer::Request &request)
{
    const qint64 granularity = request.query.queryItemValue(QStringLiteral("granularity")).toLongLong();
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
        qint64 after = request.query.queryItemValue(QStringLiteral("after")).toLongLong();
        if (after == 0)
            after = before - 300 * period;
        QJsonArray rows;
        // Candles close on their grid; the one still forming closes after `before`.
        for (qint64 close = (after / period + 1) * period; close <= (before / period + 1) * period; close += period) {
            const double open = openOf(close - period, period);
            rows.append(QJsonArray{double(close), open, open + 1.5, open - 1, open + 0.5, 1.0, 0.0});
        }
        result.insert(QString::number(period), rows);
    }
    return LoopbackHttpServer::Response::json(
        QJsonDocument(QJsonObject{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact));
}

} // namespace candleanswers
