/*
 * Checks how a date range limits chart data at three levels: the range's own admission rule, a
 * candle stream that carries the range, and the dialog in which a user picks one. The stream tests
 * load a stream through a rig, then compare the requests its feed received with the bars the
 * stream kept. The dialog tests find the child widgets by object name and read them directly.
 * Table-driven slots take their rows from the _data slot of the same name.
 */
#include <QComboBox>
#include <QDateTimeEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "marketdata/candlestream.h"
#include "marketdata/chartdatarangedialog.h"
#include "marketdata/datarange.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candlestreamrig.h"

using namespace cxdata;
using namespace cxdata::marketdata;
using namespace streamtest;

namespace {

// Dates are built in UTC so that offsets from kBase mean the same on a machine in any zone.
QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A null QDateTime leaves that end open. The default of 0 bars sets no bar limit, as the fixed
// rows of the older-data test rely on.
DataRange makeRange(quint8 type, const QDateTime &first, const QDateTime &last, int bars = 0)
{
    DataRange range;
    range.type = type;
    range.bars = bars;
    range.firstDate = first;
    range.lastDate = last;
    return range;
}

} // namespace

// QtTest calls a _data slot first and then its partner once per row, so a column fetched by the
// partner must be declared there under the same name and type.
class tst_datarange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void admits_data();
    void admits();
    void equalityAndMetaType();

    void streamAppliesRangeToLivePrices_data();
    void streamAppliesRangeToLivePrices();
    void streamAppliesRangeToHistory_data();
    void streamAppliesRangeToHistory();
    void olderDataStopsAtRangeLimits_data();
    void olderDataStopsAtRangeLimits();

    void dialogTypeEnablesDates_data();
    void dialogTypeEnablesDates();
    void dialogReadsDatesInItsZone_data();
    void dialogReadsDatesInItsZone();
};

void tst_datarange::initTestCase()
{
    // Runs once before the test slots, because equalityAndMetaType looks DataRange up by its
    // registered name.
    registerMarketDataMetaTypes();
    registerDataRangeMetaType();
}

void tst_datarange::admits_data()
{
    QTest::addColumn<DataRange>("range");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("admitted");

    const QDateTime first = utc(kBase);
    const QDateTime last = utc(kBase + 3600000);

    // QtTest checks the type of each value against its column, so a bare 0 would be an int and
    // fail the qint64 column.
    QTest::newRow("default, long ago") << DataRange() << qint64(0) << true;
    QTest::newRow("default, far ahead") << DataRange() << qint64(4102444800000) << true;

    // The last date itself is shut out: kBase is admitted, but kBase + 3600000 equals the limit
    // and is refused.
    const DataRange untilLast = makeRange(DataRange::Dynamic, QDateTime(), last);
    QTest::newRow("dynamic, before last date") << untilLast << kBase << true;
    QTest::newRow("dynamic, at last date") << untilLast << kBase + 3600000 << false;
    QTest::newRow("dynamic, after last date") << untilLast << kBase + 7200000 << false;
    // A first date means nothing to a dynamic range.
    QTest::newRow("dynamic ignores a first date")
        << makeRange(DataRange::Dynamic, first, QDateTime()) << kBase - 1 << true;

    // A fixed range is half open. With limits kBase and kBase + 3600000, kBase - 1 is refused,
    // kBase is admitted and kBase + 3600000 is refused again.
    const DataRange between = makeRange(DataRange::Fixed, first, last);
    QTest::newRow("fixed, before first date") << between << kBase - 1 << false;
    QTest::newRow("fixed, at first date") << between << kBase << true;
    QTest::newRow("fixed, inside") << between << kBase + 60000 << true;
    QTest::newRow("fixed, at last date") << between << kBase + 3600000 << false;
    // Without a last date the range has no end ahead, while the first date still holds, as the
    // next row shows.
    QTest::newRow("fixed, first date only, later")
        << makeRange(DataRange::Fixed, first, QDateTime()) << qint64(4102444800000) << true;
    QTest::newRow("fixed, first date only, before")
        << makeRange(DataRange::Fixed, first, QDateTime()) << kBase - 1 << false;
}

void tst_datarange::admits()
{
    QFETCH(DataRange, range);
    QFETCH(qint64, time);
    QFETCH(bool, admitted);

    QCOMPARE(range.admits(time), admitted);
}

void tst_datarange::equalityAndMetaType()
{
    const DataRange base = makeRange(DataRange::Fixed, utc(kBase), utc(kBase + kM5), 0);
    QCOMPARE(base, makeRange(DataRange::Fixed, utc(kBase), utc(kBase + kM5), 0));
    // The same instant in another zone is the same date.
    QCOMPARE(base, makeRange(DataRange::Fixed, utc(kBase).toTimeZone(QTimeZone("America/New_York")),
                             utc(kBase + kM5), 0));
    // These four comparisons each change one field (type, bars, first date, last date), so an
    // equality operator that skipped one of them would fail on its own line.
    QVERIFY(base != makeRange(DataRange::Dynamic, utc(kBase), utc(kBase + kM5), 0));
    QVERIFY(base != makeRange(DataRange::Fixed, utc(kBase), utc(kBase + kM5), 10));
    QVERIFY(base != makeRange(DataRange::Fixed, QDateTime(), utc(kBase + kM5), 0));
    QVERIFY(base != makeRange(DataRange::Fixed, utc(kBase), QDateTime(), 0));

    QVERIFY(QMetaType::type("cxdata::marketdata::DataRange") != QMetaType::UnknownType);
    CandleStreamRig rig;
    CandleStream stream(&rig.mediator);
    QSignalSpy changed(&stream, &CandleStream::dataRangeChanged);
    // The write goes through the property system, which returns false when the variant cannot be
    // converted to the property's type.
    QVERIFY(stream.setProperty("dataRange", QVariant::fromValue(base)));
    QCOMPARE(stream.property("dataRange").value<DataRange>(), base);
    // An equal range must not be announced again: the count stays at the 1 caused by setProperty.
    stream.setDataRange(base);
    QCOMPARE(changed.size(), 1);
    // Setting a range does not reload by itself.
    spin();
    QCOMPARE(rig.feed.requests().size(), 0);
}

void tst_datarange::streamAppliesRangeToLivePrices_data()
{
    QTest::addColumn<DataRange>("range");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("applied");

    // Start of the last of five bars: counted from 0 it is bar 4, four steps of kM5 after kBase.
    const qint64 lastBar = kBase + 4 * kM5;
    QTest::newRow("default") << DataRange() << lastBar + 2 * kMinute << true;
    // The limit falls inside the last bar. A price 30000 ms into the bar comes before it and is
    // applied; one 2 * kMinute into the bar comes after it and is dropped.
    const DataRange pastLastDate = makeRange(DataRange::Dynamic, QDateTime(), utc(lastBar + kMinute));
    QTest::newRow("dynamic, before its last date") << pastLastDate << lastBar + 30000 << true;
    QTest::newRow("dynamic, after its last date") << pastLastDate << lastBar + 2 * kMinute << false;
}

void tst_datarange::streamAppliesRangeToLivePrices()
{
    QFETCH(DataRange, range);
    QFETCH(qint64, time);
    QFETCH(bool, applied);

    CandleStreamRig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5), QStringLiteral("m5"), 0.0, 0.0, range);
    QVERIFY(stream);
    QCOMPARE(stream->samples().size(), 5);
    // Created after the load, so that it counts only what the pushed price causes.
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    rig.feed.pushPrice(quote(time, 150.0));

    QCOMPARE(changed.size(), applied ? 1 : 0);
    // 104.0 is the last close as loaded; it must survive when the price is refused.
    QCOMPARE(stream->samples().close.constLast(), applied ? 150.0 : 104.0);
}

void tst_datarange::streamAppliesRangeToHistory_data()
{
    QTest::addColumn<DataRange>("range");
    QTest::addColumn<int>("firstKept");
    QTest::addColumn<int>("lastKept");

    // Bars are counted from 0. Unlike admits, which refuses a time equal to the last date, the
    // history keeps the bar that starts on it: a last date at bar 6 leaves bars up to and
    // including 6.
    const QDateTime bar2 = utc(kBase + 2 * kM5);
    const QDateTime bar6 = utc(kBase + 6 * kM5);
    QTest::newRow("default") << DataRange() << 0 << 9;
    QTest::newRow("dynamic up to a last date") << makeRange(DataRange::Dynamic, QDateTime(), bar6) << 0 << 6;
    QTest::newRow("fixed between dates") << makeRange(DataRange::Fixed, bar2, bar6) << 2 << 6;
    QTest::newRow("fixed from a first date") << makeRange(DataRange::Fixed, bar2, QDateTime()) << 2 << 9;
    QTest::newRow("fixed up to a last date") << makeRange(DataRange::Fixed, QDateTime(), bar6) << 0 << 6;
}

void tst_datarange::streamAppliesRangeToHistory()
{
    QFETCH(DataRange, range);
    QFETCH(int, firstKept);
    QFETCH(int, lastKept);

    CandleStreamRig rig;
    // Feeds may answer beyond the dates asked for; the range decides what is kept.
    const TACandles answer = makeBars(kBase, 10);
    auto stream = rig.loadedStream(answer, QStringLiteral("m5"), 0.0, 0.0, range);
    QVERIFY(stream);

    const PriceHistoryRequest &request = rig.lastRequest().request;
    // The dates of the range reach the request unchanged, null ones included, so the feed can
    // narrow its answer before the stream cuts it.
    QCOMPARE(request.firstDate, range.firstDate);
    QCOMPARE(request.lastDate, range.lastDate);
    const TACandles bars = stream->samples();
    // Both ends are kept, hence the + 1: bars 2 to 6 make 5.
    QCOMPARE(bars.size(), lastKept - firstKept + 1);
    QCOMPARE(bars.timestamp.constFirst(), answer.timestamp.at(firstKept));
    QCOMPARE(bars.timestamp.constLast(), answer.timestamp.at(lastKept));
}

void tst_datarange::olderDataStopsAtRangeLimits_data()
{
    QTest::addColumn<DataRange>("range");
    QTest::addColumn<int>("expectedCount"); // 0: nothing is asked

    QTest::newRow("no limit") << DataRange() << 50;
    // The test loads 5 bars and asks for 50 more. A cap of 7 leaves room for 7 - 5 = 2, and a cap
    // of 5 leaves none.
    QTest::newRow("dynamic, 7 bars: 2 more") << makeRange(DataRange::Dynamic, QDateTime(), QDateTime(), 7) << 2;
    QTest::newRow("dynamic, 5 bars: full") << makeRange(DataRange::Dynamic, QDateTime(), QDateTime(), 5) << 0;
    // The oldest loaded bar starts at kBase, so a first date of kBase leaves nothing to fetch. Set
    // back by 100 bar lengths, it lets the full 50 through.
    QTest::newRow("fixed, first date reached") << makeRange(DataRange::Fixed, utc(kBase), QDateTime()) << 0;
    QTest::newRow("fixed, first date earlier") << makeRange(DataRange::Fixed, utc(kBase - kM5 * 100), QDateTime()) << 50;
}

void tst_datarange::olderDataStopsAtRangeLimits()
{
    QFETCH(DataRange, range);
    QFETCH(int, expectedCount);

    CandleStreamRig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5), QStringLiteral("m5"), 0.0, 0.0, range);
    QVERIFY(stream);
    QCOMPARE(stream->samples().size(), 5);
    // The first load has already made requests, so the checks below count from here.
    const int requests = rig.feed.requests().size();

    stream->loadOlderData(50);

    if (expectedCount == 0) {
        QCOMPARE(rig.feed.requests().size(), requests);
        // With no request sent, no answer would come to end a loading state.
        QVERIFY(!stream->isLoading());
        return;
    }
    QCOMPARE(rig.feed.requests().size(), requests + 1);
    const PriceHistoryRequest &request = rig.lastRequest().request;
    QCOMPARE(request.count, expectedCount);
    // Older data ends where the loaded bars begin, so the time of the first bar becomes the last
    // date of the request.
    QCOMPARE(request.lastDate, utc(kBase));
    QCOMPARE(request.firstDate, range.firstDate);
}

void tst_datarange::dialogTypeEnablesDates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("firstEnabled");
    QTest::addColumn<bool>("lastEnabled");

    // The row names double as the texts of the combo box and must match them. The numbers are type
    // values, not positions: the three entries stand for 0, 2 and 3.
    QTest::newRow("Dynamic (Default)") << 0 << false << false;
    QTest::newRow("Fixed Last Date") << 2 << false << true;
    QTest::newRow("Fixed Date Range") << 3 << true << true;
}

void tst_datarange::dialogTypeEnablesDates()
{
    QFETCH(int, type);
    QFETCH(bool, firstEnabled);
    QFETCH(bool, lastEnabled);

    ChartDataRangeDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Data Range"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("dataRangeType"));
    auto *first = dialog.findChild<QDateTimeEdit *>(QStringLiteral("firstDate"));
    auto *last = dialog.findChild<QDateTimeEdit *>(QStringLiteral("lastDate"));
    // findChild returns null when no child has the name, so this must come before the pointers are
    // used.
    QVERIFY(combo && first && last);
    QCOMPARE(combo->count(), 3);
    QVERIFY(!first->isEnabled());
    QVERIFY(!last->isEnabled());

    // Through a third type first, so that every row changes the selection.
    dialog.setDataRangeType(type == 3 ? 2 : 3);
    dialog.setDataRangeType(type);
    QCOMPARE(dialog.dataRangeType(), type);
    QCOMPARE(combo->currentText(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(first->isEnabled(), firstEnabled);
    QCOMPARE(last->isEnabled(), lastEnabled);

    // A type the dialog does not offer leaves the selection alone.
    dialog.setDataRangeType(1);
    QCOMPARE(dialog.dataRangeType(), type);
}

void tst_datarange::dialogReadsDatesInItsZone_data()
{
    QTest::addColumn<QByteArray>("zoneId");
    QTest::addColumn<QDateTime>("shown");
    QTest::addColumn<QDateTime>("utcValue");

    // The edit shows the clock reading it is given, whatever zone the value carries.
    QTest::newRow("New York, January") << QByteArray("America/New_York")
                                       << QDateTime(QDate(2018, 1, 15), QTime(17, 0), Qt::UTC)
                                       << QDateTime(QDate(2018, 1, 15), QTime(22, 0), Qt::UTC);
    // New York is four hours behind UTC in July, so 17:00 becomes 21:00, against five hours and
    // 22:00 in January. The Tokyo zone on the value plays no part.
    QTest::newRow("New York, July") << QByteArray("America/New_York")
                                    << QDateTime(QDate(2018, 7, 16), QTime(17, 0), QTimeZone("Asia/Tokyo"))
                                    << QDateTime(QDate(2018, 7, 16), QTime(21, 0), Qt::UTC);
    QTest::newRow("no zone set") << QByteArray()
                                 << QDateTime(QDate(2018, 1, 15), QTime(17, 0, 30), Qt::UTC)
                                 << QDateTime(QDate(2018, 1, 15), QTime(17, 0, 30), Qt::UTC);
}

void tst_datarange::dialogReadsDatesInItsZone()
{
    QFETCH(QByteArray, zoneId);
    QFETCH(QDateTime, shown);
    QFETCH(QDateTime, utcValue);

    ChartDataRangeDialog dialog;
    if (!zoneId.isEmpty())
        dialog.setTimeZone(QTimeZone(zoneId));
    dialog.setFirstDate(shown);
    // One hour apart, so that a mix-up of the two dates would show.
    dialog.setLastDate(shown.addSecs(3600));

    auto *first = dialog.findChild<QDateTimeEdit *>(QStringLiteral("firstDate"));
    QVERIFY(first);
    // The widget shows the reading unconverted; the zone counts only when the dialog turns it back
    // into an instant.
    QCOMPARE(first->date(), shown.date());
    QCOMPARE(first->time(), shown.time());
    QCOMPARE(dialog.firstDate().toUTC(), utcValue);
    QCOMPARE(dialog.lastDate().toUTC(), utcValue.addSecs(3600));
    QCOMPARE(dialog.firstDate().toMSecsSinceEpoch(), utcValue.toMSecsSinceEpoch());
}

QTEST_MAIN(tst_datarange)
#include "tst_datarange.moc"
