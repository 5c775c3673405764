#include "plot/movingaverages.h"

#include <algorithm>
#include <vector>

#include "marketdata/tacandles.h"

namespace {

// Window extremes by blocks of the window's length: within each block a running extreme
// from its start (forward) and one to its end (backward); a window either is one block or
// spans the tail of one block and the head of the next, so its extreme is that of one
// backward and one forward value. Branch-light passes whatever the period, done a chunk of
// windows at a time so that the two helper rows stay in the cache; the extreme of a window
// is one of its values, so the result is exact.
template <typename Better>
void windowExtreme(const double *values, int count, int period, int from, double *out, Better better)
{
    if (!values || !out || period < 1 || count <= 0)
        return;
    from = std::max(from, 0);
    if (from >= count)
        return;
    auto pick = [&better](double a, double b) { return better(b, a) ? b : a; };

    // Windows cut short by the start of the series: one running extreme from the first value.
    int i = from;
    if (i < period - 1) {
        double run = values[0];
        for (int j = 1; j < i; ++j)
            run = pick(run, values[j]);
        for (; i < count && i < period - 1; ++i) {
            if (i > 0)
                run = pick(run, values[i]);
            out[i - from] = run;
        }
    }
    if (i >= count)
        return;

    constexpr int kChunk = 4096;
    const int rowSize = std::min(kChunk, count - i) + period - 1;
    std::vector<double> forward(static_cast<size_t>(rowSize));
    std::vector<double> backward(static_cast<size_t>(rowSize));
    for (int chunk = i; chunk < count; chunk += kChunk) {
        // The windows ending at chunk .. chunkEnd - 1 cover values start .. chunkEnd - 1.
        const int chunkEnd = std::min(chunk + kChunk, count);
        const int start = chunk - period + 1;
        const int n = chunkEnd - start;
        const double *v = values + start;
        double *f = forward.data();
        double *bk = backward.data();
        for (int b = 0; b < n; b += period) {
            const int e = std::min(b + period, n);
            double run = v[b];
            f[b] = run;
            for (int j = b + 1; j < e; ++j) {
                run = pick(run, v[j]);
                f[j] = run;
            }
            run = v[e - 1];
            bk[e - 1] = run;
            for (int j = e - 2; j >= b; --j) {
                run = pick(run, v[j]);
                bk[j] = run;
            }
        }
        double *o = out + (start - from);
        for (int k = period - 1; k < n; ++k)
            o[k] = pick(bk[k - period + 1], f[k]);
    }
}

} // namespace

int prepareResult(QVector<double> *result, int count, int from)
{
    if (from <= 0 || result->isEmpty()) {
        // A full calculation over a result of the same length reuses its memory: a fresh
        // block of a million bars is 8 MB of new pages, each taking a fault on first touch,
        // and that cost a full recalculation many times the calculation itself.
        if (result->size() == count && result->isDetached())
            std::fill(result->begin(), result->end(), 0.0);
        else
            *result = QVector<double>(count);
        return 0;
    }
    from = std::min(from, result->size());
    if (result->size() != count)
        result->resize(count);
    return std::min(from, count);
}

int RecurrenceTail::resumeAt(int from, int first, int count) const
{
    const int start = std::max(0, count - kLength);
    if (from <= first || from > count || !holds(from - 1) || start < m_start)
        return first;
    return from;
}

void RecurrenceTail::begin(int resume, int count)
{
    const int start = std::max(0, count - kLength);
    QVector<double> values(count - start, 0.0);
    for (int i = start; i < std::min(resume, count); ++i) {
        if (holds(i))
            values[i - start] = at(i);
    }
    m_start = start;
    m_values = values;
}

void RecurrenceTail::clear()
{
    m_start = 0;
    m_values = QVector<double>();
}

void simpleMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from)
{
    const int count = values.size();
    if (period < 1 || count <= period) {
        *result = QVector<double>();
        return;
    }
    from = prepareResult(result, count, from);
    const double *v = values.constData();
    double *r = result->data();
    // Every window is summed afresh, newest value first, as one running sum would not be:
    // each value keeps exactly the rounding of its own window. A block of windows is summed
    // side by side (value k of every window, then value k + 1), which keeps that order per
    // window while the additions of different windows run independently.
    constexpr int kBlock = 256;
    double sums[kBlock];
    for (int b = std::max(from, period); b < count; b += kBlock) {
        const int m = std::min(kBlock, count - b);
        std::fill(sums, sums + m, 0.0);
        for (int k = 0; k < period; ++k) {
            const double *src = v + b - k;
            for (int t = 0; t < m; ++t)
                sums[t] += src[t];
        }
        for (int t = 0; t < m; ++t)
            r[b + t] = sums[t] / period;
    }
}

void exponentialMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from)
{
    const int count = values.size();
    if (period < 1 || count <= period) {
        *result = QVector<double>();
        return;
    }
    from = prepareResult(result, count, from);
    const double *v = values.constData();
    double *r = result->data();
    if (from <= period) {
        double sum = 0.0;
        for (int j = 0; j < period; ++j)
            sum += v[j];
        r[period] = sum / period;
        from = period + 1;
    }
    const double alpha = 2.0 / (period + 1.0);
    for (int i = from; i < count; ++i)
        r[i] = (v[i] - r[i - 1]) * alpha + r[i - 1];
}

void movingAverageFrom(const QVector<double> &values, int period, int type, QVector<double> *result, int from)
{
    switch (type) {
    case 0:
        simpleMovingAverageFrom(values, period, result, from);
        break;
    case 1:
        exponentialMovingAverageFrom(values, period, result, from);
        break;
    default:
        *result = QVector<double>();
        break;
    }
}

QVector<double> simpleMovingAverage(const QVector<double> &values, int period)
{
    QVector<double> result;
    simpleMovingAverageFrom(values, period, &result, 0);
    return result;
}

QVector<double> exponentialMovingAverage(const QVector<double> &values, int period)
{
    QVector<double> result;
    exponentialMovingAverageFrom(values, period, &result, 0);
    return result;
}

QVector<double> movingAverage(const QVector<double> &values, int period, int type)
{
    QVector<double> result;
    movingAverageFrom(values, period, type, &result, 0);
    return result;
}

QVector<double> movingAverageOf(const TACandles &candles, int period, int type, int source)
{
    switch (source) {
    case 1:
        return movingAverage(candles.open, period, type);
    case 2:
        return movingAverage(candles.high, period, type);
    case 3:
        return movingAverage(candles.low, period, type);
    default:
        return movingAverage(candles.close, period, type);
    }
}

void windowLowest(const double *values, int count, int period, int from, double *out)
{
    windowExtreme(values, count, period, from, out, [](double a, double b) { return a < b; });
}

void windowHighest(const double *values, int count, int period, int from, double *out)
{
    windowExtreme(values, count, period, from, out, [](double a, double b) { return a > b; });
}
