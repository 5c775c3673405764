// The calendar of a chart window: which boundaries its session breaks fall on and when a
// cached list is reused, the countdown text around the hour, the day and the close, and the
// edges of the shared time axis.

#include <QtTest>

#include "chart/chartperiods.h"
#include "chart/chartviewrange.h"

using cxdata::marketdata::TradingSchedule;

namespace {

// Milliseconds since the epoch for a UTC wall-clock time; month and day count from 1. For example
// utc(2018, 1, 15, 10) is 1516010400000.
qint64 utc(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC).toMSecsSinceEpoch();
}

QDateTime utcTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Days from midnight UTC, weeks from Sunday.
TradingSchedule utcSchedule()
{
    return TradingSchedule(QByteArrayLiteral("UTC"), 0, 0);
}

} // namespace

// Checks plain calendar functions with fixed UTC times, so no result depends on the zone or the
// clock of the machine. The _data functions supply rows to the test of the same name.
class TestChartPeriods : public QObject
{
    Q_OBJECT

private slots:
    void sessionBreaksByInterval_data();
    void sessionBreaksByInterval();
    void cachedBoundariesFollowTheSchedule();
    void countdown_data();
    void countdown();
    void viewEdges_data();
    void viewEdges();
};

void TestChartPeriods::sessionBreaksByInterval_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    // What every boundary must be, as a check on its UTC date-time; empty: no boundaries.
    QTest::addColumn<QString>("kind");

    // A Monday at 10:00, between two boundaries on purpose: the list has to begin before it. The
    // interval names are case-sensitive, so "M1" is a month and expects year boundaries, while
    // "m5" is minutes and expects days.
    const qint64 jan15 = utc(2018, 1, 15, 10);
    QTest::newRow("H4 trading days") << "H4" << jan15 << utc(2018, 1, 19, 6) << "day";
    QTest::newRow("m5 trading days") << "m5" << jan15 << utc(2018, 1, 16, 6) << "day";
    QTest::newRow("s30 trading days") << "s30" << jan15 << utc(2018, 1, 16, 6) << "day";
    QTest::newRow("D1 months") << "D1" << jan15 << utc(2018, 5, 3) << "month";
    QTest::newRow("W1 years") << "W1" << utc(2016, 6, 1) << utc(2018, 5, 3) << "year";
    QTest::newRow("M1 years, not minutes") << "M1" << utc(2016, 6, 1) << utc(2018, 5, 3) << "year";
    QTest::newRow("Q1 years") << "Q1" << utc(2016, 6, 1) << utc(2018, 5, 3) << "year";
    QTest::newRow("Y1 none") << "Y1" << utc(2010, 6, 1) << utc(2018, 5, 3) << "";
}

void TestChartPeriods::sessionBreaksByInterval()
{
    QFETCH(QString, interval);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QString, kind);

    chartperiods::BoundaryCache cache;
    const QVector<qint64> times = cache.boundaries(interval, first, last, utcSchedule());
    if (kind.isEmpty()) {
        QVERIFY(times.isEmpty());
        return;
    }
    QVERIFY(times.size() >= 2);
    // The list has to enclose the span, not merely lie inside it. For the m5 row, 15 January 10:00
    // to 16 January 06:00, the tightest list is midnight on the 15th, 16th and 17th.
    QVERIFY(times.constFirst() <= first);
    QVERIFY(times.constLast() >= last);
    for (qint64 t : times) {
        const QDateTime at = utcTime(t);
        QCOMPARE(at.time(), QTime(0, 0));
        // The checks build on each other: every boundary is a midnight, months and years also fall
        // on day 1, and years on month 1 too.
        if (kind != QLatin1String("day"))
            QCOMPARE(at.date().day(), 1);
        if (kind == QLatin1String("year"))
            QCOMPARE(at.date().month(), 1);
    }
    // Every boundary inside the span is there: one per day, month or year.
    const QDate a = utcTime(times.constFirst()).date();
    const QDate b = utcTime(times.constLast()).date();
    // Counts from the list's own ends, so a list that reaches further than needed still passes
    // while a gap or a duplicate does not. Years from 2016-01-01 to 2019-01-01 give 2019 - 2016 +
    // 1 = 4; months from January to June of one year give 6 - 1 + 1 = 6.
    const int expected = kind == QLatin1String("day")     ? int(a.daysTo(b)) + 1
                         : kind == QLatin1String("month") ? (b.year() - a.year()) * 12 + b.month() - a.month() + 1
                                                          : b.year() - a.year() + 1;
    QCOMPARE(times.size(), expected);
}

void TestChartPeriods::cachedBoundariesFollowTheSchedule()
{
    chartperiods::BoundaryCache cache;
    const qint64 first = utc(2018, 1, 15, 10);
    const qint64 last = utc(2018, 1, 18, 10);
    const QVector<qint64> atMidnight = cache.boundaries(QStringLiteral("H1"), first, last, utcSchedule());
    QCOMPARE(cache.computations(), 1);

    // A narrower span on the same schedule reuses the list.
    QCOMPARE(cache.boundaries(QStringLiteral("m5"), first + 3600000, last - 3600000, utcSchedule()), atMidnight);
    // The second call asked for m5 after H1. Both break at trading days, so the list is shared and
    // the count of computations stays at 1.
    QCOMPARE(cache.computations(), 1);

    // A symbol of another exchange: its trading day starts at 17:00 New York time, so the
    // breaks move there instead of staying at midnight UTC.
    const TradingSchedule newYork(QByteArrayLiteral("America/New_York"), -7 * 3600, 0);
    const QVector<qint64> atFive = cache.boundaries(QStringLiteral("H1"), first, last, newYork);
    // The span is the same as in the first call, so the new schedule alone must cause this
    // computation. An offset of -7 * 3600 seconds puts the start of the day seven hours before
    // midnight, at 17:00.
    QCOMPARE(cache.computations(), 2);
    QVERIFY(!atFive.isEmpty());
    for (qint64 t : atFive)
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(t, QTimeZone("America/New_York")).time(), QTime(17, 0));

    // A span beyond the cached list is computed again.
    cache.boundaries(QStringLiteral("H1"), first, last + 10 * 86400000LL, newYork);
    // The end moved ten days on, past what the cached list covers, so extending the span counts as
    // a miss although interval and schedule stay the same.
    QCOMPARE(cache.computations(), 3);
}

void TestChartPeriods::countdown_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("closeOffsetMs");
    QTest::addColumn<QString>("text");

    // 15 January 2018 is a Monday and 20 January a Saturday. The two "past the close" rows differ
    // in nothing else that matters: 120 seconds late reads "00:00" on the weekday and is blank in
    // the weekend.
    const qint64 monday = utc(2018, 1, 15, 10);
    const qint64 saturday = utc(2018, 1, 20, 12);
    QTest::newRow("59:59 before the close") << monday << 3599000LL << "59:59";
    QTest::newRow("one second") << monday << 1000LL << "00:01";
    QTest::newRow("one hour") << monday << 3600000LL << "01:00:00";
    QTest::newRow("just under a day") << monday << 86399000LL << "23:59:59";
    QTest::newRow("a day or more") << monday << 86400000LL << "";
    QTest::newRow("25 hours") << monday << 25 * 3600000LL << "";
    QTest::newRow("at the close on a weekday") << monday << 0LL << "00:00";
    QTest::newRow("past the close on a weekday") << monday << -120000LL << "00:00";
    QTest::newRow("past the close in the weekend") << saturday << -120000LL << "";
}

void TestChartPeriods::countdown()
{
    QFETCH(qint64, now);
    QFETCH(qint64, closeOffsetMs);
    QFETCH(QString, text);
    // The close is given relative to now: an offset of 3599000 ms is 59 minutes 59 seconds and
    // reads "59:59", while 3600000 ms switches to the form with hours. From 86400000 ms on the
    // text is empty.
    QCOMPARE(chartperiods::countdownText(utcTime(now + closeOffsetMs), now, utcSchedule()), text);
    // An invalid close time gives an empty text whatever the row's time of day or weekday.
    QCOMPARE(chartperiods::countdownText(QDateTime(), now, utcSchedule()), QString());
}

void TestChartPeriods::viewEdges_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("bars");
    QTest::addColumn<bool>("atBeginning");
    QTest::addColumn<bool>("atEnd");

    // With 121 bars the last one has index 120. An upper edge of exactly 120.0 does not reach it
    // and 120.4 does; a lower edge of 0.0 or -0.5 does not count as reaching the first bar and
    // -1.2 does. The margin of half a bar thus stays neutral.
    QTest::newRow("half-bar margins") << -0.5 << 120.0 << 121 << false << false;
    QTest::newRow("past both ends") << -1.2 << 120.4 << 121 << true << true;
    QTest::newRow("exactly the bars") << 0.0 << 121.0 << 121 << false << true;
    QTest::newRow("inside") << 10.0 << 60.0 << 121 << false << false;
    QTest::newRow("empty series") << 0.0 << 1.0 << 0 << false << true;
}

void TestChartPeriods::viewEdges()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, bars);
    QFETCH(bool, atBeginning);
    QFETCH(bool, atEnd);
    QCOMPARE(chartview::reachesFirstBar(lower), atBeginning);
    QCOMPARE(chartview::reachesLastBar(upper, bars), atEnd);
}

// Nothing here needs an event loop or widgets, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestChartPeriods)
#include "tst_chartperiods.moc"
