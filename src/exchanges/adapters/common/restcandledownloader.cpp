#include "exchanges/adapters/common/restcandledownloader.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

#include "exchanges/adapters/common/candlecells.h"
#include "marketdata/timeframes.h"

namespace cxdata {
namespace {

// Above eight hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;

} // namespace

RestCandleDownloader::~RestCandleDownloader() = default;

QVector<ExchangeCandle> RestCandleDownloader::readTimedRows(const QJsonArray &rows, RowColumns columns)
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonArray row = value.toArray();
        ExchangeCandle candle;
        if (cxdata::candles::readCandle(row.at(0), 1, row.at(columns.open), row.at(columns.high), row.at(columns.low),
                                row.at(columns.close), row.at(columns.volume), &candle))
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
