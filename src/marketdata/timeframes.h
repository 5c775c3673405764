#pragma once

// Interval codes and the arithmetic that cuts time into bars.
//
// Everything here works on "local milliseconds": an exchange's wall-clock time written as
// milliseconds since 1970-01-01 00:00 as if that wall clock were UTC. Local milliseconds have
// no daylight-saving jumps, so a day is always 86400000 of them; the conversion from and to
// real UTC instants lives with TradingSchedule (tradingschedule.h).

#include <QString>
#include <QtGlobal>

#include "marketdata/marketdatatypes.h"

namespace cxdata {
namespace marketdata {

// A bar's span: start included, end excluded. {0, 0} means "no bar" (ticks, unknown units,
// times outside the supported calendar).
struct BarPeriod
{
    qint64 start = 0;
    qint64 end = 0;

    bool isNull() const { return end <= start; }
    bool contains(qint64 time) const { return start <= time && time < end; }
    bool operator==(const BarPeriod &other) const
    {
        return start == other.start && end == other.end;
    }
    bool operator!=(const BarPeriod &other) const { return !(*this == other); }
};

// Reads an interval code such as "m5", "H1" or "D" (a unit letter and an unsigned decimal
// count; a lone D, W, M, Q or Y counts 1). Returns false for a malformed code and then leaves
// the out-values untouched, so callers may pass their current settings directly.
bool parseInterval(const QString &code, DataIntervalType *unit, int *count);

// Whether the count makes sense for the unit (m5 yes, m7, H24 and D2 no).
bool isValidIntervalCount(DataIntervalType unit, int count);

// parseInterval followed by isValidIntervalCount.
bool isValidInterval(const QString &code);

// Nominal length in seconds: months count 30 days; tick, quarter and year give 0.
qint64 intervalToSeconds(DataIntervalType unit, int count);

// Whole intervals from t1 to t2 (seconds), truncated; 0 when t2 is before t1. Units without
// a nominal length (tick, quarter, year) give the plain difference in seconds.
qint64 intervalsBetween(DataIntervalType unit, int count, qint64 t1, qint64 t2);

// The bar of the given unit and count that holds localTime, in local milliseconds.
// dayStartOffset is the trading-day offset in seconds (0 or negative: -25200 puts the start
// of trading day D at 17:00 of day D - 1); weekStartDay is 0 (Sunday) to 6 (Saturday).
// Minute and hour blocks are aligned to the start of the trading day; day, week, quarter and
// year bars ignore the count; month bars of n months are aligned to January.
BarPeriod barPeriod(qint64 localTime, DataIntervalType unit, int count, qint64 dayStartOffset,
                    int weekStartDay);

// Whether localTime lies in the weekend closure: the trading days named Saturday and Sunday,
// i.e. the 48 hours from Saturday 00:00 plus the offset (Friday 17:00 on FXCM). The local
// start of the most recent such window goes to *windowStart when it is given.
bool isWeekendTime(qint64 localTime, qint64 dayStartOffset, qint64 *windowStart = nullptr);

} // namespace marketdata
} // namespace cxdata
