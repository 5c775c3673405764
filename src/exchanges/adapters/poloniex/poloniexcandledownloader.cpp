#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"

#include <QJsonObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include "exchanges/adapters/common/candlecells.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "marketdata/timeframes.h"

namespace polo {
namespace {

using cxdata::marketdata::DataIntervalType;

// Above eight hours the newest bar is completed from 30-minute candles.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;
constexpr qint64 kDefaultBars = 500;
constexpr qint64 kTopUpPeriod = 1800;

// "YYYY-MM-DD HH:MM:SS", read by digit position; anything of another shape is no time.
bool tradeTime(const QString &text, qint64 *seconds)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2 || parts.at(0).size() != 10 || parts.at(1).size() != 8)
        return false;
    const QString &d = parts.at(0);
    const QString &t = parts.at(1);
    bool ok[6] = {};
    const QDate date(d.midRef(0, 4).toInt(&ok[0]), d.midRef(5, 2).toInt(&ok[1]), d.midRef(8, 2).toInt(&ok[2]));
    const QTime time(t.midRef(0, 2).toInt(&ok[3]), t.midRef(3, 2).toInt(&ok[4]), t.midRef(6, 2).toInt(&ok[5]));
    // An impossible clock time ("10:20:70") must not pass: a date with an invalid time reads
    // as midnight. Trades before 1970 are no trades of this exchange.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || !date.isValid() || !time.isValid())
        return false;
    const QDateTime moment(date, time, Qt::UTC);
    if (!moment.isValid() || !cxfeed::isUsableTimeMs(moment.toMSecsSinceEpoch()))
        return false;
    *seconds = moment.toSecsSinceEpoch();
    return true;
}

} // namespace

PoloniexCandleDownloader::PoloniexCandleDownloader(QSharedPointer<kestal::Log> log, PoloniexQt *client,
                                                   const cxdata::PriceHistoryRequest &request, QObject *parent,
                                                   cxdata::Clock *clock)
    : cxdata::JsonStageDownloader(QStringLiteral("POLONIEX"), request, parent, clock), m_log(std::move(log)),
      m_client(client)
{
    connect(&m_trades, &QFutureWatcher<QVector<ExchangeCandle>>::finished, this, [this] {
        if (isFinishedEmitted())
            return;
        candles(Stage::Minute) = m_trades.result();
        assembleResponse();
    });
}

PoloniexCandleDownloader::~PoloniexCandleDownloader()
{
    m_trades.disconnect(this);
    m_trades.waitForFinished();
}

QVector<ExchangeCandle> PoloniexCandleDownloader::readCandles(const QJsonArray &rows)
{
    QVector<ExchangeCandle> candles;
    candles.reserve(rows.size());
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        ExchangeCandle candle;
        if (cxdata::candles::readCandle(row.value(QLatin1String("date")), 1000, row.value(QLatin1String("open")),
                                        row.value(QLatin1String("high")), row.value(QLatin1String("low")),
                                        row.value(QLatin1String("close")), row.value(QLatin1String("volume")), &candle))
            candles.append(candle);
    }
    return candles;
}

QVector<ExchangeCandle> PoloniexCandleDownloader::tradesToMinuteCandles(const QJsonArray &trades)
{
    QVector<ExchangeCandle> single;
    single.reserve(trades.size());
    for (const QJsonValue &value : trades) {
        const QJsonObject trade = value.toObject();
        qint64 seconds = 0;
        double rate = 0.0;
        double amount = 0.0;
        // A trade without a price would drag its minute down to 0; a negative amount would
        // take volume away.
        if (!tradeTime(trade.value(QLatin1String("date")).toString(), &seconds)
            || !cxfeed::readDecimal(trade.value(QLatin1String("rate")), &rate)
            || !cxfeed::readNonNegative(trade.value(QLatin1String("amount")), &amount))
            continue;
        single.append(ExchangeCandle{seconds * 1000, rate, rate, rate, rate, amount});
    }
    std::sort(single.begin(), single.end(),
              [](const ExchangeCandle &a, const ExchangeCandle &b) { return a.time < b.time; });
    QVector<ExchangeCandle> minutes;
    mergeIntoBars(minutes, single, DataIntervalType::Minute, 1);
    return minutes;
}

QDateTime PoloniexCandleDownloader::windowStartBefore(const QDateTime &end) const
{
    const cxdata::PriceHistoryRequest &r = request();
    const qint64 n = r.count >= 1 ? qint64(r.count) * mapping().multiplier : kDefaultBars;
    const QDateTime start = windowStart(unit(), count(), n, end);
    if (start.isValid())
        return start;
    // Weeks and months have no fixed length in the shared rule; the exchange needs a start
    // all the same, so count them on the calendar.
    if (unit() == DataIntervalType::Week)
        return end.addDays(-n * count() * 7);
    if (unit() == DataIntervalType::Month)
        return end.addMonths(-int(qMin<qint64>(n * count(), 1 << 20)));
    return start;
}

void PoloniexCandleDownloader::start()
{
    if (!prepareOrFinish(intervalcodes::poloniex()))
        return;
    const cxdata::PriceHistoryRequest &r = request();
    QDateTime start;
    QDateTime end;
    if (r.lastDate.isValid()) {
        const QDateTime window = windowStartBefore(r.lastDate);
        start = r.firstDate.isValid() && (!window.isValid() || window < r.firstDate) ? r.firstDate : window;
        end = r.lastDate;
    } else if (r.firstDate.isValid()) {
        start = r.firstDate;
    } else {
        start = windowStartBefore(now());
    }

    const qint64 period = mapping().code.toLongLong();
    if (period == 60) {
        // Trade history always reaches up to now, and needs no top-up.
        m_fromTrades = true;
        TradeHistoryRequest trades;
        trades.currencyPair = r.symbol;
        trades.start = start;
        std::optional<QNetworkRequest> networkRequest;
        if (m_client)
            networkRequest = m_client->createTradeHistoryRequest(trades);
        if (!networkRequest) {
            fail(RequestError, QStringLiteral("POLONIEX: createNetTradesRequest error"));
            assembleResponse();
            return;
        }
        fetch(Stage::Main, m_client->get(*networkRequest));
        return;
    }

    decideTopUp(cxdata::marketdata::intervalToSeconds(unit(), count()), kHourlyThresholdSeconds);
    ChartDataRequest main;
    main.currencyPair = r.symbol;
    main.start = start;
    main.end = end;
    main.period = period;
    sendChartData(Stage::Main, main);
}

void PoloniexCandleDownloader::sendChartData(Stage stage, const ChartDataRequest &chartData)
{
    m_sent = chartData;
    std::optional<QNetworkRequest> networkRequest;
    if (m_client)
        networkRequest = m_client->createChartDataRequest(chartData);
    fetch(stage, networkRequest ? m_client->get(*networkRequest) : nullptr);
}

void PoloniexCandleDownloader::onDocument(Stage stage, const QJsonDocument &document)
{
    if (m_fromTrades) {
        m_trades.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &tradesToMinuteCandles, document.array()));
        return;
    }
    candles(stage) = readCandles(document.array());
    // The first row of an answer is the requested start itself, off the exchange's grid:
    // it belongs to the bar that holds its time, not to a bar of its own.
    if (stage == Stage::Main && !resample())
        cxdata::candles::alignToBars(candles(stage), unit(), count());
    if (stage != Stage::Main || !needHourly()) {
        assembleResponse();
        return;
    }
    // One second early, so that the candle starting exactly at the newest bar is included.
    const QVector<ExchangeCandle> &main = candles(Stage::Main);
    ChartDataRequest topUp;
    topUp.currencyPair = m_sent.currencyPair;
    topUp.period = kTopUpPeriod;
    topUp.start = main.isEmpty() ? m_sent.start
                                 : QDateTime::fromMSecsSinceEpoch(main.constLast().time - 1000, Qt::UTC);
    sendChartData(Stage::Hourly, topUp);
}

void PoloniexCandleDownloader::cancelPending()
{
    JsonStageDownloader::cancelPending();
    // A bucketing still running finishes on its own; its result is no longer wanted.
    m_trades.disconnect(this);
}

} // namespace polo
