/*
 * Fetches the history of one request in up to three stages: main candles, then hourly and minute
 * ones to complete the newest bar. runImp turns the request's dates and count into a kline request
 * and decides which later stages are needed; send passes it to the socket client, and onReply
 * stores the candles and either sends the next stage or assembles the result. Only one response is
 * pending at a time, held in m_response, and m_sent keeps the last request for the follow-up to
 * copy from.
 */
#include "exchanges/adapters/huobi/huobicandledownloader.h"

#include <QJsonObject>
#include <QTimer>

#include <cmath>

#include "exchanges/adapters/common/candlecells.h"
#include "marketdata/timeframes.h"

namespace huobi {
namespace {

using cxdata::marketdata::DataIntervalType;

// Compared with a strict "greater than": a bar of exactly 28800 seconds gets no hourly stage.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;
constexpr qint64 kDefaultBars = 500;

} // namespace

HuobiCandleDownloader::HuobiCandleDownloader(QSharedPointer<kestal::Log> log, HuobiQt *client,
                                             const cxdata::PriceHistoryRequest &request, QObject *parent,
                                             cxdata::Clock *clock)
    : cxdata::StagedCandleDownloader(request, parent, clock), m_log(std::move(log)), m_client(client)
{
    // Midnight in UTC+08:00 is 16:00 UTC of the day before, so cutting at UTC midnight would
    // misplace the day bars by eight hours.
    setBarZoneOffset(ZoneOffsetMs);
}

HuobiCandleDownloader::~HuobiCandleDownloader()
{
    // Must be called here: once this destructor is done, the base class can no longer reach this
    // override or m_response.
    cancelPending();
}

void HuobiCandleDownloader::run()
{
    // Deferred to the event loop, so run() returns before any finish signal and the caller can
    // still connect. If the object is deleted first, the call is dropped.
    QTimer::singleShot(0, this, &HuobiCandleDownloader::runImp);
}

QVector<ExchangeCandle> HuobiCandleDownloader::readCandles(const QJsonArray &rows)
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        ExchangeCandle candle;
        // "id" is the opening time in seconds, scaled by 1000 to milliseconds: 1500000000 becomes
        // 1500000000000. The volume is taken from "amount".
        if (cxdata::candles::readCandle(row.value(QLatin1String("id")), 1000, row.value(QLatin1String("open")),
                                        row.value(QLatin1String("high")), row.value(QLatin1String("low")),
                                        row.value(QLatin1String("close")), row.value(QLatin1String("amount")), &candle))
            candles.append(candle);
    }
    return candles;
}

void HuobiCandleDownloader::runImp()
{
    if (!markStarted())
        return;
    if (!prepare(QStringLiteral("HUOBI"), intervalcodes::huobi(),
                 {QStringLiteral("unknown interval error"), QStringLiteral("interval error, not available from HUOBI")})) {
        // No reply will follow a refused interval, so the end has to be signalled here.
        emitFinishedOnce();
        return;
    }
    const cxdata::PriceHistoryRequest &r = request();
    // Counts candles of the exchange's code, not requested bars: 300 bars with a multiplier of 4
    // need 1200 candles, while 600 bars would need 2400 and are cut to 2000. Widening to 64 bits
    // first keeps the product from overflowing.
    const qint64 n = r.count >= 1 ? qMin(qint64(r.count) * mapping().multiplier, MaxCandles) : kDefaultBars;
    KlineRequest main;
    main.symbol = r.symbol;
    main.period = mapping().code;
    if (r.lastDate.isValid()) {
        const QDateTime window = windowStart(unit(), count(), n, r.lastDate);
        // With both dates given the later start wins, so an early first date cannot stretch the
        // window beyond n candles.
        main.from = r.firstDate.isValid() && (!window.isValid() || window < r.firstDate) ? r.firstDate : window;
        main.to = r.lastDate;
    } else if (r.firstDate.isValid()) {
        main.from = r.firstDate;
    } else {
        main.from = windowStart(unit(), count(), n, now());
    }

    // A finer code than an hour or a day cannot complete the bar of a coarser one exactly:
    // only single hours, days and longer are topped up.
    if (reachesPresent(r.lastDate, now())) {
        // A one-day bar from a single-day code has 86400 seconds, above 28800, so both stages
        // follow. A four-hour bar served by a one-hour code skips the hourly stage, its main
        // candles being hourly already, and takes the minute stage alone.
        const qint64 seconds = cxdata::marketdata::intervalToSeconds(unit(), count());
        const IntervalMapping &row = mapping();
        if (row.unit != DataIntervalType::Hour && row.count == 1)
            m_hourlyTopUp = seconds > kHourlyThresholdSeconds;
        if (row.unit != DataIntervalType::Minute && row.count == 1)
            m_minuteTopUp = m_hourlyTopUp || isLongerThanMinutes(seconds, 15);
    }
    send(Stage::Main, main);
}

void HuobiCandleDownloader::send(Stage stage, const KlineRequest &kline)
{
    m_sent = kline;
    std::optional<WebSocketRequest> socketRequest;
    // The client pointer clears itself when the client is deleted; that case and a refused request
    // both end in the error below, before m_client is used again.
    if (m_client)
        socketRequest = m_client->createKlineRequest(kline);
    if (!socketRequest) {
        fail(RequestError, QStringLiteral("HUOBI: createNetCandleRequest error"));
        assembleResponse();
        return;
    }
    WebSocketResponse *response = m_client->requestKline(*socketRequest);
    m_response = response;
    connect(response, &WebSocketResponse::finished, this, [this, stage, response] { onReply(stage, response); });
}

void HuobiCandleDownloader::cancelPending()
{
    // Deleting the response withdraws a request that has not gone out yet.
    if (m_response) {
        // Disconnected first, because deleteLater leaves the object alive for a while and a late
        // finished signal would still reach onReply.
        m_response->disconnect(this);
        m_response->deleteLater();
    }
    m_response.clear();
}

void HuobiCandleDownloader::onReply(Stage stage, WebSocketResponse *response)
{
    // The response is the sender of the signal being handled, so it may not be deleted at once; it
    // stays readable until control returns to the event loop.
    response->deleteLater();
    m_response.clear();
    if (isAborted() || isFinishedEmitted()) {
        emitFinishedOnce();
        return;
    }
    const QJsonObject reply = response->result();
    // The client stands in for a reply that never came with an error object of its own,
    // which carries no request id.
    const bool lost = reply.isEmpty()
        || (!reply.contains(QLatin1String("id")) && response->errorCode() == WebSocketResponse::timeoutErrorCode());
    if (lost) {
        fail(RequestError, QStringLiteral("HUOBI: network error: timeout"));
        assembleResponse();
        return;
    }
    if (reply.value(QLatin1String("status")).toString() == QLatin1String("error")) {
        // The client's reading of the remote texts, cut short.
        fail(RequestError, QStringLiteral("HUOBI: network error: ") + response->errorCode() + QStringLiteral(": ")
                               + response->errorMessage());
        assembleResponse();
        return;
    }

    QVector<ExchangeCandle> *stored = &m_mainCandles;
    if (stage == Stage::Hourly)
        stored = &m_hourlyCandles;
    else if (stage == Stage::Minute)
        stored = &m_minuteCandles;
    *stored = readCandles(reply.value(QLatin1String("data")).toArray());

    // The order is main, hourly, minute. A main reply goes to hourly if that is wanted, otherwise
    // to minute if that is wanted; a minute reply always ends the chain.
    Stage next = Stage::Minute;
    if (stage == Stage::Main && m_hourlyTopUp)
        next = Stage::Hourly;
    else if (stage == Stage::Minute || !m_minuteTopUp) {
        assembleResponse();
        return;
    }
    // One second early, so that the candle starting exactly at the newest bar is included.
    KlineRequest followUp;
    // The last stored candle is taken as the newest, which relies on replies running from oldest
    // to newest. For one at 10:00:00 the follow-up starts at 09:59:59; after an empty reply the
    // previous start is used again. No end is set.
    followUp.symbol = m_sent.symbol;
    followUp.period = next == Stage::Hourly ? QStringLiteral("60min") : QStringLiteral("1min");
    followUp.from = stored->isEmpty() ? m_sent.from
                                      : QDateTime::fromMSecsSinceEpoch(stored->constLast().time - 1000, Qt::UTC);
    send(next, followUp);
}

void HuobiCandleDownloader::assembleResponse()
{
    // Also reached after fail(), when the lists of stages not yet answered are still empty.
    assemble(m_mainCandles, m_hourlyCandles, m_minuteCandles, cxdata::marketdata::QuoteDelayStatus::Delayed);
}

} // namespace huobi
