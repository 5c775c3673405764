#pragma once

// The trading calendar of one feed (exchange time zone, trading-day offset, first day of the
// week) and the functions that place UTC instants into its bars.
//
// Every component that cuts prices into bars goes through these functions so that history,
// live bars and the chart's time axis agree.

#include <QByteArray>
#include <QTimeZone>
#include <QVector>
#include <QtGlobal>

#include <memory>

#include "marketdata/timeframes.h"

namespace cxdata {
namespace marketdata {

class ZoneOffsets;

// A value, copied freely: the zone's offset table is built once per zone id and shared
// (read-only) by every schedule and thread, so placing a live price into its bar neither
// allocates nor consults the time-zone database.
//
// A zone that is not valid is replaced by UTC. weekStartDay is kept in 0 (Sunday) to 6
// (Saturday); 7 and other values are taken modulo 7, so the 1 Monday to 7 Sunday numbering
// some feeds use comes out right.
class TradingSchedule
{
public:
    // New York, -25200 (the day starts at 17:00 of the previous day), weeks from Sunday.
    TradingSchedule();
    TradingSchedule(const QTimeZone &zone, qint64 dayStartOffset, int weekStartDay);
    TradingSchedule(const QByteArray &zoneId, qint64 dayStartOffset, int weekStartDay);

    QTimeZone zone() const;
    QByteArray zoneId() const;
    void setZone(const QTimeZone &zone);
    void setZone(const QByteArray &zoneId);

    qint64 dayStartOffset() const { return m_dayStartOffset; }
    void setDayStartOffset(qint64 seconds) { m_dayStartOffset = seconds; }

    int weekStartDay() const { return m_weekStartDay; }
    void setWeekStartDay(int day);

    // UTC milliseconds to the exchange's wall-clock milliseconds and back. A wall-clock time
    // the clocks skip (spring forward) gives the instant of the jump; one they show twice
    // (fall back) gives its first occurrence. Both directions are monotonic.
    qint64 toExchangeTime(qint64 utcTime) const;
    qint64 fromExchangeTime(qint64 localTime) const;

    bool operator==(const TradingSchedule &other) const;
    bool operator!=(const TradingSchedule &other) const { return !(*this == other); }

private:
    friend BarPeriod getBarPeriod(qint64, DataIntervalType, int, const TradingSchedule &);
    friend qint64 getBarOpenTime(qint64, DataIntervalType, int, const TradingSchedule &);

    std::shared_ptr<const ZoneOffsets> m_zone;
    qint64 m_dayStartOffset = -25200;
    int m_weekStartDay = 0;
};

// The bar of the given unit and count that holds utcTime, in UTC milliseconds: computed on
// the schedule's wall clock and converted back. Around a daylight-saving change the bar is
// the stretch of real time, continuous with utcTime, whose wall-clock reading lies in the
// wall-clock bar. Bars therefore always hold the time asked for and never overlap: on a
// fall-back night the H1 bar 01:00-02:00 lasts two real hours, while each 30-minute bar of
// that hour occurs twice, 30 minutes each time; bars spanning a spring-forward jump are
// shorter. Ticks, unknown units and invalid counts give {0, 0}.
BarPeriod getBarPeriod(qint64 utcTime, DataIntervalType unit, int count,
                       const TradingSchedule &schedule);
// The start of getBarPeriod alone (cheaper: the end is not converted).
qint64 getBarOpenTime(qint64 utcTime, DataIntervalType unit, int count,
                      const TradingSchedule &schedule);

// Conversions for callers that hold a bare zone. An invalid zone counts as UTC.
qint64 toExchangeTime(qint64 utcTime, const QTimeZone &zone);
qint64 fromExchangeTime(qint64 localTime, const QTimeZone &zone);
qint64 toExchangeTime(qint64 utcTime, const TradingSchedule &schedule);
qint64 fromExchangeTime(qint64 localTime, const TradingSchedule &schedule);

// The weekend closure with the schedule's trading-day offset (localTime on its wall clock).
bool isWeekendTime(qint64 localTime, const TradingSchedule &schedule,
                   qint64 *windowStart = nullptr);

// Ascending UTC milliseconds of the trading-day, month or year boundaries that enclose
// [utcStart, utcEnd]: the start of the period holding utcStart, then every period end up to
// the first one at or after utcEnd. Empty when utcStart is not before utcEnd.
QVector<qint64> dayBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                              const QTimeZone &zone);
QVector<qint64> monthBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                                const QTimeZone &zone);
QVector<qint64> yearBoundaries(qint64 utcStart, qint64 utcEnd, qint64 dayStartOffset,
                               const QTimeZone &zone);
QVector<qint64> dayBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule);
QVector<qint64> monthBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule);
QVector<qint64> yearBoundaries(qint64 utcStart, qint64 utcEnd, const TradingSchedule &schedule);

} // namespace marketdata
} // namespace cxdata
