// The chart document without a widget: the titles it makes from the stream, the session
// breaks it places once per change of the bars (a tick inside the last bar keeps them), the
// countdown tick, and the displayed time zone as settings keep it.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "chart/chartdocument.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"

using namespace cxdata::marketdata;
using streamtest::kBase;

namespace {

constexpr qint64 kHour = 3600000;

// A loaded stream and its document, told of every change of the bars as the chart tells it.
struct Document
{
    streamtest::CandleStreamRig rig;
    std::unique_ptr<CandleStream> stream;
    std::unique_ptr<ChartDocument> document;
    int inPlace = 0;

    explicit Document(const TACandles &bars, const QString &interval = QStringLiteral("H1"))
    {
        stream = rig.newStream();
        document = std::make_unique<ChartDocument>(stream.get());
        QObject::connect(stream.get(), &CandleStream::samplesChanged, document.get(),
                         [this](PriceUpdateReason reason) { inPlace += document->takeBarsChange(reason) ? 1 : 0; });
        stream->setInterval(interval);
        stream->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, rig.feed.feed()));
        streamtest::spin();
        if (!rig.feed.pendingRequestIds().isEmpty())
            rig.feed.finishRequest(rig.feed.pendingRequestIds().constLast(), bars);
        streamtest::spin();
    }
};

} // namespace

class TestChartDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QList<double>>(); }
    void titlesFollowTheStream();
    void sessionBreaksOncePerChangeOfTheBars();
    void countdownTicksWhileOn();
    void timeZoneSetting_data();
    void timeZoneSetting();
};

void TestChartDocument::titlesFollowTheStream()
{
    DrivenClock clock;
    Document d(streamtest::makeBars(kBase - 10 * kHour, 10, kHour));
    ChartDocument &doc = *d.document;
    QCOMPARE(doc.chartTitle(), QStringLiteral("BTC-USD, H1 Bid, GDAX"));
    QCOMPARE(doc.windowTitle(), QStringLiteral("BTC-USD, H1 Bid, GDAX[*]"));
    QCOMPARE(doc.watermarkText(), QStringLiteral("BTC-USD, H1"));

    d.stream->setBidAskSide(QuotationSide::Mid);
    d.stream->setSymbolName(QStringLiteral("Bitcoin"));
    QCOMPARE(doc.chartTitle(), QStringLiteral("BTC-USD, H1 Mid, GDAX"));
    QCOMPARE(doc.watermarkText(), QStringLiteral("BTC-USD, H1\nBitcoin"));
    QCOMPARE(doc.candles().data(), &d.stream->series()->bars());
}

void TestChartDocument::sessionBreaksOncePerChangeOfTheBars()
{
    DrivenClock clock;
    const TACandles bars = streamtest::makeBars(kBase - 96 * kHour, 96, kHour);
    Document d(bars);
    QCOMPARE(d.stream->samples().size(), 96);
    // Four midnights inside 96 hours (the boundaries around the bars come with them): the
    // positions are the bar indexes of whole days.
    QList<double> inside;
    for (double position : d.document->sessionBreakPositions()) {
        if (position > 0 && position < bars.size())
            inside.append(position);
    }
    QCOMPARE(inside.size(), 4);
    for (double position : qAsConst(inside))
        QCOMPARE(qint64(bars.timestamp.at(int(position))) % (24 * kHour), qint64(0));

    QSignalSpy placed(d.document.get(), &ChartDocument::sessionBreaksChanged);
    // A price inside the last bar changes it in place: the breaks stay.
    d.rig.feed.pushPrice(streamtest::quote(kBase - 1000, 500.0));
    QCOMPARE(d.inPlace, 1);
    QCOMPARE(placed.count(), 0);
    // A price of the next hour opens a bar: placed again, once.
    d.rig.feed.pushPrice(streamtest::quote(kBase + 1000, 501.0));
    QCOMPARE(d.stream->samples().size(), 97);
    QCOMPARE(placed.count(), 1);
    QCOMPARE(placed.at(0).at(0).value<QList<double>>(), d.document->sessionBreakPositions());
}

void TestChartDocument::countdownTicksWhileOn()
{
    DrivenClock clock(QDateTime::fromMSecsSinceEpoch(kBase - 10 * 60000, Qt::UTC));
    Document d(streamtest::makeBars(kBase - 10 * kHour, 10, kHour));
    ChartDocument &doc = *d.document;
    QSignalSpy shown(&doc, &ChartDocument::showCountdownChanged);
    QSignalSpy ticks(&doc, &ChartDocument::countdownTick);
    QCOMPARE(doc.countdownText(), QString());

    doc.setShowCountdown(true);
    doc.setShowCountdown(true);
    QCOMPARE(shown.count(), 1);
    doc.runCountdown(true);
    // The last bar closes at kBase, ten minutes from now.
    QCOMPARE(doc.countdownText(), QStringLiteral("10:00"));
    clock.advance(1000);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(doc.countdownText(), QStringLiteral("09:59"));

    doc.runCountdown(false);
    clock.advance(3000);
    QCOMPARE(ticks.count(), 1);
    doc.setShowCountdown(false);
    QCOMPARE(doc.countdownText(), QString());
}

void TestChartDocument::timeZoneSetting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spec");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("zone");

    QTest::newRow("local") << QByteArray("Local") << 0 << int(Qt::LocalTime) << "Local" << QByteArray();
    QTest::newRow("utc") << QByteArray("UTC") << 1 << int(Qt::UTC) << "UTC" << QByteArray();
    QTest::newRow("exchange") << QByteArray("Exchange") << 2 << int(Qt::TimeZone) << "Exchange" << QByteArray();
    QTest::newRow("named") << QByteArray("Europe/Berlin") << 3 << int(Qt::TimeZone) << "Europe/Berlin"
                           << QByteArray("Europe/Berlin");
    // An unknown zone is shown in UTC and kept as UTC.
    QTest::newRow("unknown") << QByteArray("Nowhere/Atlantis") << 3 << int(Qt::TimeZone) << "UTC"
                             << QByteArray("UTC");
}

void TestChartDocument::timeZoneSetting()
{
    QFETCH(QByteArray, value);
    QFETCH(int, mode);
    QFETCH(int, spec);
    QFETCH(QString, stored);
    QFETCH(QByteArray, zone);

    DrivenClock clock;
    Document d{TACandles()};
    ChartDocument &doc = *d.document;
    doc.setTimeZoneMode(ChartDocument::timeZoneModeOf(value));
    if (mode == ChartDocument::NamedZone)
        QVERIFY(doc.applyTimeZoneId(value));
    QCOMPARE(int(doc.timeZoneMode()), mode);
    QCOMPARE(doc.timeSpec(), spec);
    QCOMPARE(doc.timeZoneSettingValue(), stored);
    if (!zone.isEmpty()) {
        QCOMPARE(doc.timeZoneId(), zone);
        QCOMPARE(doc.timeZone().id(), zone);
        // The same zone again is no change.
        QVERIFY(!doc.applyTimeZoneId(zone));
    }
}

QTEST_GUILESS_MAIN(TestChartDocument)
#include "tst_chartdocument.moc"
