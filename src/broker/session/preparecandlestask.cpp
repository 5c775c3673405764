/*
 * Runs one conversion as a chain of steps that meet in converted: a short answer gets there
 * directly from run, a long one through the future watcher and onFinished. From there the series
 * goes straight to report or through a resampling task first. The request id, options and last bar
 * values wait in members meanwhile, so a second run before finished would overwrite what the first
 * still has to report.
 */
#include "broker/session/preparecandlestask.h"

#include <QtConcurrent/QtConcurrentRun>

#include "broker/session/brokerdates.h"
#include "broker/session/brokerresampling.h"

namespace corvexa {
namespace forexconnect {

namespace {

double barTime(IO2GMarketDataSnapshotResponseReader *reader, int row)
{
    return double(oleTimeToMSecs(reader->getDate(row)));
}

// pick would treat an unlisted value as Mid, so convertRows asks here first and such a side ends
// in an empty series.
bool knownSide(HistoricalOffer::Price side)
{
    return side == HistoricalOffer::Bid || side == HistoricalOffer::Ask || side == HistoricalOffer::Mid;
}

double pick(HistoricalOffer::Price side, double bid, double ask)
{
    switch (side) {
    case HistoricalOffer::Bid:
        return bid;
    case HistoricalOffer::Ask:
        return ask;
    case HistoricalOffer::Mid:
        break;
    }
    // Mid leaves the switch and is averaged here: bid 1.1000 and ask 1.1002 give 1.1001.
    return (bid + ask) * 0.5;
}

} // namespace

namespace {

// One bar per row, in the reader's order, for a known side; an empty series otherwise.
template <class RowToBar>
TACandles convertRows(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, RowToBar rowToBar)
{
    TACandles samples;
    if (!reader || !knownSide(side))
        return samples;
    const int n = reader->size();
    samples.reserve(n);
    for (int row = 0; row < n; ++row)
        samples.append(rowToBar(row));
    return samples;
}

} // namespace

TACandles snapshotBarsToCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side)
{
    // For Mid each price is averaged by itself: bid high 1.2010 and ask high 1.2014 give 1.2012,
    // which the mid price need not have reached, as the two highs may fall at different moments.
    return convertRows(reader, side, [&](int row) {
        return TACandle{pick(side, reader->getBidOpen(row), reader->getAskOpen(row)),
                        pick(side, reader->getBidHigh(row), reader->getAskHigh(row)),
                        pick(side, reader->getBidLow(row), reader->getAskLow(row)),
                        pick(side, reader->getBidClose(row), reader->getAskClose(row)),
                        double(reader->getVolume(row)), 0.0, barTime(reader, row)};
    });
}

TACandles snapshotTicksToCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side)
{
    return convertRows(reader, side, [&](int row) {
        const double bid = reader->getBid(row);
        const double ask = reader->getAsk(row);
        // With bid 1.1000 and ask 1.1002 high is below low, so code that expects high >= low must
        // not read tick samples as bars.
        return TACandle{0.0, bid, ask, pick(side, bid, ask), 0.0, 0.0, barTime(reader, row)};
    });
}

PrepareCandlesTask::PrepareCandlesTask(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &PrepareCandlesTask::onFinished);
}

void PrepareCandlesTask::run(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, QString reqId,
                             QString timeFrame, bool resample, bool includeWeekends)
{
    // A null reader counts as ticks, gives an empty series and so ends in requestFailed.
    m_isBar = reader && reader->isBar();
    m_timeFrame = timeFrame;
    m_resample = resample;
    m_includeWeekends = includeWeekends;
    m_requestId = reqId;
    // Without resampling, the inline path emits its signals before run returns, so receivers must
    // be connected by then.
    if (!reader || reader->size() < kPoolThreshold) {
        if (m_isBar)
            readLastBar(reader);
        converted(m_isBar ? snapshotBarsToCandles(reader, side) : snapshotTicksToCandles(reader, side));
        return;
    }
    // The pool function gets the bare pointer, so this reference keeps the reader alive until
    // onFinished drops it.
    m_reader = O2G2Ptr<IO2GMarketDataSnapshotResponseReader>::shared(reader);
    if (m_isBar) {
        readLastBar(reader);
        m_watcher.setFuture(QtConcurrent::run(&snapshotBarsToCandles, reader, side));
    } else {
        m_watcher.setFuture(QtConcurrent::run(&snapshotTicksToCandles, reader, side));
    }
}

void PrepareCandlesTask::readLastBar(IO2GMarketDataSnapshotResponseReader *reader)
{
    const double time = reader ? reader->getLastBarTime() : 0.0;
    // Below 1 (the first day of the OLE calendar) there is no last bar.
    m_lastBarTime = time >= 0.0 && time < 1.0 ? 0.0 : double(oleTimeToMSecs(time));
    m_lastBarVolume = reader ? reader->getLastBarVolume() : 0.0;
}

void PrepareCandlesTask::onFinished()
{
    m_reader.reset();
    converted(m_watcher.result());
}

void PrepareCandlesTask::converted(const TACandles &samples)
{
    if (!m_resample) {
        report(samples);
        return;
    }
    ResampleTask *task = m_isBar ? static_cast<ResampleTask *>(new ResampleCandlesTask)
                                 : static_cast<ResampleTask *>(new ResampleTicksTask);
    // Connected before run, so a result delivered inside run is not missed; the task has no parent
    // and deletes itself on its finished signal.
    connect(task, &ResampleTask::requestFinished, this, &PrepareCandlesTask::onResamplingFinished);
    connect(task, &ResampleTask::finished, task, &QObject::deleteLater);
    task->run(samples, m_timeFrame, m_includeWeekends);
}

void PrepareCandlesTask::onResamplingFinished(TACandles samples)
{
    report(samples);
}

void PrepareCandlesTask::report(const TACandles &samples)
{
    if (samples.isEmpty())
        emit requestFailed(m_requestId, 1);
    else
        emit requestFinished(m_requestId, samples, m_lastBarTime, m_lastBarVolume);
    emit finished();
}

} // namespace forexconnect
} // namespace corvexa
