/*
 * Downloads HitBTC candles in stages: the main request first, then, where needed, hourly and
 * minute candles to complete the newest bar. HitBTC is asked for a number of candles back from
 * now, not for a span of dates, so start turns dates into a limit. Each answer arrives in
 * onDocument, which stores the stage's candles and either sends the next stage or assembles the
 * response. m_sent carries the symbol and limit from one stage to the next.
 */
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

#include "exchanges/adapters/common/candlecells.h"
#include "marketdata/timeframes.h"

namespace hitb {
namespace {

using cxdata::marketdata::DataIntervalType;

// Above eight hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;
// Used when a request has a last date but no count. It is already a number of exchange candles and
// is not multiplied further.
constexpr qint64 kDefaultBars = 500;

int clampedLimit(qint64 limit)
{
    // Limits are worked out in 64 bits, so a product too large for int stops at its maximum
    // instead of wrapping, and a negative one becomes 0.
    return int(qBound<qint64>(0, limit, std::numeric_limits<int>::max()));
}

} // namespace

HitBtcCandleDownloader::HitBtcCandleDownloader(QSharedPointer<kestal::Log> log, HitBtcQt *client,
                                               const cxdata::PriceHistoryRequest &request, QObject *parent,
                                               cxdata::Clock *clock)
    : cxdata::JsonStageDownloader(QStringLiteral("HITBTC"), request, parent, clock), m_log(std::move(log)),
      m_client(client)
{
    setAlwaysMerge(true);
}

HitBtcCandleDownloader::~HitBtcCandleDownloader() = default;

// Bad rows are skipped one by one: a row without a usable time or with unreadable values does not
// spoil the others.
QVector<ExchangeCandle> HitBtcCandleDownloader::readCandles(const QJsonArray &rows, std::optional<qint64> stopAtMs)
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonObject object = value.toObject();
        QDateTime time = QDateTime::fromString(object.value(QLatin1String("timestamp")).toString(), Qt::ISODateWithMs);
        // Without a time, or with one not after 1970, the candle would become a bar at 1970.
        if (!time.isValid() || time.toMSecsSinceEpoch() < 1)
            continue;
        ExchangeCandle candle;
        candle.time = time.toMSecsSinceEpoch();
        // Stops at the first candle at or after the limit, which is itself excluded. This relies
        // on the rows running from oldest to newest.
        if (stopAtMs && candle.time >= *stopAtMs)
            break;
        if (cxdata::candles::readCandleValues(object.value(QLatin1String("open")), object.value(QLatin1String("max")),
                                              object.value(QLatin1String("min")), object.value(QLatin1String("close")),
                                              object.value(QLatin1String("volume")), &candle))
            candles.append(candle);
    }
    return candles;
}

// Units up to a day round down: 1000 seconds in 5-minute bars give 1000 / 300 = 3. For these a
// date after now can give a negative result, which the callers raise to 0.
qint64 HitBtcCandleDownloader::barsBackFromNow(const QDateTime &date, DataIntervalType unit, int count,
                                               const QDateTime &now)
{
    if (count < 1)
        return 0;
    // Longer units count in fixed lengths of days and round up so the span is covered: 10 days in
    // one-week bars give (10 + 6) / 7 = 2. A date today or later gives 0.
    const auto roundedUp = [&](qint64 daysPerBar) {
        const qint64 days = date.daysTo(now);
        const qint64 per = daysPerBar * count;
        return days <= 0 ? 0 : (days + per - 1) / per;
    };
    switch (unit) {
    case DataIntervalType::Second:
        return date.secsTo(now) / count;
    case DataIntervalType::Minute:
        return date.secsTo(now) / (qint64(count) * 60);
    case DataIntervalType::Hour:
        return date.secsTo(now) / (qint64(count) * 3600);
    case DataIntervalType::Day:
        return date.daysTo(now) / count;
    case DataIntervalType::Week:
        return roundedUp(7);
    case DataIntervalType::Month:
        return roundedUp(30);
    case DataIntervalType::Quarter:
        return roundedUp(90);
    case DataIntervalType::Year:
        return roundedUp(365);
    default:
        return 0;
    }
}

// Once the interval is mapped, the limit comes from the first date if there is one, else from the
// last date, else from the count alone.
void HitBtcCandleDownloader::start()
{
    if (!prepareOrFinish(intervalcodes::hitbtc()))
        return;
    const cxdata::PriceHistoryRequest &r = request();
    const qint64 multiplier = mapping().multiplier;
    // The exchange counts its own candles: bars back from now reach as far as asked only
    // when counted in candles of the mapped period.
    const auto candlesBack = [&](const QDateTime &date) {
        // With a multiplier of 3, a date 10 bars back needs 30 candles.
        return qMax<qint64>(0, barsBackFromNow(date, unit(), count(), now())) * multiplier;
    };
    CandlesRequest main;
    main.symbol = r.symbol;
    main.period = mapping().code;
    if (r.firstDate.isValid()) {
        main.limit = clampedLimit(candlesBack(r.firstDate));
    } else if (r.lastDate.isValid()) {
        // The candles between the last date and now are added because the exchange counts from
        // now: 100 bars ending 20 bars ago, at a multiplier of 1, need a limit of 120. onDocument
        // cuts the newer ones off again.
        const qint64 n = r.count >= 1 ? qint64(r.count) * multiplier : kDefaultBars;
        main.limit = clampedLimit(n + candlesBack(r.lastDate));
    } else {
        main.limit = clampedLimit(qint64(r.count) * multiplier);
    }
    // Judged by the length of the whole bar, not of the mapped candle.
    decideTopUp(cxdata::marketdata::intervalToSeconds(unit(), count()), kHourlyThresholdSeconds);
    send(Stage::Main, main);
}

void HitBtcCandleDownloader::send(Stage stage, const CandlesRequest &candlesRequest)
{
    // Kept for onDocument, which builds the follow-up from this request's symbol and limit.
    m_sent = candlesRequest;
    std::optional<QNetworkRequest> networkRequest;
    if (m_client)
        networkRequest = m_client->createCandlesRequest(candlesRequest);
    // Without a client or a usable request, fetch is given a null reply.
    fetch(stage, networkRequest ? m_client->get(*networkRequest) : nullptr);
}

// Works out how many finer candles the next stage asks for. With no main candle, a one-day bar and
// a previous limit of 10 give 24 * 10 = 240 hourly candles.
int HitBtcCandleDownloader::followUpLimit(Stage stage, int fallback) const
{
    const QVector<ExchangeCandle> &main = candles(Stage::Main);
    qint64 perBar = 1;
    DataIntervalType finer = DataIntervalType::Minute;
    if (stage == Stage::Hourly) {
        finer = DataIntervalType::Hour;
        if (unit() == DataIntervalType::Hour)
            perBar = count();
        else if (unit() == DataIntervalType::Day)
            perBar = qint64(count()) * 24;
    } else if (unit() == DataIntervalType::Minute) {
        perBar = count();
    } else if (unit() == DataIntervalType::Hour) {
        perBar = qint64(count()) * 60;
    }
    // Without a main candle the span is the previous request's own count of bars, which is
    // as many finer candles per bar as the interval holds.
    if (main.isEmpty())
        return clampedLimit(perBar * fallback);
    // The last candle is the newest because readCandles keeps the order of the rows.
    const QDateTime newest = QDateTime::fromMSecsSinceEpoch(main.constLast().time, Qt::UTC);
    return clampedLimit(perBar * qMax<qint64>(0, barsBackFromNow(newest, finer, 1, now())));
}

void HitBtcCandleDownloader::onDocument(Stage stage, const QJsonDocument &document)
{
    std::optional<qint64> stopAt;
    // Only the main stage is cut at the last date; the finer candles are read whole.
    if (stage == Stage::Main && request().lastDate.isValid())
        stopAt = request().lastDate.toMSecsSinceEpoch();
    // A document that is not an array reads as an empty one, so the stage ends with no candles and
    // the chain goes on.
    candles(stage) = readCandles(document.array(), stopAt);

    const std::optional<Stage> next = nextStage(stage);
    if (!next) {
        assembleResponse();
        return;
    }
    CandlesRequest followUp;
    followUp.symbol = m_sent.symbol;
    followUp.period = *next == Stage::Hourly ? QStringLiteral("H1") : QStringLiteral("M1");
    // Must be computed before send, which overwrites m_sent with the follow-up.
    followUp.limit = followUpLimit(*next, m_sent.limit);
    send(*next, followUp);
}

} // namespace hitb
