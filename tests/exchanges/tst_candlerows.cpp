// The REST candle row readers of every exchange under the cells real answers carry: numbers
// as JSON numbers or as text, cells that are no number, and times that are missing,
// fractional, negative, denormal or beyond any date. A row with an unusable cell is left out
// whole; a usable row is read the same in either number form.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

#include "exchanges/adapters/binance/binancecandledownloader.h"
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"
#include "exchanges/adapters/common/candles.h"
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/adapters/huobi/huobicandledownloader.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/cryptowatch/ohlcparsertask.h"

namespace {

// A whole number of seconds, so dividing it by 1000 for the exchanges that count in seconds loses
// nothing.
constexpr qint64 kTenOClockMs = 1516010400000; // 2018-01-15 10:00 UTC

// One reader: makes a row from its cells (time in the exchange's own unit and form; open,
// high, low, close, volume) and reads a list of such rows.
struct Reader
{
    std::function<QJsonValue(const QJsonValue &time, const QList<QJsonValue> &cells)> row;
    std::function<QVector<ExchangeCandle>(const QJsonArray &rows)> read;
    // Milliseconds in one unit of the row's time: 1 for milliseconds, 1000 for seconds. The tests
    // divide their millisecond times by it before building a row.
    qint64 timeUnitMs;
};

// Puts the time first and then the cells in the given order, where each number is an index into
// open, high, low, close, volume. With {0, 3, 1, 2, 4} the row reads time, open, close, high, low,
// volume.
QJsonValue arrayRow(const QJsonValue &time, const QList<QJsonValue> &cells, const QList<int> &order)
{
    QJsonArray row{time};
    for (int index : order)
        row.append(cells.at(index));
    return row;
}

// Builds a row with named fields, pairing the key at each position with the cell at the same
// position. An undefined time or cell leaves its key out altogether, which is how the tests make a
// missing field.
QJsonValue objectRow(const char *timeKey, const QJsonValue &time, const QList<QJsonValue> &cells,
                     const QStringList &keys)
{
    QJsonObject row;
    if (!time.isUndefined())
        row.insert(QLatin1String(timeKey), time);
    for (int i = 0; i < keys.size(); ++i) {
        if (!cells.at(i).isUndefined())
            row.insert(keys.at(i), cells.at(i));
    }
    return row;
}

// Pairs the way an exchange writes a row with the reader that parses it, so the tests can state
// cells in one common order. A name that matches none of the comparisons gets the HitBTC reader.
Reader reader(const QString &name)
{
    const QStringList ohlcv{"open", "high", "low", "close", "volume"};
    if (name == QLatin1String("Binance"))
        return {[](const QJsonValue &t, const QList<QJsonValue> &c) { return arrayRow(t, c, {0, 1, 2, 3, 4}); },
                &bncq::BinanceCandleDownloader::readKlines, 1};
    if (name == QLatin1String("Bitfinex")) // [time, open, close, high, low, volume]
        return {[](const QJsonValue &t, const QList<QJsonValue> &c) { return arrayRow(t, c, {0, 3, 1, 2, 4}); },
                &bfnx::BitfinexCandleDownloader::readCandles, 1};
    if (name == QLatin1String("OKEx"))
        return {[](const QJsonValue &t, const QList<QJsonValue> &c) { return arrayRow(t, c, {0, 1, 2, 3, 4}); },
                [](const QJsonArray &rows) { return okex::OkexCandleDownloader::readCandles(rows); }, 1};
    // The key list is captured by value because the lambda is called after this function has
    // returned.
    if (name == QLatin1String("Poloniex"))
        return {[ohlcv](const QJsonValue &t, const QList<QJsonValue> &c) { return objectRow("date", t, c, ohlcv); },
                &polo::PoloniexCandleDownloader::readCandles, 1000};
    if (name == QLatin1String("Huobi"))
        return {[](const QJsonValue &t, const QList<QJsonValue> &c) {
                    // The volume cell, last in the common order, goes under the key "amount" here.
                    return objectRow("id", t, c, {"open", "high", "low", "close", "amount"});
                },
                &huobi::HuobiCandleDownloader::readCandles, 1000};
    // HitBTC writes ISO times: the time cell is turned into one when it is a usable number.
    return {[](const QJsonValue &t, const QList<QJsonValue> &c) {
                // Anything that is not a usable number stays as it is, so a null, a text such as
                // "soon" or an undefined time still reaches the reader in its bad form.
                QJsonValue time = t;
                qint64 ms = 0;
                if (t.isDouble() && cxfeed::readTimeMs(t, 1, &ms))
                    time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
                // The high and low cells go under "max" and "min".
                return objectRow("timestamp", time, c, {"open", "max", "min", "close", "volume"});
            },
            [](const QJsonArray &rows) { return hitb::HitBtcCandleDownloader::readCandles(rows); }, 1};
}

// The names have to match those compared in reader(); a misspelt one would silently test the
// HitBTC reader instead.
const QStringList kReaders{"Binance", "Bitfinex", "OKEx", "Poloniex", "Huobi", "HitBTC"};

} // namespace

class tst_candlerows : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void times_data();
    void times();
    void cryptowatchRowsNeedTheirFirstSixNumbers_data();
    void cryptowatchRowsNeedTheirFirstSixNumbers();
    void offGridRowJoinsTheBarHoldingItsTime();
};

// Adds 29 rows per exchange: three usable ones (numbers, text, both mixed), 25 with one spoilt
// cell, and one with a negative volume.
void tst_candlerows::cells_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QList<QJsonValue>>("cells"); // open, high, low, close, volume
    QTest::addColumn<bool>("read");

    const QList<QJsonValue> numbers{100.5, 102.0, 99.0, 101.25, 7.5};
    const QList<QJsonValue> texts{"100.5", "102", "99", "101.25", "7.5"};
    for (const QString &exchange : kReaders) {
        // Returns the name as an owned byte array. The pointer taken from it lasts until the end
        // of the statement, long enough for newRow to copy the text.
        const auto row = [&](const char *what) { return QByteArray(exchange.toLatin1() + ": " + what); };
        QTest::newRow(row("numbers").constData()) << exchange << numbers << true;
        QTest::newRow(row("text").constData()) << exchange << texts << true;
        QList<QJsonValue> mixed = numbers;
        // Only the high is turned into text, so a reader that settles on one form for the whole
        // row would fail.
        mixed[1] = "102";
        QTest::newRow(row("mixed forms").constData()) << exchange << mixed << true;
        // The text "nan" is a case of its own because Qt's text conversion accepts it as a number;
        // a check of the conversion alone would let it into a candle.
        const QList<QPair<const char *, QJsonValue>> unusable{{"text", "x"},
                                                              {"null", QJsonValue(QJsonValue::Null)},
                                                              {"nan", "nan"},
                                                              {"missing", QJsonValue(QJsonValue::Undefined)},
                                                              {"array", QJsonArray{1}}};
        // Spoils one cell at a time, so each of the five must be checked on its own and a failing
        // row names the cell at fault.
        for (int cell = 0; cell < 5; ++cell) {
            for (const auto &bad : unusable) {
                QList<QJsonValue> cells = numbers;
                cells[cell] = bad.second;
                const QByteArray what = "cell " + QByteArray::number(cell) + " " + bad.first;
                QTest::newRow(row(what.constData()).constData()) << exchange << cells << false;
            }
        }
        QList<QJsonValue> negativeVolume = numbers;
        // A well-formed number is not enough: a volume below zero also costs the whole row.
        negativeVolume[4] = -7.5;
        QTest::newRow(row("negative volume").constData()) << exchange << negativeVolume << false;
    }
}

void tst_candlerows::cells()
{
    QFETCH(QString, exchange);
    QFETCH(QList<QJsonValue>, cells);
    QFETCH(bool, read);

    const Reader r = reader(exchange);
    // JSON numbers are doubles. For Poloniex and Huobi this gives 1516010400, for the others the
    // full millisecond value.
    const QJsonValue time = double(kTenOClockMs / r.timeUnitMs);
    // A usable row after the one under test: a bad row costs only itself.
    const QJsonValue next = double((kTenOClockMs + 60000) / r.timeUnitMs);
    const QList<QJsonValue> good{1.0, 2.0, 0.5, 1.5, 3.0};
    const QVector<ExchangeCandle> candles = r.read(QJsonArray{r.row(time, cells), r.row(next, good)});

    // Two candles if the tested row is usable, otherwise just the one that follows it.
    QCOMPARE(candles.size(), read ? 2 : 1);
    // Checked in both cases: the good row must survive, and it must come after the tested one.
    QCOMPARE(candles.constLast().time, kTenOClockMs + 60000);
    if (read) {
        const ExchangeCandle &c = candles.constFirst();
        QCOMPARE(c.time, kTenOClockMs);
        // The three usable rows, whatever form their cells have, must give exactly these values.
        // For Bitfinex this also shows that the different column order is undone.
        QCOMPARE(QList<double>({c.open, c.high, c.low, c.close, c.volume}), QList<double>({100.5, 102, 99, 101.25, 7.5}));
    }
}

void tst_candlerows::times_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QJsonValue>("time"); // in the exchange's unit; scaled below when a number

    for (const QString &exchange : kReaders) {
        const auto row = [&](const char *what) { return QByteArray(exchange.toLatin1() + ": " + what); };
        QTest::newRow(row("missing").constData()) << exchange << QJsonValue(QJsonValue::Undefined);
        QTest::newRow(row("null").constData()) << exchange << QJsonValue(QJsonValue::Null);
        // Zero would be read as the start of 1970, so it counts as no time at all.
        QTest::newRow(row("zero").constData()) << exchange << QJsonValue(0.0);
        QTest::newRow(row("negative").constData()) << exchange << QJsonValue(-1516010400.0);
        // The smallest positive double is greater than zero but becomes 0 as a whole number, so a
        // plain test for a positive value would accept it.
        QTest::newRow(row("denormal").constData()) << exchange << QJsonValue(4.9e-324);
        // Far outside the range of a 64-bit integer, where converting a double is undefined; the
        // range has to be checked before the conversion.
        QTest::newRow(row("beyond any date").constData()) << exchange << QJsonValue(1e300);
        QTest::newRow(row("not a time").constData()) << exchange << QJsonValue("soon");
        // Half a unit beyond a valid time must be refused, not rounded. HitBTC is left out because
        // its times are text.
        if (exchange != QLatin1String("HitBTC"))
            QTest::newRow(row("fractional").constData()) << exchange << QJsonValue(1516010400.5);
    }
}

void tst_candlerows::times()
{
    QFETCH(QString, exchange);
    QFETCH(QJsonValue, time);

    const Reader r = reader(exchange);
    const QJsonValue next = double(kTenOClockMs / r.timeUnitMs);
    const QList<QJsonValue> good{1.0, 2.0, 0.5, 1.5, 3.0};
    // The prices are good in both rows, so the time is the only reason the first can be dropped.
    // The second shows that reading goes on after it.
    const QVector<ExchangeCandle> candles = r.read(QJsonArray{r.row(time, good), r.row(next, good)});
    QCOMPARE(candles.size(), 1);
    QCOMPARE(candles.constFirst().time, kTenOClockMs);
}

// The rows hold close time, open, high, low, close, volume and quote volume. The first six must be
// numbers, and the close time must also be whole and not negative.
void tst_candlerows::cryptowatchRowsNeedTheirFirstSixNumbers_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("read");
    QTest::newRow("whole row") << QByteArray("[3600,1,2,0.5,1.5,10,15]") << true;
    // The quote volume in seventh place is not needed for a candle.
    QTest::newRow("six entries") << QByteArray("[3600,1,2,0.5,1.5,10]") << true;
    QTest::newRow("quote volume not a number") << QByteArray("[3600,1,2,0.5,1.5,10,\"15\"]") << true;
    // With one element lost the row has five entries, so nothing stands in the volume's place.
    QTest::newRow("volume element lost") << QByteArray("[3600,1,2,0.5,1.5]") << false;
    // Unlike the readers tested above, this parser does not accept a number written as text.
    QTest::newRow("volume not a number") << QByteArray("[3600,1,2,0.5,1.5,\"10\",15]") << false;
    QTest::newRow("close time negative") << QByteArray("[-3600,1,2,0.5,1.5,10,15]") << false;
    QTest::newRow("close time fractional") << QByteArray("[3600.5,1,2,0.5,1.5,10,15]") << false;
}

void tst_candlerows::cryptowatchRowsNeedTheirFirstSixNumbers()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, read);
    // Wraps the row in the smallest answer the parser needs: a result object with one list under
    // the period "60".
    const cwch::OhlcParseOutcome outcome = cwch::OhlcParserTask::parse(R"({"result":{"60":[)" + row + "]}}");
    // value() gives an empty list if the period is absent, so a refused row counts as 0 whether or
    // not the period itself is kept.
    const QVector<cwch::OhlcCandle> candles = outcome.candles.value(60);
    QCOMPARE(candles.size(), read ? 1 : 0);
    if (read)
        QCOMPARE(candles.constFirst().volume, 10.0);
}

// Checks that aligning moves a row back to the start of its bar, in place, and that rows which
// then share a bar become one.
void tst_candlerows::offGridRowJoinsTheBarHoldingItsTime()
{
    using cxdata::marketdata::DataIntervalType;
    // The first row of a chart-data answer is the requested start, 27 s past a 5-minute bar.
    const qint64 start = kTenOClockMs + 27000;
    QVector<ExchangeCandle> candles{{start, 10, 10, 10, 10, 0},
                                    {kTenOClockMs + 300000, 11, 12, 9, 11.5, 4},
                                    {kTenOClockMs + 600000, 11.5, 13, 11, 12, 2}};
    // The first row moves from 10:00:27 to 10:00:00. The rows at 10:05 and 10:10 are on the grid
    // already and keep their times, so three bars remain.
    cxdata::candles::alignToBars(candles, DataIntervalType::Minute, 5);
    QCOMPARE(candles.size(), 3);
    QCOMPARE(candles.at(0).time, kTenOClockMs);
    QCOMPARE(candles.at(1).time, kTenOClockMs + 300000);

    // Off the grid inside a bar that has its own row: one bar, the earlier's open, the later's close.
    QVector<ExchangeCandle> inside{{kTenOClockMs, 10, 10.5, 9.5, 10.25, 1}, {start, 10.25, 11, 10, 10.75, 2}};
    // Both rows fall into the 10:00 bar: the high is the greater of 10.5 and 11, the low the
    // lesser of 9.5 and 10, and the volumes add up to 1 + 2.
    cxdata::candles::alignToBars(inside, DataIntervalType::Minute, 5);
    QCOMPARE(inside.size(), 1);
    QCOMPARE(inside.at(0).time, kTenOClockMs);
    QCOMPARE(inside.at(0).open, 10.0);
    QCOMPARE(inside.at(0).high, 11.0);
    QCOMPARE(inside.at(0).low, 9.5);
    QCOMPARE(inside.at(0).close, 10.75);
    QCOMPARE(inside.at(0).volume, 3.0);
}

// Starts the tests with a core application only, as nothing here needs a display.
QTEST_GUILESS_MAIN(tst_candlerows)
#include "tst_candlerows.moc"
