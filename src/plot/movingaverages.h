#pragma once

// The moving-average kernels of the built-in studies, and the window extremes some of them
// scan. Every result is aligned with its input (index 0 = oldest bar) with zeros where no
// value is computed yet.
//
// The averages keep their established alignment: the first value stands at index n, not
// n - 1, and the exponential average is seeded there with the mean of the first n values
// (values[n] itself never enters the seed). Saved studies and their users rely on these
// numbers, so they are kept exactly.
//
// Each kernel has an incremental form (...From) that brings an earlier result up to date for
// a series whose values before `from` are unchanged, recomputing only from `from` on. A
// full calculation is the same code with from = 0, so a live update of the last bar gives
// bit for bit the numbers of a full recalculation.

#include <QVector>

#include <algorithm>

class TACandles;

// Average of the last n values, summed afresh for each index (newest first). Empty when the
// series has n values or fewer, or n < 1.
QVector<double> simpleMovingAverage(const QVector<double> &values, int period);
// Seeded at index n with the mean of values[0..n-1], then r[i] = (v[i] - r[i-1]) * 2/(n+1)
// + r[i-1]. Empty when the series has n values or fewer, or n < 1.
QVector<double> exponentialMovingAverage(const QVector<double> &values, int period);
// Type 0 simple, 1 exponential; any other type gives an empty vector.
QVector<double> movingAverage(const QVector<double> &values, int period, int type);
// The average of the bars' closes (source 0 and unknown sources), opens (1), highs (2) or
// lows (3).
QVector<double> movingAverageOf(const TACandles &candles, int period, int type, int source);

// Incremental forms: *result holds the kernel's output for a series that agrees with
// `values` before index `from` (or is empty, or from <= 0: then everything is computed).
// *result should not be shared with anyone else, or the first write copies it.
void simpleMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from);
void exponentialMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from);
void movingAverageFrom(const QVector<double> &values, int period, int type, QVector<double> *result, int from);

// Sizes a result vector for `count` values, zeros in every new entry, and returns the first
// index a calculation has to redo: 0 with a fresh vector (from <= 0 or an empty result,
// which is then replaced rather than written, so a copy shared elsewhere is never copied),
// else `from` cut to the part the old result covered.
int prepareResult(QVector<double> *result, int count, int from);

// The last values of a running recurrence whose whole series no curve shows (the averages
// inside MACD, Wilder's averages inside RSI): a recalculation from bar `from` continues from
// the held value of bar from - 1 instead of keeping a second copy of every bar. The numbers
// are those of the whole-series calculation, as the same steps run on the same values.
class RecurrenceTail
{
public:
    static constexpr int kLength = 64;

    // `from` when a pass over `count` bars can continue there (from > first, the value of bar
    // from - 1 held, and every held bar of the new tail too), else `first`, where the
    // recurrence starts over.
    int resumeAt(int from, int first, int count) const;
    double at(int index) const { return m_values.at(index - m_start); }
    // Starts a pass over `count` bars that computes the bars from `resume` on: the held
    // values of the bars before it that stay in the tail are kept, the rest read 0.
    void begin(int resume, int count);
    void put(int index, double value)
    {
        if (index >= m_start)
            m_values[index - m_start] = value;
    }
    void clear();

private:
    bool holds(int index) const { return index >= m_start && index < m_start + m_values.size(); }

    int m_start = 0;
    QVector<double> m_values;
};

// The exponential average of exponentialMovingAverageFrom over values[0 .. count-1], run from
// bar `from` with its last values kept in *tail; each bar's value from the resumed bar on
// goes to out(index, value). Returns the first bar emitted (count when none is).
template <typename Emit>
int exponentialMovingAverageTail(const double *v, int count, int period, RecurrenceTail *tail, int from, Emit out)
{
    if (period < 1 || count <= period) {
        tail->clear();
        return count;
    }
    const int resume = tail->resumeAt(from, period, count);
    tail->begin(resume, count);
    double previous = 0.0;
    int next = resume;
    if (resume <= period) {
        double sum = 0.0;
        for (int j = 0; j < period; ++j)
            sum += v[j];
        previous = sum / period;
        tail->put(period, previous);
        out(period, previous);
        next = period + 1;
    } else {
        previous = tail->at(resume - 1);
    }
    const double alpha = 2.0 / (period + 1.0);
    for (int i = next; i < count; ++i) {
        previous = (v[i] - previous) * alpha + previous;
        tail->put(i, previous);
        out(i, previous);
    }
    return std::min(resume <= period ? period : resume, count);
}

// Window extremes of values[0 .. count-1]: out[i - from], for every i in [from, count), is the
// least (windowLowest) or greatest (windowHighest) of values[i - period + 1 .. i], or of
// values[0 .. i] while i < period - 1. Linear in the number of indexes plus one window,
// whatever the period. Values that are not numbers make their windows' extremes unspecified.
void windowLowest(const double *values, int count, int period, int from, double *out);
void windowHighest(const double *values, int count, int period, int from, double *out);
