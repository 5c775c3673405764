#pragma once

// The one container of price bars: seven parallel, implicitly shared series. Charts address
// bars by index (0 = oldest) and map indices to times and back through it, also beyond
// both ends of the data.

#include <QMetaType>
#include <QVector>

struct TACandle
{
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double openInterest = 0.0;
    double timestamp = 0.0; // bar open time, ms since the epoch (UTC)

    bool operator==(const TACandle &other) const;
    bool operator!=(const TACandle &other) const { return !(*this == other); }
};

// Bars are kept in strictly ascending time as long as they enter through insert() and the
// merges; append() trusts the caller. Copies are cheap: the vectors are implicitly shared
// and a writer detaches only the vectors whose contents it really changes.
//
// The vectors are public so that plotting code can hand them around without copying. Code
// that edits them directly must keep the seven lengths equal; the writers below repair a
// mismatch by cutting every vector to the shortest one rather than reading past an end.
class TACandles
{
public:
    QVector<double> open;
    QVector<double> high;
    QVector<double> low;
    QVector<double> close;
    QVector<double> volume;
    QVector<double> openInterest;
    QVector<double> timestamp;

    int size() const { return open.size(); }
    bool isEmpty() const { return open.isEmpty(); }
    void clear();
    void reserve(int n);

    // A default bar when the index is out of range.
    TACandle value(int index) const;
    void append(const TACandle &bar);
    // Puts the bar at its time; a bar of the same time is overwritten. True when the bar
    // went to the end.
    bool insert(const TACandle &bar);
    // Out-of-range indices are ignored; a range is cut at the last bar.
    void remove(int index);
    void removeRange(int index, int n);

    // Each merge gives the same series and result as inserting the selected bars of other
    // one by one, in its order (so among incoming bars of one time the last wins), and is
    // true when every one of those inserts went to the end. Other is expected in time
    // order: its walk skips leading bars below the lower limit and stops at the first bar
    // beyond the upper one. Bars are never removed.
    bool merge(const TACandles &other);
    bool mergeUntil(const TACandles &other, double t);
    bool mergeFrom(const TACandles &other, double t);
    bool mergeBetween(const TACandles &other, double t1, double t2);

    // Whether all seven columns have the same length, as the writers below need.
    bool columnsAligned() const;
    // The one rule for in-place writes: the value is stored unless the column already holds
    // exactly its bits. An equal value (a NaN included) detaches no shared column; a zero
    // of the other sign is written. True when it wrote.
    static bool writeIfDifferent(QVector<double> &column, int index, double value);
    // Whether the column holds exactly these bits at the index (the rule's test).
    static bool holds(const QVector<double> &column, int index, double value);
    // Copies other's last bar into this series' last bar, value by value by the rule above.
    // Both must have the same number of bars in every column; otherwise nothing is written.
    // True when a value was written.
    bool copyLastBar(const TACandles &other);

    bool containsTime(double t) const;
    // Outside the series the time is extrapolated from the spacing of its first bars
    // (0 with fewer than 4 bars).
    double timeAt(int index) const;
    // -1 with fewer than 2 bars, or when t lies outside and cannot be extrapolated. A time
    // between two bars gives the later bar.
    int indexOf(double t, bool extrapolate) const;

    bool operator==(const TACandles &other) const;
    bool operator!=(const TACandles &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(TACandles)
