// The broker's timeframe tables and its bars on the New York schedule. Runs under TZ=UTC and
// TZ=Asia/Tokyo: nothing here may depend on the machine's zone.

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

#include "broker/session/brokertimeframes.h"
#include "broker/session/historicaloffer.h"

using namespace corvexa::forexconnect;

namespace {

// The time is built in the New York zone rather than with a fixed offset, so daylight saving
// follows the date: 17:00 becomes 21:00 UTC in July and 22:00 UTC in January.
QDateTime newYork(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), newYorkTimeZone());
}

qint64 newYorkMs(int y, int mo, int d, int h, int mi)
{
    return newYork(y, mo, d, h, mi).toMSecsSinceEpoch();
}

// Takes UTC clock fields directly, so expectations built with it do not pass through the New York
// zone rules and can pin the offset those rules must give.
qint64 utcMs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot named with the suffix _data with its
// namesake, which then runs once per row. The rows hold absolute instants, so the results can be
// compared under any machine zone.
class TestBrokerTimeframes : public QObject
{
    Q_OBJECT

private slots:
    void tables_data();
    void tables();
    void offeredCodes();
    void historicalOfferKeepsTheTables();
    void barPeriod_data();
    void barPeriod();
    void barStartAndEndKeepTheTimeSpec();
    void refusedInputs();
    void weekend_data();
    void weekend();
};

void TestBrokerTimeframes::tables_data()
{
    QTest::addColumn<bool>("communicator");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("multiplier");
    QTest::addColumn<QString>("base");

    // A row reads as code = multiplier x base, so m20 is built from 4 bars of m5. Case matters in
    // the codes: m1 and M1 are different timeframes.
    QTest::newRow("snapshot s1") << false << "s1" << 1000 << "t1";
    QTest::newRow("snapshot s30") << false << "s30" << 1000 << "t1";
    QTest::newRow("snapshot m10") << false << "m10" << 2 << "m5";
    QTest::newRow("snapshot m20") << false << "m20" << 4 << "m5";
    QTest::newRow("snapshot H12") << false << "H12" << 2 << "H6";
    QTest::newRow("snapshot Y1") << false << "Y1" << 12 << "M1";
    // Zero and an empty base mean the code has no entry; they match the default pair that value()
    // returns for a missing key.
    QTest::newRow("snapshot H1 absent") << false << "H1" << 0 << "";
    QTest::newRow("communicator m15") << true << "m15" << 1 << "m15";
    QTest::newRow("communicator H8") << true << "H8" << 8 << "H1";
    QTest::newRow("communicator D1") << true << "D1" << 24 << "H1";
    QTest::newRow("communicator W1") << true << "W1" << 168 << "H1";
    // A month has no fixed length in hours: 731 is 30 days and 11 hours, whereas D1 and W1 are
    // exact at 24 and 7 x 24.
    QTest::newRow("communicator M1") << true << "M1" << 731 << "H1";
    QTest::newRow("communicator Q1") << true << "Q1" << 3 << "M1";
    QTest::newRow("communicator t1 absent") << true << "t1" << 0 << "";
}

void TestBrokerTimeframes::tables()
{
    QFETCH(bool, communicator);
    QFETCH(QString, code);
    QFETCH(int, multiplier);
    QFETCH(QString, base);

    const TimeframeTable &table = communicator ? communicatorTimeframeTable() : snapshotTimeframeTable();
    // The sizes catch entries added or dropped that no data row names.
    QCOMPARE(snapshotTimeframeTable().size(), 21);
    QCOMPARE(communicatorTimeframeTable().size(), 34);
    const QPair<int, QString> row = table.value(code);
    QCOMPARE(row.first, multiplier);
    QCOMPARE(row.second, base);
}

void TestBrokerTimeframes::offeredCodes()
{
    const QStringList expected{"t1", "s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30",
                               "m1", "m2", "m3", "m4", "m5", "m6", "m10", "m12", "m15", "m20", "m30",
                               "H1", "H2", "H3", "H4", "H6", "H8", "H12", "D1", "W1", "M1", "Q1", "Y1"};
    // List comparison is sensitive to order, so the codes must run from the shortest timeframe to
    // the longest, not just all be present.
    QCOMPARE(offeredTimeframes(), expected);
}

void TestBrokerTimeframes::historicalOfferKeepsTheTables()
{
    HistoricalOffer offer(nullptr);
    QCOMPARE(offer.snapshotTimeframes(), snapshotTimeframeTable());
    QCOMPARE(offer.communicatorTimeframes(), communicatorTimeframeTable());
    QCOMPARE(offer.offeredTimeframes().size(), 35);
    QCOMPARE(offer.communicatorTimeframes().value("M1"), qMakePair(731, QStringLiteral("H1")));
}

void TestBrokerTimeframes::barPeriod_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");

    // 2024-07-09 and 2024-01-09 are Tuesdays.
    QTest::newRow("D1 Tuesday 16:59 lies in Monday's 17:00 bar")
        << newYork(2024, 7, 9, 16, 59) << "D1" << newYorkMs(2024, 7, 8, 17, 0) << newYorkMs(2024, 7, 9, 17, 0);
    QTest::newRow("D1 Tuesday 17:00 starts the next bar")
        << newYork(2024, 7, 9, 17, 0) << "D1" << newYorkMs(2024, 7, 9, 17, 0) << newYorkMs(2024, 7, 10, 17, 0);
    QTest::newRow("17:00 New York is 21:00 UTC in July")
        << newYork(2024, 7, 9, 12, 0) << "D1" << utcMs(2024, 7, 8, 21, 0) << utcMs(2024, 7, 9, 21, 0);
    QTest::newRow("17:00 New York is 22:00 UTC in January")
        << newYork(2024, 1, 9, 12, 0) << "D1" << utcMs(2024, 1, 8, 22, 0) << utcMs(2024, 1, 9, 22, 0);
    // Four-hour bars count from 17:00, not midnight: 17:00 to 21:00, then 21:00 to 01:00, so 22:30
    // falls in the second and its end lies on the next date.
    QTest::newRow("H4 aligned to the trading day")
        << newYork(2024, 7, 9, 22, 30) << "H4" << newYorkMs(2024, 7, 9, 21, 0) << newYorkMs(2024, 7, 10, 1, 0);
    QTest::newRow("m15") << newYork(2024, 7, 9, 10, 7) << "m15" << newYorkMs(2024, 7, 9, 10, 0)
                         << newYorkMs(2024, 7, 9, 10, 15);
    // Weeks start with Sunday's trading day, which opens Saturday 17:00 New York time.
    QTest::newRow("W1") << newYork(2024, 7, 10, 12, 0) << "W1" << newYorkMs(2024, 7, 6, 17, 0)
                        << newYorkMs(2024, 7, 13, 17, 0);
    // 20:59 UTC is 16:59 in New York, so the bar must be found from the instant, not from the
    // clock fields of the value passed in.
    QTest::newRow("time given in UTC") << QDateTime::fromMSecsSinceEpoch(utcMs(2024, 7, 9, 20, 59), Qt::UTC)
                                       << "D1" << utcMs(2024, 7, 8, 21, 0) << utcMs(2024, 7, 9, 21, 0);
}

void TestBrokerTimeframes::barPeriod()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, code);
    QFETCH(qint64, start);
    QFETCH(qint64, end);

    qint64 gotStart = 0;
    qint64 gotEnd = 0;
    QVERIFY(fxcmBarPeriod(time, code, &gotStart, &gotEnd));
    // Comparing as UTC date-times makes a failure print readable times instead of raw
    // milliseconds.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(gotStart, Qt::UTC), QDateTime::fromMSecsSinceEpoch(start, Qt::UTC));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(gotEnd, Qt::UTC), QDateTime::fromMSecsSinceEpoch(end, Qt::UTC));

    qint64 msStart = 0;
    qint64 msEnd = 0;
    // The overload for milliseconds takes the code last, after the two output pointers, unlike the
    // one for QDateTime; both must give the same bar.
    QVERIFY(fxcmBarPeriod(time.toMSecsSinceEpoch(), &msStart, &msEnd, code));
    QCOMPARE(msStart, start);
    QCOMPARE(msEnd, end);
    QCOMPARE(fxcmBarStart(time, code).toMSecsSinceEpoch(), start);
    QCOMPARE(fxcmBarEnd(time, code).toMSecsSinceEpoch(), end);
}

void TestBrokerTimeframes::barStartAndEndKeepTheTimeSpec()
{
    // Under TZ=Asia/Tokyo this reads 05:59 on July 10. Taking those clock fields as New York time
    // would give the bar of July 9 instead of July 8.
    const QDateTime local = newYork(2024, 7, 9, 16, 59).toLocalTime();
    const QDateTime start = fxcmBarStart(local, "D1");
    // QDateTime equality compares instants and ignores the time spec, so the spec needs its own
    // check.
    QCOMPARE(start.timeSpec(), Qt::LocalTime);
    QCOMPARE(start.toMSecsSinceEpoch(), newYorkMs(2024, 7, 8, 17, 0));

    const QDateTime utc = newYork(2024, 7, 9, 16, 59).toUTC();
    QCOMPARE(fxcmBarEnd(utc, "D1").timeSpec(), Qt::UTC);

    const QDateTime zoned = newYork(2024, 7, 9, 16, 59);
    QCOMPARE(fxcmBarStart(zoned, "D1"), newYork(2024, 7, 8, 17, 0));
}

void TestBrokerTimeframes::refusedInputs()
{
    // Nonzero starting values show that a refused call leaves both outputs untouched; zeros could
    // not tell that from a reset.
    qint64 start = 1;
    qint64 end = 2;
    QVERIFY(!fxcmBarPeriod(QDateTime(), "D1", &start, &end));
    QVERIFY(!fxcmBarPeriod(newYork(2024, 7, 9, 12, 0), "X9", &start, &end));
    QCOMPARE(start, qint64(1));
    QCOMPARE(end, qint64(2));

    QVERIFY(fxcmBarStart(QDateTime(), "D1").isNull());
    QVERIFY(fxcmBarEnd(QDateTime(), "D1").isNull());
    const QDateTime time = newYork(2024, 7, 9, 12, 0).toUTC();
    // An unknown or empty code returns the time unchanged, whereas a null time gives a null
    // result. A caller cannot recognise a refused code from the returned value alone.
    QCOMPARE(fxcmBarStart(time, "bogus"), time);
    QCOMPARE(fxcmBarEnd(time, ""), time);
    // Ticks have no bar.
    QCOMPARE(fxcmBarStart(time, "t1"), time);
}

void TestBrokerTimeframes::weekend_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<qint64>("closure");

    // The closure runs from Friday 17:00, included, to Sunday 17:00, excluded, and every moment
    // inside it maps back to that Friday.
    const qint64 friday = newYorkMs(2024, 7, 12, 17, 0);
    QTest::newRow("Saturday noon") << newYorkMs(2024, 7, 13, 12, 0) << true << friday;
    QTest::newRow("Friday 17:00") << friday << true << friday;
    // The qint64 cast is required: Qt Test checks each value against its column type, and a plain
    // 0 would be an int.
    QTest::newRow("Friday 16:59") << newYorkMs(2024, 7, 12, 16, 59) << false << qint64(0);
    QTest::newRow("Sunday 16:59") << newYorkMs(2024, 7, 14, 16, 59) << true << friday;
    QTest::newRow("Sunday 17:00") << newYorkMs(2024, 7, 14, 17, 0) << false << qint64(0);
    QTest::newRow("January Saturday") << newYorkMs(2024, 1, 13, 12, 0) << true << utcMs(2024, 1, 12, 22, 0);
}

void TestBrokerTimeframes::weekend()
{
    QFETCH(qint64, time);
    QFETCH(bool, weekend);
    QFETCH(qint64, closure);

    qint64 start = 0;
    QCOMPARE(adjustForWeekend(time, kBrokerDayStartOffset, kBrokerDayStartFlag, &start), weekend);
    // The closure start is compared only for weekend rows; the 0 in the other rows is a filler.
    if (weekend)
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC), QDateTime::fromMSecsSinceEpoch(closure, Qt::UTC));
    // Called without an output pointer, the function must still give the same answer.
    QCOMPARE(adjustForWeekend(time, -25200, -1), weekend);
}

QTEST_GUILESS_MAIN(TestBrokerTimeframes)
#include "tst_brokertimeframes.moc"
