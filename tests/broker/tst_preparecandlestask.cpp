// Candle preparation: one snapshot answer into a series for a price side, inline below 300
// rows and on the pool from 300, resampled when asked, reported exactly once.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/brokerdates.h"
#include "broker/session/preparecandlestask.h"
#include "platform/forexconnect/standinobjects.h"

using namespace corvexa::forexconnect;
using o2gstandin::SnapshotBar;

namespace {

// Tuesday 2 July 2024 10:00 UTC.
const qint64 kStart = QDateTime(QDate(2024, 7, 2), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

// Row dates are OLE day counts, so a test time goes through the broker's own conversion here; the
// tests then compare the milliseconds that come back out.
double oleAt(qint64 msecs)
{
    return dateTimeToOleTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
}

// One row a minute from kStart; bid open/high/low/close 1.0, 1.5, 0.5, 1.2 plus i/1000, ask
// 0.2 above, volume i.
QVector<SnapshotBar> minuteRows(int n)
{
    QVector<SnapshotBar> rows;
    for (int i = 0; i < n; ++i) {
        SnapshotBar row;
        // The LL suffix keeps the product in 64 bits. As an int it would overflow from i = 35792,
        // a little under 25 days of minutes.
        row.date = oleAt(kStart + i * 60000LL);
        // The shift makes neighbouring rows differ, so a skipped or swapped row shows in its
        // prices: row 299 opens at 1.299 and closes at 1.499.
        const double shift = i / 1000.0;
        row.bidOpen = 1.0 + shift;
        row.bidHigh = 1.5 + shift;
        row.bidLow = 0.5 + shift;
        row.bidClose = 1.2 + shift;
        row.askOpen = row.bidOpen + 0.2;
        row.askHigh = row.bidHigh + 0.2;
        row.askLow = row.bidLow + 0.2;
        row.askClose = row.bidClose + 0.2;
        row.volume = i;
        rows.append(row);
    }
    return rows;
}

using Reader = O2G2Ptr<IO2GMarketDataSnapshotResponseReader>;

// Runs one task to its end: whether it reported before run returned, and its signals.
struct Run
{
    bool reportedAtOnce = false;
    QList<QVariantList> finished;
    QList<QVariantList> failed;
};

// The side is an int so that a test can pass a value outside the enum. After a timeout the
// returned Run has both lists empty, which makes the callers' size checks fail instead of hanging
// the test.
Run prepare(IO2GMarketDataSnapshotResponseReader *reader, int side, const QString &timeFrame = QString(),
            bool resample = false)
{
    auto *task = new PrepareCandlesTask;
    // The spies must be connected before run is called. On the inline path the signals are emitted
    // inside run, and a later connection would miss them.
    QSignalSpy finished(task, &PrepareCandlesTask::requestFinished);
    QSignalSpy failed(task, &PrepareCandlesTask::requestFailed);
    QSignalSpy done(task, &PrepareCandlesTask::finished);
    // The task is destroyed once it has finished. The spies hold their own copies of the signal
    // arguments, so the results can still be read afterwards.
    QObject::connect(task, &PrepareCandlesTask::finished, task, &QObject::deleteLater);
    task->run(reader, static_cast<HistoricalOffer::Price>(side), QStringLiteral("42"), timeFrame, resample, false);
    Run run;
    run.reportedAtOnce = done.count() == 1;
    // QSignalSpy::wait answers only to a new emission. Waiting after an inline report would use up
    // the five seconds and return an empty Run, so the wait is skipped then.
    if (!run.reportedAtOnce && !done.wait(5000))
        return run;
    run.finished = finished;
    run.failed = failed;
    return run;
}

} // namespace

class TestPrepareCandlesTask : public QObject
{
    Q_OBJECT

private slots:
    void barsOnEitherPath_data();
    void barsOnEitherPath();
    void sides_data();
    void sides();
    void askTicks();
    void unknownSideFails();
    void lastBarTimeBelowOneIsNone();
    void resamplingToNothingFails();
};

void TestPrepareCandlesTask::barsOnEitherPath_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("atOnce");
    // The two counts are neighbours on either side of the threshold: if it moved by one, the
    // atOnce check of one of these rows would fail.
    QTest::newRow("299 rows inline") << 299 << true;
    QTest::newRow("300 rows on the pool") << 300 << false;
}

void TestPrepareCandlesTask::barsOnEitherPath()
{
    QFETCH(int, rows);
    QFETCH(bool, atOnce);
    // The handle stays in scope until prepare has returned, because prepare passes a bare pointer
    // on to the task.
    const Reader reader(o2gstandin::makeSnapshotReader(minuteRows(rows), true));
    const Run run = prepare(reader, HistoricalOffer::Bid);
    QCOMPARE(run.reportedAtOnce, atOnce);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(run.failed.size(), 0);
    QCOMPARE(run.finished[0][0].toString(), QStringLiteral("42"));
    const TACandles samples = run.finished[0][1].value<TACandles>();
    // The same series either way: every row in order, times in UTC milliseconds.
    QCOMPARE(samples.size(), rows);
    // QCOMPARE on doubles allows a relative difference of about one part in 10^12, so the sums
    // need not match bit for bit. With 299 rows the last index is 298: open 1.298, close 1.498,
    // stamped 14:58.
    for (int i : {0, rows - 1}) {
        const TACandle bar = samples.value(i);
        QCOMPARE(bar.timestamp, double(kStart + i * 60000LL));
        QCOMPARE(bar.open, 1.0 + i / 1000.0);
        QCOMPARE(bar.close, 1.2 + i / 1000.0);
        QCOMPARE(bar.volume, double(i));
    }
    // After the id and the candles the signal carries the time and the volume of the last bar. For
    // 300 rows these are 14:59 and 299.
    QCOMPARE(run.finished[0][2].toDouble(), double(kStart + (rows - 1) * 60000LL));
    QCOMPARE(run.finished[0][3].toDouble(), double(rows - 1));
}

void TestPrepareCandlesTask::sides_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("low");
    QTest::newRow("bid") << 0 << 1.0 << 0.5;
    QTest::newRow("ask") << 1 << 1.2 << 0.7;
    // Mid is the mean of bid and ask: (1.0 + 1.2) / 2 = 1.1 for the open and (0.5 + 0.7) / 2 = 0.6
    // for the low.
    QTest::newRow("mid") << 2 << 1.1 << 0.6;
}

void TestPrepareCandlesTask::sides()
{
    QFETCH(int, side);
    QFETCH(double, open);
    QFETCH(double, low);
    const Reader reader(o2gstandin::makeSnapshotReader(minuteRows(1), true));
    // The conversion is called without the task, so a failure here points at the choice of side.
    // On an empty series value(0) gives a default candle rather than a crash.
    const TACandle bar = snapshotBarsToCandles(reader, static_cast<HistoricalOffer::Price>(side)).value(0);
    QCOMPARE(bar.open, open);
    QCOMPARE(bar.low, low);
    QCOMPARE(bar.openInterest, 0.0);
}

// A tick becomes a candle whose close is the price of the requested side, whose high is the bid
// and whose low is the ask. Open and volume stay zero.
void TestPrepareCandlesTask::askTicks()
{
    SnapshotBar tick0;
    tick0.date = oleAt(kStart);
    tick0.bidClose = 1.1000;
    tick0.askClose = 1.1002;
    SnapshotBar tick1 = tick0;
    // The offset of 1.5 seconds shows that the way through OLE time keeps fractions of a second.
    tick1.date = oleAt(kStart + 1500);
    const QVector<SnapshotBar> ticks{tick0, tick1};
    const Reader reader(o2gstandin::makeSnapshotReader(ticks, false));
    QCOMPARE(reader->getBid(0), 1.1000);
    const Run run = prepare(reader, HistoricalOffer::Ask);
    QCOMPARE(run.finished.size(), 1);
    const TACandle tick = run.finished[0][1].value<TACandles>().value(1);
    QCOMPARE(tick.close, 1.1002);
    QCOMPARE(tick.high, 1.1000);
    QCOMPARE(tick.low, 1.1002);
    QCOMPARE(tick.open, 0.0);
    QCOMPARE(tick.volume, 0.0);
    QCOMPARE(tick.timestamp, double(kStart + 1500));
    // Ticks carry no last bar.
    QCOMPARE(run.finished[0][2].toDouble(), 0.0);
}

void TestPrepareCandlesTask::unknownSideFails()
{
    const Reader reader(o2gstandin::makeSnapshotReader(minuteRows(5), true));
    // The known sides are 0 to 2, so 3 is the first value past them. Five rows would otherwise
    // finish normally.
    const Run run = prepare(reader, 3);
    QCOMPARE(run.finished.size(), 0);
    QCOMPARE(run.failed.size(), 1);
    QCOMPARE(run.failed[0], (QVariantList{QStringLiteral("42"), 1}));
}

void TestPrepareCandlesTask::lastBarTimeBelowOneIsNone()
{
    QVector<SnapshotBar> rows = minuteRows(2);
    // An OLE date of 0.5 is noon on 30 December 1899. The request still finishes, with 0 in place
    // of the last bar's time.
    rows[1].date = 0.5;
    const Reader reader(o2gstandin::makeSnapshotReader(rows, true));
    const Run run = prepare(reader, HistoricalOffer::Bid);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(run.finished[0][2].toDouble(), 0.0);
}

void TestPrepareCandlesTask::resamplingToNothingFails()
{
    // Thirty minutes from 10:01 hold no whole hour.
    const Reader reader(o2gstandin::makeSnapshotReader(minuteRows(31).mid(1), true));
    // A series left empty by resampling is reported through requestFailed, with the same code as
    // an unknown side, and not as a finished request without candles.
    const Run run = prepare(reader, HistoricalOffer::Bid, QStringLiteral("H1"), true);
    QCOMPARE(run.finished.size(), 0);
    QCOMPARE(run.failed.size(), 1);
    QCOMPARE(run.failed[0][1].toInt(), 1);
}

QTEST_GUILESS_MAIN(TestPrepareCandlesTask)
#include "tst_preparecandlestask.moc"
