#include "studies/talib/talibtail.h"

#include <cstring>
#include <vector>

#include <ta_libc.h>

namespace {

// TA-Lib's own zero test of RSI's denominator and its period-to-factor rule of the
// exponential averages, as its sources define them.
constexpr double kTaEpsilon = 0.00000000000001;

bool taIsZero(double v)
{
    return -kTaEpsilon < v && v < kTaEpsilon;
}

double periodToK(int period)
{
    return 2.0 / double(period + 1);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// How many of MACD's last bars priming checks step by step against TA-Lib's values.
constexpr int kMacdCheckedBars = 64;

} // namespace

TaLibTail::Kind TaLibTail::kindOf(const QString &function)
{
    if (function == QLatin1String("SMA"))
        return Kind::Sma;
    if (function == QLatin1String("RSI"))
        return Kind::Rsi;
    if (function == QLatin1String("MACD"))
        return Kind::Macd;
    return Kind::None;
}

void TaLibTail::reset()
{
    m_kind = Kind::None;
}

bool TaLibTail::prime(Kind kind, const QVector<int> &options, int lookback, const double *input, int size,
                      const QVector<const QVector<double> *> &outputs, int outBegIdx)
{
    reset();
    // The state stands before the last bar, which must itself have a value, and so must the
    // bar before it: resuming writes both when a bar is appended.
    if (kind == Kind::None || !input || outBegIdx != lookback || size - 2 < outBegIdx)
        return false;
    const int outputCount = kind == Kind::Macd ? 3 : 1;
    if (outputs.size() != outputCount)
        return false;
    for (const QVector<double> *output : outputs) {
        if (!output || output->size() < size - outBegIdx)
            return false;
    }
    const auto shown = [&](int i, int bar) { return outputs.at(i)->at(bar - outBegIdx); };

    // Built in a copy: nothing is primed unless every check passes.
    TaLibTail t;
    t.m_kind = kind;
    t.m_lookback = lookback;
    t.m_compatibility = int(TA_GetCompatibility());
    t.m_outBegIdx = outBegIdx;
    const int last = size - 1;

    switch (kind) {
    case Kind::Sma: {
        if (options.size() != 1 || options.at(0) < 2 || lookback != options.at(0) - 1)
            return false;
        t.m_period = options.at(0);
        // The running sum of TA-Lib's loop: the first period-1 bars, then one in and one out
        // per bar.
        double total = 0.0;
        for (int i = 0; i < lookback; ++i)
            total += input[i];
        t.m_total = total;
        t.m_trailing = 0;
        t.m_next = lookback;
        for (int bar = lookback; bar < last; ++bar) {
            t.step(input[bar], input);
            if (!sameBits(t.m_lastValues[0], shown(0, bar)))
                return false;
        }
        break;
    }
    case Kind::Rsi: {
        if (options.size() != 1 || options.at(0) < 2 || TA_GetCompatibility() != TA_COMPATIBILITY_DEFAULT
            || lookback < options.at(0))
            return false;
        const int period = options.at(0);
        t.m_period = period;
        // Wilder's first averages are the plain means of the gains and losses over bars 1 to
        // period; every later bar is a smoothing step, shown from the lookback on.
        double gain = 0.0;
        double loss = 0.0;
        double previous = input[0];
        for (int i = 1; i <= period; ++i) {
            const double value = input[i];
            const double change = value - previous;
            previous = value;
            if (change < 0)
                loss -= change;
            else
                gain += change;
        }
        loss /= period;
        gain /= period;
        t.m_gain = gain;
        t.m_loss = loss;
        t.m_previous = previous;
        t.m_next = period + 1;
        if (period == lookback && !sameBits(t.rsiValue(), shown(0, period)))
            return false;
        for (int bar = period + 1; bar < last; ++bar) {
            t.step(input[bar], input);
            if (bar >= outBegIdx && !sameBits(t.m_lastValues[0], shown(0, bar)))
                return false;
        }
        break;
    }
    case Kind::Macd: {
        if (options.size() != 3)
            return false;
        int fast = options.at(0);
        int slow = options.at(1);
        const int signal = options.at(2);
        if (slow < fast)
            std::swap(fast, slow);
        if (fast < 2 || signal < 1)
            return false;
        t.m_k1 = periodToK(slow);
        t.m_k2 = periodToK(fast);
        t.m_kSignal = periodToK(signal);
        // MACD keeps its two averages inside; TA-Lib's EMA, started where MACD starts them,
        // gives them bar for bar.
        const int start = TA_EMA_Lookback(slow);
        if (start < 0 || start > last - kMacdCheckedBars - 1 || lookback != start + TA_EMA_Lookback(signal)
            || outBegIdx < start + 1)
            return false;
        const int count = last - start;
        std::vector<double> slowAverage(size_t(count), 0.0);
        std::vector<double> fastAverage(size_t(count), 0.0);
        int begin = 0;
        int written = 0;
        if (TA_EMA(start, last - 1, input, slow, &begin, &written, slowAverage.data()) != TA_SUCCESS
            || begin != start || written != count)
            return false;
        if (TA_EMA(start, last - 1, input, fast, &begin, &written, fastAverage.data()) != TA_SUCCESS
            || begin != start || written != count)
            return false;
        // Resume from the averages kMacdCheckedBars bars back and check every step.
        const int from = last - kMacdCheckedBars;
        if (from - 1 < outBegIdx)
            return false;
        t.m_slow = slowAverage[size_t(from - 1 - start)];
        t.m_fast = fastAverage[size_t(from - 1 - start)];
        t.m_signal = shown(1, from - 1);
        t.m_next = from;
        for (int bar = from; bar < last; ++bar) {
            t.step(input[bar], input);
            if (!sameBits(t.m_slow, slowAverage[size_t(bar - start)])
                || !sameBits(t.m_fast, fastAverage[size_t(bar - start)]))
                return false;
            for (int i = 0; i < 3; ++i) {
                if (!sameBits(t.m_lastValues[i], shown(i, bar)))
                    return false;
            }
        }
        break;
    }
    case Kind::None:
        return false;
    }

    // The last bar itself, from the state before it.
    TaLibTail probe = t;
    probe.step(input[last], input);
    for (int i = 0; i < outputCount; ++i) {
        if (!sameBits(probe.m_lastValues[i], shown(i, last)))
            return false;
    }
    *this = t;
    return true;
}

bool TaLibTail::resume(int lookback, const double *input, int size, const QVector<QVector<double> *> &outputs,
                       int *outCount)
{
    if (!isPrimed() || !input || lookback != m_lookback || int(TA_GetCompatibility()) != m_compatibility
        || (size != m_next + 1 && size != m_next + 2))
        return false;
    const int outputCount = m_kind == Kind::Macd ? 3 : 1;
    if (outputs.size() != outputCount)
        return false;
    for (QVector<double> *output : outputs) {
        if (!output)
            return false;
    }
    const int count = size - m_outBegIdx;
    for (QVector<double> *output : outputs)
        output->resize(count);
    // The bar a new one followed is final now: it joins the state.
    const int last = size - 1;
    while (m_next < last) {
        const int bar = m_next;
        step(input[bar], input);
        for (int i = 0; i < outputCount; ++i)
            (*outputs.at(i))[bar - m_outBegIdx] = m_lastValues[i];
    }
    TaLibTail probe = *this;
    probe.step(input[last], input);
    for (int i = 0; i < outputCount; ++i)
        (*outputs.at(i))[last - m_outBegIdx] = probe.m_lastValues[i];
    *outCount = count;
    return true;
}

double TaLibTail::rsiValue() const
{
    const double sum = m_gain + m_loss;
    return taIsZero(sum) ? 0.0 : 100.0 * (m_gain / sum);
}

void TaLibTail::step(double value, const double *input)
{
    // Each branch is one pass of TA-Lib's loop for the function, in its order of operations.
    switch (m_kind) {
    case Kind::Sma: {
        m_total += value;
        const double sum = m_total;
        m_total -= input[m_trailing++];
        m_lastValues[0] = sum / m_period;
        break;
    }
    case Kind::Rsi: {
        const double change = value - m_previous;
        m_previous = value;
        m_loss *= (m_period - 1);
        m_gain *= (m_period - 1);
        if (change < 0)
            m_loss -= change;
        else
            m_gain += change;
        m_loss /= m_period;
        m_gain /= m_period;
        m_lastValues[0] = rsiValue();
        break;
    }
    case Kind::Macd: {
        m_slow = ((value - m_slow) * m_k1) + m_slow;
        m_fast = ((value - m_fast) * m_k2) + m_fast;
        const double macd = m_fast - m_slow;
        m_signal = ((macd - m_signal) * m_kSignal) + m_signal;
        m_lastValues[0] = macd;
        m_lastValues[1] = m_signal;
        m_lastValues[2] = macd - m_signal;
        break;
    }
    case Kind::None:
        break;
    }
    ++m_next;
}
