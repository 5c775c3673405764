#include "broker/session/historicaloffer.h"

// How the history service prepares each answered chunk and pages on to the next older one.
// It is the half of the service that drives the candle preparation task, kept apart from the
// requests and replies so that the task, which reads the service's price sides, never sits in
// an include loop with it.

#include "broker/session/brokerdates.h"
#include "broker/session/preparecandlestask.h"

using namespace corvexa::forexconnect;

namespace {

// One hour in OLE days: how far an empty chunk steps the range's end back.
constexpr double kOneHour = 1.0 / 24.0;
// One millisecond in OLE days: how far a chunk that cannot get past the bars of its end's
// instant steps the end back (less would ask the same chunk again).
constexpr double kOneMillisecond = 1.0 / (24.0 * 3600.0 * 1000.0);

double barOle(double msecs)
{
    return dateTimeToOleTime(QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC));
}

} // namespace

bool HistoricalOfferRequest::isComplete() const
{
    // Within half a millisecond the end has reached the start (a coarser margin would drop the
    // ticks and bars of the range's first seconds).
    if (from != 0.0 && to != 0.0)
        return to - from < kOneMillisecond / 2;
    return count < 1;
}

// ---- Preparing and paging -------------------------------------------------------------------

void HistoricalOffer::parseCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side,
                                   QString reqId, QString timeFrame, bool resample, bool includeWeekends)
{
    auto *task = new PrepareCandlesTask;
    connect(task, &PrepareCandlesTask::requestFinished, this, &HistoricalOffer::parseCandledRequestFinished);
    connect(task, &PrepareCandlesTask::requestFailed, this, &HistoricalOffer::parseCandlesRequestFailed);
    connect(task, &PrepareCandlesTask::finished, task, &QObject::deleteLater);
    task->run(reader, side, reqId, timeFrame, resample, includeWeekends);
}

void HistoricalOffer::parseCandledRequestFinished(QString requestId, TACandles samples, double lastBarTime,
                                                  double lastBarVolume)
{
    fxc::HistoricalPriceResponse reply{requestId, samples, QString(), lastBarTime, lastBarVolume};
    const QPointer<HistoricalOfferRequest> record = m_pending.take(requestId);
    if (record) {
        // The previous chunk already delivered the bar at its oldest time.
        if (record->continuation && record->to != 0.0 && !reply.samples.isEmpty()
            && barOle(reply.samples.timestamp.last()) == record->to)
            reply.samples.remove(reply.samples.size() - 1);
        const int k = reply.samples.size();
        if (record->includeWeekends && k < record->rowLimit) {
            record->count = 0;
            record->to = 0.0;
        } else {
            // A range pages by dates: every chunk of it is a whole one. What is left of the count
            // would ask the broker for the one bar already delivered, read as "no bars" and step
            // an hour over bars the broker has.
            const bool range = record->from != 0.0;
            record->count = range ? 0 : qMax(0, record->count - k);
            const double previousTo = record->to;
            if (k != 0)
                record->to = barOle(reply.samples.timestamp.first());
            if (k == 0) {
                record->count = 0;
                if (record->to != 0.0) {
                    record->to -= kOneHour;
                    if (range)
                        setGap(&reply, qMax(record->to, record->from), previousTo, false);
                }
            } else if (record->to == previousTo) {
                record->count = 0;
                if (range) {
                    // More bars at this one instant than an answer holds: those not delivered
                    // are left out, and the reply says so.
                    record->to -= kOneMillisecond;
                    setGap(&reply, previousTo, previousTo, true);
                } else {
                    record->to -= kOneHour;
                }
            }
        }
        if (!record->isComplete())
            reply.continuationId = requestContinuation(record);
        discard(record);
    }
    emit requestFinished(reply);
}

void HistoricalOffer::setGap(fxc::HistoricalPriceResponse *reply, double fromOle, double toOle, bool skipped)
{
    reply->gapFrom = double(oleTimeToMSecs(fromOle));
    reply->gapTo = double(oleTimeToMSecs(toOle));
    reply->gapSkipped = skipped;
}

void HistoricalOffer::parseCandlesRequestFailed(QString requestId, int errorCode)
{
    const QPointer<HistoricalOfferRequest> record = m_pending.take(requestId);
    if (record && errorCode == 1 && !record->includeWeekends) {
        record->count = 0;
        const double previousTo = record->to;
        if (record->to != 0.0)
            record->to -= kOneHour;
        if (!record->isComplete()) {
            const QString continuationId = requestContinuation(record);
            if (!continuationId.isEmpty()) {
                fxc::HistoricalPriceResponse reply{requestId, TACandles(), continuationId, 0.0, 0.0};
                if (record->from != 0.0 && previousTo != 0.0)
                    setGap(&reply, record->to, previousTo, false);
                discard(record);
                emit requestFinished(reply);
                return;
            }
        }
    }
    discard(record);
    emit requestFailed(requestId,
                       errorCode == 1 ? QStringLiteral("No data found for specified range.") : QString());
}
