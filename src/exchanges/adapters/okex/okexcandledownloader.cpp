/*
 * Fetches the history of one request as klines over HTTP, in a main stage and, where needed, finer
 * stages that complete the newest bar. start builds the main request and settles which stages
 * follow; send hands the network reply to the base class, whose parsed document comes back to
 * onDocument, which stores the candles and sends the next stage or assembles the result. m_sent
 * carries symbol and start from one stage to the next.
 */
#include "exchanges/adapters/okex/okexcandledownloader.h"

#include <cmath>

#include "exchanges/adapters/common/candlecells.h"
#include "marketdata/timeframes.h"

namespace okex {
namespace {

// Above eight hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;
// A window of this many bars when the request names no count.
constexpr qint64 kDefaultBars = 500;

} // namespace

OkexCandleDownloader::OkexCandleDownloader(QSharedPointer<kestal::Log> log, OkexQt *client,
                                           const cxdata::PriceHistoryRequest &request, QObject *parent,
                                           cxdata::Clock *clock)
    : cxdata::JsonStageDownloader(QStringLiteral("OKEX"), request, parent, clock), m_log(std::move(log)),
      m_client(client)
{
    setBarZoneOffset(ZoneOffsetMs);
}

OkexCandleDownloader::~OkexCandleDownloader() = default;

QVector<ExchangeCandle> OkexCandleDownloader::readCandles(const QJsonArray &rows, std::optional<qint64> stopAtMs)
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonArray row = value.toArray();
        ExchangeCandle candle;
        // Times are already in milliseconds, hence the scale of 1. Reading past the end of a short
        // row gives an undefined value, not a crash.
        if (!cxdata::candles::readCandle(row.at(0), 1, row.at(1), row.at(2), row.at(3), row.at(4), row.at(5), &candle))
            continue;
        // Breaking off, rather than skipping, relies on rows running from oldest to newest. The
        // limit itself is excluded: with a stop at 12:00 the 11:00 candle stays and the 12:00 one
        // goes.
        if (stopAtMs && candle.time >= *stopAtMs)
            break;
        candles.append(candle);
    }
    return candles;
}

void OkexCandleDownloader::start()
{
    if (!prepareOrFinish(intervalcodes::okex()))
        return;
    const cxdata::PriceHistoryRequest &r = request();
    KlineRequest main;
    main.symbol = r.symbol;
    main.type = mapping().code;
    if (r.lastDate.isValid()) {
        // Counted in the exchange's candles: 100 bars with a multiplier of 4 make 400.
        const qint64 n = r.count >= 1 ? qint64(r.count) * mapping().multiplier : kDefaultBars;
        const QDateTime window = windowStart(unit(), count(), n, r.lastDate);
        // The later of the two starts wins. The request carries no end, so candles past the last
        // date are cut off in onDocument.
        main.since = r.firstDate.isValid() && (!window.isValid() || window < r.firstDate) ? r.firstDate : window;
    } else if (r.firstDate.isValid()) {
        main.since = r.firstDate;
    } else {
        // A negative count becomes 0, and the upper bound of 1073741824 keeps the 64-bit product
        // within an int.
        main.size = int(qBound<qint64>(0, qint64(r.count) * mapping().multiplier, 1 << 30));
    }
    decideTopUp(cxdata::marketdata::intervalToSeconds(unit(), count()), kHourlyThresholdSeconds);
    send(Stage::Main, main);
}

void OkexCandleDownloader::send(Stage stage, const KlineRequest &kline)
{
    m_sent = kline;
    std::optional<QNetworkRequest> networkRequest;
    if (m_client)
        networkRequest = m_client->createKlineRequest(kline);
    // The reply is null when the client is gone or built no request; m_client is used only if a
    // request exists.
    fetch(stage, networkRequest ? m_client->get(*networkRequest) : nullptr);
}

void OkexCandleDownloader::onDocument(Stage stage, const QJsonDocument &document)
{
    // A document that is not an array gives no rows, and so no candles for this stage.
    const QJsonArray rows = document.array();
    std::optional<qint64> stopAt;
    if (stage == Stage::Main && request().lastDate.isValid())
        stopAt = request().lastDate.toMSecsSinceEpoch();
    QVector<ExchangeCandle> &stored = candles(stage);
    stored = readCandles(rows, stopAt);

    const std::optional<Stage> next = nextStage(stage);
    if (!next) {
        assembleResponse();
        return;
    }
    // One second early, so that the candle starting exactly at the newest bar is included.
    KlineRequest followUp;
    followUp.symbol = m_sent.symbol;
    followUp.type = *next == Stage::Hourly ? QStringLiteral("1hour") : QStringLiteral("1min");
    // Taking the last candle as the newest again relies on ascending rows: one at 10:00:00 makes
    // the follow-up start at 09:59:59.
    followUp.since = stored.isEmpty() ? m_sent.since
                                      : QDateTime::fromMSecsSinceEpoch(stored.constLast().time - 1000, Qt::UTC);
    send(*next, followUp);
}

} // namespace okex
