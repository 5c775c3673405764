// The interval tables of every candle source, the bar merge and the response assembly that
// every candle downloader shares, and the downloaders' duration tests.

#include <QTest>

#include "exchanges/adapters/common/candles.h"
#include "exchanges/adapters/common/intervalmapping.h"
#include "marketdata/abstractcandledownloader.h"

using cxdata::AbstractCandleDownloader;
using cxdata::marketdata::DataIntervalType;

namespace {

// Monday 2018-01-15 00:00 UTC, seconds.
constexpr qint64 kDay = 1515974400;

// Looks up a source's table by the name used in the test rows. The hash is built on the first call
// and kept. An unknown name gives an empty vector rather than an error, so a source name in a row
// has to match a key here exactly.
QVector<IntervalCode> table(const QString &name)
{
    static const QHash<QString, QVector<IntervalCode>> tables = {
        {QStringLiteral("gdax"), intervalcodes::gdax()},         {QStringLiteral("cryptowatch"), intervalcodes::cryptowatch()},
        {QStringLiteral("bitfinex"), intervalcodes::bitfinex()}, {QStringLiteral("binance"), intervalcodes::binance()},
        {QStringLiteral("okex"), intervalcodes::okex()},         {QStringLiteral("hitbtc"), intervalcodes::hitbtc()},
        {QStringLiteral("huobi"), intervalcodes::huobi()},
    };
    return tables.value(name);
}

// Takes the prices as open, high, low, close, while GdaxCandle is filled low and high first, so
// the arguments are rearranged. candle(kDay, 10, 12, 9, 11) becomes {kDay, 9, 12, 10, 11, 1.0}. A
// mistake in this order would still compile, since the prices are all doubles.
GdaxCandle candle(qint64 time, double open, double high, double low, double close, double volume = 1.0)
{
    return GdaxCandle{time, low, high, open, close, volume};
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner named with the suffix _data runs
// once per row that partner adds, and the others run once.
class tst_candlemerge : public QObject
{
    Q_OBJECT

private slots:
    void mapInterval_data();
    void mapInterval();
    void hourlyCandlesIntoTwoHourBars();
    void finerCandlesCompleteNewestBar_data();
    void finerCandlesCompleteNewestBar();
    void loneBarIsKept_data();
    void loneBarIsKept();
    void exchangeCandlesMergeInMilliseconds();
    void assemblyAppliesOpenModeAndCount_data();
    void assemblyAppliesOpenModeAndCount();
    void durationTests();
    void reachesPresent_data();
    void reachesPresent();
};

void tst_candlemerge::mapInterval_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("code"); // empty: no mapping
    QTest::addColumn<int>("multiplier");

    const QStringList all = {"gdax", "cryptowatch", "bitfinex", "binance", "okex", "hitbtc", "huobi"};
    // Runs parallel to the list of names above: entry i is the one-minute code of source i, so
    // both lists must keep the same order and length.
    const QStringList oneMinute = {"60", "60", "1m", "1m", "1min", "M1", "1min"};
    for (int i = 0; i < all.size(); ++i) {
        const QByteArray name = all.at(i).toLatin1();
        QTest::newRow(name + " m2") << all.at(i) << "m2" << oneMinute.at(i) << 2;
        // One-minute candles would divide m7, m45 and H5 evenly, yet no mapping is expected for
        // them. Even division alone therefore does not make an interval acceptable.
        for (const char *none : {"m7", "m45", "s1", "t1", "Q1", "D2", "H5"})
            QTest::newRow(name + " " + none) << all.at(i) << none << QString() << 0;
    }

    QTest::newRow("bitfinex m10") << "bitfinex" << "m10" << "5m" << 2;
    // 20 is no multiple of 15, so the next shorter candle that fits is used: 4 x 5 minutes.
    QTest::newRow("bitfinex m20 passes over 15m") << "bitfinex" << "m20" << "5m" << 4;
    QTest::newRow("bitfinex H4 passes over 3h") << "bitfinex" << "H4" << "1h" << 4;
    QTest::newRow("bitfinex H8") << "bitfinex" << "H8" << "1h" << 8;
    QTest::newRow("bitfinex W1 exact") << "bitfinex" << "W1" << "7D" << 1;
    QTest::newRow("binance H3") << "binance" << "H3" << "1h" << 3;
    // The table also holds H4, as the next row shows, but 6 hours is not a multiple of 4, so six
    // H1 candles are needed. 12 hours is, which gives 3 x H4.
    QTest::newRow("hitbtc H6") << "hitbtc" << "H6" << "H1" << 6;
    QTest::newRow("hitbtc H12") << "hitbtc" << "H12" << "H4" << 3;
    QTest::newRow("huobi H4") << "huobi" << "H4" << "60min" << 4;
    QTest::newRow("huobi Y1 exact") << "huobi" << "Y1" << "1year" << 1;
    // Months differ in length, so the multiplier is the upper bound of 31 daily candles and not an
    // exact count.
    QTest::newRow("okex M1") << "okex" << "M1" << "1day" << 31;
    // An empty code marks a refusal; the multiplier of 0 is then never compared.
    QTest::newRow("okex Y1") << "okex" << "Y1" << QString() << 0;
    QTest::newRow("gdax m30") << "gdax" << "m30" << "900" << 2;
    // 12 minutes are 720 s, shorter than the 900 s candle that serves m30, so the bar is made of
    // 12 one-minute candles.
    QTest::newRow("gdax m12") << "gdax" << "m12" << "60" << 12;
    QTest::newRow("gdax H2") << "gdax" << "H2" << "3600" << 2;
    QTest::newRow("gdax H12") << "gdax" << "H12" << "21600" << 2;
    QTest::newRow("gdax W1") << "gdax" << "W1" << "86400" << 7;
    QTest::newRow("gdax M1") << "gdax" << "M1" << "86400" << 31;
    QTest::newRow("cryptowatch m6") << "cryptowatch" << "m6" << "180" << 2;
    QTest::newRow("cryptowatch m12") << "cryptowatch" << "m12" << "180" << 4;
    QTest::newRow("cryptowatch H8") << "cryptowatch" << "H8" << "14400" << 2;
    QTest::newRow("cryptowatch D3 exact") << "cryptowatch" << "D3" << "259200" << 1;
    QTest::newRow("cryptowatch M1") << "cryptowatch" << "M1" << "86400" << 31;
}

void tst_candlemerge::mapInterval()
{
    QFETCH(QString, source);
    QFETCH(QString, interval);
    QFETCH(QString, code);
    QFETCH(int, multiplier);

    DataIntervalType unit = DataIntervalType::NotSet;
    int count = 0;
    // Parsing has to succeed even for rows without a mapping, such as m7 or t1. Their refusal must
    // come from the table lookup, not from the parser.
    QVERIFY(cxdata::marketdata::parseInterval(interval, &unit, &count));
    // The leading :: is needed: inside this class the plain name finds the test slot, which hides
    // the free function.
    const std::optional<IntervalMapping> mapping = ::mapInterval(table(source), unit, count);
    if (code.isEmpty()) {
        // The message reads the code only when there is a mapping, because dereferencing an empty
        // optional is undefined.
        QVERIFY2(!mapping, qPrintable(mapping ? mapping->code : QString()));
        return;
    }
    // QVERIFY leaves the function on failure, so the two comparisons below never touch an empty
    // optional.
    QVERIFY(mapping);
    QCOMPARE(mapping->code, code);
    QCOMPARE(mapping->multiplier, multiplier);
}

void tst_candlemerge::hourlyCandlesIntoTwoHourBars()
{
    const QVector<GdaxCandle> hours = {candle(kDay, 10, 12, 9, 11, 1), candle(kDay + 3600, 11, 15, 10, 14, 2),
                                       candle(kDay + 7200, 14, 14, 8, 9, 3), candle(kDay + 10800, 9, 10, 7, 8, 4)};
    QVector<GdaxCandle> bars;
    // The candles at 00:00 and 01:00 make the first bar, those at 02:00 and 03:00 the second. Each
    // bar takes the time of its first candle.
    mergeIntoBars(bars, hours, DataIntervalType::Hour, 2);

    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0).time, kDay);
    QCOMPARE(bars.at(0).open, 10.0);
    // The highest of 12 and 15; the low is likewise the lower of 9 and 10, the close comes from
    // the later candle, and the volumes add up to 1 + 2.
    QCOMPARE(bars.at(0).high, 15.0);
    QCOMPARE(bars.at(0).low, 9.0);
    QCOMPARE(bars.at(0).close, 14.0);
    QCOMPARE(bars.at(0).volume, 3.0);
    QCOMPARE(bars.at(1).time, kDay + 7200);
    QCOMPARE(bars.at(1).open, 14.0); // the close of the 01:00 candle
    QCOMPARE(bars.at(1).low, 7.0);
    QCOMPARE(bars.at(1).close, 8.0);
    QCOMPARE(bars.at(1).volume, 7.0);
}

void tst_candlemerge::finerCandlesCompleteNewestBar_data()
{
    QTest::addColumn<qint64>("firstMinute"); // seconds after 14:00
    QTest::addColumn<bool>("replaced");
    QTest::newRow("from 14:00") << qint64(0) << true;
    QTest::newRow("from 14:01") << qint64(60) << false;
}

// Merges three one-minute candles into a list that already ends with a 14:00 bar. The bar is
// rebuilt only if the minutes begin at its own start; from 14:01 on the first minute is absent, so
// a rebuilt bar would be incomplete and the old one has to stay.
void tst_candlemerge::finerCandlesCompleteNewestBar()
{
    QFETCH(qint64, firstMinute);
    QFETCH(bool, replaced);

    const qint64 h13 = kDay + 13 * 3600;
    const qint64 h14 = kDay + 14 * 3600;
    const QVector<GdaxCandle> before = {candle(h13, 5, 6, 4, 5), candle(h14, 5, 6, 4, 5.5, 10)};
    // The merge changes its first argument in place, so the starting list is kept apart for the
    // comparisons below.
    QVector<GdaxCandle> bars = before;
    QVector<GdaxCandle> minutes;
    for (int i = 0; i < 3; ++i)
        minutes.append(candle(h14 + firstMinute + 60 * i, 5 + i, 7 + i, 3, 6 + i, 1));

    mergeIntoBars(bars, minutes, DataIntervalType::Hour, 1);

    // Still two bars in both cases: the newest is replaced or left alone, and no second 14:00 bar
    // is appended.
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0).close, before.at(0).close);
    if (!replaced) {
        QCOMPARE(bars.at(1).close, before.at(1).close);
        QCOMPARE(bars.at(1).volume, before.at(1).volume);
        return;
    }
    QCOMPARE(bars.at(1).time, h14);
    QCOMPARE(bars.at(1).open, 5.0);
    // The minutes have highs 7, 8 and 9, so the bar's high is 9. The last minute closes at 8.
    QCOMPARE(bars.at(1).high, 9.0);
    QCOMPARE(bars.at(1).low, 3.0);
    QCOMPARE(bars.at(1).close, 8.0);
    // Three minutes of volume 1. The old bar's 10 is discarded, not added, which would count the
    // same trades twice.
    QCOMPARE(bars.at(1).volume, 3.0);
}

void tst_candlemerge::loneBarIsKept_data()
{
    QTest::addColumn<QVector<GdaxCandle>>("target");
    QTest::addColumn<int>("bars");

    QTest::newRow("empty target") << QVector<GdaxCandle>() << 1;
    // The only bar is replaced by the finer candles that start at its time.
    QTest::newRow("only bar replaced") << QVector<GdaxCandle>{candle(kDay, 1, 2, 1, 2)} << 1;
}

void tst_candlemerge::loneBarIsKept()
{
    QFETCH(QVector<GdaxCandle>, target);
    QFETCH(int, bars);

    const QVector<GdaxCandle> minutes = {candle(kDay, 10, 11, 9, 10.5), candle(kDay + 60, 10.5, 12, 10, 11)};
    // Both rows must end with the same single bar. In the second row nothing of the old bar
    // survives: its high of 2 gives way to 12, the higher of 11 and 12.
    mergeIntoBars(target, minutes, DataIntervalType::Hour, 1);
    QCOMPARE(target.size(), bars);
    QCOMPARE(target.constLast().time, kDay);
    QCOMPARE(target.constLast().high, 12.0);
    QCOMPARE(target.constLast().close, 11.0);
}

void tst_candlemerge::exchangeCandlesMergeInMilliseconds()
{
    const qint64 ms = kDay * 1000;
    // ExchangeCandle lists open, high, low, close in that order, unlike GdaxCandle, and its times
    // are in milliseconds. The third candle starts 300000 ms, or 5 minutes, after the first and so
    // opens a new bar.
    const QVector<ExchangeCandle> minutes = {{ms, 1, 2, 0.5, 1.5, 1}, {ms + 60000, 1.5, 3, 1, 2, 1},
                                             {ms + 300000, 2, 2, 2, 2, 1}};
    QVector<ExchangeCandle> bars;
    mergeIntoBars(bars, minutes, DataIntervalType::Minute, 5);
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0).time, ms);
    QCOMPARE(bars.at(0).high, 3.0);
    QCOMPARE(bars.at(1).time, ms + 300000);

    const TACandles samples = cxdata::candles::assembleBars(bars, {}, {}, false, DataIntervalType::Minute, 5,
                                                            cxdata::PriceHistoryRequest{});
    // The time passes through unscaled, as it is in milliseconds already. GdaxCandle times are in
    // seconds and come out multiplied by 1000.
    QCOMPARE(samples.timestamp.constLast(), double(ms + 300000));
}

void tst_candlemerge::assemblyAppliesOpenModeAndCount_data()
{
    QTest::addColumn<int>("openMode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<double>>("opens");

    QTest::newRow("first price, all") << 0 << 0 << QVector<double>{1, 2, 3};
    // The first bar has no predecessor to take an open from, so it is dropped. The closes 11 and
    // 12 become the opens of the second and third bars.
    QTest::newRow("previous close") << 1 << 0 << QVector<double>{11, 12};
    QTest::newRow("first price, count 2") << 0 << 2 << QVector<double>{2, 3};
    // The limit keeps the newest bar, yet its open is still the close of the bar before it, 12. A
    // count of 0 sets no limit.
    QTest::newRow("previous close, count 1") << 1 << 1 << QVector<double>{12};
}

void tst_candlemerge::assemblyAppliesOpenModeAndCount()
{
    QFETCH(int, openMode);
    QFETCH(int, count);
    QFETCH(QVector<double>, opens);

    QVector<GdaxCandle> main;
    for (int i = 0; i < 3; ++i)
        main.append(candle(kDay + 3600 * i, 1 + i, 20, 0, 11 + i));
    cxdata::PriceHistoryRequest request;
    request.count = count;
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode(openMode);
    const TACandles samples =
        cxdata::candles::assembleBars(main, {}, {}, false, DataIntervalType::Hour, 1, request);
    QCOMPARE(samples.open, opens);
    // Holds for every row, because both the count and the open mode remove bars from the front
    // only.
    QCOMPARE(samples.timestamp.constLast(), double((kDay + 7200) * 1000));
}

void tst_candlemerge::durationTests()
{
    // 15 minutes are exactly 900 s, and a duration equal to the bound is neither shorter nor
    // longer: both tests are strict.
    QVERIFY(!AbstractCandleDownloader::isShorterThanMinutes(900, 15));
    QVERIFY(!AbstractCandleDownloader::isLongerThanMinutes(900, 15));
    QVERIFY(AbstractCandleDownloader::isShorterThanMinutes(899, 15));
    QVERIFY(AbstractCandleDownloader::isLongerThanMinutes(901, 15));
    QVERIFY(!AbstractCandleDownloader::isLongerThanHours(10800, 3));
    QVERIFY(AbstractCandleDownloader::isLongerThanHours(10801, 3));
    // The bound is widened before multiplying.
    QVERIFY(AbstractCandleDownloader::isShorterThanMinutes(qint64(1) << 36, std::numeric_limits<int>::max()));
}

void tst_candlemerge::reachesPresent_data()
{
    // The value -1 is reserved for an absent date, so it cannot be used to mean one second in the
    // future.
    QTest::addColumn<qint64>("secondsBack"); // -1: no last date
    QTest::addColumn<bool>("reaches");
    QTest::newRow("no last date") << qint64(-1) << true;
    QTest::newRow("14:59 ago") << qint64(899) << true;
    // The limit is exclusive: 899 s still reaches the present, 900 s no longer does.
    QTest::newRow("15:00 ago") << qint64(900) << false;
    QTest::newRow("an hour ago") << qint64(3600) << false;
    QTest::newRow("in the future") << qint64(-600) << true;
}

void tst_candlemerge::reachesPresent()
{
    QFETCH(qint64, secondsBack);
    QFETCH(bool, reaches);
    // A fixed present, 10:00 UTC, keeps the result independent of the machine's clock and time
    // zone.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(kDay + 36000, Qt::UTC);
    // A negative number of seconds back moves the date forward: -600 gives 10:10.
    const QDateTime last = secondsBack == -1 ? QDateTime() : now.addSecs(-secondsBack);
    QCOMPARE(AbstractCandleDownloader::reachesPresent(last, now), reaches);
}

QTEST_GUILESS_MAIN(tst_candlemerge)
#include "tst_candlemerge.moc"
