// Broker resampling: base bars and ticks back into the wanted interval on the New York
// schedule, the first whole bucket, the weekend closure, and the tasks' inline and pool paths.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/brokerresampling.h"

using namespace corvexa::forexconnect;

namespace {

// Tuesday 2 July 2024 (summer time in New York) and Saturday 6 July 2024, at 10:00 UTC.
const qint64 kTuesday = QDateTime(QDate(2024, 7, 2), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
// The same hour of the day as kTuesday, so a weekend row differs from its weekday twin only in the
// day.
const qint64 kSaturday = QDateTime(QDate(2024, 7, 6), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
// As a 64-bit constant it also makes the products with int minute offsets 64-bit.
constexpr qint64 kMinute = 60 * 1000;

// One "m1" bar per minute offset; bar i of the list: open 1+i, high 10+i, low -i, close 2+i,
// volume i+1, so merged values show which bar they came from.
TACandles minuteBars(qint64 base, const QVector<int> &minutes)
{
    // Timestamps are epoch milliseconds held in doubles; values around 1.7e12 are far below 2^53
    // and stay exact.
    TACandles bars;
    for (int i = 0; i < minutes.size(); ++i)
        bars.append(TACandle{1.0 + i, 10.0 + i, -double(i), 2.0 + i, i + 1.0, 0.0, double(base + minutes[i] * kMinute)});
    return bars;
}

// Both ends are included, so range(0, 5) gives six minutes; a last below first gives an empty
// list.
QVector<int> range(int first, int last)
{
    QVector<int> minutes;
    for (int m = first; m <= last; ++m)
        minutes << m;
    return minutes;
}

// Turns bar times back into minute offsets from base, the form in which the tables state their
// expectations. The division drops seconds, so only whole minutes are compared.
QVector<int> minutesOf(const TACandles &bars, qint64 base)
{
    QVector<int> minutes;
    for (double t : bars.timestamp)
        minutes << int((qint64(t) - base) / kMinute);
    return minutes;
}

// A tick at base + seconds with its price in close, bid in high, ask in low.
void addTick(TACandles &ticks, qint64 base, int seconds, double price)
{
    // Open stays 0 and the ask lies 0.0002 above the price, so a bar that took its values from
    // either column would miss the expected numbers in ticks().
    ticks.append(TACandle{0.0, price, price + 0.0002, price, 0.0, 0.0, double(base + seconds * 1000)});
}

} // namespace

class TestBrokerResampling : public QObject
{
    Q_OBJECT

private slots:
    void firstWholeBar_data();
    void firstWholeBar();
    void candles_data();
    void candles();
    void candleValuesMerge();
    void ticks_data();
    void ticks();
    void taskRunsInlineBelowHundred_data();
    void taskRunsInlineBelowHundred();
};

// The index is that of the first entry at which a bucket can be taken as whole. An entry exactly
// on a bucket start qualifies at once; otherwise the first entry belonging to a later bucket does,
// and -1 says there is none.
void TestBrokerResampling::firstWholeBar_data()
{
    QTest::addColumn<QVector<int>>("minutes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("on a bucket start") << range(0, 5) << "H1" << 0;
    QTest::newRow("inside, next bucket later") << range(1, 5) << "m2" << 1;
    // After a gap the first entry past the bucket need not lie on a boundary.
    QTest::newRow("after a gap") << QVector<int>{1, 3, 95} << "H1" << 2;
    // Minutes 1 to 30 all lie in the hour that had already begun before the first bar, so no later
    // bucket is ever entered.
    QTest::newRow("no whole bucket") << range(1, 30) << "H1" << -1;
    QTest::newRow("unparsable code") << range(0, 5) << "x5" << -1;
    QTest::newRow("empty") << QVector<int>() << "m2" << -1;
}

void TestBrokerResampling::firstWholeBar()
{
    QFETCH(QVector<int>, minutes);
    QFETCH(QString, code);
    QFETCH(int, index);
    QCOMPARE(firstWholeBarIndex(minuteBars(kTuesday, minutes).timestamp, code), index);
}

// A bucket joined part-way at the front is dropped, while an unfinished one at the end is kept.
// With m2, minutes 1 to 5 lose the lone minute 1 and give bars at 2 and 4; with H1, minutes 0 to
// 30 still give the forming hour 0.
void TestBrokerResampling::candles_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QVector<int>>("minutes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("includeWeekends");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("m2 from a boundary") << kTuesday << range(0, 5) << "m2" << false << QVector<int>{0, 2, 4};
    QTest::newRow("m2 from inside a bucket") << kTuesday << range(1, 5) << "m2" << false << QVector<int>{2, 4};
    QTest::newRow("H1 forming hour") << kTuesday << range(0, 30) << "H1" << false << QVector<int>{0};
    QTest::newRow("H1 no bucket begins") << kTuesday << range(1, 30) << "H1" << false << QVector<int>();
    // The bar at minute 65 opens the next hour, and the result carries the bucket's start, 60, not
    // the bar's own time. The inner parentheses append 65 to the list; without them it would be
    // passed to the row as its next column.
    QTest::newRow("H1 one more bar later") << kTuesday << (range(1, 30) << 65) << "H1" << false << QVector<int>{60};
    QTest::newRow("unparsable code") << kTuesday << range(0, 5) << "x5" << false << QVector<int>();
    // Saturday 10:00 UTC lies in the New York weekend closure.
    QTest::newRow("weekend dropped") << kSaturday << range(0, 5) << "m2" << false << QVector<int>();
    // The same bars as the row above, so only the includeWeekends flag decides whether they
    // survive.
    QTest::newRow("weekend kept") << kSaturday << range(0, 5) << "m2" << true << QVector<int>{0, 2, 4};
}

void TestBrokerResampling::candles()
{
    QFETCH(qint64, base);
    QFETCH(QVector<int>, minutes);
    QFETCH(QString, code);
    QFETCH(bool, includeWeekends);
    QFETCH(QVector<int>, expected);
    const TACandles result = resampleCandles(minuteBars(base, minutes), code, includeWeekends);
    QCOMPARE(minutesOf(result, base), expected);
    QVERIFY(result.columnsAligned());
}

void TestBrokerResampling::candleValuesMerge()
{
    // Six minute bars make three buckets: bars 0 and 1, 2 and 3, 4 and 5.
    const TACandles result = resampleCandles(minuteBars(kTuesday, range(0, 5)), QStringLiteral("m2"), false);
    QCOMPARE(result.size(), 3);
    // The second bucket holds bars 2 and 3 of the input.
    const TACandle bar = result.value(1);
    // By the minuteBars formulas, the open comes from bar 2 (1 + 2), the high is the larger of 12
    // and 13, the low the smaller of -2 and -3, the close comes from bar 3 (2 + 3), and the
    // volumes add up.
    QCOMPARE(bar.open, 3.0);
    QCOMPARE(bar.high, 13.0);
    QCOMPARE(bar.low, -3.0);
    QCOMPARE(bar.close, 5.0);
    QCOMPARE(bar.volume, 3.0 + 4.0);
    QCOMPARE(bar.openInterest, 0.0);
}

// A tick bar opens at the price of the last tick before its bucket, so a bucket with no tick
// before it gives no bar. This differs from candles, where a series starting on a boundary keeps
// its first bucket.
void TestBrokerResampling::ticks_data()
{
    QTest::addColumn<QVector<int>>("seconds");
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<QVector<int>>("expectedMinutes");
    // open, high, low, close, volume per expected bar
    QTest::addColumn<QVector<QVector<double>>>("expectedBars");
    // Minute 1 opens at 1.0 from the tick at 10 s, then sees 1.2 and 0.9. Minute 2 opens at 0.9,
    // the last price before it, and sees 1.1, so its low is the carried open. Volume counts only
    // ticks inside the bucket: 2, then 1.
    QTest::newRow("first tick inside a bucket opens the next")
        << QVector<int>{10, 65, 90, 121} << QVector<double>{1.0, 1.2, 0.9, 1.1} << QVector<int>{1, 2}
        << QVector<QVector<double>>{{1.0, 1.2, 0.9, 0.9, 2}, {0.9, 1.1, 0.9, 1.1, 1}};
    // The ticks at 60 s and 70 s form no bar of their own, but the later one still supplies 1.3 as
    // the open of minute 2.
    QTest::newRow("series begins on a boundary")
        << QVector<int>{60, 70, 125} << QVector<double>{1.0, 1.3, 1.1} << QVector<int>{2}
        << QVector<QVector<double>>{{1.3, 1.3, 1.1, 1.1, 1}};
    QTest::newRow("one bucket, nothing before it")
        << QVector<int>{60, 70} << QVector<double>{1.0, 1.3} << QVector<int>() << QVector<QVector<double>>();
}

void TestBrokerResampling::ticks()
{
    QFETCH(QVector<int>, seconds);
    QFETCH(QVector<double>, prices);
    QFETCH(QVector<int>, expectedMinutes);
    QFETCH(QVector<QVector<double>>, expectedBars);
    TACandles input;
    for (int i = 0; i < seconds.size(); ++i)
        addTick(input, kTuesday, seconds[i], prices[i]);
    const TACandles result = resampleTicks(input, QStringLiteral("m1"), false);
    QCOMPARE(minutesOf(result, kTuesday), expectedMinutes);
    // The comparison above leaves the test function when the bar counts differ, so each index used
    // here exists in the result.
    for (int i = 0; i < expectedBars.size(); ++i) {
        const TACandle bar = result.value(i);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments. Comparing the vectors is exact, which works because prices are passed
        // through without arithmetic.
        QCOMPARE((QVector<double>{bar.open, bar.high, bar.low, bar.close, bar.volume}), expectedBars[i]);
    }
}

// The two sizes sit on either side of the threshold: 99 bars must be answered before run()
// returns, 100 must not.
void TestBrokerResampling::taskRunsInlineBelowHundred_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("99 bars") << 99 << true;
    QTest::newRow("100 bars") << 100 << false;
}

void TestBrokerResampling::taskRunsInlineBelowHundred()
{
    QFETCH(int, size);
    QFETCH(bool, atOnce);
    const TACandles bars = minuteBars(kTuesday, range(0, size - 1));
    // The task lives on the heap because it is deleted through its own finished signal; a stack
    // object would be destroyed twice.
    auto *task = new ResampleCandlesTask;
    // Both spies are attached before run(), since the inline path emits its result inside that
    // call.
    QSignalSpy results(task, &ResampleTask::requestFinished);
    QSignalSpy finished(task, &ResampleTask::finished);
    connect(task, &ResampleTask::finished, task, &QObject::deleteLater);
    QPointer<ResampleTask> guard(task);
    task->run(bars, QStringLiteral("m2"), false);
    // Checked before any event is processed, which is what separates an answer given inside run()
    // from one given later.
    QCOMPARE(results.count(), atOnce ? 1 : 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(results.count(), 1);
    // Two minutes go into each bucket, and an odd last bar makes a bucket of its own: 99 bars give
    // 50 and 100 bars also give 50. The spy keeps its own copy of the arguments, so this holds
    // even if the task is already gone.
    QCOMPARE(results.at(0).at(0).value<TACandles>().size(), (size + 1) / 2);
    QTRY_VERIFY(guard.isNull());
}

// Signals, timers and deferred deletion need only a core application, so no GUI is started.
QTEST_GUILESS_MAIN(TestBrokerResampling)
#include "tst_brokerresampling.moc"
