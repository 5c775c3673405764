#include "marketdata/tradingschedule.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <algorithm>
#include <vector>

namespace cxdata {
namespace marketdata {

namespace {

constexpr qint64 kDayMs = 86400000;

// Beyond about 300,000 years from 1970 no zone offset is applied; it keeps every sum of a
// time and an offset far away from overflowing.
constexpr qint64 kConvertibleLimit = Q_INT64_C(10000000000000000);

bool convertible(qint64 time)
{
    return time > -kConvertibleLimit && time < kConvertibleLimit;
}

// Wall clock to UTC for any source of UTC offsets (milliseconds, by UTC instant).
//
// The offsets a day before and a day after the wall-clock time bracket any change near it.
// A reading valid under both is shown twice (fall back): the first occurrence wins, so
// that the mapping stays monotonic and a bar that starts there takes in both passes of the
// hour. A reading valid under neither lies in a skipped stretch (spring forward): it maps to
// the instant of the jump, found by bisection, which again keeps the mapping monotonic and
// lets a bar that ends inside the gap end exactly when the clocks jump.
template <typename OffsetAt>
qint64 wallClockToUtc(qint64 localTime, OffsetAt offsetAt)
{
    if (!convertible(localTime))
        return localTime;
    const qint64 before = offsetAt(localTime - kDayMs);
    const qint64 after = offsetAt(localTime + kDayMs);
    const qint64 underBefore = localTime - before;
    const qint64 underAfter = localTime - after;
    const bool validBefore = offsetAt(underBefore) == before;
    const bool validAfter = offsetAt(underAfter) == after;
    if (validBefore && validAfter)
        return std::min(underBefore, underAfter);
    if (validBefore)
        return underBefore;
    if (validAfter)
        return underAfter;
    if (before == after)
        return underBefore; // two changes within a day: no better reading than the plain one

    qint64 low = std::min(underBefore, underAfter);
    qint64 high = std::max(underBefore, underAfter);
    const qint64 lowOffset = offsetAt(low);
    if (offsetAt(high) == lowOffset)
        return high;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (offsetAt(middle) == lowOffset)
            low = middle;
        else
            high = middle;
    }
    return high;
}

qint64 zoneOffsetMs(const QTimeZone &zone, qint64 utcTime)
{
    if (!convertible(utcTime))
        return 0;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcTime, Qt::UTC);
    if (!at.isValid())
        return 0;
    return qint64(zone.offsetFromUtc(at)) * 1000;
}

qint64 utcMs(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

// The UTC offsets of one zone as a sorted table of transitions, so that a conversion is a
// binary search instead of a trip through the time-zone database (which allocates). The table
// covers 1900 to 2200; outside it the zone is asked directly.
class ZoneOffsets
{
public:
    explicit ZoneOffsets(const QTimeZone &zone);

    const QTimeZone &zone() const { return m_zone; }
    const QByteArray &id() const { return m_id; }

    qint64 offsetAt(qint64 utcTime) const;

    qint64 toLocal(qint64 utcTime) const
    {
        return convertible(utcTime) ? utcTime + offsetAt(utcTime) : utcTime;
    }

    qint64 toUtc(qint64 localTime) const
    {
        return wallClockToUtc(localTime, [this](qint64 t) { return offsetAt(t); });
    }

    qint64 periodStartToUtc(const BarPeriod &local, qint64 utcTime, qint64 offset) const;
    qint64 periodEndToUtc(const BarPeriod &local, qint64 utcTime, qint64 offset) const;

private:
    // Index of the last transition at or before utcTime, -1 when there is none.
    int lastTransitionAtOrBefore(qint64 utcTime) const;
    qint64 offsetBeforeTransition(int index) const
    {
        return index == 0 ? m_initialOffset : m_offsets[size_t(index - 1)];
    }

    QTimeZone m_zone;
    QByteArray m_id;
    bool m_fixed = true;
    qint64 m_fixedOffset = 0;
    qint64 m_tableStart = 0;
    qint64 m_tableEnd = 0;
    qint64 m_initialOffset = 0;
    std::vector<qint64> m_transitions; // UTC ms, ascending
    std::vector<qint64> m_offsets;     // ms in force from the matching transition on
};

ZoneOffsets::ZoneOffsets(const QTimeZone &zone)
    : m_zone(zone)
    , m_id(zone.id())
{
    m_tableStart = utcMs(1900);
    m_tableEnd = utcMs(2200);
    m_initialOffset = zoneOffsetMs(m_zone, m_tableStart);
    m_fixedOffset = m_initialOffset;
    if (!m_zone.hasTransitions())
        return;

    // Walk the transitions one by one: asking for a whole range stops where the zone file's
    // explicit table ends (2037), while the zone's rule goes on. At that seam the next
    // transition sometimes comes back invalid, so look again from a day later before
    // concluding the zone has no more changes.
    QDateTime cursor = QDateTime::fromMSecsSinceEpoch(m_tableStart, Qt::UTC);
    while (true) {
        QTimeZone::OffsetData next = m_zone.nextTransition(cursor);
        if (!next.atUtc.isValid())
            next = m_zone.nextTransition(cursor.addDays(1));
        if (!next.atUtc.isValid())
            break;
        const qint64 at = next.atUtc.toMSecsSinceEpoch();
        if (at >= m_tableEnd)
            break;
        if (!m_transitions.empty() && at <= m_transitions.back())
            break; // a zone backend going round in circles: keep what is sound
        m_transitions.push_back(at);
        m_offsets.push_back(qint64(next.offsetFromUtc) * 1000);
        cursor = next.atUtc;
    }
    if (!m_transitions.empty()) {
        m_fixed = false;
        m_initialOffset = zoneOffsetMs(m_zone, m_transitions.front() - 1);
    }
}

qint64 ZoneOffsets::offsetAt(qint64 utcTime) const
{
    if (m_fixed)
        return m_fixedOffset;
    if (utcTime < m_tableStart || utcTime >= m_tableEnd)
        return zoneOffsetMs(m_zone, utcTime);
    const int index = lastTransitionAtOrBefore(utcTime);
    return index < 0 ? m_initialOffset : m_offsets[size_t(index)];
}

int ZoneOffsets::lastTransitionAtOrBefore(qint64 utcTime) const
{
    const auto it = std::upper_bound(m_transitions.begin(), m_transitions.end(), utcTime);
    return int(it - m_transitions.begin()) - 1;
}

// The bar's start in UTC: the earliest instant from which the wall clock stays inside the
// bar all the way to utcTime. Walking back over transitions settles which pass of a
// repeated hour the start belongs to and clips a start that the clocks skipped.
qint64 ZoneOffsets::periodStartToUtc(const BarPeriod &local, qint64 utcTime, qint64 offset) const
{
    qint64 upper = utcTime;
    for (int guard = 0; guard < 16; ++guard) {
        const qint64 candidate = local.start - offset;
        const int index = m_fixed ? -1 : lastTransitionAtOrBefore(upper);
        if (index < 0 || m_transitions[size_t(index)] < candidate)
            return candidate;
        const qint64 transition = m_transitions[size_t(index)];
        const qint64 previousOffset = offsetBeforeTransition(index);
        if (!local.contains(transition - 1 + previousOffset))
            return transition;
        offset = previousOffset;
        upper = transition - 1;
    }
    return toUtc(local.start);
}

// The bar's end in UTC: the first instant after utcTime at which the wall clock leaves the
// bar.
qint64 ZoneOffsets::periodEndToUtc(const BarPeriod &local, qint64 utcTime, qint64 offset) const
{
    qint64 lower = utcTime;
    for (int guard = 0; guard < 16; ++guard) {
        const qint64 candidate = local.end - offset;
        const size_t index = m_fixed ? m_transitions.size()
                                     : size_t(lastTransitionAtOrBefore(lower) + 1);
        if (index >= m_transitions.size() || candidate < m_transitions[index])
            return candidate;
        const qint64 transition = m_transitions[index];
        const qint64 nextOffset = m_offsets[index];
        if (!local.contains(transition + nextOffset))
            return transition;
        offset = nextOffset;
        lower = transition;
    }
    return toUtc(local.end);
}

namespace {

// One offset table per zone id for the whole process, shared read-only. The cache is
// never freed: tables are small and stay valid until the very end of the program, even for
// schedules destroyed during static destruction.
std::shared_ptr<const ZoneOffsets> zoneOffsetsFor(const QTimeZone &requested,
                                                  const QByteArray &requestedId)
{
    static QMutex *const mutex = new QMutex;
    static auto *const cache = new QHash<QByteArray, std::shared_ptr<const ZoneOffsets>>;

    QMutexLocker locker(mutex);
    const QByteArray key = requestedId.isEmpty() ? requested.id() : requestedId;
    const auto found = cache->constFind(key);
    if (found != cache->constEnd())
        return found.value();

    QTimeZone zone = requestedId.isEmpty() ? requested : QTimeZone(requestedId);
    if (!zone.isValid())
        zone = QTimeZone(QByteArrayLiteral("UTC"));
    std::shared_ptr<const ZoneOffsets> offsets;
    const auto existing = cache->constFind(zone.id());
    if (existing != cache->constEnd())
        offsets = existing.value();
    else
        offsets = std::make_shared<const ZoneOffsets>(zone);
    cache->insert(zone.id(), offsets);
    cache->insert(key, offsets); // an empty key stands for the invalid zone, i.e. UTC
    return offsets;
}

} // namespace

TradingSchedule::TradingSchedule()
    : m_zone(zoneOffsetsFor(QTimeZone(), QByteArrayLiteral("America/New_York")))
{
}

TradingSchedule::TradingSchedule(const QTimeZone &zone, qint64 dayStartOffset, int weekStartDay)
    : m_zone(zoneOffsetsFor(zone, QByteArray()))
    , m_dayStartOffset(dayStartOffset)
{
    setWeekStartDay(weekStartDay);
}

TradingSchedule::TradingSchedule(const QByteArray &zoneId, qint64 dayStartOffset,
                                 int weekStartDay)
    : m_zone(zoneOffsetsFor(QTimeZone(), zoneId))
    , m_dayStartOffset(dayStartOffset)
{
    setWeekStartDay(weekStartDay);
}

QTimeZone TradingSchedule::zone() const
{
    return m_zone->zone();
}

QByteArray TradingSchedule::zoneId() const
{
    return m_zone->id();
}

void TradingSchedule::setZone(const QTimeZone &zone)
{
    m_zone = zoneOffsetsFor(zone, QByteArray());
}

void TradingSchedule::setZone(const QByteArray &zoneId)
{
    m_zone = zoneOffsetsFor(QTimeZone(), zoneId);
}

void TradingSchedule::setWeekStartDay(int day)
{
    m_weekStartDay = ((day % 7) + 7) % 7;
}

qint64 TradingSchedule::toExchangeTime(qint64 utcTime) const
{
    return m_zone->toLocal(utcTime);
}

qint64 TradingSchedule::fromExchangeTime(qint64 localTime) const
{
    return m_zone->toUtc(localTime);
}

bool TradingSchedule::operator==(const TradingSchedule &other) const
{
    return m_zone->id() == other.m_zone->id() && m_dayStartOffset == other.m_dayStartOffset
           && m_weekStartDay == other.m_weekStartDay;
}

BarPeriod getBarPeriod(qint64 utcTime, DataIntervalType unit, int count,
                       const TradingSchedule &schedule)
{
    if (!convertible(utcTime))
        return {};
    const ZoneOffsets &zone = *schedule.m_zone;
    const qint64 offset = zone.offsetAt(utcTime);
    const BarPeriod local = barPeriod(utcTime + offset, unit, count, schedule.m_dayStartOffset,
                                      schedule.m_weekStartDay);
    if (local.isNull())
        return {};
    return {zone.periodStartToUtc(local, utcTime, offset),
            zone.periodEndToUtc(local, utcTime, offset)};
}

qint64 getBarOpenTime(qint64 utcTime, DataIntervalType unit, int count,
                      const TradingSchedule &schedule)
{
    if (!convertible(utcTime))
        return 0;
    const ZoneOffsets &zone = *schedule.m_zone;
    const qint64 offset = zone.offsetAt(utcTime);
    const BarPeriod local = barPeriod(utcTime + offset, unit, count, schedule.m_dayStartOffset,
                                      schedule.m_weekStartDay);
    if (local.isNull())
        return 0;
    return zone.periodStartToUtc(local, utcTime, offset);
}

qint64 toExchangeTime(qint64 utcTime, const QTimeZone &zone)
{
    return convertible(utcTime) ? utcTime + zoneOffsetMs(zone, utcTime) : utcTime;
}

qint64 fromExchangeTime(qint64 localTime, const QTimeZone &zone)
{
    return wallClockToUtc(localTime, [&zone](qint64 t) { return zoneOffsetMs(zone, t); });
}

qint64 toExchangeTime(qint64 utcTime, const TradingSchedule &schedule)
{
    return schedule.toExchangeTime(utcTime);
}

qint64 fromExchangeTime(qint64 localTime, const TradingSchedule &schedule)
{
    return schedule.fromExchangeTime(localTime);
}

bool isWeekendTime(qint64 localTime, const TradingSchedule &schedule, qint64 *windowStart)
{
    return isWeekendTime(localTime, schedule.dayStartOffset(), windowStart);
}

namespace {

QVector<qint64> boundaries(qint64 utcStart, qint64 utcEnd, DataIntervalType unit,
                           const TradingSchedule &schedule)
{
    QVector<qint64> result;
    if (utcStart >= utcEnd)
        return result;
    const qint64 localEnd = schedule.toExchangeTime(utcEnd);
    BarPeriod period = barPeriod(schedule.toExchangeTime(utcStart), unit, 1,
                                 schedule.dayStartOffset(), schedule.weekStartDay());
    if (period.isNull())
        return result;
    result.append(schedule.fromExchangeTime(period.start));
    result.append(schedule.fromExchangeTime(period.end));
    while (period.end < localEnd) {
        const BarPeriod next = barPeriod(period.end, unit, 1, schedule.dayStartOffset(),
                                         schedule.weekStartDay());
        if (next.isNull() || next.end <= period.end)
            break; // left the calendar: stop rather than loop
        period = next;
        result.append(schedule.fromExchangeTime(period.end));
    }
    return result;
}

} // namespace

QVector<qint64> dayBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                              const QTimeZone &zone)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Day,
                      TradingSchedule(zone, dayStartOffset, 0));
}

QVector<qint64> monthBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                                const QTimeZone &zone)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Month,
                      TradingSchedule(zone, dayStartOffset, 0));
}

QVector<qint64> yearBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                               const QTimeZone &zone)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Year,
                      TradingSchedule(zone, dayStartOffset, 0));
}

QVector<qint64> dayBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Day, schedule);
}

QVector<qint64> monthBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Month, schedule);
}

QVector<qint64> yearBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule)
{
    return boundaries(utcStart, utcEnd, DataIntervalType::Year, schedule);
}

} // namespace marketdata
} // namespace cxdata
