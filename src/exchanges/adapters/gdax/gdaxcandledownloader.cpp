/*
 * Fetches GDAX candles in up to three requests, sent one after another. run() defers to runImp(),
 * which checks the request, works out the time window and sends the main stage; each reply reaches
 * onReply(), which stores its candles and either sends the next stage or assembles the response.
 * One request at a time is outstanding, held in m_reply and m_pendingRequestId, and a failure at
 * any stage ends the download.
 */
#include "exchanges/adapters/gdax/gdaxcandledownloader.h"

#include <QTimer>

#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/pricehistoryreply.h"
#include "marketdata/timeframes.h"

namespace gdax {
namespace {

const QString kSource = QStringLiteral("GDAX");

// Above three hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 3 * 3600;

// Days are stepped as calendar days, not as seconds. For the remaining units the null date means
// no start could be computed.
QDateTime back(const QDateTime &time, cxdata::marketdata::DataIntervalType unit, qint64 units)
{
    using cxdata::marketdata::DataIntervalType;
    switch (unit) {
    case DataIntervalType::Minute:
        return time.addSecs(-units * 60);
    case DataIntervalType::Hour:
        return time.addSecs(-units * 3600);
    case DataIntervalType::Day:
        return time.addDays(-units);
    default:
        return QDateTime();
    }
}

} // namespace

GdaxCandleDownloader::GdaxCandleDownloader(Client *client, const cxdata::PriceHistoryRequest &request,
                                           QObject *parent)
    : cxdata::StagedCandleDownloader(request, parent), m_client(client)
{
}

GdaxCandleDownloader::~GdaxCandleDownloader()
{
    cancelPending();
}

void GdaxCandleDownloader::run()
{
    QTimer::singleShot(0, this, &GdaxCandleDownloader::runImp);
}

QPair<QDateTime, QDateTime> GdaxCandleDownloader::requestWindow(cxdata::marketdata::DataIntervalType unit, int count,
                                                                const cxdata::PriceHistoryRequest &request, int bars,
                                                                const QDateTime &now)
{
    // A count below 1 asks for the full MaxCandles, and a larger one is cut to it.
    const qint64 n = bars < 1 ? MaxCandles : qMin(bars, MaxCandles);
    const qint64 units = n * count;
    if (request.lastDate.isValid()) {
        const QDateTime start = back(request.lastDate, unit, units);
        // firstDate can only narrow a computed window: five hourly bars up to 12:00 start at
        // 07:00, so a firstDate of 09:00 wins and one of 05:00 does not. With no computed start it
        // is taken as it is.
        if (request.firstDate.isValid() && (!start.isValid() || request.firstDate > start))
            return {request.firstDate, request.lastDate};
        return {start, request.lastDate};
    }
    // Up to now: the window ends with the bar that is still forming.
    const cxdata::marketdata::BarPeriod bar =
        cxdata::marketdata::barPeriod(now.toMSecsSinceEpoch(), unit, count, 0, 0);
    // Counted back from the end of the forming bar, so that bar is one of the n: if it ends at
    // 11:00, three hourly bars start at 08:00.
    return {back(QDateTime::fromMSecsSinceEpoch(bar.end, Qt::UTC), unit, units), now};
}

void GdaxCandleDownloader::runImp()
{
    if (!markStarted())
        return;
    if (!prepare(kSource, intervalcodes::gdax(),
                 {QStringLiteral("unknown interval error"), QStringLiteral("could not determine granularity from interval")})) {
        emitFinishedOnce();
        return;
    }
    const IntervalMapping &row = mapping();
    const qint64 granularity = row.code.toLongLong();
    // When bars are merged, the window is counted in the source's candles: 10 bars with a
    // multiplier of 2 need 20.
    const auto window = resample()
        ? requestWindow(row.unit, row.count, request(), request().count * row.multiplier, now())
        : requestWindow(unit(), count(), request(), request().count, now());
    // For a request up to now, 21600 seconds is above the 10800 threshold and brings hourly and
    // minute candles; 3600 brings minute candles only.
    decideTopUp(granularity, kHourlyThresholdSeconds);

    CandleRequest main;
    main.productId = request().symbol;
    main.start = window.first;
    main.end = window.second;
    main.granularity = granularity;
    send(Stage::Main, main);
}

void GdaxCandleDownloader::send(Stage stage, const CandleRequest &candleRequest)
{
    if (!m_client) {
        fail(RequestError, QStringLiteral("GDAX: the client is gone"));
        assembleResponse();
        return;
    }
    m_reply = m_client->requestPriceHistory(candleRequest);
    m_pendingRequestId = m_reply->requestId();
    connect(m_reply.data(), &PriceHistoryReply::finished, this,
            [this, stage, candleRequest] { onReply(stage, candleRequest); });
}

void GdaxCandleDownloader::cancelPending()
{
    // Disconnected first, so a finished() caused by the cancel cannot reach onReply().
    if (m_reply)
        m_reply->disconnect(this);
    m_reply.clear();
    if (!m_pendingRequestId.isEmpty() && m_client)
        m_client->cancelRequest(m_pendingRequestId);
    m_pendingRequestId.clear();
}

void GdaxCandleDownloader::onReply(Stage stage, const CandleRequest &sent)
{
    // The local copy keeps the reply alive while the members are cleared, so a later cancel does
    // not touch a request already answered.
    const QSharedPointer<PriceHistoryReply> reply = m_reply;
    m_reply.clear();
    m_pendingRequestId.clear();
    if (!reply || isFinishedEmitted())
        return;
    if (!reply->errorText().isEmpty()) {
        // Candles of earlier stages are dropped too: assemble() fills the samples only when there
        // is no error.
        fail(RequestError, reply->errorText());
        assembleResponse();
        return;
    }

    // The client decodes into the merge's own candle shape: taken as it is, shared, not copied.
    const QVector<GdaxCandle> candles = reply->response().candles;
    switch (stage) {
    case Stage::Main:
        m_mainCandles = candles;
        break;
    case Stage::Hourly:
        m_hourlyCandles = candles;
        break;
    case Stage::Minute:
        m_minuteCandles = candles;
        break;
    }

    const std::optional<Stage> next = nextStage(stage);
    if (!next) {
        assembleResponse();
        return;
    }
    // The finer candles start with the newest candle just received, so they complete it.
    CandleRequest followUp = sent;
    // The end stays that of the main request, and without candles the start stays as well.
    if (!candles.isEmpty())
        followUp.start = QDateTime::fromSecsSinceEpoch(candles.constLast().time, Qt::UTC);
    followUp.granularity = *next == Stage::Hourly ? 3600 : 60;
    send(*next, followUp);
}

void GdaxCandleDownloader::assembleResponse()
{
    assemble(m_mainCandles, m_hourlyCandles, m_minuteCandles, cxdata::marketdata::QuoteDelayStatus::RealTime);
}

} // namespace gdax
