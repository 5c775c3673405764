#pragma once

// Numbers read from exchange JSON. Every JSON number is a double, and exchanges write the same
// field as a number in one answer and as text in another, so every reader takes both forms.
// Nothing unreadable becomes a silent 0: a reader says whether the value is usable, and the
// caller drops the record that needs it.
//
// The one conversion of a remote double to a 64-bit integer lives here: a double beyond what a
// 64-bit integer holds would make the conversion undefined.

#include <QJsonValue>
#include <QString>

#include <cmath>

namespace cxfeed {

// The largest magnitude below which every whole double is exact: 2^53.
constexpr double kMaxExactWholeNumber = 9007199254740992.0;

// The latest usable time in milliseconds (year 9999): beyond it no date can be formed.
constexpr qint64 kLatestTimeMs = 253402300799999LL;

// Whether a time in milliseconds can stamp a record: after 1970 and within any date. Times
// read from text (ISO dates) need it as much as counts do: "0670-01-15" parses.
inline bool isUsableTimeMs(qint64 ms)
{
    return ms >= 1 && ms <= kLatestTimeMs;
}

// How far the time of a live trade or ticker may lie from the clock. A stream carries what
// happens now: a little late after a reconnect, or off by a clock set to the wrong zone, but
// never a trade two seconds after 1970 or years ahead, which would open bars nowhere near the
// chart's last one.
constexpr qint64 kLiveTimeToleranceMs = 24LL * 60 * 60 * 1000;

// Whether a live time is usable and within the tolerance of now.
inline bool isLiveTimeMs(qint64 ms, qint64 nowMs)
{
    return isUsableTimeMs(ms) && ms >= nowMs - kLiveTimeToleranceMs && ms <= nowMs + kLiveTimeToleranceMs;
}

// The checked conversion: true and the value truncated toward zero when d is finite and
// inside the range of qint64.
inline bool toWholeInt64(double d, qint64 *out)
{
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d > -kLimit && d < kLimit))
        return false;
    *out = static_cast<qint64>(d);
    return true;
}

// A finite number, written as a JSON number or as text holding one.
inline bool readDecimal(const QJsonValue &value, double *out)
{
    double number = 0.0;
    bool ok = false;
    if (value.isDouble()) {
        number = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

// The same, and not below zero (amounts, volumes, prices of a trade).
inline bool readNonNegative(const QJsonValue &value, double *out)
{
    double number = 0.0;
    if (!readDecimal(value, &number) || number < 0.0)
        return false;
    *out = number;
    return true;
}

// A whole JSON number that a double holds exactly (ids, counts); fractions and text are not.
inline bool readWholeNumber(const QJsonValue &value, qint64 *number)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!(std::abs(d) <= kMaxExactWholeNumber) || std::floor(d) != d)
        return false;
    return toWholeInt64(d, number);
}

// What a time with a fraction of its unit is: unusable (candle times, which lie on a grid), or
// cut to the whole unit (trade times some exchanges write with a fraction).
enum class TimeFraction { Refused, Truncated };

// A time in milliseconds from a positive count of unitMs (1000 for seconds, 1 for
// milliseconds), as a number or as text. Missing, negative, zero, denormal and times past
// kLatestTimeMs are not usable: they would stamp a record at or before 1970 or beyond any date.
inline bool readTimeMs(const QJsonValue &value, qint64 unitMs, qint64 *ms,
                       TimeFraction fraction = TimeFraction::Refused)
{
    double count = 0.0;
    if (!readDecimal(value, &count) || !(count >= 1.0) || count > double(kLatestTimeMs / unitMs))
        return false;
    if (std::floor(count) != count) {
        if (fraction == TimeFraction::Refused)
            return false;
        count = std::floor(count);
    }
    qint64 whole = 0;
    if (!toWholeInt64(count, &whole))
        return false;
    *ms = whole * unitMs;
    return true;
}

} // namespace cxfeed
