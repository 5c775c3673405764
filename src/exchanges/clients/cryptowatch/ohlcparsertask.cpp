/*
 * Decodes an OHLC answer off the caller's thread. startParsing() hands a copy of the body to
 * parse() on the pool, and the watcher brings the end back to setFinished(). parse() walks the
 * periods and passes their rows to toCandle(), which accepts or refuses a row as a whole. The
 * accessors read the outcome from the future, blocking if they are called early.
 */
#include "exchanges/clients/cryptowatch/ohlcparsertask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>


#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/common/resturl.h"

namespace cwch {
namespace {

// A row is close time, open, high, low, close and volume, then the quote volume, which
// older answers and the shortest rows leave out: the first six make the candle.
constexpr int kCandleEntries = 6;
constexpr int kQuoteVolumeEntry = 6;

bool toCandle(const QJsonValue &value, OhlcCandle *candle)
{
    if (!value.isArray())
        return false;
    const QJsonArray row = value.toArray();
    if (row.size() < kCandleEntries)
        return false;
    for (int i = 0; i < kCandleEntries; ++i) {
        if (!row.at(i).isDouble())
            return false;
    }
    qint64 closeMs = 0;
    if (!cxfeed::readTimeMs(row.at(0), 1000, &closeMs))
        return false;

    OhlcCandle c;
    c.closeTime = closeMs / 1000;
    c.open = row.at(1).toDouble();
    c.high = row.at(2).toDouble();
    c.low = row.at(3).toDouble();
    c.close = row.at(4).toDouble();
    c.volume = row.at(5).toDouble();
    if (row.size() > kQuoteVolumeEntry && row.at(kQuoteVolumeEntry).isDouble()) {
        c.hasQuoteVolume = true;
        c.quoteVolume = row.at(kQuoteVolumeEntry).toDouble();
    }
    // An unfilled or inconsistent row would draw a spike to zero or a bar outside its range.
    if (c.close == 0.0)
        return false;
    // Equal prices pass, so a flat bar is kept; low 9, high 12, open 10, close 13 is refused
    // because the close lies above the high.
    if (!(c.low <= c.open && c.open <= c.high && c.low <= c.close && c.close <= c.high))
        return false;
    *candle = c;
    return true;
}

} // namespace

OhlcParserTask::OhlcParserTask(QObject *parent) : QObject(parent)
{
    // A member object without a parent would stay behind if the task were moved to another thread.
    m_watcher.setParent(this);
    connect(&m_watcher, &QFutureWatcher<OhlcParseOutcome>::finished, this, &OhlcParserTask::setFinished);
}

OhlcParserTask::~OhlcParserTask() = default;

void OhlcParserTask::startParsing(const QByteArray &body)
{
    m_body = body;
    // parse() is static and works on its own copy of the bytes, so a decode may outlast the task.
    // The watcher was connected in the constructor, so even a very quick decode is announced.
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &OhlcParserTask::parse, QByteArray(body)));
}

OhlcParseOutcome OhlcParserTask::parse(const QByteArray &body)
{
    OhlcParseOutcome outcome;

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        outcome.error = QStringLiteral("invalid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return outcome;
    }

    // A top-level array gives an empty object here and so ends in the error branch below.
    const QJsonObject root = document.object();
    const QJsonValue resultValue = root.value(QLatin1String("result"));
    if (!resultValue.isObject()) {
        // Cryptowatch names its refusals in "error"; anything else is shown as it came.
        const QJsonValue error = root.value(QLatin1String("error"));
        // UTF-8 takes at most four bytes a character, so this cut leaves enough text for the limit
        // without converting a huge body.
        const QString detail = error.isString()
                                   ? error.toString()
                                   : QString::fromUtf8(body.left(cxrest::kMaxRemoteTextLength * 4));
        outcome.error = cxrest::cutRemoteText(QStringLiteral("no OHLC result in the answer: ") + detail);
        return outcome;
    }

    const QJsonObject result = resultValue.toObject();
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        bool ok = false;
        const int period = it.key().toInt(&ok, 10);
        if (!ok)
            continue;
        // Creates the entry even if no row survives. Keys such as 60 and 060 convert to the same
        // number and share one list.
        QVector<OhlcCandle> &candles = outcome.candles[period];
        // A period whose rows are not a list keeps its (empty) entry; the list counts as dropped.
        if (!it.value().isArray()) {
            ++outcome.droppedRows;
            continue;
        }
        const QJsonArray rows = it.value().toArray();
        candles.reserve(rows.size());
        for (const QJsonValue &row : rows) {
            OhlcCandle candle;
            if (toCandle(row, &candle))
                candles.append(candle);
            else
                ++outcome.droppedRows;
        }
    }
    return outcome;
}

OhlcParseOutcome OhlcParserTask::outcome() const
{
    QFuture<OhlcParseOutcome> future = m_watcher.future();
    future.waitForFinished();
    // Before startParsing() the watcher holds a default future, which counts as finished and has
    // no result.
    if (future.resultCount() < 1)
        return OhlcParseOutcome();
    return future.result();
}

OhlcParsedResult OhlcParserTask::result() const
{
    return outcome().candles;
}

QString OhlcParserTask::errorString() const
{
    return outcome().error;
}

int OhlcParserTask::droppedRowCount() const
{
    return outcome().droppedRows;
}

void OhlcParserTask::setFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

} // namespace cwch
