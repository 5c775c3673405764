// The broker's OLE dates against epoch milliseconds and QDateTime. Runs twice, under TZ=UTC and
// TZ=Asia/Tokyo, because local-time date-times must convert by their wall clock in any zone.

#include <QDateTime>
#include <QtTest>

#include <cmath>
#include <limits>

#include "broker/session/brokerdates.h"

using namespace corvexa::forexconnect;

namespace {

// Kept as a double so that 1500 / kOneDayMs divides in floating point; with an integer constant
// the quotient would be 0 and the millisecond rows would test plain midnight.
constexpr double kOneDayMs = 86400000.0;

// Builds the expected values from a calendar date in UTC, so they are the same under both time
// zones the test runs in.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

class TestBrokerDates : public QObject
{
    Q_OBJECT

private slots:
    void oleToMSecs_data();
    void oleToMSecs();
    void oleToDateTimeKeepsSpecAndMilliseconds();
    void dateTimeToOle_data();
    void dateTimeToOle();
    void roundTripKeepsMilliseconds();
    void newYorkOleTime_data();
    void newYorkOleTime();
};

// Day 25569 is 1 January 1970, counted from day 0 on 30 December 1899. Rows that give no date
// expect 0 ms, the same number as the epoch itself, which is why a separate valid column tells the
// two apart.
void TestBrokerDates::oleToMSecs_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("valid");

    QTest::newRow("epoch") << 25569.0 << qint64(0) << true;
    QTest::newRow("epoch noon") << 25569.5 << qint64(43200000) << true;
    QTest::newRow("1.5 s after the epoch") << 25569.0 + 1500 / kOneDayMs << qint64(1500) << true;
    QTest::newRow("no-date marker") << 949998.0 << qint64(0) << false;
    QTest::newRow("beyond the marker") << 1000000.0 << qint64(0) << false;
    // Half a day before 949998 is still an ordinary date, which pins the cut-off to the marker
    // itself and to what lies beyond it.
    QTest::newRow("just below the marker") << 949997.5 << utcMs(4500, 12, 31, 12, 0) << true;
    QTest::newRow("day 0") << 0.0 << utcMs(1899, 12, 30, 0, 0) << true;
    // Before day 0 the fraction still counts forwards from midnight.
    QTest::newRow("negative") << -1.25 << utcMs(1899, 12, 29, 6, 0) << true;
    // 700000 days are about 1916 years, so this lands before year 1, well outside the range the
    // conversion accepts.
    QTest::newRow("before year 100") << -700000.0 << qint64(0) << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0) << false;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << qint64(0) << false;
}

void TestBrokerDates::oleToMSecs()
{
    QFETCH(double, ole);
    QFETCH(qint64, ms);
    QFETCH(bool, valid);

    // The number alone cannot show failure, since 0 is also the epoch. The same input therefore
    // goes through oleTimeToDateTime, whose validity has to match the row.
    QCOMPARE(oleTimeToMSecs(ole), ms);
    const QDateTime dateTime = oleTimeToDateTime(ole, Qt::UTC);
    QCOMPARE(dateTime.isValid(), valid);
    // An invalid QDateTime stands for no instant, so its milliseconds are compared only for the
    // valid rows.
    if (valid)
        QCOMPARE(dateTime.toMSecsSinceEpoch(), ms);
}

void TestBrokerDates::oleToDateTimeKeepsSpecAndMilliseconds()
{
    const double ole = 25569.0 + 1500 / kOneDayMs;
    // The OLE value is read as a wall clock in the requested spec. Under Asia/Tokyo this local
    // result is the instant 15:00:01.500 UTC of 31 December 1969, yet its date and time fields
    // must still say 1 January, 00:00:01.500.
    const QDateTime local = oleTimeToDateTime(ole, Qt::LocalTime);
    // The spec is compared by itself because two QDateTime values with different specs are equal
    // whenever they name the same instant.
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    QCOMPARE(local.date(), QDate(1970, 1, 1));
    QCOMPARE(local.time(), QTime(0, 0, 1, 500));
    const QDateTime utc = oleTimeToDateTime(ole, Qt::UTC);
    QCOMPARE(utc.timeSpec(), Qt::UTC);
    QCOMPARE(utc.time(), QTime(0, 0, 1, 500));
}

void TestBrokerDates::dateTimeToOle_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("ole");

    // An invalid date-time becomes the no-date marker, which oleToMSecs_data expects to read back
    // as invalid.
    QTest::newRow("invalid") << QDateTime() << 949998.0;
    QTest::newRow("utc epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << 25569.0;
    QTest::newRow("utc noon") << QDateTime(QDate(1970, 1, 1), QTime(12, 0), Qt::UTC) << 25569.5;
    // By the wall clock, not by the instant: in Tokyo this is 15:00 UTC of the day before.
    QTest::newRow("local epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime) << 25569.0;
    // 06:00 at one hour east of UTC is 05:00 UTC. The expected fraction .25 is 6/24, the wall
    // clock; converting the instant would give 5/24, about .2083.
    QTest::newRow("offset wall clock") << QDateTime(QDate(1970, 1, 1), QTime(6, 0), Qt::OffsetFromUTC, 3600)
                                       << 25569.25;
    QTest::newRow("milliseconds") << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 500), Qt::UTC)
                                  << 25569.0 + 1500 / kOneDayMs;
    // A valid date that is out of range gives 0.0, not the 949998 marker that an invalid one
    // gives.
    QTest::newRow("year 10000 is beyond the library") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)
                                                      << 0.0;
}

void TestBrokerDates::dateTimeToOle()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, ole);
    // QCOMPARE compares doubles with a relative tolerance of about 1e-12, which near day 25569 is
    // roughly 2 ms. Exactness to the millisecond is therefore proved by
    // roundTripKeepsMilliseconds, which compares integers.
    QCOMPARE(dateTimeToOleTime(dateTime), ole);
}

// One millisecond is about 1.16e-8 of a day and has no exact double, so a conversion back that
// truncated instead of rounding could come out 1 ms short.
void TestBrokerDates::roundTripKeepsMilliseconds()
{
    // Every millisecond of a day and some far dates survive the trip through an OLE double.
    const qint64 starts[] = {utcMs(1970, 1, 1, 0, 0), utcMs(2024, 2, 29, 23, 59, 59, 999),
                             utcMs(2099, 12, 31, 0, 0), utcMs(1900, 3, 1, 0, 0)};
    for (qint64 start : starts) {
        // The step is 86400000 / 997 + 1 = 86660 ms, which samples 997 points per start. As it is
        // no whole number of seconds, the millisecond part changes from one sample to the next.
        for (qint64 step = 0; step < 86400000; step += 86400000 / 997 + 1) {
            const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(start + step, Qt::UTC);
            const double ole = dateTimeToOleTime(dateTime);
            QCOMPARE(oleTimeToMSecs(ole), start + step);
            QCOMPARE(oleTimeToDateTime(ole, Qt::UTC), dateTime);
        }
    }
}

void TestBrokerDates::newYorkOleTime_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<qint64>("utc");

    // Makes the OLE value of a New York wall-clock hour. The UTC spec only keeps the hour as
    // written, because dateTimeToOleTime converts by the wall clock.
    const auto ole = [](int y, int mo, int d, int h) {
        return dateTimeToOleTime(QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC));
    };
    // 17:00 in New York is 21:00 UTC in July (four hours behind) and 22:00 UTC in January (five
    // hours), so a fixed offset would fail one of these two rows.
    QTest::newRow("summer") << ole(2024, 7, 2, 17) << utcMs(2024, 7, 2, 21, 0);
    QTest::newRow("winter") << ole(2024, 1, 2, 17) << utcMs(2024, 1, 2, 22, 0);
    // No date stays no date instead of becoming 1970-01-01 05:00 UTC.
    QTest::newRow("no date") << 949998.0 << qint64(0);
    QTest::newRow("not convertible") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void TestBrokerDates::newYorkOleTime()
{
    QFETCH(double, ole);
    QFETCH(qint64, utc);
    QCOMPARE(newYorkOleTimeToUtcMSecs(ole), utc);
}

// The conversions need no window system, so a core application is enough. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBrokerDates)
#include "tst_brokerdates.moc"
