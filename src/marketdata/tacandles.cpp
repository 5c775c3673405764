#include "marketdata/tacandles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Column
{
    QVector<double> TACandles::*series;
    double TACandle::*field;
};

const Column kColumns[] = {
    {&TACandles::open, &TACandle::open},
    {&TACandles::high, &TACandle::high},
    {&TACandles::low, &TACandle::low},
    {&TACandles::close, &TACandle::close},
    {&TACandles::volume, &TACandle::volume},
    {&TACandles::openInterest, &TACandle::openInterest},
    {&TACandles::timestamp, &TACandle::timestamp},
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Number of bars every column really holds.
int commonSize(const TACandles &s)
{
    int n = s.open.size();
    for (const Column &c : kColumns)
        n = std::min(n, (s.*c.series).size());
    return n;
}

// Writers position by index in all seven columns; a column edited to another length from
// outside would make them read or write past its end.
void equalizeColumns(TACandles &s)
{
    const int n = commonSize(s);
    for (const Column &c : kColumns) {
        QVector<double> &v = s.*c.series;
        if (v.size() != n)
            v.resize(n);
    }
}

// Halves go towards +infinity (-0.5 gives 0). floor(x + 0.5) would round the largest
// double below 0.5 up to 1.
double roundHalfUp(double x)
{
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1.0 : f;
}

int clampToInt(double x)
{
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(x);
}

double barSpacing(const double *ts)
{
    return std::max(ts[2] - ts[1], ts[3] - ts[2]);
}

// First index in [from, n) whose time is not less than t. Galloping keeps a merge of a few
// bars into a long series logarithmic per bar while a dense merge stays linear overall.
int lowerBoundFrom(const double *ts, int from, int n, double t)
{
    if (from >= n || !(ts[from] < t))
        return from;
    int below = from; // ts[below] < t
    qint64 step = 1;
    qint64 probe = qint64(from) + 1;
    while (probe < n && ts[probe] < t) {
        below = int(probe);
        step *= 2;
        probe = below + step;
    }
    const int end = int(std::min<qint64>(probe, n));
    return int(std::lower_bound(ts + below + 1, ts + end, t) - ts);
}

// The result of a merge past the bars that stay in place, as runs of the series' own bars
// and runs of incoming bars (new ones, or ones replacing a bar of the same time).
struct MergePlan
{
    struct Segment
    {
        bool incoming;
        int start;
        int length;
    };

    int prefix = 0; // bars before this index are untouched
    int added = 0;  // incoming bars whose time the series did not have
    std::vector<Segment> segments;

    void addOwn(int start, int length) { segments.push_back({false, start, length}); }

    void addIncoming(int index)
    {
        if (!segments.empty()) {
            Segment &last = segments.back();
            if (last.incoming && last.start + last.length == index) {
                ++last.length;
                return;
            }
        }
        segments.push_back({true, index, 1});
    }
};

// Incoming bars in [begin, end) of `in` are in non-decreasing time order without NaN; the
// series' own times `own` (n bars) are strictly ascending.
MergePlan planMerge(const double *own, int n, const double *in, int begin, int end)
{
    MergePlan plan;
    plan.prefix = int(std::lower_bound(own, own + n, in[begin]) - own);
    int i = plan.prefix;
    for (int j = begin; j < end;) {
        int last = j; // of several incoming bars of one time, the last one stays
        while (last + 1 < end && in[last + 1] == in[j])
            ++last;
        const double t = in[last];
        const int k = lowerBoundFrom(own, i, n, t);
        if (k > i)
            plan.addOwn(i, k - i);
        i = k;
        if (i < n && own[i] == t)
            ++i;
        else
            ++plan.added;
        plan.addIncoming(last);
        j = last + 1;
    }
    if (i < n)
        plan.addOwn(i, n - i);
    return plan;
}

int grownCapacity(int capacity, int total)
{
    if (capacity >= total)
        return capacity;
    const qint64 grown = qint64(capacity) + capacity / 2;
    const qint64 limit = std::numeric_limits<int>::max() / qint64(sizeof(double));
    return int(std::max<qint64>(total, std::min(grown, limit)));
}

// Same length: only replacements, written where the bits differ, so a column whose values
// did not change stays shared.
void applyReplacing(QVector<double> &v, const double *in, const MergePlan &plan)
{
    int w = plan.prefix;
    for (const MergePlan::Segment &s : plan.segments) {
        if (s.incoming) {
            for (int k = 0; k < s.length; ++k)
                TACandles::writeIfDifferent(v, w + k, in[s.start + k]);
        }
        w += s.length;
    }
}

void applyGrowing(QVector<double> &v, const double *in, const MergePlan &plan, int total)
{
    if (v.isDetached() && v.capacity() >= total) {
        // In place from the back: every own bar moves only towards the end, so nothing is
        // overwritten before it has been moved.
        v.resize(total);
        double *d = v.data();
        int w = total;
        for (auto it = plan.segments.crbegin(); it != plan.segments.crend(); ++it) {
            w -= it->length;
            if (it->incoming)
                std::copy_n(in + it->start, it->length, d + w);
            else if (w != it->start)
                std::copy_backward(d + it->start, d + it->start + it->length, d + w + it->length);
        }
        return;
    }
    // Shared or too small: build the result in one pass into a new block.
    QVector<double> out;
    out.reserve(grownCapacity(v.capacity(), total));
    out.resize(total);
    double *d = out.data();
    const double *own = v.constData();
    std::copy_n(own, plan.prefix, d);
    int w = plan.prefix;
    for (const MergePlan::Segment &s : plan.segments) {
        std::copy_n((s.incoming ? in : own) + s.start, s.length, d + w);
        w += s.length;
    }
    v = std::move(out);
}

// Bars of other with lo <= time <= hi, walked as the merges describe: leading bars below lo
// are skipped and the walk ends at the first bar above hi.
bool mergeLimited(TACandles &self, const TACandles &other, double lo, double hi)
{
    if (&other == &self) {
        const TACandles copy(other);
        return mergeLimited(self, copy, lo, hi);
    }
    equalizeColumns(self);

    const int m = commonSize(other);
    const double *in = other.timestamp.constData();
    int begin = 0;
    while (begin < m && in[begin] < lo)
        ++begin;
    int end = begin;
    bool ordered = true;
    bool strictlyAscending = true;
    while (end < m && !(in[end] > hi)) {
        if (std::isnan(in[end]) || (end > begin && in[end] < in[end - 1]))
            ordered = false;
        else if (end > begin && in[end] == in[end - 1])
            strictlyAscending = false;
        ++end;
    }
    if (begin == end)
        return true;

    // A whole answer in time order into an empty series is taken as it stands: its columns
    // are shared, not copied (a million bars are 56 MB, and copying them touches as many new
    // pages), and whichever side writes first copies only the column it changes.
    if (self.isEmpty() && ordered && strictlyAscending && begin == 0 && end == m
        && std::all_of(std::begin(kColumns), std::end(kColumns),
                       [&other, m](const Column &c) { return (other.*c.series).size() == m; })) {
        for (const Column &c : kColumns)
            self.*c.series = other.*c.series;
        return true;
    }

    if (!ordered) {
        // Not worth a fast path: follow the definition bar by bar.
        bool allAtEnd = true;
        for (int k = begin; k < end; ++k) {
            if (!self.insert(other.value(k)))
                allAtEnd = false;
        }
        return allAtEnd;
    }

    const int n = self.size();
    const bool allAtEnd = strictlyAscending && (n == 0 || in[begin] > self.timestamp.at(n - 1));
    const MergePlan plan = planMerge(self.timestamp.constData(), n, in, begin, end);
    for (const Column &c : kColumns) {
        const double *source = (other.*c.series).constData();
        if (plan.added == 0)
            applyReplacing(self.*c.series, source, plan);
        else
            applyGrowing(self.*c.series, source, plan, n + plan.added);
    }
    return allAtEnd;
}

} // namespace

bool TACandle::operator==(const TACandle &other) const
{
    return open == other.open && high == other.high && low == other.low && close == other.close
           && volume == other.volume && openInterest == other.openInterest
           && timestamp == other.timestamp;
}

void TACandles::clear()
{
    for (const Column &c : kColumns)
        (this->*c.series).clear();
}

void TACandles::reserve(int n)
{
    for (const Column &c : kColumns)
        (this->*c.series).reserve(n);
}

TACandle TACandles::value(int index) const
{
    TACandle bar;
    if (index < 0 || index >= commonSize(*this))
        return bar;
    for (const Column &c : kColumns)
        bar.*c.field = (this->*c.series).at(index);
    return bar;
}

void TACandles::append(const TACandle &bar)
{
    for (const Column &c : kColumns)
        (this->*c.series).append(bar.*c.field);
}

bool TACandles::insert(const TACandle &bar)
{
    equalizeColumns(*this);
    const int n = size();
    const double *ts = timestamp.constData();
    const int pos = int(std::lower_bound(ts, ts + n, bar.timestamp) - ts);
    if (pos < n && ts[pos] == bar.timestamp) {
        for (const Column &c : kColumns)
            TACandles::writeIfDifferent(this->*c.series, pos, bar.*c.field);
        return false;
    }
    for (const Column &c : kColumns)
        (this->*c.series).insert(pos, bar.*c.field);
    return pos == n;
}

void TACandles::remove(int index)
{
    equalizeColumns(*this);
    if (index < 0 || index >= size())
        return;
    for (const Column &c : kColumns)
        (this->*c.series).remove(index);
}

void TACandles::removeRange(int index, int n)
{
    equalizeColumns(*this);
    if (index < 0 || index >= size() || n <= 0)
        return;
    n = std::min(n, size() - index);
    for (const Column &c : kColumns)
        (this->*c.series).remove(index, n);
}

bool TACandles::merge(const TACandles &other)
{
    return mergeLimited(*this, other, -kInf, kInf);
}

bool TACandles::mergeUntil(const TACandles &other, double t)
{
    return mergeLimited(*this, other, -kInf, t);
}

bool TACandles::mergeFrom(const TACandles &other, double t)
{
    return mergeLimited(*this, other, t, kInf);
}

bool TACandles::mergeBetween(const TACandles &other, double t1, double t2)
{
    return mergeLimited(*this, other, t1, t2);
}

bool TACandles::columnsAligned() const
{
    const int n = open.size();
    for (const Column &c : kColumns) {
        if ((this->*c.series).size() != n)
            return false;
    }
    return true;
}

bool TACandles::holds(const QVector<double> &column, int index, double value)
{
    const double current = column.at(index);
    return std::memcmp(&current, &value, sizeof(double)) == 0;
}

bool TACandles::writeIfDifferent(QVector<double> &column, int index, double value)
{
    if (holds(column, index, value))
        return false;
    column[index] = value;
    return true;
}

bool TACandles::copyLastBar(const TACandles &other)
{
    const int n = size();
    if (n == 0 || other.size() != n || !columnsAligned() || !other.columnsAligned())
        return false;
    bool written = false;
    for (const Column &c : kColumns)
        written = writeIfDifferent(this->*c.series, n - 1, (other.*c.series).at(n - 1)) || written;
    return written;
}

bool TACandles::containsTime(double t) const
{
    const int n = std::min(size(), timestamp.size());
    return n > 0 && timestamp.at(0) <= t && t <= timestamp.at(n - 1);
}

double TACandles::timeAt(int index) const
{
    const int n = std::min(size(), timestamp.size());
    if (index >= 0 && index < n)
        return timestamp.at(index);
    if (n < 4)
        return 0.0;
    // The first bars give the spacing for both ends, so the times of the empty space stay
    // put while new bars arrive at the end.
    const double *ts = timestamp.constData();
    const double spacing = barSpacing(ts);
    if (index < 0)
        return ts[0] + double(index) * spacing;
    return ts[n - 1] + double(qint64(index) - (n - 1)) * spacing;
}

int TACandles::indexOf(double t, bool extrapolate) const
{
    const int n = std::min(size(), timestamp.size());
    if (n < 2 || std::isnan(t))
        return -1;
    const double *ts = timestamp.constData();
    if (!(t < ts[0])) {
        const int pos = int(std::lower_bound(ts, ts + n, t) - ts);
        if (pos < n)
            return pos;
    }
    if (!extrapolate || n < 4)
        return -1;
    const double spacing = barSpacing(ts);
    // Bars appended out of order can leave no usable spacing; dividing by it would give
    // no index at all.
    if (!(spacing > 0.0) || std::isinf(spacing))
        return -1;
    if (t < ts[0])
        return clampToInt(roundHalfUp((t - ts[0]) / spacing));
    return clampToInt(double(n - 1) + roundHalfUp((t - ts[n - 1]) / spacing));
}

bool TACandles::operator==(const TACandles &other) const
{
    for (const Column &c : kColumns) {
        if (this->*c.series != other.*c.series)
            return false;
    }
    return true;
}
