/*
 * Table-driven checks for the bar and calendar functions in cxdata::marketdata: interval codes,
 * bar periods, trading schedules, weekends, day, month and year boundaries, and bar volumes.
 * Readable clock texts pass through ms() or ny() into 64-bit milliseconds, go to the function
 * under test, and come back as text through iso() and text(), so a failed comparison shows times,
 * not raw numbers. A function whose name ends in _data fills a table, and QtTest runs the function
 * of the same name once per row, fetching the columns by name. Several checks compare two routes
 * to the same answer, such as a zone against a schedule built from it.
 */
#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

#include <limits>

#include "marketdata/barvolumeaccumulator.h"
#include "marketdata/timeframes.h"
#include "marketdata/tradingschedule.h"

using namespace cxdata::marketdata;

namespace {

// A wall-clock text read as UTC: gives UTC instants and local milliseconds alike.
qint64 ms(const QString &iso)
{
    // A text without a zone suffix parses as local time of the machine. Only its date and time
    // fields are taken over into a new UTC value below, so the test machine's offset does not
    // enter the result.
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    Q_ASSERT(parsed.isValid());
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC).toMSecsSinceEpoch();
}

// A New York wall-clock text (not in a daylight-saving change) as a UTC instant.
qint64 ny(const QString &iso)
{
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    Q_ASSERT(parsed.isValid());
    // The zone picks the offset for the date: 17:00 becomes 22:00 UTC in winter and 21:00 UTC in
    // summer. A reading that the clocks skip or repeat has no single answer here, so tables that
    // need one are written in UTC and use ms() instead.
    return QDateTime(parsed.date(), parsed.time(), QTimeZone("America/New_York"))
        .toMSecsSinceEpoch();
}

// The inverse of ms(). Expected values are sent through iso(ms(...)) too, rather than compared as
// typed, because the output carries milliseconds and a UTC suffix that the table texts leave out.
QString iso(qint64 time)
{
    return QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString text(const BarPeriod &period)
{
    // A period with both ends at zero is the null period. Both must be tested, since zero alone is
    // a real time, midnight on 1970-01-01, and a bar may start or end there.
    if (period.start == 0 && period.end == 0)
        return QStringLiteral("none");
    return iso(period.start) + QLatin1String(" .. ") + iso(period.end);
}

// Joins a list of instants into one line, so that a wrong, extra or missing boundary can be read
// from the failure message. An empty list gives an empty text.
QString text(const QVector<qint64> &times)
{
    QStringList parts;
    for (qint64 time : times)
        parts << iso(time);
    return parts.join(QLatin1String(", "));
}

// Turns a table's code into a unit and a count with the parser under test. The qFail call records
// the failure but returns only from this helper, not from the test that called it, so codes in the
// tables that use it must parse.
void parseOrFail(const QString &code, DataIntervalType *unit, int *count)
{
    if (!parseInterval(code, unit, count))
        QTest::qFail(qPrintable(QStringLiteral("bad code in table: ") + code), __FILE__, __LINE__);
}

// Days start 25200 seconds, or 7 hours, before midnight: the trading day of Tuesday runs from
// Monday 17:00 to Tuesday 17:00 New York time. Week start 0 is Sunday, and as that trading day
// opens on Saturday at 17:00, so does the week. scheduleValues() checks that a default-built
// schedule equals this one.
TradingSchedule fxcm()
{
    return TradingSchedule(QTimeZone("America/New_York"), -25200, 0);
}

} // namespace

// QtTest finds the tests through the private slots, so a new test must be declared there to run.
// Some slots share their names with the functions they test and hide them inside the class, which
// is why those calls are written with the full namespace.
class tst_timeframes : public QObject
{
    Q_OBJECT

private slots:
    void parseInterval_data();
    void parseInterval();
    void intervalLength_data();
    void intervalLength();
    void localBarPeriod_data();
    void localBarPeriod();
    void fxcmBars_data();
    void fxcmBars();
    void barsAcrossDaylightSaving_data();
    void barsAcrossDaylightSaving();
    void barsPartitionTime_data();
    void barsPartitionTime();
    void exchangeSchedule();
    void fromExchangeTime_data();
    void fromExchangeTime();
    void conversionsAreMonotonic();
    void scheduleAgreesWithZone_data();
    void scheduleAgreesWithZone();
    void scheduleValues();
    void weekend_data();
    void weekend();
    void boundaries_data();
    void boundaries();
    void volumeAccumulator_data();
    void volumeAccumulator();
    void extremeTimes_data();
    void extremeTimes();
};

void tst_timeframes::parseInterval_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("valid");

    // The unit is stored as an int, so the enum needs no registration as a column type. The empty
    // code gets the row name "empty" to keep it recognisable in the output.
    auto row = [](const char *code, bool parses, DataIntervalType unit, int count, bool valid) {
        QTest::newRow(*code ? code : "empty")
            << QString::fromLatin1(code) << parses << int(unit) << count << valid;
    };
    const auto none = DataIntervalType::NotSet;
    // Letter case carries meaning: "m5" is minutes and "M" is a month. D, M, W, Q and Y may stand
    // alone and then count as 1.
    row("m5", true, DataIntervalType::Minute, 5, true);
    row("D", true, DataIntervalType::Day, 1, true);
    row("M", true, DataIntervalType::Month, 1, true);
    row("W", true, DataIntervalType::Week, 1, true);
    row("Q", true, DataIntervalType::Quarter, 1, true);
    row("Y", true, DataIntervalType::Year, 1, true);
    row("D1", true, DataIntervalType::Day, 1, true);
    row("t1", true, DataIntervalType::Tick, 1, true);
    row("s30", true, DataIntervalType::Second, 30, true);
    row("m30", true, DataIntervalType::Minute, 30, true);
    row("H12", true, DataIntervalType::Hour, 12, true);
    row("M6", true, DataIntervalType::Month, 6, true);
    row("m05", true, DataIntervalType::Minute, 5, true);
    // From here to "m0" the code is well formed but the count is not accepted, so parsing succeeds
    // while validity is false. "m60" and "H24" show that a count equal to the next larger unit is
    // refused, and "m7" and "H5" that a count which does not divide that unit is refused as well.
    row("m7", true, DataIntervalType::Minute, 7, false);
    row("m60", true, DataIntervalType::Minute, 60, false);
    row("H5", true, DataIntervalType::Hour, 5, false);
    row("H24", true, DataIntervalType::Hour, 24, false);
    row("M5", true, DataIntervalType::Month, 5, false);
    row("M12", true, DataIntervalType::Month, 12, false);
    row("D2", true, DataIntervalType::Day, 2, false);
    row("W2", true, DataIntervalType::Week, 2, false);
    row("t2", true, DataIntervalType::Tick, 2, false);
    row("m0", true, DataIntervalType::Minute, 0, false);
    // Minutes, ticks and hours need an explicit number, unlike the bare day or month letter above.
    // The rows below add unknown or wrongly cased letters, signs, spaces and trailing text, which
    // must fail outright rather than be read in part.
    row("m", false, none, 0, false);
    row("t", false, none, 0, false);
    row("H", false, none, 0, false);
    row("x5", false, none, 0, false);
    row("m5x", false, none, 0, false);
    row("", false, none, 0, false);
    row("d1", false, none, 0, false);
    row("h1", false, none, 0, false);
    row("m-5", false, none, 0, false);
    row("m+5", false, none, 0, false);
    row(" m5", false, none, 0, false);
    row("m 5", false, none, 0, false);
    // The number does not fit an int. It has to be reported as a failure, not wrapped or cut to
    // some smaller count that might look valid.
    row("m99999999999", false, none, 0, false);
}

void tst_timeframes::parseInterval()
{
    QFETCH(QString, code);
    QFETCH(bool, parses);
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(bool, valid);

    // Failure leaves the out-values alone: callers pass their current settings.
    DataIntervalType parsedUnit = DataIntervalType::NotSet;
    int parsedCount = 0;
    // The out-values start as NotSet and 0, the same values the failing rows expect, so the two
    // comparisons below also show that a failed parse wrote nothing else into them.
    QCOMPARE(cxdata::marketdata::parseInterval(code, &parsedUnit, &parsedCount), parses);
    QCOMPARE(int(parsedUnit), unit);
    QCOMPARE(parsedCount, count);
    QCOMPARE(isValidInterval(code), valid);
    // The count check needs a real unit, so it runs only after a successful parse. It must then
    // agree with isValidInterval(), which judges the same code from its text.
    if (parses)
        QCOMPARE(isValidIntervalCount(parsedUnit, parsedCount), valid);
}

void tst_timeframes::intervalLength_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("between");

    // Only whole intervals count: 899 seconds hold two full spans of 300, and 900 hold three. An
    // end before the start gives 0, never a negative count. Here from and to are plain seconds,
    // not milliseconds.
    QTest::newRow("m5 partial") << "m5" << qint64(300) << qint64(0) << qint64(899) << qint64(2);
    QTest::newRow("m5 exact") << "m5" << qint64(300) << qint64(0) << qint64(900) << qint64(3);
    QTest::newRow("m5 backwards") << "m5" << qint64(300) << qint64(900) << qint64(0) << qint64(0);
    QTest::newRow("s15") << "s15" << qint64(15) << qint64(10) << qint64(40) << qint64(2);
    QTest::newRow("H4") << "H4" << qint64(14400) << qint64(0) << qint64(86399) << qint64(5);
    QTest::newRow("D1") << "D1" << qint64(86400) << qint64(0) << qint64(86400 * 3) << qint64(3);
    QTest::newRow("W1") << "W1" << qint64(604800) << qint64(0) << qint64(604799) << qint64(0);
    // A month has a nominal length of 30 days for this purpose: 3 * 30 * 86400 = 7776000 seconds.
    // Bars themselves follow the calendar, as the month rows of localBarPeriod_data() show.
    QTest::newRow("M3 counts 30-day months")
        << "M3" << qint64(7776000) << qint64(0) << qint64(7776000 * 2) << qint64(2);
    // Years, quarters and ticks report a length of 0 seconds, so there is nothing to divide by.
    // The count is then the plain difference, 1000 - 100 = 900, and still 0 when the range runs
    // backwards.
    QTest::newRow("Y1 plain difference")
        << "Y1" << qint64(0) << qint64(100) << qint64(1000) << qint64(900);
    QTest::newRow("Y1 backwards") << "Y1" << qint64(0) << qint64(1000) << qint64(100) << qint64(0);
    QTest::newRow("Q1") << "Q1" << qint64(0) << qint64(0) << qint64(5) << qint64(5);
    QTest::newRow("t1") << "t1" << qint64(0) << qint64(0) << qint64(7) << qint64(7);
}

void tst_timeframes::intervalLength()
{
    QFETCH(QString, code);
    QFETCH(qint64, seconds);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, between);

    DataIntervalType unit;
    int count;
    parseOrFail(code, &unit, &count);
    QCOMPARE(intervalToSeconds(unit, count), seconds);
    QCOMPARE(intervalsBetween(unit, count, from, to), between);
}

void tst_timeframes::localBarPeriod_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QString>("expected");

    // Times in this table are local milliseconds with no zone behind them, so ms() serves for
    // input and result alike. An empty start text stands for a row that expects no bar.
    auto row = [](const char *name, const char *time, const char *code, qint64 offset,
                  int weekStart, const char *start, const char *end) {
        QTest::newRow(name) << QString::fromLatin1(time) << QString::fromLatin1(code) << offset
                            << weekStart
                            << (*start ? iso(ms(QString::fromLatin1(start))) + " .. "
                                             + iso(ms(QString::fromLatin1(end)))
                                       : QStringLiteral("none"));
    };
    row("s15", "2018-06-12T10:00:37.500", "s15", -25200, 0, "2018-06-12T10:00:30",
        "2018-06-12T10:00:45");
    row("s1", "2018-06-12T10:00:37.500", "s1", 0, 0, "2018-06-12T10:00:37",
        "2018-06-12T10:00:38");
    row("m5", "2018-06-12T10:07:30", "m5", -25200, 0, "2018-06-12T10:05", "2018-06-12T10:10");
    row("m1 at its start", "2018-06-12T10:07", "m1", 0, 0, "2018-06-12T10:07",
        "2018-06-12T10:08");
    // Hour bars are counted from the start of the trading day, not from midnight. With a 17:00
    // start the H4 edges fall at 17, 21, 01, 05, 09 and 13 o'clock, so 00:59 lies in the bar that
    // opened at 21:00 the evening before. With offset 0, two rows below, the edges move to 00, 04,
    // 08 and so on.
    row("H4 before the day start", "2018-06-12T00:59", "H4", -25200, 0, "2018-06-11T21:00",
        "2018-06-12T01:00");
    row("H4 midday", "2018-06-12T12:00", "H4", -25200, 0, "2018-06-12T09:00",
        "2018-06-12T13:00");
    row("H4 midnight day", "2018-06-12T03:00", "H4", 0, 0, "2018-06-12T00:00",
        "2018-06-12T04:00");
    row("H8 from 17:00", "2018-06-12T16:00", "H8", -25200, 0, "2018-06-12T09:00",
        "2018-06-12T17:00");
    // A period includes its start and excludes its end. One millisecond before 17:00 still belongs
    // to the day that opened on the 11th, and 17:00 itself, in the next row, opens a new one.
    row("day before the start", "2018-06-12T16:59:59.999", "D1", -25200, 0, "2018-06-11T17:00",
        "2018-06-12T17:00");
    row("day at the start", "2018-06-12T17:00", "D1", -25200, 0, "2018-06-12T17:00",
        "2018-06-13T17:00");
    row("day at midnight", "2018-06-12T23:59", "D1", 0, 0, "2018-06-12T00:00",
        "2018-06-13T00:00");
    // 2018-06-10 is a Sunday, and its trading day opens on Saturday the 9th at 17:00. The week
    // therefore lasts until Saturday the 16th at 17:00, and 16:59 on that day is its last minute.
    row("week from Sunday trading day", "2018-06-16T16:59", "W1", -25200, 0,
        "2018-06-09T17:00", "2018-06-16T17:00");
    row("week turns Saturday 17:00", "2018-06-16T17:00", "W1", -25200, 0, "2018-06-16T17:00",
        "2018-06-23T17:00");
    row("week from Monday, on a Sunday", "2018-06-17T12:00", "W1", 0, 1, "2018-06-11T00:00",
        "2018-06-18T00:00");
    // Weekday numbers wrap around at seven, so 7 means the same as 0. scheduleValues() checks the
    // same for the schedule class, where -1 becomes 6.
    row("week start 7 is Sunday", "2018-06-17T12:00", "W1", 0, 7, "2018-06-17T00:00",
        "2018-06-24T00:00");
    // The month is that of the trading day, not of the clock. Moved forward by 7 hours,
    // 2018-03-31T18:00 becomes 2018-04-01T01:00, which is April; the start of April moved back by
    // 7 hours is 2018-03-31T17:00. The quarter and year rows follow the same rule, so December 31
    // at 17:00 already opens the next year.
    row("month mid", "2018-03-15T12:00", "M1", -25200, 0, "2018-02-28T17:00",
        "2018-03-31T17:00");
    row("month last day before start", "2018-03-31T16:59", "M1", -25200, 0,
        "2018-02-28T17:00", "2018-03-31T17:00");
    row("month last day 18:00 is next month", "2018-03-31T18:00", "M1", -25200, 0,
        "2018-03-31T17:00", "2018-04-30T17:00");
    row("month 30 to 31 days", "2018-05-01T12:00", "M1", -25200, 0, "2018-04-30T17:00",
        "2018-05-31T17:00");
    row("month February leap year", "2020-02-10T12:00", "M1", -25200, 0, "2020-01-31T17:00",
        "2020-02-29T17:00");
    row("month after leap February", "2020-02-29T18:00", "M1", -25200, 0, "2020-02-29T17:00",
        "2020-03-31T17:00");
    row("month at midnight", "2018-02-10T12:00", "M1", 0, 0, "2018-02-01T00:00",
        "2018-03-01T00:00");
    row("M3 is a calendar quarter", "2018-05-10T12:00", "M3", -25200, 0, "2018-03-31T17:00",
        "2018-06-30T17:00");
    row("M6 is a half year", "2018-09-10T12:00", "M6", 0, 0, "2018-07-01T00:00",
        "2019-01-01T00:00");
    row("quarter", "2018-05-10T12:00", "Q1", -25200, 0, "2018-03-31T17:00",
        "2018-06-30T17:00");
    row("quarter from December 31", "2018-12-31T17:30", "Q1", -25200, 0, "2018-12-31T17:00",
        "2019-03-31T17:00");
    row("year", "2018-12-31T17:00", "Y1", -25200, 0, "2018-12-31T17:00", "2019-12-31T17:00");
    row("year before its start", "2018-12-31T16:00", "Y1", -25200, 0, "2017-12-31T17:00",
        "2018-12-31T17:00");
    // Times before 1970 are negative, and rounding must go down, not towards zero. For 23:32:10
    // the start is 23:30; division that truncates would give 23:35, a bar that begins after the
    // time it should contain.
    row("before 1970", "1969-12-31T23:32:10", "m5", 0, 0, "1969-12-31T23:30",
        "1969-12-31T23:35");
    row("day before 1970", "1969-12-31T18:00", "D1", -25200, 0, "1969-12-31T17:00",
        "1970-01-01T17:00");
    // A day that starts after its own midnight: the small hours belong to the day before.
    row("positive offset day", "2018-06-12T00:30", "D1", 3600, 0, "2018-06-11T01:00",
        "2018-06-12T01:00");
    // With the day starting at 01:00 the H4 edges are 01, 05, 09, 13, 17 and 21 o'clock. Half past
    // midnight falls in the last bar of the previous trading day, which crosses midnight.
    row("positive offset hour", "2018-06-12T00:30", "H4", 3600, 0, "2018-06-11T21:00",
        "2018-06-12T01:00");
    row("tick", "2018-06-12T10:00", "t1", -25200, 0, "", "");
}

void tst_timeframes::localBarPeriod()
{
    QFETCH(QString, time);
    QFETCH(QString, code);
    QFETCH(qint64, offset);
    QFETCH(int, weekStart);
    QFETCH(QString, expected);

    DataIntervalType unit;
    int count;
    parseOrFail(code, &unit, &count);
    const BarPeriod period = barPeriod(ms(time), unit, count, offset, weekStart);
    QCOMPARE(text(period), expected);
}

void tst_timeframes::fxcmBars_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // New York wall clock throughout; 2018-06-12 is a Tuesday.
    QTest::newRow("Tuesday 16:59 in the bar of Monday 17:00")
        << "2018-06-12T16:59" << "D1" << "2018-06-11T17:00" << "2018-06-12T17:00";
    QTest::newRow("Tuesday 17:00 opens the next day")
        << "2018-06-12T17:00" << "D1" << "2018-06-12T17:00" << "2018-06-13T17:00";
    // Each entry holds a time, then the start and end of its bar. Together they step through the
    // trading day that opens on Tuesday at 17:00, testing edges from both sides: 00:59 is still in
    // the 21:00 bar and 01:00 opens the next one.
    const char *h4[][3] = {
        {"2018-06-12T17:30", "2018-06-12T17:00", "2018-06-12T21:00"},
        {"2018-06-12T21:00", "2018-06-12T21:00", "2018-06-13T01:00"},
        {"2018-06-13T00:59", "2018-06-12T21:00", "2018-06-13T01:00"},
        {"2018-06-13T01:00", "2018-06-13T01:00", "2018-06-13T05:00"},
        {"2018-06-13T08:59", "2018-06-13T05:00", "2018-06-13T09:00"},
        {"2018-06-13T09:00", "2018-06-13T09:00", "2018-06-13T13:00"},
        {"2018-06-13T16:59:59", "2018-06-13T13:00", "2018-06-13T17:00"},
    };
    for (const auto &bar : h4)
        QTest::addRow("H4 at %s", bar[0]) << bar[0] << "H4" << bar[1] << bar[2];
    QTest::newRow("m15") << "2018-06-12T10:07" << "m15" << "2018-06-12T10:00"
                         << "2018-06-12T10:15";
    QTest::newRow("week, Wednesday") << "2018-06-13T12:00" << "W1" << "2018-06-09T17:00"
                                     << "2018-06-16T17:00";
    // Trading has stopped by then, but the bar has not: the week runs on to Saturday 17:00, so
    // weekly bars join without a gap over the weekend.
    QTest::newRow("week, Friday after the close")
        << "2018-06-15T18:00" << "W1" << "2018-06-09T17:00" << "2018-06-16T17:00";
    QTest::newRow("last day of the month 18:00 is next month")
        << "2018-05-31T18:00" << "M1" << "2018-05-31T17:00" << "2018-06-30T17:00";
    // The March bar opens in winter time and closes in summer time.
    QTest::newRow("month across the spring change")
        << "2018-03-20T12:00" << "M1" << "2018-02-28T17:00" << "2018-03-31T17:00";
    QTest::newRow("year") << "2018-12-31T18:00" << "Y1" << "2018-12-31T17:00"
                          << "2019-12-31T17:00";
}

void tst_timeframes::fxcmBars()
{
    QFETCH(QString, time);
    QFETCH(QString, code);
    QFETCH(QString, start);
    QFETCH(QString, end);

    DataIntervalType unit;
    int count;
    parseOrFail(code, &unit, &count);
    const TradingSchedule schedule; // the default is the FXCM calendar
    // Inputs and results are UTC instants, though the table is written in New York time. ny()
    // converts each end with its own offset, which lets the March bar open at 22:00 UTC and close
    // at 21:00 UTC.
    const BarPeriod period = getBarPeriod(ny(time), unit, count, schedule);
    QCOMPARE(text(period), iso(ny(start)) + " .. " + iso(ny(end)));
    // getBarOpenTime() answers the same question without the end. It is compared with the same
    // expected start, so the two functions cannot drift apart.
    QCOMPARE(iso(getBarOpenTime(ny(time), unit, count, schedule)), iso(ny(start)));
}

void tst_timeframes::barsAcrossDaylightSaving_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // UTC throughout. New York springs forward on 2018-03-11 at 07:00Z (02:00 EST becomes
    // 03:00 EDT) and falls back on 2018-11-04 at 06:00Z (02:00 EDT becomes 01:00 EST).
    QTest::newRow("spring: day of 23 hours") << "2018-03-11T12:00" << "D1"
                                            << "2018-03-10T22:00" << "2018-03-11T21:00";
    QTest::newRow("spring: next day") << "2018-03-11T21:00" << "D1" << "2018-03-11T21:00"
                                      << "2018-03-12T21:00";
    QTest::newRow("spring: H1 before the jump") << "2018-03-11T06:30" << "H1"
                                                << "2018-03-11T06:00" << "2018-03-11T07:00";
    QTest::newRow("spring: H1 after the jump") << "2018-03-11T07:30" << "H1"
                                               << "2018-03-11T07:00" << "2018-03-11T08:00";
    // A bar is cut at local clock readings, and its real length follows from them. This one runs
    // from 01:00 EST (06:00 UTC) to 05:00 EDT (09:00 UTC), so it lasts three hours, because the
    // reading 02:00 to 03:00 does not occur.
    QTest::newRow("spring: H4 spanning the jump") << "2018-03-11T06:30" << "H4"
                                                  << "2018-03-11T06:00" << "2018-03-11T09:00";
    QTest::newRow("spring: H4 after") << "2018-03-11T09:30" << "H4" << "2018-03-11T09:00"
                                      << "2018-03-11T13:00";
    QTest::newRow("spring: week") << "2018-03-12T12:00" << "W1" << "2018-03-10T22:00"
                                  << "2018-03-17T21:00";
    QTest::newRow("fall: day of 25 hours") << "2018-11-04T12:00" << "D1" << "2018-11-03T21:00"
                                          << "2018-11-04T22:00";
    // The hour from 01:00 to 02:00 is shown twice. For H1 both passes share one bar of two hours,
    // from 01:00 EDT (05:00 UTC) to 02:00 EST (07:00 UTC), as the first-pass and second-pass rows
    // expect.
    QTest::newRow("fall: H1 first pass") << "2018-11-04T05:30" << "H1" << "2018-11-04T05:00"
                                         << "2018-11-04T07:00";
    QTest::newRow("fall: H1 second pass") << "2018-11-04T06:30" << "H1" << "2018-11-04T05:00"
                                          << "2018-11-04T07:00";
    QTest::newRow("fall: H1 after") << "2018-11-04T07:30" << "H1" << "2018-11-04T07:00"
                                    << "2018-11-04T08:00";
    // Bars shorter than an hour do not merge the two passes. 05:10 and 06:10 UTC both read 01:10
    // in New York, yet they belong to separate m30 bars, so the repeated hour yields four bars in
    // a row rather than two.
    QTest::newRow("fall: m30 first pass, first half")
        << "2018-11-04T05:10" << "m30" << "2018-11-04T05:00" << "2018-11-04T05:30";
    QTest::newRow("fall: m30 first pass, second half")
        << "2018-11-04T05:40" << "m30" << "2018-11-04T05:30" << "2018-11-04T06:00";
    QTest::newRow("fall: m30 second pass, first half")
        << "2018-11-04T06:10" << "m30" << "2018-11-04T06:00" << "2018-11-04T06:30";
    QTest::newRow("fall: m30 second pass, second half")
        << "2018-11-04T06:40" << "m30" << "2018-11-04T06:30" << "2018-11-04T07:00";
    // The local bar from 01:00 to 05:00 contains the repeated hour and so lasts five hours, from
    // 05:00 to 10:00 UTC. Both passes lie in it.
    QTest::newRow("fall: H4 first pass") << "2018-11-04T05:30" << "H4" << "2018-11-04T05:00"
                                         << "2018-11-04T10:00";
    QTest::newRow("fall: H4 second pass") << "2018-11-04T06:30" << "H4" << "2018-11-04T05:00"
                                          << "2018-11-04T10:00";
}

void tst_timeframes::barsAcrossDaylightSaving()
{
    QFETCH(QString, time);
    QFETCH(QString, code);
    QFETCH(QString, start);
    QFETCH(QString, end);

    DataIntervalType unit;
    int count;
    parseOrFail(code, &unit, &count);
    const TradingSchedule schedule = fxcm();
    QCOMPARE(text(getBarPeriod(ms(time), unit, count, schedule)),
             iso(ms(start)) + " .. " + iso(ms(end)));
    QCOMPARE(iso(getBarOpenTime(ms(time), unit, count, schedule)), iso(ms(start)));
}

void tst_timeframes::barsPartitionTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QString>("code");

    // The codes range from bars shorter than the clock change, through hours that may contain it,
    // to calendar bars, since these are affected by a change in different ways.
    const char *codes[] = {"s30", "m1", "m30", "H1", "H2", "H4", "D1", "W1", "M1"};
    for (const char *code : codes)
        QTest::addRow("New York FXCM %s", code) << QByteArray("America/New_York") << qint64(-25200)
                                                << 0 << QString::fromLatin1(code);
    for (const char *code : {"H1", "D1"})
        QTest::addRow("New York midnight %s", code) << QByteArray("America/New_York")
                                                    << qint64(0) << 1 << QString::fromLatin1(code);
    // Santiago changes its clocks at midnight, Lord Howe by half an hour.
    for (const char *code : {"m30", "H1", "D1", "W1"})
        QTest::addRow("Santiago %s", code) << QByteArray("America/Santiago") << qint64(0) << 1
                                           << QString::fromLatin1(code);
    for (const char *code : {"m15", "m30", "H1", "D1"})
        QTest::addRow("Lord Howe %s", code) << QByteArray("Australia/Lord_Howe") << qint64(0)
                                            << 1 << QString::fromLatin1(code);
    for (const char *code : {"H1", "H4", "D1"})
        QTest::addRow("London %s", code) << QByteArray("Europe/London") << qint64(-25200) << 0
                                         << QString::fromLatin1(code);
}

// Walks through the days around every clock change of 2018 and checks that each time lies in
// its own bar and that consecutive bars meet without gap or overlap.
void tst_timeframes::barsPartitionTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, offset);
    QFETCH(int, weekStart);
    QFETCH(QString, code);

    DataIntervalType unit;
    int count;
    parseOrFail(code, &unit, &count);
    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    const TradingSchedule schedule(timeZone, offset, weekStart);

    const auto changes = timeZone.transitions(QDateTime(QDate(2018, 1, 1), QTime(0, 0), Qt::UTC),
                                              QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC));
    // Each zone in the table changes its clocks twice in 2018. The check guards the loop below:
    // with no changes found, the test would pass without looking at a single bar.
    QCOMPARE(changes.size(), 2);
    // The step must be shorter than the bar, or a whole bar could be skipped and the next one
    // would look like a gap. 53 seconds is under one minute for m1, and 7 seconds gives several
    // samples in each s30 bar. Neither divides its bar evenly, so samples fall at varying places.
    const qint64 step = unit == DataIntervalType::Second ? 7000 : 53000;
    for (const QTimeZone::OffsetData &change : changes) {
        const qint64 at = change.atUtc.toMSecsSinceEpoch();
        // Starts afresh for each change, because the two walks are months apart and their bars do
        // not meet. An end of zero marks that there is no earlier bar to compare with yet.
        BarPeriod previous;
        for (qint64 t = at - 2 * 86400000; t < at + 2 * 86400000; t += step) {
            const BarPeriod period = getBarPeriod(t, unit, count, schedule);
            if (!period.contains(t))
                QFAIL(qPrintable(iso(t) + " not in " + text(period)));
            if (getBarOpenTime(t, unit, count, schedule) != period.start)
                QFAIL(qPrintable(iso(t) + ": open time differs from " + text(period)));
            // Samples in the same bar must return an identical period. As soon as the period
            // differs, its start has to equal the previous end: a later start is a gap, an earlier
            // one an overlap.
            if (previous.end != 0 && period != previous && period.start != previous.end)
                QFAIL(qPrintable(iso(t) + ": " + text(previous) + " then " + text(period)));
            previous = period;
        }
    }
}

void tst_timeframes::exchangeSchedule()
{
    // The exchanges: UTC, days from midnight, weeks from Monday.
    const TradingSchedule exchange(QTimeZone("UTC"), 0, 1);
    // 2018-06-17 is a Sunday. With weeks from Monday it is the last day of the week that began on
    // the 11th, while a week starting on Sunday would open a new bar that day.
    QCOMPARE(text(getBarPeriod(ms("2018-06-17T12:00"), DataIntervalType::Week, 1, exchange)),
             iso(ms("2018-06-11T00:00")) + " .. " + iso(ms("2018-06-18T00:00")));
    QCOMPARE(text(getBarPeriod(ms("2018-06-17T23:59:59.999"), DataIntervalType::Day, 1, exchange)),
             iso(ms("2018-06-17T00:00")) + " .. " + iso(ms("2018-06-18T00:00")));
    QVERIFY(isWeekendTime(ms("2018-06-16T00:00"), exchange));
    QVERIFY(isWeekendTime(ms("2018-06-17T23:59"), exchange));
    QVERIFY(!isWeekendTime(ms("2018-06-18T00:00"), exchange));

    // A fixed-offset zone: the day runs from midnight at UTC+8, i.e. 16:00 UTC.
    const TradingSchedule plus8(QByteArray("UTC+08:00"), 0, 0);
    QCOMPARE(plus8.zoneId(), QByteArray("UTC+08:00"));
    // 17:00 UTC is already 01:00 on the 13th at UTC+8, so the time belongs to the local day of the
    // 13th, which began at 16:00 UTC on the 12th.
    QCOMPARE(text(getBarPeriod(ms("2018-06-12T17:00"), DataIntervalType::Day, 1, plus8)),
             iso(ms("2018-06-12T16:00")) + " .. " + iso(ms("2018-06-13T16:00")));
    QCOMPARE(plus8.toExchangeTime(ms("2018-06-12T17:00")), ms("2018-06-13T01:00"));

    // Ticks have no bar.
    QCOMPARE(text(getBarPeriod(ms("2018-06-12T17:00"), DataIntervalType::Tick, 1, plus8)),
             QStringLiteral("none"));
    QCOMPARE(getBarOpenTime(ms("2018-06-12T17:00"), DataIntervalType::NotSet, 1, plus8),
             qint64(0));
}

void tst_timeframes::fromExchangeTime_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("utc");

    // New York is five hours behind UTC in winter and four in summer, so the same noon gives 17:00
    // and 16:00 UTC.
    QTest::newRow("winter") << "2018-01-15T12:00" << "2018-01-15T17:00";
    QTest::newRow("summer") << "2018-07-15T12:00" << "2018-07-15T16:00";
    QTest::newRow("just before the gap") << "2018-03-11T01:59:59.999" << "2018-03-11T06:59:59.999";
    // Readings the clocks skip map to the instant of the jump.
    QTest::newRow("gap start") << "2018-03-11T02:00" << "2018-03-11T07:00";
    QTest::newRow("inside the gap") << "2018-03-11T02:30" << "2018-03-11T07:00";
    QTest::newRow("gap end") << "2018-03-11T03:00" << "2018-03-11T07:00";
    QTest::newRow("after the gap") << "2018-03-11T03:00:00.001" << "2018-03-11T07:00:00.001";
    // Readings shown twice map to their first occurrence.
    QTest::newRow("repeated hour start") << "2018-11-04T01:00" << "2018-11-04T05:00";
    QTest::newRow("repeated hour") << "2018-11-04T01:30" << "2018-11-04T05:30";
    // 02:00 occurs once, after the clocks went back, and maps to 07:00 UTC. As repeated readings
    // take their first occurrence, the instants from 06:00 up to 07:00 UTC are not the result of
    // any local reading that night.
    QTest::newRow("after the repeat") << "2018-11-04T02:00" << "2018-11-04T07:00";
}

void tst_timeframes::fromExchangeTime()
{
    QFETCH(QString, local);
    QFETCH(QString, utc);

    const QTimeZone zone("America/New_York");
    QCOMPARE(iso(cxdata::marketdata::fromExchangeTime(ms(local), zone)), iso(ms(utc)));
    QCOMPARE(iso(cxdata::marketdata::fromExchangeTime(ms(local), fxcm())), iso(ms(utc)));
}

void tst_timeframes::conversionsAreMonotonic()
{
    const QTimeZone zone("America/New_York");
    const TradingSchedule schedule = fxcm();
    // Midnight plus four hours takes in the change at 02:00 on both nights. The 15-second step is
    // part of the arithmetic below, so the two must be altered together.
    for (const char *day : {"2018-03-11T00:00", "2018-11-04T00:00"}) {
        qint64 previousUtc = 0;
        qint64 previousLocal = 0;
        for (qint64 step = 0; step < 4 * 3600000; step += 15000) {
            const qint64 local = ms(QString::fromLatin1(day)) + step;
            const qint64 utc = cxdata::marketdata::fromExchangeTime(local, zone);
            // Later readings may not give earlier instants. Equal ones are allowed: in spring the
            // readings from 02:00 to 03:00 all map to the moment of the jump.
            QVERIFY2(utc >= previousUtc, qPrintable(iso(local)));
            QCOMPARE(schedule.fromExchangeTime(local), utc);
            previousUtc = utc;

            // The other way, instants four hours later cover the same nights in UTC.
            const qint64 instant = local + 4 * 3600000;
            const qint64 wall = cxdata::marketdata::toExchangeTime(instant, zone);
            QCOMPARE(schedule.toExchangeTime(instant), wall);
            // Going to wall time and back may lose the second pass but may not move forward. For
            // example 06:30 UTC in November reads 01:30, and that leads back to 05:30 UTC.
            QVERIFY(schedule.fromExchangeTime(wall) <= instant);
            // Wall time may run backwards only where the clocks go back, by one hour less the step
            // just taken: from 01:59:45 the next sample reads 01:00:00. A fall of another size
            // means a wrong offset.
            if (step > 0 && wall < previousLocal)
                QVERIFY(wall == previousLocal - 3600000 + 15000); // the clocks went back
            previousLocal = wall;
        }
    }
}

void tst_timeframes::scheduleAgreesWithZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("New York") << QByteArray("America/New_York");
    QTest::newRow("Lord Howe") << QByteArray("Australia/Lord_Howe");
    QTest::newRow("Santiago") << QByteArray("America/Santiago");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC+08:00") << QByteArray("UTC+08:00");
}

// The schedule keeps its own table of the zone's offsets; it must give what the zone gives,
// exactly at each change, and also for years the zone computes from its rule (after 2037).
void tst_timeframes::scheduleAgreesWithZone()
{
    QFETCH(QByteArray, zone);
    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    const TradingSchedule schedule(timeZone, 0, 1);

    QString failure;
    // Keeps the first disagreement and reports it after the loops. A QtTest macro used in here
    // would return from the lambda alone, and the loops would carry on. The zone reports its
    // offset in seconds, hence the factor of 1000.
    const auto check = [&](qint64 t) {
        const qint64 expected = t + qint64(timeZone.offsetFromUtc(
                                        QDateTime::fromMSecsSinceEpoch(t, Qt::UTC))) * 1000;
        if (failure.isEmpty() && schedule.toExchangeTime(t) != expected)
            failure = iso(t) + QLatin1String(" gives ") + iso(schedule.toExchangeTime(t));
    };
    const auto changes = timeZone.transitions(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
                                              QDateTime(QDate(2037, 1, 1), QTime(0, 0), Qt::UTC));
    for (const QTimeZone::OffsetData &change : changes) {
        // The last millisecond under the old offset and the first under the new one. An entry in
        // the schedule's table that is off by even one millisecond fails one of the two.
        check(change.atUtc.toMSecsSinceEpoch() - 1);
        check(change.atUtc.toMSecsSinceEpoch());
    }
    // Sparse samples over more than three centuries. The 2222 seconds added to nine days shift the
    // time of day at each step, so the samples do not keep hitting the same hour. The next loop
    // looks more closely, every 5 hours 13 minutes, at two years beyond 2037.
    for (qint64 t = ms("1890-01-01T00:00"); t < ms("2210-01-01T00:00"); t += 9 * 86400000 + 2222000)
        check(t);
    for (qint64 t = ms("2060-01-01T00:00"); t < ms("2062-01-01T00:00"); t += 18780000)
        check(t);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The reverse direction is compared with the free function instead of with QTimeZone, because
    // the treatment of skipped and repeated readings is this library's own rule, fixed by
    // fromExchangeTime_data().
    for (qint64 t = ms("1960-01-01T00:00"); t < ms("2100-01-01T00:00"); t += 9 * 86400000 + 7777000)
        QCOMPARE(schedule.fromExchangeTime(t), cxdata::marketdata::fromExchangeTime(t, timeZone));
}

// Covers defaults, repair of bad settings and times outside the calendar. In the last check the
// range is open towards the far future, yet the list must stay finite: 13 consecutive day starts
// lead from 9998-12-19T22:00 to 9998-12-31T22:00 UTC.
void tst_timeframes::scheduleValues()
{
    const TradingSchedule defaults;
    QCOMPARE(defaults.zoneId(), QByteArray("America/New_York"));
    QCOMPARE(defaults.zone(), QTimeZone("America/New_York"));
    QCOMPARE(defaults.dayStartOffset(), qint64(-25200));
    QCOMPARE(defaults.weekStartDay(), 0);
    QVERIFY(defaults == fxcm());

    // A zone that does not exist gives UTC, never a dead conversion.
    TradingSchedule broken(QByteArray("Nowhere/Atlantis"), 0, 7);
    QCOMPARE(broken.zoneId(), QByteArray("UTC"));
    QCOMPARE(broken.weekStartDay(), 0);
    QCOMPARE(broken.fromExchangeTime(ms("2018-06-12T10:00")), ms("2018-06-12T10:00"));
    // An invalid zone object set later is treated like an unknown name given at construction, and
    // the free function below falls back to UTC in the same way.
    broken.setZone(QTimeZone());
    QCOMPARE(broken.zoneId(), QByteArray("UTC"));
    QCOMPARE(cxdata::marketdata::fromExchangeTime(ms("2018-06-12T10:00"), QTimeZone()),
             ms("2018-06-12T10:00"));

    broken.setZone(QByteArray("Europe/London"));
    broken.setWeekStartDay(-1);
    QCOMPARE(broken.weekStartDay(), 6);
    QVERIFY(broken != defaults);

    // Far outside any calendar: no bar, no overflow.
    const qint64 far = std::numeric_limits<qint64>::max() - 10;
    // These values lie within a few milliseconds of the 64-bit limits, where adding an offset
    // could overflow. Bars come back null, conversions return their input unchanged, and the
    // weekend test says no.
    QCOMPARE(text(getBarPeriod(far, DataIntervalType::Day, 1, defaults)), QStringLiteral("none"));
    QCOMPARE(text(getBarPeriod(-far, DataIntervalType::Month, 1, defaults)), QStringLiteral("none"));
    QCOMPARE(text(barPeriod(far, DataIntervalType::Year, 1, -25200, 0)), QStringLiteral("none"));
    QCOMPARE(defaults.toExchangeTime(far), far);
    QCOMPARE(defaults.fromExchangeTime(-far), -far);
    QVERIFY(!isWeekendTime(far, -25200));
    // A range running off the calendar stops at its end instead of looping.
    QCOMPARE(dayBoundaries(ms("9998-12-20T00:00"), far, defaults).size(), 13);
}

void tst_timeframes::weekend_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QString>("windowStart");

    // 2018-06-15 is a Friday.
    QTest::newRow("FXCM Friday 16:59:59") << "2018-06-15T16:59:59" << qint64(-25200) << false
                                          << "2018-06-08T17:00";
    // The weekend consists of the trading days of Saturday and Sunday, so with a 17:00 start it
    // runs from Friday 17:00 up to Sunday 17:00. The window start is that Friday instant.
    QTest::newRow("FXCM Friday 17:00") << "2018-06-15T17:00" << qint64(-25200) << true
                                       << "2018-06-15T17:00";
    QTest::newRow("FXCM Saturday") << "2018-06-16T12:00" << qint64(-25200) << true
                                   << "2018-06-15T17:00";
    QTest::newRow("FXCM Sunday 16:59") << "2018-06-17T16:59" << qint64(-25200) << true
                                       << "2018-06-15T17:00";
    // The window start is reported outside the weekend too: it is the latest weekend opening at or
    // before the time. Sunday 17:00 therefore still names the Friday just past, while one second
    // before Friday 17:00 the answer is the Friday of the week before.
    QTest::newRow("FXCM Sunday 17:00") << "2018-06-17T17:00" << qint64(-25200) << false
                                       << "2018-06-15T17:00";
    QTest::newRow("FXCM Wednesday") << "2018-06-13T12:00" << qint64(-25200) << false
                                    << "2018-06-08T17:00";
    QTest::newRow("midnight Friday late") << "2018-06-15T23:59:59.999" << qint64(0) << false
                                          << "2018-06-09T00:00";
    QTest::newRow("midnight Saturday") << "2018-06-16T00:00" << qint64(0) << true
                                       << "2018-06-16T00:00";
    QTest::newRow("midnight Sunday late") << "2018-06-17T23:59" << qint64(0) << true
                                          << "2018-06-16T00:00";
    QTest::newRow("midnight Monday") << "2018-06-18T00:00" << qint64(0) << false
                                     << "2018-06-16T00:00";
    // With days starting at 01:00, half past midnight on Saturday still belongs to Friday and is
    // not weekend. By the same shift 00:59 on Monday, in the last row, still is.
    QTest::newRow("01:00 day, Saturday small hours") << "2018-06-16T00:30" << qint64(3600)
                                                     << false << "2018-06-09T01:00";
    QTest::newRow("01:00 day, Saturday") << "2018-06-16T01:00" << qint64(3600) << true
                                         << "2018-06-16T01:00";
    QTest::newRow("01:00 day, Monday small hours") << "2018-06-18T00:59" << qint64(3600) << true
                                                   << "2018-06-16T01:00";
}

void tst_timeframes::weekend()
{
    QFETCH(QString, time);
    QFETCH(qint64, offset);
    QFETCH(bool, weekend);
    QFETCH(QString, windowStart);

    // A value that no row expects, so a call that leaves the window start unwritten is noticed.
    qint64 start = -1;
    QCOMPARE(isWeekendTime(ms(time), offset, &start), weekend);
    QCOMPARE(iso(start), iso(ms(windowStart)));
    // The week start day plays no part.
    QCOMPARE(isWeekendTime(ms(time), TradingSchedule(QByteArray("UTC"), offset, 3)), weekend);
}

void tst_timeframes::boundaries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");

    // UTC throughout.
    QTest::newRow("equal start and end")
        << "day" << QByteArray("America/New_York") << qint64(-25200) << "2018-06-12T12:00"
        << "2018-06-12T12:00" << QStringList();
    QTest::newRow("end before start")
        << "month" << QByteArray("UTC") << qint64(0) << "2018-06-12T12:00" << "2018-06-01T12:00"
        << QStringList();
    // The list begins with the start of the period that contains the first time and ends with the
    // first boundary at or after the second. A range within one day thus gets both edges of that
    // day.
    QTest::newRow("inside one day")
        << "day" << QByteArray("UTC") << qint64(0) << "2018-06-12T10:00" << "2018-06-12T12:00"
        << QStringList{"2018-06-12T00:00", "2018-06-13T00:00"};
    // When the end is itself a boundary, the list stops there and adds no further day. An empty or
    // reversed range, as in the two rows at the top, gives no boundaries at all.
    QTest::newRow("ending on a boundary")
        << "day" << QByteArray("UTC") << qint64(0) << "2018-06-12T00:00" << "2018-06-13T00:00"
        << QStringList{"2018-06-12T00:00", "2018-06-13T00:00"};
    QTest::newRow("inside one FXCM day")
        << "day" << QByteArray("America/New_York") << qint64(-25200) << "2018-06-12T14:00"
        << "2018-06-12T16:00" << QStringList{"2018-06-11T21:00", "2018-06-12T21:00"};
    // Each boundary is 17:00 in New York, so the UTC time moves from 22:00 to 21:00 once the
    // clocks have changed. Adding a fixed 24 hours would miss the last two.
    QTest::newRow("FXCM days across the spring change")
        << "day" << QByteArray("America/New_York") << qint64(-25200) << "2018-03-09T12:00"
        << "2018-03-12T12:00"
        << QStringList{"2018-03-08T22:00", "2018-03-09T22:00", "2018-03-10T22:00",
                       "2018-03-11T21:00", "2018-03-12T21:00"};
    QTest::newRow("FXCM months")
        << "month" << QByteArray("America/New_York") << qint64(-25200) << "2018-01-15T00:00"
        << "2018-04-15T00:00"
        << QStringList{"2017-12-31T22:00", "2018-01-31T22:00", "2018-02-28T22:00",
                       "2018-03-31T21:00", "2018-04-30T21:00"};
    QTest::newRow("years")
        << "year" << QByteArray("UTC") << qint64(0) << "2018-06-01T00:00" << "2020-02-01T00:00"
        << QStringList{"2018-01-01T00:00", "2019-01-01T00:00", "2020-01-01T00:00",
                       "2021-01-01T00:00"};
    // Santiago's spring change skips its midnight: that day begins when the clocks jump.
    QTest::newRow("days from a skipped midnight")
        << "day" << QByteArray("America/Santiago") << qint64(0) << "2018-08-11T12:00"
        << "2018-08-12T12:00"
        << QStringList{"2018-08-11T04:00", "2018-08-12T04:00", "2018-08-13T03:00"};
}

void tst_timeframes::boundaries()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, zone);
    QFETCH(qint64, offset);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);

    // Both overloads are called with the same zone and offset: one gets them as arguments, the
    // other inside a schedule. A kind other than day or month is taken as year.
    const QTimeZone timeZone(zone);
    const TradingSchedule schedule(timeZone, offset, 0);
    QVector<qint64> byZone;
    QVector<qint64> bySchedule;
    if (kind == QLatin1String("day")) {
        byZone = dayBoundaries(ms(from), ms(to), offset, timeZone);
        bySchedule = dayBoundaries(ms(from), ms(to), schedule);
    } else if (kind == QLatin1String("month")) {
        byZone = monthBoundaries(ms(from), ms(to), offset, timeZone);
        bySchedule = monthBoundaries(ms(from), ms(to), schedule);
    } else {
        byZone = yearBoundaries(ms(from), ms(to), offset, timeZone);
        bySchedule = yearBoundaries(ms(from), ms(to), schedule);
    }
    QVector<qint64> wanted;
    for (const QString &time : expected)
        wanted << ms(time);
    // The first comparison is made on text to show times on failure; the second then ties the
    // schedule's result to the zone's, number for number.
    QCOMPARE(text(byZone), text(wanted));
    QCOMPARE(bySchedule, byZone);
}

void tst_timeframes::volumeAccumulator_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QVector<double>>("volumes");
    QTest::addColumn<QVector<double>>("results");

    // Each run starts from reset(10:01:30, minute volume 4, bar volume 20).
    QTest::newRow("m5: same minute adds the growth, a new minute its volume, older is ignored")
        << "m5" << QStringList{"10:01:45", "10:02:05", "10:00:50", "10:02:40"}
        << QVector<double>{6, 1, 9, 3} << QVector<double>{22, 23, 23, 25};
    QTest::newRow("m5: a later price of the reset's minute")
        << "m5" << QStringList{"10:01:30", "10:01:59.999"} << QVector<double>{4, 4.5}
        << QVector<double>{20, 20.5};
    // For one-minute bars the bar volume is the minute's own volume, so the 20 from the reset is
    // replaced by 6, and then by 1 in the new minute. The older price at 10:00:50 leaves that 1 in
    // place.
    QTest::newRow("m1: the minute volume itself")
        << "m1" << QStringList{"10:01:45", "10:02:05", "10:00:50"} << QVector<double>{6, 1, 9}
        << QVector<double>{6, 1, 1};
    // Guards against recognising m1 by its first characters. The volume grows from 4 to 6 within
    // the minute, so the bar goes from 20 to 22 rather than to 6.
    QTest::newRow("m10 is not m1")
        << "m10" << QStringList{"10:01:45"} << QVector<double>{6} << QVector<double>{22};
}

void tst_timeframes::volumeAccumulator()
{
    QFETCH(QString, code);
    QFETCH(QStringList, times);
    QFETCH(QVector<double>, volumes);
    QFETCH(QVector<double>, results);

    BarVolumeAccumulator accumulator;
    accumulator.setInterval(code);
    QCOMPARE(accumulator.intervalCode(), code);
    QCOMPARE(accumulator.isOneMinute(), code == QLatin1String("m1"));
    accumulator.reset(ms("2018-06-12T10:01:30"), 4, 20);
    // Only the whole minute of the time is kept: 10:01:30 becomes 10:01:00. This value decides
    // whether a later price belongs to the same minute, a new one or an older one.
    QCOMPARE(accumulator.lastMinute(), ms("2018-06-12T10:01"));
    for (int i = 0; i < times.size(); ++i) {
        // Calls build on each other, so the order of a row matters. In the first m5 row 6 - 4 adds
        // 2 for 22, the new minute adds 1 for 23, the older price adds nothing, and 3 - 1 adds 2
        // for 25.
        const double result = accumulator.add(ms("2018-06-12T" + times.at(i)), volumes.at(i));
        QCOMPARE(result, results.at(i));
        QCOMPARE(accumulator.barVolume(), results.at(i));
    }
}

void tst_timeframes::extremeTimes_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("minute");        // the volume accumulator's minute of the time
    QTest::addColumn<qint64>("minutesBetween"); // m1 intervals from the smallest time (as seconds)
    QTest::addColumn<bool>("hasBar");           // inside the supported calendar

    QTest::newRow("smallest 64-bit time") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::min() << Q_INT64_C(0) << false;
    // Rounding down to a whole minute would give -9223372036854780000, which is below the smallest
    // 64-bit value, so the result is held at that smallest value. The next row, one millisecond
    // later, is a whole minute and stays as it is.
    QTest::newRow("just below the lowest whole minute") << Q_INT64_C(-9223372036854720001) << std::numeric_limits<qint64>::min() << Q_INT64_C(930) << false;
    QTest::newRow("lowest whole minute") << Q_INT64_C(-9223372036854720000) << Q_INT64_C(-9223372036854720000) << Q_INT64_C(930) << false;
    // Rounds down to -60000, not to 0, as for other times before 1970.
    QTest::newRow("one before the epoch") << Q_INT64_C(-1) << Q_INT64_C(-60000) << Q_INT64_C(153722867280912930) << true;
    QTest::newRow("1e10") << Q_INT64_C(10000000000) << Q_INT64_C(9999960000) << Q_INT64_C(153722867447579596) << true;
    QTest::newRow("1e12") << Q_INT64_C(1000000000000) << Q_INT64_C(999999960000) << Q_INT64_C(153722883947579596) << true;
    // The distance from the smallest to the largest value is 2^64 - 1, too large for a signed
    // 64-bit number. Divided by 60 it gives 307445734561825860, which fits again, so only the step
    // in between needs care.
    QTest::newRow("largest 64-bit time") << std::numeric_limits<qint64>::max() << Q_INT64_C(9223372036854720000) << Q_INT64_C(307445734561825860) << false;
}

// The 64-bit extremes reach these functions from feeds and stored files; each must stay
// defined (the sanitizer build checks the arithmetic) and give a sensible answer.
void tst_timeframes::extremeTimes()
{
    QFETCH(qint64, time);
    QFETCH(qint64, minute);
    QFETCH(qint64, minutesBetween);
    QFETCH(bool, hasBar);

    BarVolumeAccumulator accumulator;
    accumulator.setInterval(QStringLiteral("m5"));
    accumulator.reset(time, 1, 1);
    QCOMPARE(accumulator.lastMinute(), minute);
    // The reset leaves minute and bar volume at 1. A second price at the same time with volume 3
    // adds the growth of 2, giving 3; another result would mean the extreme time was not
    // recognised as the same minute.
    QCOMPARE(accumulator.add(time, 3), 3.0);
    QCOMPARE(accumulator.lastMinute(), minute);

    QCOMPARE(intervalsBetween(DataIntervalType::Minute, 1, std::numeric_limits<qint64>::min(), time), minutesBetween);
    // Without a nominal length the plain difference, held at the largest value.
    const qint64 largest = std::numeric_limits<qint64>::max();
    // For a negative time the difference exceeds the 64-bit range, already by one for -1, so the
    // largest value is expected. The condition also keeps this test from computing the overflowing
    // subtraction itself.
    QCOMPARE(intervalsBetween(DataIntervalType::Year, 1, time, largest), time < 0 ? largest : largest - time);

    for (const DataIntervalType unit : {DataIntervalType::Second, DataIntervalType::Minute, DataIntervalType::Hour,
                                        DataIntervalType::Day, DataIntervalType::Week, DataIntervalType::Month}) {
        const BarPeriod bar = barPeriod(time, unit, 1, -25200, 0);
        // Whether a time has a bar depends on the calendar range alone, so the answer must be the
        // same for each unit in the loop. Only an existing bar can be asked whether it contains
        // the time.
        QCOMPARE(!bar.isNull(), hasBar);
        if (hasBar)
            QVERIFY(bar.contains(time));
    }
    // Starts at 1 so that the zero expected for times outside the calendar must have been written
    // by the call.
    qint64 windowStart = 1;
    const bool weekend = isWeekendTime(time, -25200, &windowStart);
    if (!hasBar) {
        QVERIFY(!weekend);
        QCOMPARE(windowStart, qint64(0));
    }
}

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_timeframes)
#include "tst_timeframes.moc"
