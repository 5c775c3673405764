/*
 * Builds the kline request and decodes its answer; the two halves share no state. Decoding fails
 * as a whole only when the body is not a JSON array, while a bad row is merely counted and
 * skipped. A result can therefore hold klines and dropped rows at once, and an empty array gives
 * neither klines nor an error.
 */
#include "exchanges/clients/okex/okexqt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/common/jsonnumber.h"

namespace okex {

KlineDecodeResult decodeKlines(const QByteArray &body)
{
    KlineDecodeResult result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("invalid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    // Valid JSON that is an object lands here, and its compact text becomes part of the error.
    if (!document.isArray()) {
        result.error = cxrest::cutRemoteText(QStringLiteral("no list of klines: ")
                                             + QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
        return result;
    }
    const QJsonArray rows = document.array();
    result.klines.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        // A value that is not an array converts to an empty one, fails the size test and counts as
        // dropped.
        const QJsonArray row = value.toArray();
        double fields[6];
        bool ok = row.size() >= 6;
        for (int i = 0; i < 6 && ok; ++i)
            ok = cxfeed::readDecimal(row.at(i), &fields[i]);
        // Beyond the year 9999 (or before 1970) a time is no candle time.
        ok = ok && fields[0] >= 0.0 && fields[0] <= 253402300799999.0;
        if (!ok) {
            ++result.droppedRows;
            continue;
        }
        // Fields beyond the sixth are ignored, and a fraction of a millisecond in the time is cut
        // off.
        result.klines.append(Kline{qint64(fields[0]), fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return result;
}

QString OkexQt::defaultRestBaseUrl()
{
    return QStringLiteral("https://www.okex.com");
}

OkexQt::OkexQt(QObject *parent, cxdata::Clock *clock)
    : RestFeedClient(parent, clock, defaultRestBaseUrl())
{
    forwardFeedSignals();
}

OkexQt::~OkexQt() = default;

std::optional<QNetworkRequest> OkexQt::createKlineRequest(const KlineRequest &request) const
{
    QUrl url = cxrest::restUrl(restBaseUrl(), QStringLiteral("/api/v1/kline.do"), {});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), cxrest::encodedQueryValue(request.symbol));
    query.addQueryItem(QStringLiteral("type"), cxrest::encodedQueryValue(request.type));
    if (request.size > 0)
        query.addQueryItem(QStringLiteral("size"), QString::number(request.size));
    // Sent in milliseconds, the unit the kline rows carry too.
    if (request.since.isValid())
        query.addQueryItem(QStringLiteral("since"), QString::number(request.since.toMSecsSinceEpoch()));
    url.setQuery(query);
    return QNetworkRequest(url);
}

} // namespace okex
