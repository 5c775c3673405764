#include "broker/session/brokerresampling.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "broker/session/brokertimeframes.h"

namespace corvexa {
namespace forexconnect {

namespace {

// The bucket of a moment, reusing the last one while the moments stay inside it: a series of
// a million base bars then parses the code and converts zones once per bucket, not per bar.
class BucketFinder
{
public:
    explicit BucketFinder(const QString &code) : m_code(code) {}

    bool find(qint64 t, qint64 *start)
    {
        if (!m_known || t < m_start || t >= m_end) {
            m_known = fxcmBarPeriod(t, &m_start, &m_end, m_code);
            if (!m_known)
                return false;
        }
        *start = m_start;
        return true;
    }

private:
    const QString &m_code;
    bool m_known = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

// Whether a moment lies in the weekend closure. The closure is made of whole trading days
// (those named Saturday and Sunday), so one test per trading day answers for every moment in it.
class WeekendFilter
{
public:
    explicit WeekendFilter(bool includeWeekends) : m_includeWeekends(includeWeekends) {}

    bool skips(qint64 t)
    {
        if (m_includeWeekends)
            return false;
        if (m_known && t >= m_dayStart && t < m_dayEnd)
            return m_weekend;
        m_weekend = adjustForWeekend(t, kBrokerDayStartOffset, kBrokerDayStartFlag);
        m_known = fxcmBarPeriod(t, &m_dayStart, &m_dayEnd, m_tradingDay);
        return m_weekend;
    }

private:
    const QString m_tradingDay = QStringLiteral("D1");
    bool m_includeWeekends;
    bool m_known = false;
    bool m_weekend = false;
    qint64 m_dayStart = 0;
    qint64 m_dayEnd = 0;
};

// The bar of the bucket being filled; start 0 is "before the first bucket".
struct OpenBucket
{
    qint64 start = 0;
    double open = 0.0, high = 0.0, low = 0.0, close = 0.0, volume = 0.0;

    void appendTo(TACandles &out) const
    {
        out.append(TACandle{open, high, low, close, volume, 0.0, double(start)});
    }
    // The newest, possibly still forming bucket ends every result.
    void appendLastTo(TACandles &out) const
    {
        if (start != 0 && (out.isEmpty() || out.timestamp.last() != double(start)))
            appendTo(out);
    }
};

// Walks the entries from the first whole bucket and calls merge(bucket, index) for an entry of
// the open bucket, or begin(bucket, index, closedOne) for the first entry of a new bucket, after
// the bucket before (when there was one: closedOne) went to the result.
template <class Merge, class Begin>
TACandles walkBuckets(const TACandles &series, const QString &code, bool includeWeekends, TACandles out,
                      Merge merge, Begin begin)
{
    const int first = firstWholeBarIndex(series.timestamp, code);
    if (first < 0)
        return TACandles();
    BucketFinder buckets(code);
    WeekendFilter weekends(includeWeekends);
    OpenBucket bucket;
    const int n = series.size();
    for (int i = first; i < n; ++i) {
        const auto t = static_cast<qint64>(series.timestamp[i]);
        qint64 start = 0;
        if (!buckets.find(t, &start) || weekends.skips(t))
            continue;
        if (start == bucket.start) {
            merge(bucket, i);
            continue;
        }
        const bool closedOne = bucket.start != 0;
        if (closedOne)
            bucket.appendTo(out);
        bucket.start = start;
        begin(bucket, i, closedOne);
    }
    bucket.appendLastTo(out);
    return out;
}

} // namespace

int firstWholeBarIndex(const QVector<double> &times, const QString &code)
{
    if (times.isEmpty())
        return -1;
    const auto t0 = static_cast<qint64>(times.first());
    qint64 start = 0;
    qint64 end = 0;
    if (!fxcmBarPeriod(t0, &start, &end, code))
        return -1;
    if (t0 == start)
        return 0;
    const auto found = std::lower_bound(times.cbegin(), times.cend(), double(end));
    return found == times.cend() ? -1 : int(found - times.cbegin());
}

TACandles resampleCandles(const TACandles &candles, const QString &code, bool includeWeekends)
{
    if (candles.isEmpty())
        return TACandles();
    return walkBuckets(
        candles, code, includeWeekends, TACandles(),
        [&](OpenBucket &bucket, int i) {
            bucket.high = std::max(bucket.high, candles.high[i]);
            bucket.low = std::min(bucket.low, candles.low[i]);
            bucket.volume += candles.volume[i];
            bucket.close = candles.close[i];
        },
        [&](OpenBucket &bucket, int i, bool) {
            bucket.open = candles.open[i];
            bucket.high = candles.high[i];
            bucket.low = candles.low[i];
            bucket.volume = candles.volume[i];
            bucket.close = candles.close[i];
        });
}

TACandles resampleTicks(const TACandles &ticks, const QString &code, bool includeWeekends)
{
    if (ticks.isEmpty())
        return TACandles();
    const int first = firstWholeBarIndex(ticks.timestamp, code);
    if (first < 0)
        return TACandles();
    // The price that opens the next bucket: the last tick of the bucket before.
    double opening = 0.0;
    TACandles out;
    if (first > 0) {
        opening = ticks.close[first - 1];
        out.append(TACandle{opening, opening, opening, opening, 1.0, 0.0, 0.0});
    }
    out = walkBuckets(
        ticks, code, includeWeekends, out,
        [&](OpenBucket &bucket, int i) {
            const double price = ticks.close[i];
            bucket.close = price;
            bucket.high = std::max(bucket.high, price);
            bucket.low = std::min(bucket.low, price);
            bucket.volume += 1.0;
        },
        [&](OpenBucket &bucket, int i, bool closedOne) {
            // The last tick of the bucket just closed opens this one.
            if (closedOne)
                opening = bucket.close;
            const double price = ticks.close[i];
            bucket.open = opening;
            bucket.high = std::max(opening, price);
            bucket.low = std::min(opening, price);
            bucket.close = price;
            bucket.volume = 1.0;
        });
    // Either the placeholder that carried the opening price, or a first bucket that had none.
    if (!out.isEmpty())
        out.remove(0);
    return out;
}

ResampleTask::ResampleTask(Resampler resampler, QObject *parent) : QObject(parent), m_resampler(resampler)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ResampleTask::onFinished);
}

void ResampleTask::run(TACandles samples, QString resolution, bool includeWeekends)
{
    if (samples.size() >= kPoolThreshold) {
        m_watcher.setFuture(QtConcurrent::run(m_resampler, samples, resolution, includeWeekends));
        return;
    }
    emit requestFinished(m_resampler(samples, resolution, includeWeekends));
    emit finished();
}

void ResampleTask::onFinished()
{
    emit requestFinished(m_watcher.result());
    emit finished();
}

} // namespace forexconnect
} // namespace corvexa
