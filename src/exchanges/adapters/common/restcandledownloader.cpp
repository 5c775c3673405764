#include "exchanges/adapters/common/restcandledownloader.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

#include "marketdata/timeframes.h"

namespace cxdata {
namespace {

// Above eight hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;
// Beyond this a time no longer fits the bar arithmetic; no candle is that far out.
constexpr double kLatestTimeMs = 9.0e15;

} // namespace

RestCandleDownloader::~RestCandleDownloader() = default;

QVector<ExchangeCandle> RestCandleDownloader::readTimedRows(const QJsonArray &rows, RowColumns columns,
                                                            double (*cell)(const QJsonArray &row, int index))
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonArray row = value.toArray();
        const double time = row.at(0).toDouble(qQNaN());
        // A bar at the epoch with all prices 0 would be drawn as data.
        if (!std::isfinite(time) || std::fabs(time) > kLatestTimeMs)
            continue;
        ExchangeCandle candle;
        candle.time = qint64(time);
        candle.open = cell(row, columns.open);
        candle.high = cell(row, columns.high);
        candle.low = cell(row, columns.low);
        candle.close = cell(row, columns.close);
        candle.volume = cell(row, columns.volume);
        candles.append(candle);
    }
    return candles;
}

void RestCandleDownloader::start()
{
    if (!prepare(sourceName(), codes(), {QStringLiteral("unknown interval error"), unmappedIntervalText()})) {
        emitFinishedOnce();
        return;
    }
    // The length of the bar asked for, not of the candles fetched for it, decides.
    decideTopUp(marketdata::intervalToSeconds(unit(), count()), kHourlyThresholdSeconds);

    StageRequest main;
    main.code = mapping().code;
    // A count no source could serve must not wrap around into a small or negative one.
    const qint64 wanted = qint64(request().count) * mapping().multiplier;
    main.limit = int(qBound<qint64>(std::numeric_limits<int>::min(), wanted, std::numeric_limits<int>::max()));
    main.start = request().firstDate;
    main.end = request().lastDate;
    sendStage(Stage::Main, main);
}

void RestCandleDownloader::sendStage(Stage stage, const StageRequest &stageRequest)
{
    m_sent = stageRequest;
    fetch(stage, send(stageRequest));
}

void RestCandleDownloader::onDocument(Stage stage, const QJsonDocument &document)
{
    // An answer that is no array of rows (an error object, a garbled body) holds no candles.
    const QVector<ExchangeCandle> received = parseCandles(document.array());
    candles(stage) = received;

    const std::optional<Stage> next = nextStage(stage);
    if (!next) {
        assembleResponse();
        return;
    }
    // The finer candles start one second before the newest candle just received, so they
    // complete it.
    StageRequest followUp;
    followUp.code = *next == Stage::Hourly ? QStringLiteral("1h") : QStringLiteral("1m");
    followUp.limit = -1;
    followUp.start = received.isEmpty() ? m_sent.start
                                        : QDateTime::fromMSecsSinceEpoch(received.constLast().time - 1000, Qt::UTC);
    followUp.end = m_sent.end;
    sendStage(*next, followUp);
}

} // namespace cxdata
