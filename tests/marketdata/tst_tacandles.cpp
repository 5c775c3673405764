/*
 * Tests TACandles, a bar series kept as one vector per field, with fixed data rows and with random
 * input. Small helpers build series whose values encode the bar they came from, so results can be
 * compared whole, and a plain bar-by-bar merge serves as the yardstick for the real ones. Data
 * rows pass from a _data slot to the slot of the same name, which builds the series, calls the
 * operation and checks return value and contents. Several tests also compare column addresses,
 * because copies share storage until written and a needless write would end that sharing.
 */
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <vector>

#include "marketdata/tacandles.h"

namespace {

// A bar whose six values all derive from tag, so a comparison of whole series also shows
// which bar (own or incoming) ended up at a time.
TACandle bar(double time, double tag)
{
    TACandle b;
    b.open = tag + 1;
    b.high = tag + 2;
    b.low = tag + 3;
    b.close = tag + 4;
    b.volume = tag + 5;
    b.openInterest = tag + 6;
    b.timestamp = time;
    return b;
}

// Without tags every bar gets tag 0, which the tests use for "own" bars. When tags are given there
// must be at least one per time, since at() is read with the same index. Bars are appended in the
// order given, with no sorting here.
TACandles series(const QVector<double> &times, const QVector<double> &tags = {})
{
    TACandles s;
    for (int i = 0; i < times.size(); ++i)
        s.append(bar(times.at(i), tags.isEmpty() ? 0.0 : tags.at(i)));
    return s;
}

// Incoming bars are tagged 100, 101, ... in their order.
TACandles incomingSeries(const QVector<double> &times)
{
    QVector<double> tags;
    for (int i = 0; i < times.size(); ++i)
        tags.append(100 + i);
    return series(times, tags);
}

// Picks the merge by name so one data row or random draw can drive any of them. t1 is ignored by
// the plain merge, and t2 matters to "between" alone. Any unknown name falls through to the plain
// merge, so a misspelt op would not fail by itself.
bool runMerge(TACandles &s, const QString &op, const TACandles &other, double t1, double t2)
{
    if (op == QLatin1String("until"))
        return s.mergeUntil(other, t1);
    if (op == QLatin1String("from"))
        return s.mergeFrom(other, t1);
    if (op == QLatin1String("between"))
        return s.mergeBetween(other, t1, t2);
    return s.merge(other);
}

// Prints each bar as time:open. As open is tag + 1, the bar at 2000 with tag 100 reads "2000:101".
// The other fields are left out, so equality of this text does not replace the comparison of the
// series.
QString describe(const TACandles &s)
{
    QStringList parts;
    for (int i = 0; i < s.size(); ++i)
        parts << QStringLiteral("%1:%2").arg(s.timestamp.at(i)).arg(s.open.at(i));
    return parts.join(QLatin1Char(' '));
}

// The merge definition taken literally, on plain bars: skip leading bars below the lower
// limit, stop at the first one above the upper limit, insert the others one by one.
bool referenceMerge(std::vector<TACandle> &bars, const std::vector<TACandle> &other, double lo,
                    double hi)
{
    // Starts true, so a merge that takes no bar at all reports true, the same as one that merely
    // appends.
    bool allAtEnd = true;
    size_t k = 0;
    // The lower limit applies to the leading bars alone. With lo = 3000 and incoming times 4000,
    // 2000 the loop stops at once and the later 2000 is still inserted.
    while (k < other.size() && other[k].timestamp < lo)
        ++k;
    // A bar exactly at hi is taken. The first bar above hi ends the merge, even if bars after it
    // in an unordered input would be within the limit.
    for (; k < other.size() && !(other[k].timestamp > hi); ++k) {
        const TACandle &b = other[k];
        // The binary search needs bars to be ascending in time. Replacing at an equal time and
        // inserting at the found position both keep it so, without duplicates.
        auto it = std::lower_bound(bars.begin(), bars.end(), b.timestamp,
                                   [](const TACandle &x, double t) { return x.timestamp < t; });
        if (it != bars.end() && it->timestamp == b.timestamp) {
            *it = b;
            // A replacement counts as not at the end, even when it hits the last bar.
            allAtEnd = false;
        } else {
            // Must be tested before the insert, which may reallocate the vector and invalidate the
            // iterator.
            if (it != bars.end())
                allAtEnd = false;
            bars.insert(it, b);
        }
    }
    return allAtEnd;
}

// The gaps are 60000, 60000 and 180000. They are uneven so that the extrapolation tests can tell
// which gap is used as the spacing.
const QVector<double> kFixture = {0, 60000, 120000, 300000};

} // namespace

// Qt Test runs the private slots in declaration order and calls each test once per row of the slot
// named after it with _data appended. The two names must therefore change together, and the type
// in each QFETCH must match the one given to addColumn.
class tst_tacandles : public QObject
{
    Q_OBJECT

private slots:
    void insert_data();
    void insert();
    void merge_data();
    void merge();
    void mergeMatchesOneByOneInsert();
    void mergeWithItself();
    void mergeIntoEmptySharesColumns();
    void timeAt_data();
    void timeAt();
    void indexOf_data();
    void indexOf();
    void containsTime_data();
    void containsTime();
    void copiesShareUntilWritten();
    void outOfRangeIndexes();
    void columnsOfUnequalLength();
    void writeIfDifferent_data();
    void writeIfDifferent();
};

// The rows fix the meaning of the result of insert: true only when the bar became a new last bar.
// Replacing the last bar gives false, while the first bar of an empty series gives true.
void tst_tacandles::insert_data()
{
    QTest::addColumn<QVector<double>>("base");
    QTest::addColumn<double>("time");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<QVector<double>>("tags");

    const QVector<double> base = {1000, 2000, 3000};
    QTest::newRow("same time replaces all fields")
        << base << 2000.0 << false << base << QVector<double>{0, 100, 0};
    QTest::newRow("same time as last bar") << base << 3000.0 << false << base
                                           << QVector<double>{0, 0, 100};
    QTest::newRow("after last") << base << 4000.0 << true
                                << QVector<double>{1000, 2000, 3000, 4000}
                                << QVector<double>{0, 0, 0, 100};
    QTest::newRow("before first") << base << 500.0 << false
                                  << QVector<double>{500, 1000, 2000, 3000}
                                  << QVector<double>{100, 0, 0, 0};
    QTest::newRow("between bars") << base << 2500.0 << false
                                  << QVector<double>{1000, 2000, 2500, 3000}
                                  << QVector<double>{0, 0, 100, 0};
    QTest::newRow("into empty") << QVector<double>{} << 1000.0 << true << QVector<double>{1000}
                                << QVector<double>{100};
}

void tst_tacandles::insert()
{
    QFETCH(QVector<double>, base);
    QFETCH(double, time);
    QFETCH(bool, atEnd);
    QFETCH(QVector<double>, times);
    QFETCH(QVector<double>, tags);

    TACandles s = series(base);
    QCOMPARE(s.insert(bar(time, 100)), atEnd);
    // The text comparison comes first because its failure message shows both series. The
    // comparison after it covers every field.
    QCOMPARE(describe(s), describe(series(times, tags)));
    QVERIFY(s == series(times, tags));
}

// Own bars have tag 0 and incoming ones 100, 101 and so on, so the tags column shows which bar
// survived at each time. The two 0.0 values are unused limits in rows whose operation takes fewer.
void tst_tacandles::merge_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVector<double>>("base");
    QTest::addColumn<QVector<double>>("incoming");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<QVector<double>>("tags");

    const QString all = QStringLiteral("merge");
    const QString until = QStringLiteral("until");
    const QString from = QStringLiteral("from");
    const QString between = QStringLiteral("between");
    using V = QVector<double>;

    QTest::newRow("all after the last bar")
        << all << V{1000, 2000} << V{3000, 4000} << 0.0 << 0.0 << true
        << V{1000, 2000, 3000, 4000} << V{0, 0, 100, 101};
    QTest::newRow("into empty") << all << V{} << V{1000, 2000} << 0.0 << 0.0 << true
                                << V{1000, 2000} << V{100, 101};
    QTest::newRow("nothing incoming") << all << V{1000} << V{} << 0.0 << 0.0 << true << V{1000}
                                      << V{0};
    QTest::newRow("overlap keeps every incoming bar")
        << all << V{1000, 2000, 3000} << V{2000, 2500, 4000} << 0.0 << 0.0 << false
        << V{1000, 2000, 2500, 3000, 4000} << V{0, 100, 101, 0, 102};
    QTest::newRow("older bars") << all << V{3000, 4000} << V{1000, 2000} << 0.0 << 0.0 << false
                                << V{1000, 2000, 3000, 4000} << V{100, 101, 0, 0};
    QTest::newRow("only replacements") << all << V{1000, 2000} << V{1000, 2000} << 0.0 << 0.0
                                       << false << V{1000, 2000} << V{100, 101};
    // Both bars at 2000 lie after the last own bar, yet the result is false: the second, tag 101,
    // replaces the first, which by then is part of the series.
    QTest::newRow("duplicate incoming times: later wins")
        << all << V{1000} << V{2000, 2000, 3000} << 0.0 << 0.0 << false << V{1000, 2000, 3000}
        << V{0, 101, 102};
    // Bar 3000 goes in before 5000, then 2000 before 3000, and 6000 at the end. The tags thus read
    // 101, 100 in time order, and the result is false because of the first two.
    QTest::newRow("unordered incoming still inserted one by one")
        << all << V{1000, 5000} << V{3000, 2000, 6000} << 0.0 << 0.0 << false
        << V{1000, 2000, 3000, 5000, 6000} << V{0, 101, 100, 0, 102};
    QTest::newRow("until takes the limit")
        << until << V{1000, 5000} << V{2000, 3000, 4000} << 3000.0 << 0.0 << false
        << V{1000, 2000, 3000, 5000} << V{0, 100, 101, 0};
    QTest::newRow("until after the last bar")
        << until << V{1000} << V{2000, 3000, 4000} << 3000.0 << 0.0 << true
        << V{1000, 2000, 3000} << V{0, 100, 101};
    QTest::newRow("from takes the limit")
        << from << V{1000, 5000} << V{2000, 3000, 6000} << 3000.0 << 0.0 << false
        << V{1000, 3000, 5000, 6000} << V{0, 101, 0, 102};
    QTest::newRow("between with t1 = t2 takes that time only")
        << between << V{1000, 5000} << V{2000, 3000, 4000} << 3000.0 << 3000.0 << false
        << V{1000, 3000, 5000} << V{0, 101, 0};
    // 2000 and 3000 are skipped as too early and 4000 is beyond the limit, so nothing is taken and
    // the result is true.
    QTest::newRow("between with t1 = t2 and no such bar")
        << between << V{1000, 5000} << V{2000, 3000, 4000} << 3500.0 << 3500.0 << true
        << V{1000, 5000} << V{0, 0};
    // A reversed range is not swapped. 2000 is skipped as below 3000, then 3000 stops the merge as
    // above 2000, leaving the series as it was.
    QTest::newRow("between with t1 > t2") << between << V{1000} << V{2000, 3000} << 3000.0
                                          << 2000.0 << true << V{1000} << V{0};
    QTest::newRow("between after the last bar")
        << between << V{1000} << V{2000, 3000, 4000, 5000} << 2500.0 << 4000.0 << true
        << V{1000, 3000, 4000} << V{0, 101, 102};
}

void tst_tacandles::merge()
{
    QFETCH(QString, op);
    QFETCH(QVector<double>, base);
    QFETCH(QVector<double>, incoming);
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(bool, atEnd);
    QFETCH(QVector<double>, times);
    QFETCH(QVector<double>, tags);

    TACandles s = series(base);
    const TACandles other = incomingSeries(incoming);
    QCOMPARE(runMerge(s, op, other, t1, t2), atEnd);
    QCOMPARE(describe(s), describe(series(times, tags)));
    QVERIFY(s == series(times, tags));
    // The source is passed in by reference and must come out unchanged, also when its columns
    // ended up shared with the target.
    QVERIFY(other == incomingSeries(incoming));
}

// The merges are linear walks over both series rather than one insert per bar; they must
// give exactly what inserting bar by bar gives, whatever state the vectors are in (shared,
// with room to spare, exactly full).
void tst_tacandles::mergeMatchesOneByOneInsert()
{
    // The fixed seed gives the same draws on every run, so a failing round can be repeated. Adding
    // or reordering draws changes all rounds that follow.
    QRandomGenerator rng(20240611);
    const QStringList ops = {QStringLiteral("merge"), QStringLiteral("until"),
                             QStringLiteral("from"), QStringLiteral("between")};
    const double inf = std::numeric_limits<double>::infinity();

    for (int round = 0; round < 3000; ++round) {
        std::vector<TACandle> base;
        // Each of the 40 slots holds a bar with a chance of 40 in 100. Going through the slots in
        // order gives ascending, unique times, which the binary search in referenceMerge depends
        // on.
        for (int slot = 0; slot < 40; ++slot) {
            if (rng.bounded(100) < 40)
                base.push_back(bar(slot * 1000.0, rng.bounded(50)));
        }
        std::vector<TACandle> incoming;
        const int count = rng.bounded(25);
        // Incoming times run from -5000 to 44000 while own bars lie between 0 and 39000, so bars
        // can fall before, among and after them. Repeated times are possible too.
        for (int i = 0; i < count; ++i)
            incoming.push_back(bar((rng.bounded(50) - 5) * 1000.0, 100 + i));
        // About nine in ten inputs are sorted, the rest keep their random order. The stable sort
        // leaves bars of equal time in the order drawn, so the higher tag stays the later one.
        if (rng.bounded(100) < 90) {
            std::stable_sort(incoming.begin(), incoming.end(),
                             [](const TACandle &a, const TACandle &b) {
                                 return a.timestamp < b.timestamp;
                             });
        }
        const QString op = ops.at(rng.bounded(ops.size()));
        // Bar times are whole thousands, so a limit falls either exactly on a possible bar time
        // or, with the extra 500, halfway between two. This exercises both sides of the inclusive
        // comparisons.
        double t1 = (rng.bounded(50) - 5) * 1000.0 + (rng.bounded(2) ? 500.0 : 0.0);
        double t2 = (rng.bounded(50) - 5) * 1000.0 + (rng.bounded(2) ? 500.0 : 0.0);
        // Most reversed limits are put in order, but some are left reversed to cover the empty
        // range of "between".
        if (rng.bounded(100) < 70 && t1 > t2)
            std::swap(t1, t2);

        TACandles s;
        for (const TACandle &b : base)
            s.append(b);
        TACandles other;
        for (const TACandle &b : incoming)
            other.append(b);
        // Keeps the contents from before the merge for the failure message, because s itself is
        // changed by then.
        const TACandles pristine = s;
        const int state = round % 3;
        TACandles heldCopy;
        if (state == 0) {
            heldCopy = s;
        } else if (state == 1) {
            // At most 24 bars come in, so room for 64 more is beyond what any round can need.
            s.reserve(s.size() + 64);
        } else {
            // Trims each column's spare capacity, so that a merge which adds bars has to obtain
            // more room.
            s.open.squeeze();
            s.high.squeeze();
            s.low.squeeze();
            s.close.squeeze();
            s.volume.squeeze();
            s.openInterest.squeeze();
            s.timestamp.squeeze();
        }

        std::vector<TACandle> expected = base;
        // Infinite limits exclude no bar, so the plain merge and the two one-sided ones can all go
        // through the same reference function.
        double lo = -inf;
        double hi = inf;
        if (op == QLatin1String("until")) {
            hi = t1;
        } else if (op == QLatin1String("from")) {
            lo = t1;
        } else if (op == QLatin1String("between")) {
            lo = t1;
            hi = t2;
        }
        const bool expectedAtEnd = referenceMerge(expected, incoming, lo, hi);
        TACandles expectedSeries;
        for (const TACandle &b : expected)
            expectedSeries.append(b);

        const bool atEnd = runMerge(s, op, other, t1, t2);
        const QByteArray context = QStringLiteral("round %1, %2(%3, %4), state %5\nbase %6\nin %7")
                                       .arg(round)
                                       .arg(op)
                                       .arg(t1)
                                       .arg(t2)
                                       .arg(state)
                                       .arg(describe(pristine), describe(other))
                                       .toUtf8();
        QVERIFY2(atEnd == expectedAtEnd, context.constData());
        QVERIFY2(s == expectedSeries,
                 (context + "\ngot " + describe(s).toUtf8() + "\nwant "
                  + describe(expectedSeries).toUtf8())
                     .constData());
        if (state == 0)
            QVERIFY2(heldCopy == pristine, context.constData());
    }
}

void tst_tacandles::mergeWithItself()
{
    TACandles s = series(kFixture);
    const TACandles before = s;
    // Source and target are the same object here, so a merge that changed its target while still
    // reading the source could spoil its own input. Every bar replaces itself, hence false.
    QCOMPARE(s.merge(s), false);
    QVERIFY(s == before);
    // 500000 is past the last bar at 300000, so nothing is taken and the result is true.
    QCOMPARE(s.mergeFrom(s, 500000), true);
    QVERIFY(s == before);
}

// A whole answer in order merged into an empty series is shared, not copied; writes on
// either side stay on that side. An answer out of order, or cut by the range, is copied.
void tst_tacandles::mergeIntoEmptySharesColumns()
{
    const TACandles answer = series(kFixture);
    TACandles s;
    QCOMPARE(s.merge(answer), true);
    QVERIFY(s == answer);
    // Equal addresses prove that the column is shared. constData must be used for this, as a
    // non-const data() call would detach the vector and so alter what is being measured.
    QCOMPARE(s.close.constData(), answer.close.constData());
    QCOMPARE(s.timestamp.constData(), answer.timestamp.constData());
    const double before = answer.close.at(1);
    // The non-const operator[] detaches the column before writing. The close of bar 1 becomes 5 in
    // s and must stay 4 in answer.
    s.close[1] = before + 1.0;
    QCOMPARE(answer.close.at(1), before);

    TACandles ranged;
    // The limit is 60000, so the bar at 0 is cut off and three of four remain. A shorter column
    // cannot be the shared one.
    QCOMPARE(ranged.mergeFrom(answer, kFixture.at(1)), true);
    QCOMPARE(ranged.size(), answer.size() - 1);
    QVERIFY(ranged.close.constData() != answer.close.constData());

    // Holds the times 300000, 120000, 60000, 0 in that order. Taking over its columns as they are
    // would leave the target unsorted, so this merge has to build its own.
    TACandles reversed;
    for (int i = answer.size() - 1; i >= 0; --i)
        reversed.append(answer.value(i));
    TACandles sorted;
    sorted.merge(reversed);
    QVERIFY(sorted == answer);
    QVERIFY(sorted.close.constData() != reversed.close.constData());
}

// Outside the series the time is extrapolated from the nearest end with one spacing. Where that is
// not possible the expected result is 0, as for an empty series or one of up to three bars.
void tst_tacandles::timeAt_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");

    QTest::newRow("inside") << kFixture << 2 << 120000.0;
    // The gaps are 60000 and 180000, so the spacing is 180000 and one step before time 0 is
    // -180000. After the end the same spacing applies: index 4 gives 300000 + 180000 = 480000.
    QTest::newRow("before: spacing is the larger of gaps 1-2 and 2-3")
        << kFixture << -1 << -180000.0;
    QTest::newRow("two before") << kFixture << -2 << -360000.0;
    QTest::newRow("after") << kFixture << 4 << 480000.0;
    QTest::newRow("three after") << kFixture << 6 << 840000.0;
    QTest::newRow("empty") << QVector<double>{} << 0 << 0.0;
    QTest::newRow("1 bar own index") << QVector<double>{5000} << 0 << 5000.0;
    QTest::newRow("1 bar after") << QVector<double>{5000} << 1 << 0.0;
    // Continuing the even 60000 spacing would give -60000, but three bars are too few to
    // extrapolate, so 0 is expected.
    QTest::newRow("3 bars before") << QVector<double>{0, 60000, 120000} << -1 << 0.0;
    QTest::newRow("3 bars after") << QVector<double>{0, 60000, 120000} << 3 << 0.0;
}

void tst_tacandles::timeAt()
{
    QFETCH(QVector<double>, times);
    QFETCH(int, index);
    QFETCH(double, expected);
    QCOMPARE(series(times).timeAt(index), expected);
}

// Inside the series the result is the first bar at or after the time. Outside it, extrapolation
// must be asked for and needs a usable spacing, otherwise the result is -1.
void tst_tacandles::indexOf_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("time");
    QTest::addColumn<bool>("extrapolate");
    QTest::addColumn<int>("expected");

    const QVector<double> three = {0, 60000, 120000};
    QTest::newRow("bar time") << kFixture << 120000.0 << false << 2;
    QTest::newRow("first bar") << kFixture << 0.0 << false << 0;
    QTest::newRow("between bars gives the later") << kFixture << 90000.0 << false << 2;
    QTest::newRow("just after a bar") << kFixture << 120001.0 << false << 3;
    QTest::newRow("after, no extrapolation") << kFixture << 480000.0 << false << -1;
    QTest::newRow("before, no extrapolation") << kFixture << -1.0 << false << -1;
    QTest::newRow("after") << kFixture << 480000.0 << true << 4;
    // (390000 - 300000) / 180000 is exactly 0.5 and rounds up to one step past index 3. One
    // millionth less time would not matter to the rule, but 389999 already stays at 3.
    QTest::newRow("after, half rounds up") << kFixture << 390000.0 << true << 4;
    QTest::newRow("after, below half") << kFixture << 389999.0 << true << 3;
    // Halves round towards the later bar on this side as well: -90000 / 180000 is -0.5 and gives
    // 0, not -1. Rounding halves away from zero, as std::round does, would fail these rows.
    QTest::newRow("before, -0.5 gives 0") << kFixture << -90000.0 << true << 0;
    // Here -1 is a genuine extrapolated position, although the same value also stands for no
    // answer in other rows.
    QTest::newRow("before, -1.5 gives -1") << kFixture << -270000.0 << true << -1;
    QTest::newRow("before, -2.5 gives -2") << kFixture << -450000.0 << true << -2;
    QTest::newRow("before, -2.6 gives -3") << kFixture << -468000.0 << true << -3;
    QTest::newRow("empty") << QVector<double>{} << 0.0 << true << -1;
    // Even its own time is not found in a series of one bar, whereas timeAt(0) on the same series
    // does return 5000.
    QTest::newRow("1 bar, its own time") << QVector<double>{5000} << 5000.0 << false << -1;
    QTest::newRow("2 bars, inside") << QVector<double>{0, 60000} << 30000.0 << false << 1;
    QTest::newRow("2 bars, after") << QVector<double>{0, 60000} << 120000.0 << true << -1;
    QTest::newRow("3 bars, before") << three << -60000.0 << true << -1;
    QTest::newRow("3 bars, after") << three << 180000.0 << true << -1;
    // Not-a-number compares false with every bar time, so order comparisons alone cannot place it.
    QTest::newRow("not a number") << kFixture << qQNaN() << true << -1;
    // The step count is far too large for an int, and converting such a double is undefined in
    // C++. The result must be limited to the largest int instead.
    QTest::newRow("far beyond the int range") << kFixture << 1e300 << true
                                              << std::numeric_limits<int>::max();
    // Both gaps considered, 1-2 and 2-3, are zero, so there is nothing to divide by. The first gap
    // of 60000 is not used in their place.
    QTest::newRow("no usable spacing")
        << QVector<double>{0, 60000, 60000, 60000} << 200000.0 << true << -1;
}

void tst_tacandles::indexOf()
{
    QFETCH(QVector<double>, times);
    QFETCH(double, time);
    QFETCH(bool, extrapolate);
    QFETCH(int, expected);
    QCOMPARE(series(times).indexOf(time, extrapolate), expected);
}

// The question is whether the time lies within the span from first to last bar, both included. No
// bar has to exist there: 200000 falls in the gap between 120000 and 300000 and is still
// contained.
void tst_tacandles::containsTime_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("time");
    QTest::addColumn<bool>("expected");

    QTest::newRow("first") << kFixture << 0.0 << true;
    QTest::newRow("last") << kFixture << 300000.0 << true;
    QTest::newRow("between") << kFixture << 200000.0 << true;
    QTest::newRow("before") << kFixture << -1.0 << false;
    QTest::newRow("after") << kFixture << 300001.0 << false;
    QTest::newRow("empty") << QVector<double>{} << 0.0 << false;
}

void tst_tacandles::containsTime()
{
    QFETCH(QVector<double>, times);
    QFETCH(double, time);
    QFETCH(bool, expected);
    QCOMPARE(series(times).containsTime(time), expected);
}

void tst_tacandles::copiesShareUntilWritten()
{
    const TACandles original = series(kFixture);

    TACandles copy = original;
    TACandle changed = original.value(1);
    changed.close += 1;
    // The changed bar keeps its time, so it replaces bar 1 and the result is false. Just its close
    // differs from what is stored.
    QCOMPARE(copy.insert(changed), false);
    QVERIFY(original == series(kFixture));
    QCOMPARE(copy.close.at(1), original.close.at(1) + 1);
    // Only the column whose value changed was copied.
    QCOMPARE(copy.open.constData(), original.open.constData());
    QCOMPARE(copy.timestamp.constData(), original.timestamp.constData());
    QVERIFY(copy.close.constData() != original.close.constData());

    TACandles merged = original;
    // Each incoming value equals the stored one, so the merge must leave all columns shared even
    // though it goes through every bar.
    QCOMPARE(merged.merge(original), false);
    QCOMPARE(merged.open.constData(), original.open.constData());
    QCOMPARE(merged.close.constData(), original.close.constData());

    TACandles grown = original;
    // -60000 belongs before the first bar and 200000 between the last two, so the copy has to grow
    // to 4 + 2 bars while the original keeps its columns.
    QCOMPARE(grown.merge(incomingSeries({-60000, 200000})), false);
    QCOMPARE(grown.size(), 6);
    QVERIFY(original == series(kFixture));
}

void tst_tacandles::outOfRangeIndexes()
{
    TACandles s = series(kFixture);
    // An index outside the series yields a default-constructed bar rather than an access past the
    // end.
    QCOMPARE(s.value(4), TACandle());
    QCOMPARE(s.value(-1), TACandle());
    QCOMPARE(s.value(3), bar(300000, 0));

    s.remove(4);
    s.remove(-1);
    // A range with a negative start is ignored as a whole. Clipping it to the valid part could
    // remove the bar at index 0.
    s.removeRange(-1, 2);
    s.removeRange(2, 0);
    QVERIFY(s == series(kFixture));

    // A range reaching past the end is cut there, so bars 2 and 3 go and the first two remain.
    s.removeRange(2, 10);
    QVERIFY(s == series({0, 60000}));
    s.remove(0);
    QVERIFY(s == series({60000}));
}

// The vectors are public; a caller that grew one of them alone must not make the writers
// step past the end of the others.
void tst_tacandles::columnsOfUnequalLength()
{
    // Now close has five entries, timestamp three and the others four. Bars that lack an entry in
    // some column do not count, which leaves the three at 0, 60000 and 120000.
    TACandles s = series(kFixture);
    s.close.append(42);
    s.timestamp.removeLast();
    QCOMPARE(s.value(3), TACandle());
    // The merge first has to bring the columns to one length. Three complete bars plus two
    // incoming make five, and neither the stray 42 nor the values of the bar at 300000 may show up
    // in them.
    QCOMPARE(s.merge(incomingSeries({30000, 400000})), false);
    QCOMPARE(s.open.size(), s.timestamp.size());
    QCOMPARE(s.close.size(), s.timestamp.size());
    QVERIFY(s == series({0, 30000, 60000, 120000, 400000}, {0, 100, 0, 0, 101}));
}

void tst_tacandles::writeIfDifferent_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("written");
    QTest::newRow("equal") << 1.5 << 1.5 << false;
    QTest::newRow("different") << 1.5 << 2.5 << true;
    // Comparing with != would call these different, as not-a-number is unequal to itself, and
    // would detach the column on each repeated write.
    QTest::newRow("the same not-a-number") << qQNaN() << qQNaN() << false;
    QTest::newRow("a number over not-a-number") << qQNaN() << 1.0 << true;
    // The two compare equal as numbers but differ in the sign bit, so the bit rule writes here
    // where a numeric comparison would not.
    QTest::newRow("negative zero over zero") << 0.0 << -0.0 << true;
    QTest::newRow("infinity") << qInf() << qInf() << false;
}

// One rule for every in-place write of a bar value: only other bits are written, so an
// unchanged value detaches no column that a reader shares, and copyLastBar follows it.
void tst_tacandles::writeIfDifferent()
{
    QFETCH(double, stored);
    QFETCH(double, value);
    QFETCH(bool, written);

    TACandles bars = series({1000, 2000});
    bars.close[1] = stored;
    // Copied after the stored value is in place, so that reader shares the column and any later
    // detach shows up as a different address.
    const TACandles reader = bars;
    QCOMPARE(TACandles::writeIfDifferent(bars.close, 1, value), written);
    QCOMPARE(bars.close.constData() != reader.close.constData(), written);
    // Must hold whether or not a write took place. Using holds instead of == lets the not-a-number
    // rows pass.
    QVERIFY(TACandles::holds(bars.close, 1, value));

    TACandles source = reader;
    // This detaches source's close column even when the value is the same, so copyLastBar sees a
    // different address and has to decide by value.
    source.close[1] = value;
    TACandles target = reader;
    QCOMPARE(target.copyLastBar(source), written);
    QCOMPARE(target.close.constData() != reader.close.constData(), written);
    QCOMPARE(target.open.constData(), reader.open.constData());
    // A series of another length is not this one but for its last bar: nothing is written.
    QVERIFY(!target.copyLastBar(series({1000, 2000, 3000})));
}

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a source file instead of a header.
QTEST_GUILESS_MAIN(tst_tacandles)
#include "tst_tacandles.moc"
