/*
 * Holds the tables that turn an interval code into a base timeframe and a multiplier, and places
 * bars and the weekend closure on the New York clock. The time functions share one schedule: a UTC
 * moment is turned into exchange wall time, the period is found there, and its edges are turned
 * back into UTC. The QDateTime functions wrap the millisecond one and hand the result back in the
 * caller's time spec. Tables, zone and schedule are built on first use and not changed afterwards.
 */
#include "broker/session/brokertimeframes.h"

#include "marketdata/timeframes.h"
#include "marketdata/tradingschedule.h"

namespace corvexa {
namespace forexconnect {

namespace {

using cxdata::marketdata::BarPeriod;
using cxdata::marketdata::DataIntervalType;
using cxdata::marketdata::TradingSchedule;

const char *const kSecondCodes[] = {"s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30"};

TimeframeTable makeSnapshotTable()
{
    TimeframeTable table;
    for (const char *code : kSecondCodes)
        table.insert(QLatin1String(code), {1000, QStringLiteral("t1")});
    table.insert(QStringLiteral("m2"), {2, QStringLiteral("m1")});
    table.insert(QStringLiteral("m3"), {3, QStringLiteral("m1")});
    table.insert(QStringLiteral("m4"), {4, QStringLiteral("m1")});
    table.insert(QStringLiteral("m6"), {6, QStringLiteral("m1")});
    // Where m5 divides the interval it is the base, as fewer bars are needed: an m10 bar takes 2
    // of m5 instead of 10 of m1. 12 is no multiple of 5, so m12 stays on m1.
    table.insert(QStringLiteral("m10"), {2, QStringLiteral("m5")});
    table.insert(QStringLiteral("m12"), {12, QStringLiteral("m1")});
    table.insert(QStringLiteral("m20"), {4, QStringLiteral("m5")});
    table.insert(QStringLiteral("H12"), {2, QStringLiteral("H6")});
    table.insert(QStringLiteral("Q1"), {3, QStringLiteral("M1")});
    table.insert(QStringLiteral("Y1"), {12, QStringLiteral("M1")});
    return table;
}

TimeframeTable makeCommunicatorTable()
{
    TimeframeTable table;
    for (const char *code : kSecondCodes)
        table.insert(QLatin1String(code), {1000, QStringLiteral("t1")});
    // Multiplier 1 with the code as its own base: these intervals need no merging.
    for (const char *code : {"m1", "m2", "m3", "m4", "m5", "m6", "m10", "m12", "m15", "m20", "m30", "H1"})
        table.insert(QLatin1String(code), {1, QLatin1String(code)});
    const QString hour = QStringLiteral("H1");
    table.insert(QStringLiteral("H2"), {2, hour});
    table.insert(QStringLiteral("H3"), {3, hour});
    table.insert(QStringLiteral("H4"), {4, hour});
    table.insert(QStringLiteral("H6"), {6, hour});
    table.insert(QStringLiteral("H8"), {8, hour});
    table.insert(QStringLiteral("H12"), {12, hour});
    table.insert(QStringLiteral("D1"), {24, hour});
    table.insert(QStringLiteral("W1"), {168, hour});
    // 731 hours are about 30.46 days, a fixed length that does not follow the calendar, so a count
    // of H1 bars made with it does not mark where a month begins or ends.
    table.insert(QStringLiteral("M1"), {731, hour});
    // The base M1 has a row of its own here, so a single lookup of Q1 or Y1 yields months, not
    // hours.
    table.insert(QStringLiteral("Q1"), {3, QStringLiteral("M1")});
    table.insert(QStringLiteral("Y1"), {12, QStringLiteral("M1")});
    return table;
}

const TradingSchedule &newYorkSchedule()
{
    static const TradingSchedule schedule(newYorkTimeZone(), kBrokerDayStartOffset, 0);
    return schedule;
}

QDateTime inSpecOf(qint64 utcMSecs, const QDateTime &like)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC);
    switch (like.timeSpec()) {
    case Qt::UTC:
        return utc;
    case Qt::OffsetFromUTC:
        return utc.toOffsetFromUtc(like.offsetFromUtc());
    case Qt::TimeZone:
        return utc.toTimeZone(like.timeZone());
    case Qt::LocalTime:
        break;
    }
    return utc.toLocalTime();
}

} // namespace

const TimeframeTable &snapshotTimeframeTable()
{
    static const TimeframeTable table = makeSnapshotTable();
    return table;
}

const TimeframeTable &communicatorTimeframeTable()
{
    static const TimeframeTable table = makeCommunicatorTable();
    return table;
}

QStringList offeredTimeframes()
{
    // The order is written out because the tables cannot supply it: a QMap sorts its keys as text,
    // which puts H12 before H2, and neither table has a row for t1.
    QStringList codes{QStringLiteral("t1")};
    for (const char *code : kSecondCodes)
        codes << QLatin1String(code);
    for (const char *code : {"m1", "m2", "m3", "m4", "m5", "m6", "m10", "m12", "m15", "m20", "m30",
                             "H1", "H2", "H3", "H4", "H6", "H8", "H12", "D1", "W1", "M1", "Q1", "Y1"})
        codes << QLatin1String(code);
    return codes;
}

const QTimeZone &newYorkTimeZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

bool fxcmBarPeriod(qint64 utcMSecs, qint64 *start, qint64 *end, const QString &code)
{
    DataIntervalType unit = DataIntervalType::Tick;
    int count = 0;
    if (!cxdata::marketdata::parseInterval(code, &unit, &count))
        return false;
    const TradingSchedule &schedule = newYorkSchedule();
    // The period is cut in wall time, so a D1 bar runs from 17:00 to 17:00 in New York all year.
    // In winter, 12:00 UTC is 07:00 there, and its D1 bar runs from 22:00 UTC of the day before to
    // 22:00 UTC.
    const BarPeriod local = cxdata::marketdata::barPeriod(schedule.toExchangeTime(utcMSecs), unit, count,
                                                          schedule.dayStartOffset(), schedule.weekStartDay());
    if (local.isNull())
        return false;
    // Each edge is converted by itself, since the UTC offset can change inside a bar: the week in
    // which New York clocks go forward lasts 167 hours, not 168. Either pointer may be null, and
    // on false neither is written.
    if (start)
        *start = schedule.fromExchangeTime(local.start);
    if (end)
        *end = schedule.fromExchangeTime(local.end);
    return true;
}

bool fxcmBarPeriod(const QDateTime &dateTime, const QString &code, qint64 *start, qint64 *end)
{
    if (!dateTime.isValid())
        return false;
    return fxcmBarPeriod(dateTime.toMSecsSinceEpoch(), start, end, code);
}

QDateTime fxcmBarStart(const QDateTime &dateTime, const QString &code)
{
    if (!dateTime.isValid())
        return QDateTime();
    qint64 start = 0;
    if (!fxcmBarPeriod(dateTime.toUTC(), code, &start, nullptr))
        return dateTime;
    return inSpecOf(start, dateTime);
}

QDateTime fxcmBarEnd(const QDateTime &dateTime, const QString &code)
{
    if (!dateTime.isValid())
        return QDateTime();
    // The end belongs to the next bar: 10:20 UTC with H1 gives 11:00, and passing 11:00 back in
    // gives 12:00.
    qint64 end = 0;
    if (!fxcmBarPeriod(dateTime.toUTC(), code, nullptr, &end))
        return dateTime;
    return inSpecOf(end, dateTime);
}

bool adjustForWeekend(qint64 utcMSecs, qint64 dayStartOffset, int dayStartFlag, qint64 *closureStart)
{
    Q_UNUSED(dayStartFlag)
    const TradingSchedule &schedule = newYorkSchedule();
    qint64 localStart = 0;
    // The test runs on New York wall time, so the same UTC hour can differ by season: Friday 21:30
    // UTC is 17:30 there in summer, inside the closure, but 16:30 in winter, before it.
    // *closureStart is written only when the answer is true.
    if (!cxdata::marketdata::isWeekendTime(schedule.toExchangeTime(utcMSecs), dayStartOffset, &localStart))
        return false;
    if (closureStart)
        *closureStart = schedule.fromExchangeTime(localStart);
    return true;
}

} // namespace forexconnect
} // namespace corvexa
