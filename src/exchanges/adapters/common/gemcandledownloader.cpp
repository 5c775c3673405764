/*
 * Fetches price candles in up to three stages, main, hourly and minute, each started only after
 * the one before it has been decoded. A stage goes from send() to onReply(), then through a parser
 * task to onParsed(), which stores the candles and either sends the next stage or assembles the
 * bars. The stage and its query travel along in the callbacks, while m_reply and m_task remember
 * what is outstanding so that cancelPending() can stop it. A failure at any stage is recorded with
 * fail() and still ends in assembleResponse().
 */
#include "exchanges/adapters/common/gemcandledownloader.h"

#include <QNetworkReply>

#include "exchanges/clients/cryptowatch/futurenetworkreply.h"
#include "exchanges/clients/cryptowatch/ohlcparsertask.h"

namespace gemq {
namespace {

const QString kSource = QStringLiteral("CRYPTOWATCH");

// Above this main period the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 28800;

// The result is used twice: as the period a follow-up asks for and as the key under which
// onParsed() looks up the answer. Both must come from here, or the rows would not be found.
int stagePeriod(cxdata::StagedCandleDownloader::Stage stage, int mainPeriod)
{
    switch (stage) {
    case cxdata::StagedCandleDownloader::Stage::Hourly:
        return 3600;
    case cxdata::StagedCandleDownloader::Stage::Minute:
        return 60;
    default:
        return mainPeriod;
    }
}

// Cryptowatch stamps a candle with its close; the bars are keyed by their start.
QVector<GdaxCandle> plainConversion(const QVector<cwch::OhlcCandle> &rows, int period)
{
    // No window is applied here, unlike in mainConversion(). An hourly row closing at 7200 becomes
    // the bar that starts at 3600.
    QVector<GdaxCandle> candles;
    candles.reserve(rows.size());
    for (const cwch::OhlcCandle &row : rows)
        candles.append(GdaxCandle{row.closeTime - period, row.low, row.high, row.open, row.close, row.volume});
    return candles;
}

} // namespace

GemCandleDownloader::GemCandleDownloader(cwch::CryptowatchQt *client, const QString &exchange, const QString &pair,
                                         const cxdata::PriceHistoryRequest &request, QObject *parent)
    : cxdata::StagedCandleDownloader(request, parent), m_client(client), m_exchange(exchange), m_pair(pair)
{
}

GemCandleDownloader::~GemCandleDownloader()
{
    // Must be called from this destructor: once the base destructor runs, the virtual call would
    // no longer reach this override, and the two pointers would be gone.
    cancelPending();
}

void GemCandleDownloader::run()
{
    if (!markStarted())
        return;
    const QString unsupported = kSource + QStringLiteral(": Unsuported interval: ") + request().interval;
    if (!prepare(kSource, intervalcodes::cryptowatch(), {unsupported, unsupported})) {
        emitFinishedLater();
        return;
    }
    // Cryptowatch codes are lengths in seconds, so the text converts directly. The threshold is
    // compared with the fetched period, not with the bar asked for: an eight-hour bar is built
    // from two 14400-second candles, so 14400 is what counts.
    m_period = mapping().code.toInt();
    decideTopUp(m_period, kHourlyThresholdSeconds);

    cwch::OhlcRequest query;
    query.pair = m_pair;
    query.exchange = m_exchange;
    query.before = request().lastDate;
    query.after = request().firstDate;
    query.periods = {m_period};
    send(Stage::Main, query);
}

void GemCandleDownloader::cancelPending()
{
    // Deleting the wrapper aborts its network reply.
    delete m_reply.data();
    // Both members are QPointers, so an object that is already gone reads as null and is skipped.
    // Disconnecting first keeps an abandoned decode from reporting to onParsed().
    if (m_task) {
        m_task->disconnect(this);
        m_task->deleteLater();
    }
}

void GemCandleDownloader::send(Stage stage, const cwch::OhlcRequest &query)
{
    cwch::FutureNetworkReply *reply = m_client->get(m_client->createOhlcRequest(query));
    m_reply = reply;
    // The query is captured by value because sendFollowUp() derives the next stage's query from
    // it.
    connect(reply, &cwch::FutureNetworkReply::finished, this,
            [this, stage, query, reply] { onReply(stage, query, reply); });
}

void GemCandleDownloader::onReply(Stage stage, const cwch::OhlcRequest &query, cwch::FutureNetworkReply *reply)
{
    // Deletion is deferred because this runs inside the reply's own signal and its body is still
    // read below. Clearing m_reply keeps a later cancelPending() from deleting the same reply.
    reply->deleteLater();
    m_reply.clear();
    if (isFinishedEmitted())
        return;
    QNetworkReply *networkReply = reply->networkReply();
    if (!networkReply) {
        fail(RequestError, kSource + QStringLiteral(" ERROR: Net2: Unknown"));
        assembleResponse();
        return;
    }
    if (networkReply->error() != QNetworkReply::NoError) {
        fail(RequestError, kSource + QStringLiteral(" ERROR: Net: ") + networkReply->errorString());
        assembleResponse();
        return;
    }
    auto *task = new cwch::OhlcParserTask();
    m_task = task;
    // Connected before parsing starts, so the result cannot arrive unheard. The task has no
    // parent; onParsed() or cancelPending() disposes of it.
    connect(task, &cwch::OhlcParserTask::finished, this, [this, stage, query, task] { onParsed(stage, query, task); });
    task->startParsing(networkReply->readAll());
}

void GemCandleDownloader::onParsed(Stage stage, const cwch::OhlcRequest &query, cwch::OhlcParserTask *task)
{
    task->deleteLater();
    m_task.clear();
    if (isFinishedEmitted())
        return;

    const cwch::OhlcParsedResult result = task->result();
    const int period = stagePeriod(stage, m_period);
    const auto rows = result.constFind(period);
    // A missing period fails the whole download, even on a follow-up when the main candles are
    // already stored. A period that is present with no rows is no failure and leaves an empty
    // list.
    if (rows == result.constEnd()) {
        QString text = kSource + QStringLiteral(": Unsuported interval [2]: ") + request().interval;
        if (stage == Stage::Main)
            text += QStringLiteral(", period ") + QString::number(m_period);
        fail(IntervalError, text);
        assembleResponse();
        return;
    }

    // Stays null for the minute stage, so the dereference below relies on nextStage() returning
    // nothing after Minute.
    const QVector<GdaxCandle> *stored = nullptr;
    switch (stage) {
    case Stage::Main:
        m_mainCandles = mainConversion(*rows);
        stored = &m_mainCandles;
        break;
    case Stage::Hourly:
        m_hourlyCandles = plainConversion(*rows, period);
        stored = &m_hourlyCandles;
        break;
    case Stage::Minute:
        m_minuteCandles = plainConversion(*rows, period);
        break;
    }

    if (const std::optional<Stage> next = nextStage(stage))
        sendFollowUp(*next, query, *stored);
    else
        assembleResponse();
}

void GemCandleDownloader::sendFollowUp(Stage stage, const cwch::OhlcRequest &previous,
                                       const QVector<GdaxCandle> &justStored)
{
    // Pair, exchange and end date carry over from the previous stage. With a newest stored candle
    // at 7200 the new start is 7199; with nothing stored the previous start is kept.
    cwch::OhlcRequest query = previous;
    query.periods = {stagePeriod(stage, m_period)};
    // One second early, so that the candle that starts exactly there is in the answer.
    if (!justStored.isEmpty())
        query.after = QDateTime::fromSecsSinceEpoch(justStored.constLast().time - 1, Qt::UTC);
    send(stage, query);
}

// Trims the rows to the requested window. Rows must be in ascending time order, since the last one
// is taken as the newest and the loop stops at the first one past the end.
QVector<GdaxCandle> GemCandleDownloader::mainConversion(const QVector<cwch::OhlcCandle> &rows) const
{
    const cxdata::PriceHistoryRequest &r = request();
    // Zero stands for a missing bound here and in the tests below.
    const qint64 from = r.firstDate.isValid() ? r.firstDate.toMSecsSinceEpoch() : 0;
    const qint64 to = r.lastDate.isValid() ? r.lastDate.toMSecsSinceEpoch() : 0;
    // Widened to 64 bits before multiplying. This counts fetched candles, not bars: 10 bars of two
    // candles each give 20.
    const qint64 n = qint64(mapping().multiplier) * r.count;
    const qint64 period = m_period;

    // Without a first date the window is the wanted number of periods back from the end.
    qint64 lowerBound = from;
    // With an end date, 20 candles of 14400 seconds reach back 288000 seconds. Without one, the
    // start of the newest row is the anchor and is kept as well: for n = 3, 60-second candles and
    // a newest start of 600, the bound is 420, which keeps 420, 480, 540 and 600.
    if (from == 0 && n >= 1) {
        if (r.lastDate.isValid())
            lowerBound = r.lastDate.addSecs(-n * period).toMSecsSinceEpoch();
        else if (!rows.isEmpty())
            lowerBound = (rows.constLast().closeTime - period) * 1000 - n * period * 1000;
    }

    QVector<GdaxCandle> candles;
    candles.reserve(rows.size());
    for (const cwch::OhlcCandle &row : rows) {
        const qint64 start = row.closeTime - period;
        if (lowerBound != 0 && start * 1000 < lowerBound)
            continue;
        // The end is exclusive: a candle that starts exactly at the last date is left out.
        if (to != 0 && start * 1000 >= to)
            break;
        candles.append(GdaxCandle{start, row.low, row.high, row.open, row.close, row.volume});
    }
    return candles;
}

void GemCandleDownloader::assembleResponse()
{
    assemble(m_mainCandles, m_hourlyCandles, m_minuteCandles, cxdata::marketdata::QuoteDelayStatus::Delayed);
}

} // namespace gemq
