/*
 * Decodes a candle list into bars inside the requested time range, oldest first. The byte overload
 * parses the JSON and hands the document to the other one, which filters row by row and then puts
 * the order right. A malformed document yields an error text, while a malformed row only adds to
 * droppedRows.
 */
#include "exchanges/clients/gdax/candle.h"

#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

#include "exchanges/clients/common/jsonnumber.h"

namespace gdax {
CandleDecodeResult decodeCandles(const QJsonDocument &document, const CandleRequest &request)
{
    CandleDecodeResult result;
    if (!document.isArray()) {
        result.error = document.isObject() ? QStringLiteral("an object instead of a list of candles")
                                           : QStringLiteral("no list of candles");
        return result;
    }

    const bool hasStart = request.start.isValid();
    const bool hasEnd = request.end.isValid();
    const qint64 startMs = hasStart ? request.start.toMSecsSinceEpoch() : 0;
    const qint64 endMs = hasEnd ? request.end.toMSecsSinceEpoch() : 0;

    const QJsonArray rows = document.array();
    result.candles.reserve(rows.size());
    for (const QJsonValue &rowValue : rows) {
        // A row that is not an array becomes an empty one, whose at(0) is undefined, so the time
        // check drops it.
        const QJsonArray row = rowValue.toArray();
        const QJsonValue timeValue = row.at(0);
        qint64 timeMs = 0;
        // A fractional, negative or zero time would become a bar at or before 1970.
        if (!timeValue.isDouble() || !cxfeed::readTimeMs(timeValue, 1000, &timeMs)) {
            ++result.droppedRows;
            continue;
        }
        const qint64 time = timeMs / 1000;
        // The range includes its start and excludes its end: from 60 s to 120 s keeps the bar at
        // 60 and leaves out the one at 120. Rows outside are skipped without counting as dropped.
        if (hasStart && time * 1000 < startMs)
            continue;
        if (hasEnd && time * 1000 >= endMs)
            continue;

        bool numbers = true;
        // A row that is too short yields undefined here and fails like one of the wrong type.
        for (int i = 1; i <= 5 && numbers; ++i)
            numbers = row.at(i).isDouble();
        if (!numbers) {
            ++result.droppedRows;
            continue;
        }
        Candle candle;
        candle.time = time;
        // Low and high come before open and close in the row.
        candle.low = row.at(1).toDouble();
        candle.high = row.at(2).toDouble();
        candle.open = row.at(3).toDouble();
        candle.close = row.at(4).toDouble();
        candle.volume = row.at(5).toDouble();
        result.candles.append(candle);
    }

    // The exchange answers newest first.
    if (!result.candles.isEmpty() && result.candles.first().time > result.candles.last().time)
        std::reverse(result.candles.begin(), result.candles.end());
    // An answer in neither order still reaches the caller oldest first, as promised.
    const auto earlier = [](const Candle &a, const Candle &b) { return a.time < b.time; };
    // Times 30, 20, 25 pass the first-against-last test, are reversed to 25, 20, 30 and still need
    // this sort. Bars with equal times are all kept, in the order they have here.
    if (!std::is_sorted(result.candles.cbegin(), result.candles.cend(), earlier))
        std::stable_sort(result.candles.begin(), result.candles.end(), earlier);
    return result;
}

CandleDecodeResult decodeCandles(const QByteArray &body, const CandleRequest &request)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        CandleDecodeResult result;
        result.error = QStringLiteral("invalid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    return decodeCandles(document, request);
}

void registerGdaxMetaTypes()
{
    // Lets queued connections look these types up by name, so it has to run before they carry one.
    qRegisterMetaType<CandleRequest>("gdax::CandleRequest");
    qRegisterMetaType<Candle>("gdax::Candle");
    qRegisterMetaType<PriceHistoryResponse>("gdax::PriceHistoryResponse");
}

} // namespace gdax
