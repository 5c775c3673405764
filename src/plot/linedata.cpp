/*
 * Translates the x of a plot into indexes of a value vector and answers samples, single values and
 * extremes from it. The base class works on value indexes and asks the virtual shownBegin(),
 * shownEnd() and offset() for the window; LineData supplies that window and subtracts offset()
 * from x before it calls the base. ReverseLineData only turns incoming vectors round and inherits
 * the rest. The visible range arrives through setRectOfInterest() and is turned into a vertical
 * extent when boundingRect() is asked for it.
 */
#include "plot/linedata.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

#include "marketdata/tacandles.h"
#include "plot/seriesindex.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QVector<double> reversed(const QVector<double> &v)
{
    // Sized beforehand, because reverse_copy writes into existing elements and appends nothing.
    QVector<double> r(v.size());
    std::reverse_copy(v.cbegin(), v.cend(), r.begin());
    return r;
}

// Index arithmetic of callers (x - offset and the like) must not overflow on extreme input.
int shifted(int index, int by)
{
    // The sum is formed in 64 bits, so INT_MAX plus 1 is clamped to INT_MAX instead of wrapping.
    const long long r = static_cast<long long>(index) + by;
    return int(std::clamp<long long>(r, INT_MIN, INT_MAX));
}

} // namespace

// AbstractLineData ------------------------------------------------------------------------

AbstractLineData::~AbstractLineData() = default;

// The negative width makes boundingRect() compute again. When it then finds no number in the
// visible range, this empty rectangle is what it returns, not the extent of earlier values.
void AbstractLineData::invalidateBoundingRect() const
{
    d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
}

int AbstractLineData::shownBegin() const
{
    return 0;
}

int AbstractLineData::shownEnd() const
{
    return m_values.size();
}

// NaN is skipped, infinities count. The outputs stay untouched when the result is false.
bool AbstractLineData::extremes(int first, int end, double *lowest, double *highest) const
{
    first = std::max(first, shownBegin());
    end = std::min(end, shownEnd());
    bool found = false;
    double lo = 0.0;
    double hi = 0.0;
    const double *v = m_values.constData();
    for (int i = first; i < end; ++i) {
        const double x = v[i];
        if (std::isnan(x))
            continue;
        if (!found) {
            // The first number seeds both bounds, so the initial 0 never enters the result: 5 and
            // 7 give 5 to 7.
            lo = hi = x;
            found = true;
        } else {
            // Strict comparisons keep the first of equal extremes.
            if (x < lo)
                lo = x;
            if (x > hi)
                hi = x;
        }
    }
    if (found) {
        *lowest = lo;
        *highest = hi;
    }
    return found;
}

// The rectangle carries the visible values' vertical extent. Its horizontal sides are
// stored the wrong way round (left = end, right = first), so its width is negative: the
// library then leaves the time axis alone when it auto-scales, and the rectangle is rebuilt
// on every request, which costs only the visible values.
QRectF AbstractLineData::boundingRect() const
{
    if (d_boundingRect.width() < 0.0 && size() != 0) {
        // Visible x 100 and 150 with an offset() of 20 become indexes 80 and 130, stored as left
        // 130 and right 80, a width of -50.
        const int first = std::max(shifted(m_firstVisible, -offset()), 0);
        const int end = std::min(shifted(m_lastVisible, -offset()), shownEnd());
        double lo = 0.0;
        double hi = 0.0;
        if (first < end && extremes(first, end, &lo, &hi))
            d_boundingRect.setCoords(end, lo, first, hi);
    }
    return d_boundingRect;
}

void AbstractLineData::setRectOfInterest(const QRectF &rect)
{
    const int first = seriesindex::roundHalfUp(rect.left());
    const int last = seriesindex::roundHalfUp(rect.right());
    if (first == m_firstVisible && last == m_lastVisible)
        return;
    m_firstVisible = first;
    m_lastVisible = last;
    invalidateBoundingRect();
}

double AbstractLineData::timeAt(int index) const
{
    // setValues() leaves the times alone, so they can be shorter than the values; an index without
    // a time gives 0.
    if (index < 0 || index >= m_times.size())
        return 0.0;
    return m_times.at(index);
}

QVariantMap AbstractLineData::valueMap(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= m_values.size())
        return map;
    map.insert(QStringLiteral("value"), m_values.at(index));
    if (index > 0 && index < m_times.size())
        map.insert(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(qint64(timeAt(index)), Qt::LocalTime));
    return map;
}

double AbstractLineData::valueAt(int index) const
{
    if (index < 0 || index >= m_values.size())
        return kNaN;
    return m_values.at(index);
}

double AbstractLineData::maximum(int first, int end) const
{
    double lo = 0.0;
    double hi = 0.0;
    // A 0 can be a real maximum or mean that no number was found; only extremes() tells the two
    // apart.
    return extremes(first, end, &lo, &hi) ? hi : 0.0;
}

double AbstractLineData::minimum(int first, int end) const
{
    double lo = 0.0;
    double hi = 0.0;
    return extremes(first, end, &lo, &hi) ? lo : 0.0;
}

QPair<double, double> AbstractLineData::valueRange(int first, int end) const
{
    double lo = 0.0;
    double hi = 0.0;
    if (!extremes(first, end, &lo, &hi))
        return qMakePair(0.0, 0.0);
    return qMakePair(lo, hi);
}

int AbstractLineData::offset() const
{
    return 0;
}

// LineData --------------------------------------------------------------------------------

LineData::LineData() = default;

LineData::LineData(const QVector<double> &values, int offset, int endIndex)
    : m_offset(offset), m_end(endIndex)
{
    m_values = values;
}

LineData::~LineData() = default;

int LineData::shownBegin() const
{
    return std::min(m_start, m_values.size());
}

// An end index past the values would make samples read beyond them: the window stops at the
// last value.
int LineData::shownEnd() const
{
    const int n = m_values.size();
    // A negative end, such as the default -1, sets no limit, while an end of 0 shows nothing.
    return m_end < 0 ? n : std::min(m_end, n);
}

size_t LineData::size() const
{
    if (m_values.isEmpty())
        return 0;
    // Subtracted as signed numbers: ten values with a start of 12 give -2, which a direct cast to
    // size_t would turn into a huge count.
    const int count = shownEnd() - m_start;
    return count > 0 ? size_t(count) : 0;
}

QPointF LineData::sample(size_t i) const
{
    // The caller keeps i below size(). With offset 30 and start 26, sample 2 lies at x 32 and
    // shows values[28].
    return QPointF(double(i) + m_offset, m_values.at(m_start + int(i)));
}

double LineData::timeAt(int index) const
{
    return AbstractLineData::timeAt(shifted(index, m_start));
}

void LineData::setSamples(const TACandles &candles)
{
    invalidateBoundingRect();
    // Shares the storage of the closes; while this line holds them, a write to the caller's vector
    // makes Qt copy it first.
    m_values = candles.close;
    m_times = candles.timestamp;
}

void LineData::setValues(const QVector<double> &values)
{
    invalidateBoundingRect();
    m_values = values;
}

// Only the shown window holds values the study computed: what lies before the start (the
// warm-up of an average, stored as a placeholder) or past the end is no value at all.
QVariantMap LineData::valueMap(int x) const
{
    const int a = shifted(x, -offset());
    if (a < shownBegin() || a >= shownEnd())
        return QVariantMap();
    return AbstractLineData::valueMap(a);
}

double LineData::valueAt(int x) const
{
    // With offset and start both 26, offset() is 0: x 25 falls before the window and gives NaN, x
    // 26 gives values[26].
    const int a = shifted(x, -offset());
    if (a < shownBegin() || a >= shownEnd())
        return kNaN;
    return AbstractLineData::valueAt(a);
}

double LineData::maximum(int firstX, int endX) const
{
    // No clipping is needed here, since extremes() cuts the range to the shown window.
    return AbstractLineData::maximum(shifted(firstX, -offset()), shifted(endX, -offset()));
}

double LineData::minimum(int firstX, int endX) const
{
    return AbstractLineData::minimum(shifted(firstX, -offset()), shifted(endX, -offset()));
}

QPair<double, double> LineData::valueRange(int firstX, int endX) const
{
    return AbstractLineData::valueRange(shifted(firstX, -offset()), shifted(endX, -offset()));
}

int LineData::offset() const
{
    // Takes the start back out, so that x minus offset() is a value index: offset 5 and start 2
    // give 3, and x 5 reads values[2], the first sample.
    return shifted(m_offset, -m_start);
}

void LineData::setOffset(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    invalidateBoundingRect();
}

// Leaves the sample offset alone: with offset 0 and start 2, values[2] is drawn at x 0 until
// setOffset(2) puts it back over its bar.
void LineData::setStartIndex(int start)
{
    start = std::max(start, 0);
    if (start == m_start)
        return;
    m_start = start;
    invalidateBoundingRect();
}

void LineData::setEndIndex(int end)
{
    if (end == m_end)
        return;
    m_end = end;
    invalidateBoundingRect();
}

// ReverseLineData -------------------------------------------------------------------------

ReverseLineData::ReverseLineData() = default;

// Offset and end index apply to the reversed order: {3, 2, 1} is stored as {1, 2, 3}, and an end
// of 2 hides the 3.
ReverseLineData::ReverseLineData(const QVector<double> &values, int offset, int endIndex)
    : LineData(reversed(values), offset, endIndex)
{
}

ReverseLineData::~ReverseLineData() = default;

void ReverseLineData::setSamples(const TACandles &candles)
{
    invalidateBoundingRect();
    m_values = reversed(candles.close);
    // Reversed together with the closes, so that equal indexes still mean the same bar.
    m_times = reversed(candles.timestamp);
}

void ReverseLineData::setValues(const QVector<double> &values)
{
    invalidateBoundingRect();
    // Each call reverses, so passing in what values() returned would flip the order back.
    m_values = reversed(values);
}
