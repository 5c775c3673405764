#pragma once

// The broker serves history only in its own timeframes, so the history service often asks a
// finer base interval ("m1" for "m2", "H1" for "H4", ticks for "s5") and turns the answer back
// into bars of the interval the chart wanted. Both functions cut time into buckets on the New
// York trading schedule, drop the weekend closure unless weekends are wanted, begin at the first
// whole bucket and keep the still-forming newest one.
//
// The two tasks run them for the candle preparation: inline for short series, on the global
// thread pool for long ones, and report once by a signal.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QVector>

#include "marketdata/tacandles.h"

namespace corvexa {
namespace forexconnect {

// 0 when the first time lies on a bucket start, else the index of the first time at or after the
// end of the first time's bucket; -1 for no such time, an empty series or a code that does not
// parse. The times are ascending, so the search is a binary one.
int firstWholeBarIndex(const QVector<double> &times, const QString &code);

// Base bars merged into bars of the code: the first bar's open, the highest high, the lowest
// low, the last close and the summed volume per bucket; bar time = bucket start.
TACandles resampleCandles(const TACandles &candles, const QString &code, bool includeWeekends);

// Ticks (the chosen price in close) into bars of the code. Each bar opens at the previous
// bucket's last tick and its high and low include that price; volume counts the ticks. The
// first bucket needs the tick before it, so a series that begins on a bucket start leaves that
// bucket out.
TACandles resampleTicks(const TACandles &ticks, const QString &code, bool includeWeekends);

// One run of one resampling function: at once below 100 entries, else on the global thread
// pool; requestFinished then finished(), exactly once.
class ResampleTask : public QObject
{
    Q_OBJECT

public:
    using Resampler = TACandles (*)(const TACandles &, const QString &, bool);

    // Series this long or longer are resampled on the pool.
    static constexpr int kPoolThreshold = 100;

signals:
    void requestFinished(TACandles samples);
    void finished();

public slots:
    void run(TACandles samples, QString resolution, bool includeWeekends);

private slots:
    void onFinished();

protected:
    ResampleTask(Resampler resampler, QObject *parent);

private:
    QFutureWatcher<TACandles> m_watcher;
    Resampler m_resampler;
};

class ResampleCandlesTask : public ResampleTask
{
    Q_OBJECT

public:
    explicit ResampleCandlesTask(QObject *parent = nullptr) : ResampleTask(&resampleCandles, parent) {}
};

class ResampleTicksTask : public ResampleTask
{
    Q_OBJECT

public:
    explicit ResampleTicksTask(QObject *parent = nullptr) : ResampleTask(&resampleTicks, parent) {}
};

} // namespace forexconnect
} // namespace corvexa
