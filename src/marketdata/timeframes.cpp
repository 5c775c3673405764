#include "marketdata/timeframes.h"

#include <limits>

#include <boost/date_time/gregorian/gregorian_types.hpp>

namespace cxdata {
namespace marketdata {

namespace {

namespace greg = boost::gregorian;

constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kDayMs = 86400 * kSecondMs;

// The calendar is only trusted where the date library can represent every date the
// arithmetic may touch (a period may reach a year beyond the time it is asked for).
// 1401-01-01 and 9998-12-31 as days since 1970-01-01.
constexpr qint64 kFirstCalendarDay = -207823;
constexpr qint64 kLastCalendarDay = 2932531;

// Trading-day offsets beyond a whole day carry no meaning; clamping keeps the arithmetic
// inside 64 bits whatever a caller passes.
qint64 offsetMs(qint64 dayStartOffset)
{
    return qBound<qint64>(-86400, dayStartOffset, 86400) * kSecondMs;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

bool inCalendar(qint64 localTime)
{
    // Check before dividing anything into days so that extreme values cannot overflow.
    if (localTime < kFirstCalendarDay * kDayMs || localTime > kLastCalendarDay * kDayMs)
        return false;
    return true;
}

const greg::date &epochDate()
{
    static const greg::date epoch(1970, 1, 1);
    return epoch;
}

greg::date dateOfDay(qint64 dayNumber)
{
    return epochDate() + greg::days(static_cast<long>(dayNumber));
}

qint64 dayNumberOf(const greg::date &date)
{
    return (date - epochDate()).days();
}

int weekdayOfDay(qint64 dayNumber)
{
    return dateOfDay(dayNumber).day_of_week().as_number(); // 0 = Sunday
}

// The trading day that holds a local time, as days since 1970-01-01. With a negative offset
// the trading day named D starts on D - 1 at 24 h + offset, so shifting the time by the
// offset and cutting at midnight gives its name; a positive offset (a day that starts after
// its own midnight) falls out of the same shift.
qint64 tradingDay(qint64 localTime, qint64 dayOffsetMs)
{
    return floorDiv(localTime - dayOffsetMs, kDayMs);
}

// Month, quarter and year bars: from the first day of firstMonth at the trading-day start,
// advanced by whole months. A start on the last day of a month (a negative offset puts it
// there) advances to the last day of the target month: March on FXCM runs from the last day
// of February 17:00 to March 31 17:00, whatever February's length.
BarPeriod calendarPeriod(const greg::date &firstDay, int months, qint64 dayOffsetMs)
{
    const qint64 start = dayNumberOf(firstDay) * kDayMs + dayOffsetMs;
    const qint64 startDay = floorDiv(start, kDayMs);
    const qint64 timeOfDay = start - startDay * kDayMs;
    const greg::date endDate = dateOfDay(startDay) + greg::months(months);
    return {start, dayNumberOf(endDate) * kDayMs + timeOfDay};
}

BarPeriod calendarBar(qint64 localTime, DataIntervalType unit, int count, qint64 dayStartOffset,
                      int weekStartDay)
{
    const qint64 dayOffsetMs = offsetMs(dayStartOffset);
    const qint64 day = tradingDay(localTime, dayOffsetMs);

    switch (unit) {
    case DataIntervalType::Day: {
        const qint64 start = day * kDayMs + dayOffsetMs;
        return {start, start + kDayMs};
    }
    case DataIntervalType::Week: {
        const qint64 back = floorMod(weekdayOfDay(day) - weekStartDay, 7);
        const qint64 start = (day - back) * kDayMs + dayOffsetMs;
        return {start, start + 7 * kDayMs};
    }
    case DataIntervalType::Month: {
        // n-month bars are counted from January so that M3 bars are calendar quarters and
        // M6 bars half years; counts that cannot divide a year make one-month bars.
        const int months = (count >= 1 && count <= 12) ? count : 1;
        const greg::date::ymd_type ymd = dateOfDay(day).year_month_day();
        const int monthIndex = int(ymd.year) * 12 + (int(ymd.month) - 1);
        const int first = int(floorDiv(monthIndex, months) * months);
        const greg::date firstDay(greg::greg_year(first / 12),
                                  greg::greg_month(first % 12 + 1), 1);
        return calendarPeriod(firstDay, months, dayOffsetMs);
    }
    case DataIntervalType::Quarter: {
        const greg::date::ymd_type ymd = dateOfDay(day).year_month_day();
        const int firstMonth = (int(ymd.month) - 1) / 3 * 3 + 1;
        return calendarPeriod(greg::date(ymd.year, greg::greg_month(firstMonth), 1), 3,
                              dayOffsetMs);
    }
    case DataIntervalType::Year: {
        const greg::date::ymd_type ymd = dateOfDay(day).year_month_day();
        return calendarPeriod(greg::date(ymd.year, 1, 1), 12, dayOffsetMs);
    }
    default:
        return {};
    }
}

bool readCount(const QString &digits, int *count)
{
    qint64 value = 0;
    for (const QChar ch : digits) {
        const ushort c = ch.unicode();
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return false;
    }
    *count = int(value);
    return true;
}

} // namespace

bool parseInterval(const QString &code, DataIntervalType *unit, int *count)
{
    if (code.isEmpty())
        return false;

    DataIntervalType parsedUnit;
    bool loneLetterAllowed = false;
    switch (code.at(0).unicode()) {
    case 't': parsedUnit = DataIntervalType::Tick; break;
    case 's': parsedUnit = DataIntervalType::Second; break;
    case 'm': parsedUnit = DataIntervalType::Minute; break;
    case 'H': parsedUnit = DataIntervalType::Hour; break;
    case 'D': parsedUnit = DataIntervalType::Day; loneLetterAllowed = true; break;
    case 'W': parsedUnit = DataIntervalType::Week; loneLetterAllowed = true; break;
    case 'M': parsedUnit = DataIntervalType::Month; loneLetterAllowed = true; break;
    case 'Q': parsedUnit = DataIntervalType::Quarter; loneLetterAllowed = true; break;
    case 'Y': parsedUnit = DataIntervalType::Year; loneLetterAllowed = true; break;
    default: return false;
    }

    int parsedCount = 1;
    if (code.size() == 1) {
        if (!loneLetterAllowed)
            return false;
    } else if (!readCount(code.mid(1), &parsedCount)) {
        return false;
    }

    if (unit)
        *unit = parsedUnit;
    if (count)
        *count = parsedCount;
    return true;
}

bool isValidIntervalCount(DataIntervalType unit, int count)
{
    if (count <= 0 || quint8(unit) > quint8(DataIntervalType::Year))
        return false;
    int base = 1;
    switch (unit) {
    case DataIntervalType::Second:
    case DataIntervalType::Minute: base = 60; break;
    case DataIntervalType::Hour: base = 24; break;
    case DataIntervalType::Month: base = 12; break;
    default: break;
    }
    if (base % count != 0)
        return false;
    return count != base || count == 1;
}

bool isValidInterval(const QString &code)
{
    DataIntervalType unit = DataIntervalType::NotSet;
    int count = 0;
    return parseInterval(code, &unit, &count) && isValidIntervalCount(unit, count);
}

qint64 intervalToSeconds(DataIntervalType unit, int count)
{
    switch (unit) {
    case DataIntervalType::Second: return qint64(count);
    case DataIntervalType::Minute: return qint64(count) * 60;
    case DataIntervalType::Hour: return qint64(count) * 3600;
    case DataIntervalType::Day: return qint64(count) * 86400;
    case DataIntervalType::Week: return qint64(count) * 604800;
    case DataIntervalType::Month: return qint64(count) * 2592000;
    default: return 0;
    }
}

qint64 intervalsBetween(DataIntervalType unit, int count, qint64 t1, qint64 t2)
{
    if (t2 < t1)
        return 0;
    // The span of the two 64-bit extremes does not fit a signed 64-bit difference.
    const quint64 span = quint64(t2) - quint64(t1);
    const qint64 length = intervalToSeconds(unit, count);
    if (length <= 0)
        return qint64(qMin<quint64>(span, quint64(std::numeric_limits<qint64>::max())));
    return qint64(qMin<quint64>(span / quint64(length), quint64(std::numeric_limits<qint64>::max())));
}

BarPeriod barPeriod(qint64 localTime, DataIntervalType unit, int count, qint64 dayStartOffset,
                    int weekStartDay)
{
    if (!inCalendar(localTime))
        return {};

    switch (unit) {
    case DataIntervalType::Second: {
        if (count < 1)
            return {};
        const qint64 minute = floorDiv(localTime, kMinuteMs) * kMinuteMs;
        const qint64 second = (localTime - minute) / kSecondMs;
        const qint64 start = minute + second / count * count * kSecondMs;
        return {start, start + qint64(count) * kSecondMs};
    }
    case DataIntervalType::Minute:
    case DataIntervalType::Hour: {
        if (count < 1)
            return {};
        // Blocks are laid from the start time of the trading day so that, say, H4 on a
        // 17:00 day gives 17:00, 21:00, 01:00, ... rather than 00:00, 04:00, ...
        const qint64 blockMinutes =
            unit == DataIntervalType::Minute ? qint64(count) : qint64(count) * 60;
        const qint64 midnight = floorDiv(localTime, kDayMs) * kDayMs;
        const qint64 minutes = (localTime - midnight) / kMinuteMs;
        const qint64 dayStartMinutes = floorDiv(86400 + offsetMs(dayStartOffset) / 1000, 60);
        const qint64 r = floorMod(minutes - dayStartMinutes, blockMinutes);
        const qint64 start = midnight + (minutes - r) * kMinuteMs;
        return {start, start + blockMinutes * kMinuteMs};
    }
    case DataIntervalType::Day:
    case DataIntervalType::Week:
    case DataIntervalType::Month:
    case DataIntervalType::Quarter:
    case DataIntervalType::Year:
        try {
            return calendarBar(localTime, unit, count, dayStartOffset,
                               int(floorMod(weekStartDay, 7)));
        } catch (const std::exception &) {
            // The range check above keeps the date library in bounds; should it still
            // refuse a date, there is no bar rather than an exception in a price handler.
            return {};
        }
    default:
        return {};
    }
}

bool isWeekendTime(qint64 localTime, qint64 dayStartOffset, qint64 *windowStart)
{
    if (!inCalendar(localTime)) {
        if (windowStart)
            *windowStart = 0;
        return false;
    }
    // The closure is the pair of trading days named Saturday and Sunday: go back from the
    // trading day of the time to the most recent Saturday and start at its opening.
    const qint64 dayOffsetMs = offsetMs(dayStartOffset);
    const qint64 day = tradingDay(localTime, dayOffsetMs);
    const qint64 back = floorMod(weekdayOfDay(day) - 6, 7);
    const qint64 start = (day - back) * kDayMs + dayOffsetMs;
    if (windowStart)
        *windowStart = start;
    return start <= localTime && localTime < start + 2 * kDayMs;
}

} // namespace marketdata
} // namespace cxdata
