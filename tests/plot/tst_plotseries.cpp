// Bar and line series adapters, applied prices, studies and the level records: the values
// the chart engine reads from them.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPen>
#include <QtTest/QTest>

#include <qwt_plot.h>

#include <cmath>
#include <limits>

#include "marketdata/tacandles.h"
#include "plot/abstractbardata.h"
#include "plot/abstractstudy.h"
#include "plot/appliedprice.h"
#include "core/chartcolorscheme.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"
#include "plot/plottradingcurve.h"
#include "plot/styledlevel.h"

namespace {

// NaN stands for a missing price in these fixtures. It compares unequal to everything, itself
// included, so the tests look for it with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinute = 60000.0;
// Times are milliseconds since the epoch, as the timestamp checks with toMSecsSinceEpoch show. The
// value is whole and far below 2^53, so adding minutes to it loses nothing in a double or in the
// cast to qint64.
constexpr double kStart = 1.5e12;

// The order open, high, low, close matters: the brace lists rely on it, and
// barSampleSkipsNotANumber picks a field by its distance from open.
struct Ohlc
{
    double open, high, low, close;
};

// Bar i gets volume 10 * i and a time i minutes after kStart, so both follow from the index alone.
// Bar 1 has volume 10 and time 1500000060000, which barValueMap and the timeAt checks count on.
TACandles bars(const QVector<Ohlc> &prices)
{
    TACandles c;
    for (int i = 0; i < prices.size(); ++i) {
        TACandle b;
        b.open = prices[i].open;
        b.high = prices[i].high;
        b.low = prices[i].low;
        b.close = prices[i].close;
        b.volume = 10.0 * i;
        b.timestamp = kStart + i * kMinute;
        c.append(b);
    }
    return c;
}

// Each value equals its own index, so an expected value in the window tests names the element that
// was read. With n = 0 the result is empty.
QVector<double> range(int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

// The sample's time is the bar's index on the x axis, not its timestamp. A failing QCOMPARE
// returns from this helper only: the failure is recorded, but the calling test goes on to its next
// line.
void compareSample(const QwtOHLCSample &s, double time, const Ohlc &p)
{
    QCOMPARE(s.time, time);
    QCOMPARE(s.open, p.open);
    QCOMPARE(s.high, p.high);
    QCOMPARE(s.low, p.low);
    QCOMPARE(s.close, p.close);
}

// Pens vary in red, colours in green and brushes in blue, each by 10 * role + variant, so a
// mixed-up role or kind shows in the comparison. Pen 3 of variant 1 has red 31, and of variant 2
// red 32. Two variants differ in every entry set here, which makes them unequal schemes.
ChartColorScheme testScheme(int variant)
{
    ChartColorScheme s;
    for (int role = 0; role < 12; ++role)
        s.setPen(role, QPen(QColor(10 * role + variant, 0, 0)));
    for (int role = 0; role < 10; ++role)
        s.setColor(role, QColor(0, 10 * role + variant, 0));
    for (int role = 0; role < 6; ++role)
        s.setBrush(role, QBrush(QColor(0, 0, 10 * role + variant)));
    return s;
}

} // namespace

// Qt Test calls the private slots in the order of declaration and runs a slot once for each row of
// the slot with the same name plus _data. Each test builds its own adapters or studies, so none
// depends on what another left behind.
class tst_plotseries : public QObject
{
    Q_OBJECT

private slots:
    void heikinAshi();
    void heikinAshiShortSeries();
    void heikinAshiRestartsAfterGap();
    void barSampleSkipsNotANumber_data();
    void barSampleSkipsNotANumber();
    void barRanges_data();
    void barRanges();
    void barValueMap();
    void barVisibleExtent();
    void candlestickDataSharesTheSeries();

    void lineDataSize_data();
    void lineDataSize();
    void lineDataWindow();
    void reverseLineData();
    void lineValueMap();
    void lineRanges_data();
    void lineRanges();
    void lineVisibleExtent();

    void appliedPrices();

    void styledLevelToJson_data();
    void styledLevelToJson();
    void styledLevelFromJson();
    void styledLevelListRoundTrip();

    void candleStudy();
    void heikinAshiStudyReplacesItsAdapter();
    void pointStudy();
    void colorSchemeAppliedOnce();
};

// The close is the mean of the bar's four prices and the open is the middle of the previous
// averaged open and close. Bar 0 keeps its open of 10 and closes at 42 / 4 = 10.5. Bar 1 opens at
// (10 + 10.5) / 2 = 10.25 and closes at 46 / 4 = 11.5.
void tst_plotseries::heikinAshi()
{
    HeikinAshiData data;
    const TACandles c = bars({{10, 12, 9, 11}, {11, 13, 10, 12}});
    data.setSamples(c);
    QCOMPARE(int(data.size()), 2);
    compareSample(data.sample(0), 0.0, {10, 12, 9, 10.5});
    compareSample(data.sample(1), 1.0, {10.25, 13, 10, 11.5});
    QCOMPARE(data.timeAt(1), kStart + kMinute);
    // The volume is the chart's own.
    QCOMPARE(data.volume(), c.volume);
}

// A single bar has no predecessor, so its open is kept and only the close is averaged.
void tst_plotseries::heikinAshiShortSeries()
{
    HeikinAshiData data;
    data.setSamples(bars({{10, 12, 9, 11}}));
    QCOMPARE(int(data.size()), 1);
    compareSample(data.sample(0), 0.0, {10, 12, 9, 10.5});

    // The adapter is used again on purpose: an empty series must clear the averaged bar of the
    // previous call, not just add nothing.
    data.setSamples(TACandles());
    QCOMPARE(int(data.size()), 0);
}

// One bad bar must not blank every later bar: the bar after it starts afresh.
void tst_plotseries::heikinAshiRestartsAfterGap()
{
    // Bar 1 lacks its high and reads as all zeros, time included. Bar 2 then acts as a first bar,
    // with its own open of 20 and a close of 84 / 4 = 21. Bar 3 opens at (20 + 21) / 2 = 20.5,
    // which lies below its own low of 21, so the low is pulled down to 20.5.
    HeikinAshiData data;
    data.setSamples(bars({{10, 12, 9, 11}, {11, NaN, 10, 12}, {20, 24, 18, 22}, {22, 25, 21, 24}}));
    compareSample(data.sample(1), 0.0, {0, 0, 0, 0});
    compareSample(data.sample(2), 2.0, {20, 24, 18, 21});
    compareSample(data.sample(3), 3.0, {20.5, 25, 20.5, 23});
}

// The number is the position of the broken price within Ohlc, from 0 for open to 3 for close.
void tst_plotseries::barSampleSkipsNotANumber_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("open") << 0;
    QTest::newRow("high") << 1;
    QTest::newRow("low") << 2;
    QTest::newRow("close") << 3;
}

// One missing price is enough to blank the whole sample, and its time becomes 0 rather than 1. The
// bad bar comes second so that this zero time can be told from its real index.
void tst_plotseries::barSampleSkipsNotANumber()
{
    QFETCH(int, field);
    Ohlc bad{5, 7, 4, 6};
    (&bad.open)[field] = NaN;
    // Both adapters run through the base class reference, since the rule must hold for plain and
    // for averaged bars alike.
    for (int kind = 0; kind < 2; ++kind) {
        CandlestickData candles;
        HeikinAshiData heikinAshi;
        AbstractBarData &data = kind == 0 ? static_cast<AbstractBarData &>(candles) : heikinAshi;
        data.setSamples(bars({{1, 2, 0.5, 1.5}, bad}));
        compareSample(data.sample(1), 0.0, {0, 0, 0, 0});
    }
}

// The end index is exclusive and both limits are cut to the series. The range -3 to 2 therefore
// covers bars 0 and 1, with lows 9 and 8 and highs 12 and 15, giving 8 and 15. A range without a
// usable bar gives 0 and 0.
void tst_plotseries::barRanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");

    // lows 9 8 NaN 7 7, highs 12 15 NaN 15 11
    QTest::newRow("empty range") << 5 << 5 << 0.0 << 0.0;
    QTest::newRow("first past end") << 4 << 2 << 0.0 << 0.0;
    QTest::newRow("before the start") << -3 << 2 << 8.0 << 15.0;
    QTest::newRow("past the end") << 3 << 99 << 7.0 << 15.0;
    QTest::newRow("only not-a-number") << 2 << 3 << 0.0 << 0.0;
    QTest::newRow("skips not-a-number") << 1 << 4 << 7.0 << 15.0;
    QTest::newRow("whole series") << 0 << 5 << 7.0 << 15.0;
}

// The minimum, the maximum and the pair must agree for every row, so a change to one of the three
// has to be carried over to the others.
void tst_plotseries::barRanges()
{
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(double, lowest);
    QFETCH(double, highest);

    CandlestickData data;
    data.setSamples(bars({{10, 12, 9, 11}, {9, 15, 8, 14}, {NaN, NaN, NaN, NaN}, {10, 15, 7, 8}, {8, 11, 7, 9}}));
    QCOMPARE(data.minimum(first, end), lowest);
    QCOMPARE(data.maximum(first, end), highest);
    QCOMPARE(data.valueRange(first, end), qMakePair(lowest, highest));

    // Without bars, even the rows whose limits would be valid for the five-bar series give 0 and
    // 0.
    CandlestickData empty;
    QCOMPARE(empty.valueRange(first, end), qMakePair(0.0, 0.0));
}

// The time is compared in milliseconds since the epoch, so the result does not depend on the time
// zone of the machine, although the map holds a local time. An index on either side of the series
// gives an empty map instead of zeros.
void tst_plotseries::barValueMap()
{
    CandlestickData data;
    data.setSamples(bars({{10, 12, 9, 11}, {9, 15, 8, 14}}));
    const QVariantMap m = data.valueMap(1);
    QCOMPARE(m.value(QStringLiteral("open")).toDouble(), 9.0);
    QCOMPARE(m.value(QStringLiteral("high")).toDouble(), 15.0);
    QCOMPARE(m.value(QStringLiteral("low")).toDouble(), 8.0);
    QCOMPARE(m.value(QStringLiteral("close")).toDouble(), 14.0);
    QCOMPARE(m.value(QStringLiteral("volume")).toDouble(), 10.0);
    QCOMPARE(m.value(QStringLiteral("timestamp")).toDateTime().toMSecsSinceEpoch(), qint64(kStart + kMinute));
    QCOMPARE(m.value(QStringLiteral("timestamp")).toDateTime().timeSpec(), Qt::LocalTime);
    QVERIFY(data.valueMap(2).isEmpty());
    QVERIFY(data.valueMap(-1).isEmpty());
}

// The visible range comes in whole bars (halves rounded upwards); the rectangle carries the
// extent of those bars, with its horizontal sides swapped so the time axis ignores it.
void tst_plotseries::barVisibleExtent()
{
    CandlestickData data;
    data.setSamples(bars({{10, 12, 9, 11}, {9, 15, 8, 14}, {10, 20, 1, 8}, {8, 11, 7, 9}, {8, 30, 7, 9}}));

    // The limit -2.5 becomes -2 and 2.5 becomes 3. The first index may be negative: it is not cut
    // to the series, while the extent uses only bars that exist. The low of 1 and the high of 20
    // both come from bar 2, and the high of 30 in bar 4 stays out.
    data.setRectOfInterest(QRectF(QPointF(-2.5, 0), QPointF(2.5, 1)));
    QCOMPARE(data.firstVisibleIndex(), -2);
    QCOMPARE(data.lastVisibleIndex(), 3);
    QRectF r = data.boundingRect();
    QCOMPARE(r.top(), 1.0);
    QCOMPARE(r.bottom(), 20.0);
    QCOMPARE(r.left(), 3.0);
    QCOMPARE(r.right(), -2.0);
    QVERIFY(r.width() < 0);

    // Here 3.4 rounds down to 3, so the extent covers bars 3 and 4, whose lows are both 7 and
    // whose higher high is 30. The right limit of 5 lies past the last bar and does no harm.
    data.setRectOfInterest(QRectF(QPointF(3.4, 0), QPointF(5.0, 1)));
    r = data.boundingRect();
    QCOMPARE(r.top(), 7.0);
    QCOMPARE(r.bottom(), 30.0);
}

// Equal data pointers prove that the adapter holds the same implicitly shared vectors as the
// caller and made no deep copy. Writing to a vector on either side would detach it, so an adapter
// that changes its series loses this sharing.
void tst_plotseries::candlestickDataSharesTheSeries()
{
    const TACandles c = bars({{10, 12, 9, 11}, {9, 15, 8, 14}});
    CandlestickData data;
    data.setSamples(c);
    QVERIFY(data.close().constData() == c.close.constData());
    QVERIFY(data.timestamp().constData() == c.timestamp.constData());
}

// Start and end count positions in the values, end is exclusive, and -1 means no end limit. The
// size is the smaller of end and count, less the start, and not below 0: for 10 values, start 3
// and end 8 give 5, while start 2 and end 50 give 8. A negative start counts as 0.
void tst_plotseries::lineDataSize_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("size");

    QTest::newRow("all values") << 10 << 0 << 0 << -1 << 10;
    QTest::newRow("offset and start beyond the values") << 10 << 200 << 200 << -1 << 0;
    QTest::newRow("start beyond the end index") << 10 << 0 << 6 << 5 << 0;
    QTest::newRow("end index") << 10 << 0 << 0 << 5 << 5;
    QTest::newRow("start and end") << 10 << 3 << 3 << 8 << 5;
    QTest::newRow("end index past the values") << 10 << 0 << 2 << 50 << 8;
    QTest::newRow("no values") << 0 << 0 << 0 << 5 << 0;
    QTest::newRow("negative start") << 10 << 0 << -4 << -1 << 10;
}

void tst_plotseries::lineDataSize()
{
    QFETCH(int, values);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, size);

    // The offset goes in with the constructor, before setStartIndex, because setting the start
    // also changes the offset, as lineDataWindow shows.
    LineData data(range(values), offset, end);
    data.setStartIndex(start);
    QCOMPARE(int(data.size()), size);
    // Every reported sample is readable.
    for (int i = 0; i < size; ++i)
        QVERIFY(!std::isnan(data.sample(size_t(i)).y()));
}

void tst_plotseries::lineDataWindow()
{
    QVector<double> times;
    for (int i = 0; i < 10; ++i)
        times << kStart + i * kMinute;
    TACandles c;
    // Only the close differs from the index, so reading 103 for bar 3 shows that the line follows
    // the close and not the open, high or low.
    for (int i = 0; i < 10; ++i)
        c.append({double(i), double(i), double(i), 100.0 + i, 0, 0, times[i]});

    LineData data;
    data.setSamples(c);
    // The offset must be set before the start index. Setting the start takes the offset from 3 to
    // 0, and the first visible sample then gets x = 0 + 3, so hiding the warm-up does not shift
    // the line.
    data.setOffset(3);
    data.setStartIndex(3); // hides values 0..2, values[3] stays at x 3
    QCOMPARE(data.offset(), 0);
    QCOMPARE(data.sample(0), QPointF(3, 103));
    QCOMPARE(data.timeAt(0), times[3]);
    QCOMPARE(data.valueAt(5), 105.0);

    // With end index 5 the values 0 to 4 can be read. Position 7 exists in the vector but is cut
    // off, and gives NaN just as the positions outside the vector do.
    LineData ended(range(10), 0, 5);
    QCOMPARE(ended.valueAt(4), 4.0);
    QVERIFY(std::isnan(ended.valueAt(7)));
    QVERIFY(std::isnan(ended.valueAt(-1)));
    QVERIFY(std::isnan(ended.valueAt(10)));

    // valueAt takes an x position, whereas sample takes a position in the visible series. With
    // offset 100, x 102 is element 2.
    LineData shifted(range(10), 100);
    QCOMPARE(shifted.sample(2), QPointF(102, 2));
    QCOMPARE(shifted.valueAt(102), 2.0);
}

// Sample i reads the element i places from the end, while x still grows with i. For three values
// sample 0 is the last one, 3. The range 0 to 2 covers x 0 and 1, which hold 3 and 2, so the end
// is exclusive here too.
void tst_plotseries::reverseLineData()
{
    ReverseLineData data({1, 2, 3}, 0);
    QCOMPARE(int(data.size()), 3);
    QCOMPARE(data.sample(0), QPointF(0, 3));
    QCOMPARE(data.sample(1), QPointF(1, 2));
    QCOMPARE(data.sample(2), QPointF(2, 1));
    QCOMPARE(data.valueAt(0), 3.0);
    QCOMPARE(data.maximum(0, 2), 3.0);
    QCOMPARE(data.minimum(0, 2), 2.0);

    // As a script places it: the first value on the last of 10 bars.
    ReverseLineData placed({7, 8, 9}, 10 - 3);
    QCOMPARE(placed.sample(0), QPointF(7, 9));
    QCOMPARE(placed.sample(2), QPointF(9, 7));
    QCOMPARE(placed.valueAt(9), 7.0);

    // New values keep the offset of 7. With two values instead of three, the first one lands on x
    // 8 and no longer on the last bar at 9, so a changed count needs a new offset.
    placed.setValues({4, 5});
    QCOMPARE(placed.sample(0), QPointF(7, 5));
    QCOMPARE(placed.sample(1), QPointF(8, 4));

    // Times are turned round together with the values: sample 0 carries the newest price and the
    // newest timestamp.
    TACandles c = bars({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    ReverseLineData fromBars;
    fromBars.setSamples(c);
    QCOMPARE(fromBars.sample(0).y(), 3.0);
    QCOMPARE(fromBars.timeAt(0), c.timestamp.last());
}

void tst_plotseries::lineValueMap()
{
    TACandles c = bars({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    LineData data;
    data.setSamples(c);
    const QVariantMap first = data.valueMap(0);
    // Index 0 yields the value alone, although the series has a time for that bar; later indexes
    // add the timestamp.
    QCOMPARE(first.keys(), QStringList{QStringLiteral("value")});
    const QVariantMap second = data.valueMap(1);
    QCOMPARE(second.value(QStringLiteral("value")).toDouble(), 2.0);
    QCOMPARE(second.value(QStringLiteral("timestamp")).toDateTime().toMSecsSinceEpoch(), qint64(c.timestamp[1]));
    QVERIFY(data.valueMap(3).isEmpty());

    // Values given without bars have no times, so the timestamp key is left out rather than filled
    // with a made-up date.
    LineData noTimes(range(3));
    QCOMPARE(noTimes.valueMap(1).keys(), QStringList{QStringLiteral("value")});
}

// First and end are x positions, not positions in the values. In the row with offset 10, the range
// 13 to 15 covers elements 3 and 4, which are 9 and 4. As with bars, a range without a number
// gives 0 and 0.
void tst_plotseries::lineRanges_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");

    const QVector<double> v{5, 1, NaN, 9, 4, 9};
    QTest::newRow("empty range") << v << 0 << 0 << 3 << 3 << 0.0 << 0.0;
    QTest::newRow("first past end") << v << 0 << 0 << 4 << 1 << 0.0 << 0.0;
    QTest::newRow("whole series") << v << 0 << 0 << 0 << 6 << 1.0 << 9.0;
    QTest::newRow("beyond both ends") << v << 0 << 0 << -5 << 50 << 1.0 << 9.0;
    QTest::newRow("skips not-a-number") << v << 0 << 0 << 2 << 5 << 4.0 << 9.0;
    QTest::newRow("only not-a-number") << v << 0 << 0 << 2 << 3 << 0.0 << 0.0;
    QTest::newRow("all not-a-number") << QVector<double>{NaN, NaN} << 0 << 0 << 0 << 2 << 0.0 << 0.0;
    QTest::newRow("no values") << QVector<double>{} << 0 << 0 << 0 << 2 << 0.0 << 0.0;
    QTest::newRow("x with an offset") << v << 10 << 0 << 13 << 15 << 4.0 << 9.0;
    // A hidden warm-up is not part of the range the chart fits to.
    QTest::newRow("hidden start") << v << 2 << 2 << 0 << 6 << 4.0 << 9.0;
}

void tst_plotseries::lineRanges()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(double, lowest);
    QFETCH(double, highest);

    LineData data(values, offset);
    // For the hidden start row this moves the offset from 2 to 0. Elements 2 to 5 then lie at x 2
    // to 5, and the values 5 and 1 before them no longer count, so the lowest is 4.
    data.setStartIndex(start);
    QCOMPARE(data.minimum(first, end), lowest);
    QCOMPARE(data.maximum(first, end), highest);
    QCOMPARE(data.valueRange(first, end), qMakePair(lowest, highest));
}

void tst_plotseries::lineVisibleExtent()
{
    // With offset 100 the first value lies at x 100. The right edge of 104.4 rounds to 104, and
    // the 20 at x 105 must not raise the extent.
    LineData data({5, 1, 7, 9, 4, 20, 2}, 100);
    data.setRectOfInterest(QRectF(QPointF(101, 0), QPointF(104.4, 1)));
    QRectF r = data.boundingRect();
    // Values 1 to 3 (the last visible x is not included).
    QCOMPARE(r.top(), 1.0);
    QCOMPARE(r.bottom(), 9.0);
    QVERIFY(r.width() < 0);

    // Nothing visible: no extent.
    data.setRectOfInterest(QRectF(QPointF(0, 0), QPointF(50, 1)));
    // Width and height are both negative, which makes the rectangle invalid on both axes. A zero
    // extent would instead pull the price axis towards 0.
    QVERIFY(data.boundingRect().width() < 0);
    QVERIFY(data.boundingRect().height() < 0);

    // With the warm-up hidden, its values stay out of the extent.
    LineData hidden({50, 60, 3, 4}, 2);
    hidden.setStartIndex(2);
    hidden.setRectOfInterest(QRectF(QPointF(0, 0), QPointF(4, 1)));
    QCOMPARE(hidden.boundingRect().top(), 3.0);
    QCOMPARE(hidden.boundingRect().bottom(), 4.0);
}

// For bar 0 the weighted close counts the close twice: (12 + 8 + 2 * 11) / 4 = 10.5. The median is
// (12 + 8) / 2 = 10 and the typical price (12 + 8 + 11) / 3. The open enters none of them, so the
// second bar's open of 1 has no effect.
void tst_plotseries::appliedPrices()
{
    const TACandles c = bars({{9, 12, 8, 11}, {1, 4, 2, 3}});
    QCOMPARE(weightedClose(c), (QVector<double>{10.5, 3.0}));
    QCOMPARE(medianPrice(c), (QVector<double>{10.0, 3.0}));
    QCOMPARE(typicalPrice(c).size(), 2);
    QCOMPARE(typicalPrice(c)[0], 31.0 / 3.0);
    QCOMPARE(typicalPrice(c)[1], 3.0);

    QCOMPARE(appliedPriceSeries(c, Orvane::PriceOpen), c.open);
    QCOMPARE(appliedPriceSeries(c, Orvane::PriceLow), c.low);
    QCOMPARE(appliedPriceSeries(c, Orvane::PriceWeighted), weightedClose(c));
    QVERIFY(medianPrice(TACandles()).isEmpty());
}

// Opacity is written only for a colour that is not fully opaque, and an invalid colour writes
// neither key. The expected opacity uses 17 significant digits, enough for a double to survive the
// trip through text unchanged.
void tst_plotseries::styledLevelToJson_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("expected");

    QTest::newRow("opaque") << QColor(Qt::red)
        << R"({"color":"#ff0000","enabled":1,"style":2,"value":0.618,"width":1.5})";
    QTest::newRow("alpha 128") << QColor(255, 0, 0, 128)
        << QStringLiteral(R"({"color":"#ff0000","enabled":1,"opacity":%1,"style":2,"value":0.618,"width":1.5})")
               .arg(QString::number(128.0 / 255.0, 'g', 17));
    QTest::newRow("no colour") << QColor() << R"({"enabled":1,"style":2,"value":0.618,"width":1.5})";
}

void tst_plotseries::styledLevelToJson()
{
    QFETCH(QColor, color);
    QFETCH(QString, expected);

    StyledLevel level;
    level.value = 0.618;
    level.color = color;
    level.width = 1.5;
    level.style = Qt::DashLine;
    level.enabled = true;
    // The leading colons are needed: inside this class the plain name means the test slot, which
    // hides the free function.
    const QJsonObject o = ::styledLevelToJson(level);
    // Parsed objects are compared instead of text, so the order of keys and the formatting of
    // numbers do not matter.
    const QJsonObject want = QJsonDocument::fromJson(expected.toUtf8()).object();
    QCOMPARE(o, want);
    QCOMPARE(::styledLevelFromJson(o), level);
}

void tst_plotseries::styledLevelFromJson()
{
    // The parse result is not checked. A mistyped literal would give an empty object and show up
    // as missing fields, not as a parse error.
    const auto read = [](const char *json) {
        return ::styledLevelFromJson(QJsonDocument::fromJson(json).object());
    };

    // The flag must be a number, so true reads as disabled. Missing fields read as width 0 and
    // style 0, which differ from the width 1 and solid style of a default level.
    const StyledLevel a = read(R"({"enabled": true, "value": 1.5})");
    QCOMPARE(a.enabled, false);
    QCOMPARE(a.value, 1.5);
    QVERIFY(!a.color.isValid());
    QCOMPARE(a.width, 0.0);
    QCOMPARE(a.style, 0);

    // Whole numbers other than zero enable the level; a fraction such as 0.5 or a number held in a
    // string does not.
    QCOMPARE(read(R"({"enabled": 2})").enabled, true);
    QCOMPARE(read(R"({"enabled": 0.5})").enabled, false);
    QCOMPARE(read(R"({"enabled": "1"})").enabled, false);

    // An opacity of 0.5 gives 127.5, which rounds up to alpha 128. An opacity that is a string is
    // ignored, and the colour stays opaque.
    const StyledLevel b = read(R"({"color": "#00ff00", "opacity": 0.5, "style": 3})");
    QCOMPARE(b.color.green(), 255);
    QCOMPARE(b.color.alpha(), 128);
    QCOMPARE(b.style, 3);
    QCOMPARE(read(R"({"color": "#00ff00", "opacity": "0.5"})").color.alpha(), 255);

    // A default level is disabled, solid, width 1 and without a colour.
    const StyledLevel d;
    QCOMPARE(d.width, 1.0);
    QCOMPARE(d.style, int(Qt::SolidLine));
    QVERIFY(!d.enabled && !d.color.isValid());
}

// Order and every field must survive. Alpha 51 is an opacity of 51 / 255 = 0.2 and has to come
// back as exactly 51, and the two levels without a colour must stay without one.
void tst_plotseries::styledLevelListRoundTrip()
{
    QVector<StyledLevel> levels(3);
    levels[0].value = 0.236;
    levels[0].enabled = true;
    levels[1].value = 0.5;
    levels[1].color = QColor(0, 0, 255, 51);
    levels[2].value = 1.0;
    levels[2].style = Qt::DotLine;

    const QJsonArray array = styledLevelsToJson(levels);
    QCOMPARE(array.size(), 3);
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("value")).toDouble(), 0.5);
    QCOMPARE(styledLevelsFromJson(array), levels);
    QVERIFY(styledLevelsFromJson(QJsonArray()).isEmpty());
}

void tst_plotseries::candleStudy()
{
    CandleStudy study;
    QVERIFY(study.isBar());
    QCOMPARE(study.plotItem()->rtti(), 1103);
    QCOMPARE(study.plotItem()->yAxis(), int(QwtPlot::yRight));
    QVERIFY(!study.plotItem()->testItemAttribute(QwtPlotItem::Legend));

    double o = -1, h = -1, l = -1, c = -1;
    // An empty study reports failure through the return value, and its last index is -1, so
    // callers must test for that before using it as an index.
    QVERIFY(!study.ohlcAt(0, &o, &h, &l, &c));
    QCOMPARE(study.size(), 0);
    QCOMPARE(study.lastIndex(), -1);

    study.setSamples(bars({{10, 12, 9, 11}, {9, NaN, 8, 14}, {8, 11, 7, 9}}));
    QCOMPARE(study.size(), 3);
    QCOMPARE(study.lastIndex(), 2);
    QVERIFY(study.ohlcAt(2, &o, &h, &l, &c));
    QCOMPARE(QVector<double>({o, h, l, c}), QVector<double>({8, 11, 7, 9}));
    // True means only that the index exists. The bar with the missing high is still found but
    // reads as four zeros, so a caller cannot take the result as proof of a usable bar.
    QVERIFY(study.ohlcAt(1, &o, &h, &l, &c));
    QCOMPARE(QVector<double>({o, h, l, c}), QVector<double>({0, 0, 0, 0}));
    QVERIFY(!study.ohlcAt(3, &o, &h, &l, &c));
    QVERIFY(!study.ohlcAt(-1, &o, &h, &l, &c));
    // The broken bar is left out of the range, or its zeros would pull the lowest value down from
    // 7.
    QCOMPARE(study.valueRange(0, 3), qMakePair(7.0, 12.0));
    QCOMPARE(study.timeAt(1), kStart + kMinute);
    QCOMPARE(study.valueMap(0).value(QStringLiteral("close")).toDouble(), 11.0);

    study.setStyle(PlotTradingCurve::HollowCandlestick);
    QCOMPARE(int(study.tradingCurve()->symbolStyle()), 103);
    study.setStyle(-1);
    QCOMPARE(int(study.tradingCurve()->symbolStyle()), -1);

    // A second series replaces the first in the same adapter.
    study.setSamples(bars({{1, 2, 0.5, 1.5}}));
    QCOMPARE(study.size(), 1);
    QCOMPARE(int(study.tradingCurve()->sampleCount()), 1);
}

// The study must bring its own averaging adapter: a plain one would return the second bar's open
// of 11 and close of 12 here.
void tst_plotseries::heikinAshiStudyReplacesItsAdapter()
{
    HeikinAshiStudy study;
    QVERIFY(dynamic_cast<HeikinAshiData *>(study.barData()));
    study.setSamples(bars({{10, 12, 9, 11}, {11, 13, 10, 12}}));
    double o = 0, h = 0, l = 0, c = 0;
    QVERIFY(study.ohlcAt(1, &o, &h, &l, &c));
    QCOMPARE(o, 10.25);
    QCOMPARE(c, 11.5);
}

void tst_plotseries::pointStudy()
{
    PointStudy study;
    QVERIFY(!study.isBar());
    QCOMPARE(study.plotItem()->rtti(), 1102);
    QCOMPARE(study.plotItem()->title().text(), QStringLiteral("Close"));
    QCOMPARE(study.plotItem()->z(), 5.0);
    QVERIFY(!study.plotItem()->testItemAttribute(QwtPlotItem::Legend));
    QVERIFY(study.plotItem()->testRenderHint(QwtPlotItem::RenderAntialiased));
    // Outside its series a point study gives 0, unlike LineData::valueAt, which gives NaN. Callers
    // of the study cannot tell a missing value from a real zero.
    QCOMPARE(study.valueAt(0), 0.0);

    study.setSamples(bars({{10, 12, 9, 11}, {9, 15, 8, 14}}));
    QCOMPARE(study.size(), 2);
    QCOMPARE(study.valueAt(1), 14.0);
    QCOMPARE(study.valueAt(2), 0.0);
    QCOMPARE(study.valueAt(-1), 0.0);
    // The range comes from the closes 11 and 14, not from the bars' lows and highs, which would
    // give 8 and 15.
    QCOMPARE(study.valueRange(0, 2), qMakePair(11.0, 14.0));

    study.setStyle(PlotCurve::ColoredLine);
    QCOMPARE(int(study.curve()->style()), 101);
}

// Re-applying the scheme a curve already shows leaves what was changed since untouched.
void tst_plotseries::colorSchemeAppliedOnce()
{
    const ChartColorScheme scheme = testScheme(1);

    PlotTradingCurve bars;
    bars.setColorScheme(scheme);
    QCOMPARE(bars.symbolPen().color(), scheme.pen(3).color());
    QCOMPARE(bars.symbolBrush(QwtPlotTradingCurve::Increasing), scheme.brush(0));
    QCOMPARE(bars.symbolBrush(QwtPlotTradingCurve::Decreasing), scheme.brush(1));
    // Magenta acts as a marker. Setting an equal scheme must return without touching the pen,
    // while the differing variant 2 must overwrite it.
    bars.setSymbolPen(QPen(Qt::magenta));
    bars.setColorScheme(scheme);
    QCOMPARE(bars.symbolPen().color(), QColor(Qt::magenta));
    bars.setColorScheme(testScheme(2));
    QCOMPARE(bars.symbolPen().color(), testScheme(2).pen(3).color());

    // A curve without a brush is a plain line, and applying the scheme must not start filling it.
    PlotCurve line;
    line.setColorScheme(scheme);
    QCOMPARE(line.pen().color(), scheme.pen(8).color());
    QCOMPARE(line.brush(), QBrush());

    PlotCurve area;
    // The yellow brush only marks the curve as filled. The scheme replaces it with its colour 4,
    // green 41, at alpha 100.
    area.setBrush(QBrush(Qt::yellow));
    area.setColorScheme(scheme);
    QColor fill = scheme.color(4);
    fill.setAlpha(100);
    QCOMPARE(area.brush(), QBrush(fill));

    // The study must both remember the scheme and hand it on to its curve.
    CandleStudy study;
    study.setColorScheme(scheme);
    QCOMPARE(study.colorScheme(), scheme);
    QCOMPARE(study.tradingCurve()->colorScheme(), scheme);
}

// This main creates no widget application, so tests here may use curves and adapters but must not
// create a plot or any other widget.
QTEST_GUILESS_MAIN(tst_plotseries)
#include "tst_plotseries.moc"
