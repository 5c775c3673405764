#pragma once

// Brings a TA-Lib function's outputs up to date after a change of the last bar, or one bar
// appended, without running it over all bars again.
//
// TA-Lib computes every value from the first bar on: SMA keeps a running sum, RSI Wilder's
// average gain and loss, MACD two exponential averages and its signal line, each carried
// from bar to bar, and TA-Lib cannot start from a saved state. Here that state, as it stands
// before the last bar, is rebuilt once after a full run, with the arithmetic of TA-Lib's own
// loop step for step (the exponential averages MACD keeps inside come from TA-Lib's EMA
// itself), and then carried on bar by bar. What is shown must stay exactly what a full run
// gives, so priming checks the rebuilt state against that run: every SMA and RSI value, and
// MACD's last 64 bars, must equal TA-Lib's bit for bit, or priming fails and the caller keeps
// running TA-Lib over all bars. The state depends on every bar before the last one: the
// caller resumes only when those are unchanged (a live tick) and primes again after any
// other change.

#include <QString>
#include <QVector>

class TaLibTail
{
public:
    enum class Kind { None, Sma, Rsi, Macd };

    // The kind that can be resumed for a TA-Lib function name; None for any other.
    static Kind kindOf(const QString &function);

    bool isPrimed() const { return m_kind != Kind::None; }
    // Forgets the state: the next resume fails until prime() succeeds again.
    void reset();

    // Rebuilds the state before the last of `size` bars of `input` from a full run's outputs
    // (output i's values of bars outBegIdx on), with the function's integer optional inputs in
    // TA-Lib's order and the lookback TA-Lib gave. False, and nothing primed, when the kind
    // is None, there are too few values to resume from, or the rebuilt state does not give
    // TA-Lib's values exactly.
    bool prime(Kind kind, const QVector<int> &options, int lookback, const double *input, int size,
               const QVector<const QVector<double> *> &outputs, int outBegIdx);

    // Carries the state over the bars before the last of `size` bars of `input` that it has
    // not yet taken in (at most one: the bar a new one followed) and writes the values of
    // those bars and of the last one into the outputs, which grow to `size` values. False,
    // with nothing written, unless primed for the same lookback and `size` is the primed
    // count of bars or one more. *outCount is then the number of values from outBegIdx.
    bool resume(int lookback, const double *input, int size, const QVector<QVector<double> *> &outputs,
                int *outCount);

    int outBegIdx() const { return m_outBegIdx; }

private:
    // Takes the next bar, of the given value, into the state (SMA drops its oldest bar from
    // `input`) and leaves that bar's values in m_lastValues.
    void step(double value, const double *input);
    double rsiValue() const;

    Kind m_kind = Kind::None;
    int m_lookback = 0;
    int m_compatibility = 0;
    int m_outBegIdx = 0;
    // Bars [0, m_next) are taken into the state.
    int m_next = 0;
    // SMA: the period; RSI: the period; MACD: fast and slow periods (fast <= slow), signal.
    int m_period = 0;
    double m_k1 = 0.0; // MACD: slow average's factor
    double m_k2 = 0.0; // MACD: fast average's factor
    double m_kSignal = 0.0;
    // SMA: the running sum before the next bar is added, and the bar it drops next.
    double m_total = 0.0;
    int m_trailing = 0;
    // RSI: Wilder's averages and the last price taken in.
    double m_gain = 0.0;
    double m_loss = 0.0;
    double m_previous = 0.0;
    // MACD: the slow and fast averages and the signal line after the last bar taken in.
    double m_slow = 0.0;
    double m_fast = 0.0;
    double m_signal = 0.0;
    // The values of the bar step() took last, one per output.
    double m_lastValues[3] = {0.0, 0.0, 0.0};
};
