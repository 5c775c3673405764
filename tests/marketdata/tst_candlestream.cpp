/*
 * Drives a CandleStream against a fake feed and checks the history requests it sends, the bars it
 * builds from live prices and the signals that announce them. Many tests load bars through the
 * rig, push prices, then compare samples() and the counts of the signal spies. Pushed prices take
 * effect within the push, while requests caused by the setters or by reloadData() leave from the
 * event loop, so spin() has to run before those are looked at. The test functions build their own
 * rigs and share no stream or feed.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candlestreamrig.h"

using namespace cxdata;
using namespace cxdata::marketdata;

using namespace streamtest;

using Rig = CandleStreamRig;

namespace {

// Time, open, high, low, close and volume, for one comparison of a whole bar.
QVector<double> barValues(const TACandle &bar)
{
    // Volume stands last so that the tests can drop it with mid(0, 5) and still compare the time
    // and the four prices.
    return {bar.timestamp, bar.open, bar.high, bar.low, bar.close, bar.volume};
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first. A slot ending in
// _data fills the table for the slot of the same name without that ending, which then runs once
// per row, so the two names must change together.
class tst_candlestream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void oneRequestOnceAttributesKnown_data();
    void oneRequestOnceAttributesKnown();
    void symbolNameAloneSendsNothing();
    void unknownSymbolIsToldOnceTheFeedHasItsList();
    void attributesSetScheduleAndDigits_data();
    void attributesSetScheduleAndDigits();
    void pricesFinerThanTheTickRaiseTheDigits();
    void subscriptionsFollowSymbolAndFeed();
    void chartSymbolMovesTheSubscriptionInOneStep();

    void sameBarPriceUpdatesLastBarInPlace();
    void nextBarPriceAppends_data();
    void nextBarPriceAppends();
    void batchInOneBarNotifiesOnce();
    void batchCrossingABarClosesTheOldOne();
    void priceTwoBarsAheadReloadsFromSecondLastBar();
    void reloadTakesBackGapRequest();
    void refusedPrices_data();
    void refusedPrices();
    void unusableTimesDropped_data();
    void unusableTimesDropped();
    void weekendPrice_data();
    void weekendPrice();
    void pricesDuringFirstLoadAppliedInOrder();
    void heldBackPricesReleasedWhenLoadBringsNothing_data();
    void heldBackPricesReleasedWhenLoadBringsNothing();
    void delayStatusText_data();
    void delayStatusText();

    void barLimitKeepsNewest();
    void olderDataMergesInFront();
    void olderDataOnlyFirstBarStops();
    void reloadWhileOlderDataPending();
};

void tst_candlestream::initTestCase()
{
    // The spies and the data tables keep their values in QVariant and the tests read them back
    // with value<T>() or QFETCH, so Qt has to know the types before the first spy is made.
    registerMarketDataMetaTypes();
}

void tst_candlestream::oneRequestOnceAttributesKnown_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("attributesKnown");
    QTest::addColumn<int>("count");

    // The expected counts follow the table the stream is given, Rig::barCounts(): 300 for the m
    // unit, 120 for H. A unit without an entry, as D in the third row, goes out with 0 and is
    // still requested.
    QTest::newRow("m5, known") << "m5" << true << 300;
    QTest::newRow("H1, known") << "H1" << true << 120;
    QTest::newRow("D, no count for the unit") << "D" << true << 0;
    QTest::newRow("m5, known after reconnect") << "m5" << false << 300;
}

void tst_candlestream::oneRequestOnceAttributesKnown()
{
    QFETCH(QString, interval);
    QFETCH(bool, attributesKnown);
    QFETCH(int, count);

    Rig rig(fx::DataFeed("GDAX"), exchangeAttributes(), attributesKnown);
    // Symbol, feed and interval are set in three separate calls before the event loop turns. The
    // test expects one request for the three together, not one after each setter.
    CandleStream stream(&rig.mediator, Rig::barCounts());
    stream.setSymbol(kSymbol);
    stream.setDataFeed(rig.feed.feed());
    stream.setInterval(interval);
    spin();

    if (!attributesKnown) {
        // The feed learns the symbol; the stream hears of it when the feed (re)connects.
        QCOMPARE(rig.feed.requests().size(), 0);
        rig.feed.setSymbolAttributes(kSymbol, exchangeAttributes());
        // Going down first makes the later Connected a real change of state. The step down must
        // send nothing by itself, although the symbol's attributes are known by now.
        rig.feed.setChartSessionState(session::ChartSessionState::Disconnected);
        spin();
        QCOMPARE(rig.feed.requests().size(), 0);
        rig.feed.setChartSessionState(session::ChartSessionState::Connected);
        spin();
    }
    QCOMPARE(rig.feed.requests().size(), 1);
    const PriceHistoryRequest &request = rig.feed.requests().constFirst().request;
    QCOMPARE(request.symbol, kSymbol);
    QCOMPARE(request.interval, interval);
    QCOMPARE(request.count, count);
    // Two null dates mark a full load. A request that fills a gap carries firstDate and one for
    // older bars carries lastDate, as the tests further down check.
    QVERIFY(request.firstDate.isNull());
    QVERIFY(request.lastDate.isNull());
    // Nothing above sets the side or the weekend flag, so Bid and false are what a new stream
    // sends by itself. FirstPrice goes with a feed not marked as a broker feed; a broker feed
    // gives PreviousClose.
    QCOMPARE(request.side, QuotationSide::Bid);
    QCOMPARE(request.includeWeekends, false);
    QCOMPARE(request.openPriceCandlesMode, OpenPriceCandlesMode::FirstPrice);
}

void tst_candlestream::symbolNameAloneSendsNothing()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    // Loading the five bars has already cost a request, so the later check compares with this
    // count and not with zero.
    const int before = rig.feed.requests().size();
    QSignalSpy reset(stream.get(), &CandleStream::samplesReset);
    QSignalSpy named(stream.get(), &CandleStream::symbolNameChanged);

    stream->setSymbolName(QStringLiteral("Bitcoin"));
    stream->setSymbolName(QStringLiteral("Bitcoin"));
    spin();
    // One signal for two calls: setting the name the stream already has is no change.
    QCOMPARE(named.size(), 1);
    QCOMPARE(rig.feed.requests().size(), before);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(stream->samples().size(), 5);

    // A new symbol clears the name.
    stream->setSymbol(QStringLiteral("ETH-USD"));
    // No spin() before this check: the name has to be gone when setSymbol returns, so that the old
    // symbol's name is never shown beside the new symbol. The clearing is the second
    // symbolNameChanged.
    QCOMPARE(stream->symbolName(), QString());
    QCOMPARE(named.size(), 2);
}

// An exchange opens its sockets only for symbols it knows, so its chart session stays
// Disconnected for a symbol it does not know: the stream tells that the symbol is unknown
// once the feed has its symbol list, not from the connection; a restored chart whose feed
// lists its symbols later hears it then.
void tst_candlestream::unknownSymbolIsToldOnceTheFeedHasItsList()
{
    // The last argument leaves the symbol unknown to the feed. With the session Disconnected and
    // the list not loaded as well, the stream has no ground yet to call the symbol unknown.
    Rig rig(fx::DataFeed("GDAX"), exchangeAttributes(), false);
    rig.feed.setChartSessionState(session::ChartSessionState::Disconnected);
    rig.feed.setSymbolListLoaded(false);
    auto stream = rig.newStream();
    QSignalSpy told(stream.get(), &CandleStream::unknownSymbol);
    stream->setInterval(QStringLiteral("m5"));
    stream->setChartSymbol(fx::ChartSymbol(QStringLiteral("btc-usd"), rig.feed.feed()));
    spin();
    // Silence is required here: a feed without its list cannot tell an unknown symbol from one it
    // has not read yet.
    QCOMPARE(told.size(), 0);
    QCOMPARE(stream->dataStatusText(), QString());

    const QString text = QStringLiteral("GDAX does not know the symbol btc-usd");
    // The flag is set before the signal is emitted, so a stream that asks the feed in answer to
    // the signal finds the list loaded.
    rig.feed.setSymbolListLoaded(true);
    // This has to stand before the emit that causes the warning. It also acts as a check, since Qt
    // Test fails the function if the announced message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    emit rig.feed.symbolListLoaded(&rig.feed);
    spin();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).at(0).toString(), text);
    QCOMPARE(stream->dataStatusText(), text);
    // Here the status text and the history error are the same sentence. For a failed request they
    // differ, as the status then puts the feed's name in front of the error.
    QCOMPARE(stream->historyError(), text);

    // The list loads again, now with the symbol: the text goes, and the symbol loads when the
    // feed connects.
    rig.feed.setSymbolAttributes(QStringLiteral("btc-usd"), exchangeAttributes());
    emit rig.feed.symbolListLoaded(&rig.feed);
    spin();
    // Still one: the second loading of the list finds the symbol, so it takes the text back
    // without telling anything.
    QCOMPARE(told.size(), 1);
    QCOMPARE(stream->dataStatusText(), QString());
    // Knowing the symbol is not enough to load it. The session is still Disconnected, so the
    // request waits for the Connected below.
    QVERIFY(rig.feed.pendingRequestIds().isEmpty());
    rig.feed.setChartSessionState(session::ChartSessionState::Connected);
    spin();
    QCOMPARE(rig.feed.pendingRequestIds().size(), 1);
    QCOMPARE(rig.lastRequest().request.symbol, QStringLiteral("btc-usd"));
}

void tst_candlestream::attributesSetScheduleAndDigits_data()
{
    QTest::addColumn<SymbolAttributes>("attributes");
    QTest::addColumn<QByteArray>("zoneId");
    QTest::addColumn<qint64>("dayStartOffset");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<int>("digits");

    // The two plain rows differ in all four expected values, so a stream that kept its defaults
    // for the zone, the offset, the point size or the digits would fail at least one of them.
    QTest::newRow("fxcm") << fxcmAttributes() << QByteArray("America/New_York") << qint64(-25200) << 0.0001 << 4;
    QTest::newRow("exchange") << exchangeAttributes() << QByteArray("UTC") << qint64(0) << 0.01 << 2;

    // An unknown zone id must not leave the schedule without a usable zone, so UTC takes its
    // place. The other values stay those of the exchange row, which shows that the zone spoils
    // nothing else.
    SymbolAttributes unknownZone = exchangeAttributes();
    unknownZone.timeZoneId = QByteArrayLiteral("Nowhere/Special");
    QTest::newRow("unknown zone is UTC") << unknownZone << QByteArray("UTC") << qint64(0) << 0.01 << 2;

    // A point size that cannot give digits keeps the previous ones (the initial 1.0 and 0).
    SymbolAttributes noScale = exchangeAttributes();
    // Both the point size and the digits depend on the scale, so a zero scale leaves both at their
    // initial values. The negative point and the negative tick below each hold back just one of
    // the two.
    noScale.priceScale = 0;
    QTest::newRow("no scale") << noScale << QByteArray("UTC") << qint64(0) << 1.0 << 0;
    // The digits come from the tick size (minimum move), the point size is kept apart.
    SymbolAttributes negative = exchangeAttributes();
    negative.pointValue = -1;
    QTest::newRow("negative point") << negative << QByteArray("UTC") << qint64(0) << 1.0 << 2;
    SymbolAttributes negativeTick = exchangeAttributes();
    negativeTick.tickValue = -1;
    QTest::newRow("negative tick") << negativeTick << QByteArray("UTC") << qint64(0) << 0.01 << 0;
    SymbolAttributes quarterTick = exchangeAttributes();
    // A tick of 25 points of 0.01 is 0.25, which needs two decimals just as 0.01 does. The digits
    // count decimals and do not follow the size of the tick.
    quarterTick.tickValue = 25;
    QTest::newRow("quarter tick") << quarterTick << QByteArray("UTC") << qint64(0) << 0.01 << 2;
}

// A pair priced at 0.25 with a catalogue tick of 0.01 moves in ten-thousandths: the digits
// follow its prices, history and live alike, and are known before the bars are announced, so
// nothing is shown with the tick's two decimals first.
void tst_candlestream::pricesFinerThanTheTickRaiseTheDigits()
{
    Rig rig;
    auto stream = rig.newStream();
    QVector<int> digitsWhenAnnounced;
    // The digits are read inside the slot, while the signal is being delivered, because that is
    // the moment a chart would redraw. Reading them after the load would miss digits raised too
    // late.
    connect(stream.get(), &CandleStream::samplesChanged, stream.get(),
            [&] { digitsWhenAnnounced.append(stream->displayDigits()); });
    stream->setInterval(QStringLiteral("m5"));
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    spin();
    // No bar has arrived yet, so the two decimals of the 0.01 tick are all there is to go by.
    QCOMPARE(stream->displayDigits(), 2);

    TACandles bars = makeBars(kBase, 3, kM5);
    for (int i = 0; i < bars.size(); ++i) {
        // The first bar's 0.2512 has four decimals and the steps of 0.001 add no finer one, so the
        // bars need four digits. The closes 0.25, 0.251 and 0.252 alone would give at most three.
        bars.open[i] = 0.2512 + 0.001 * i;
        bars.high[i] = 0.2534 + 0.001 * i;
        bars.low[i] = 0.2498 + 0.001 * i;
        bars.close[i] = 0.25 + 0.001 * i;
    }
    cxdata::PriceHistoryResponse response;
    response.requestId = rig.feed.pendingRequestIds().constLast();
    response.samples = bars;
    rig.feed.finishRequest(response);
    spin();
    QCOMPARE(stream->displayDigits(), 4);
    // Comparing the whole list proves two things: the bars were announced once, and the digits
    // were already 4 at that time.
    QCOMPARE(digitsWhenAnnounced, QVector<int>{4});

    // The last of the three bars starts at kBase + 2 * kM5, so this price updates it one minute
    // in. 0.25213 has five decimals and raises the digits from 4 to 5 within the push.
    rig.feed.pushPrice(quote(kBase + 2 * kM5 + kMinute, 0.25213));
    QCOMPARE(stream->displayDigits(), 5);
    QCOMPARE(digitsWhenAnnounced.constLast(), 5);

    // Another symbol's prices start afresh from its tick size.
    rig.feed.setSymbolAttributes(QStringLiteral("ETH-USD"), exchangeAttributes());
    // The attributes were stored just before, since a symbol the feed does not know would send no
    // request and leave nothing to answer below.
    stream->setSymbol(QStringLiteral("ETH-USD"));
    spin();
    response.requestId = rig.feed.pendingRequestIds().constLast();
    // These bars have prices such as 103.5, with fewer decimals than the tick. The result is then
    // the tick's 2, and the 5 of the former symbol must be gone.
    response.samples = makeBars(kBase, 3, kM5);
    rig.feed.finishRequest(response);
    spin();
    QCOMPARE(stream->displayDigits(), 2);
}

void tst_candlestream::attributesSetScheduleAndDigits()
{
    QFETCH(SymbolAttributes, attributes);
    QFETCH(QByteArray, zoneId);
    QFETCH(qint64, dayStartOffset);
    QFETCH(double, pointSize);
    QFETCH(int, digits);

    Rig rig(fx::DataFeed("GDAX"), attributes);
    CandleStream stream(&rig.mediator, Rig::barCounts());
    QSignalSpy loaded(&stream, &CandleStream::symbolAttributesLoaded);
    stream.setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));

    // Checked without spin(): the attributes reach the stream inside setChartSymbol, and the
    // schedule and digits below are ready when it returns.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.at(0).at(0).value<SymbolAttributes>(), attributes);
    QCOMPARE(stream.symbolAttributes(), attributes);
    QCOMPARE(stream.schedule().zoneId(), zoneId);
    QCOMPARE(stream.schedule().dayStartOffset(), dayStartOffset);
    QCOMPARE(stream.schedule().weekStartDay(), 0);
    QCOMPARE(stream.pointSize(), pointSize);
    QCOMPARE(stream.displayDigits(), digits);
}

void tst_candlestream::subscriptionsFollowSymbolAndFeed()
{
    Rig rig;
    FakeFeedHandler other(fx::DataFeed("OTHER"));
    // Both feeds hang on one mediator, so the stream can move between them by setDataFeed alone.
    rig.mediator.registerHandler(&other, other.feed());
    // The broker mark is what turns openPriceCandlesMode() to PreviousClose once the stream moves
    // to this feed.
    other.setBrokerFeed(true);

    auto stream = rig.newStream();
    stream->setInterval(QStringLiteral("m5"));
    stream->setSymbol(kSymbol); // no feed yet: nothing to subscribe to
    QCOMPARE(rig.feed.totalPriceSubscriptions(), 0);
    stream->setDataFeed(rig.feed.feed());
    QCOMPARE(rig.feed.priceSubscriptions(kSymbol), 1);
    stream->setSymbol(QStringLiteral("ETH-USD"));
    // Checking the old symbol as well as the new one catches a subscription left behind, which
    // would keep prices coming that nobody reads.
    QCOMPARE(rig.feed.priceSubscriptions(kSymbol), 0);
    QCOMPARE(rig.feed.priceSubscriptions(QStringLiteral("ETH-USD")), 1);

    QSignalSpy chartSymbol(stream.get(), &CandleStream::chartSymbolChanged);
    stream->setDataFeed(other.feed());
    QCOMPARE(rig.feed.totalPriceSubscriptions(), 0);
    QCOMPARE(other.priceSubscriptions(QStringLiteral("ETH-USD")), 1);
    QCOMPARE(stream->openPriceCandlesMode(), OpenPriceCandlesMode::PreviousClose);
    QCOMPARE(chartSymbol.size(), 1);
    QCOMPARE(chartSymbol.at(0).at(0).value<fx::ChartSymbol>(),
             fx::ChartSymbol(QStringLiteral("ETH-USD"), other.feed()));

    // Destroyed with a load pending: the load is cancelled and the prices unsubscribed.
    other.setSymbolAttributes(kSymbol, exchangeAttributes());
    // The attributes had to be given to this feed first. Without them the symbol would be unknown
    // there, no load would be pending, and the destructor would have nothing to cancel.
    stream->setSymbol(kSymbol);
    spin();
    QCOMPARE(other.pendingRequestIds().size(), 1);
    // The id is copied before the stream goes, because the cancelling takes the request off the
    // pending list.
    const QString pending = other.pendingRequestIds().constFirst();
    stream.reset();
    QCOMPARE(other.cancelledIds(), QStringList{pending});
    QCOMPARE(other.totalPriceSubscriptions(), 0);
}

// A chart switched from one exchange's symbol to another's: each feed hears only of its own
// symbol, so no socket is sent a subscription or an unsubscription of the other's.
void tst_candlestream::chartSymbolMovesTheSubscriptionInOneStep()
{
    Rig rig;
    FakeFeedHandler other(fx::DataFeed("OTHER"));
    rig.mediator.registerHandler(&other, other.feed());

    auto stream = rig.newStream();
    stream->setInterval(QStringLiteral("m5"));
    stream->setChartSymbol(fx::ChartSymbol(QStringLiteral("btcusd"), other.feed()));
    QCOMPARE(other.priceSubscriptions(QStringLiteral("btcusd")), 1);
    // The first subscription is logged as well; clearing both logs leaves just the calls that the
    // switch itself makes.
    rig.feed.clearCalls();
    other.clearCalls();

    QSignalSpy chartSymbol(stream.get(), &CandleStream::chartSymbolChanged);
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    const auto priceCalls = [](const FakeFeedHandler &handler) {
        // The log also holds calls other than price subscriptions, so only lines that begin with
        // subscribePrices or unsubscribePrices are kept.
        return handler.calls().filter(QRegularExpression(QStringLiteral("^(un)?subscribePrices ")));
    };
    // The comparison is with the full list. If the stream changed the feed first and the symbol
    // second, the new feed would be asked for btcusd for a moment, and that would show as extra
    // lines.
    QCOMPARE(priceCalls(other), QStringList{QStringLiteral("unsubscribePrices btcusd")});
    QCOMPARE(priceCalls(rig.feed), QStringList{QStringLiteral("subscribePrices ") + kSymbol});
    QCOMPARE(other.totalPriceSubscriptions(), 0);
    QCOMPARE(rig.feed.priceSubscriptions(kSymbol), 1);
    QCOMPARE(chartSymbol.last().at(0).value<fx::ChartSymbol>(), fx::ChartSymbol(kSymbol, rig.feed.feed()));

    // Feed alone and symbol alone still move the one subscription.
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, other.feed()));
    QCOMPARE(rig.feed.totalPriceSubscriptions(), 0);
    QCOMPARE(other.priceSubscriptions(kSymbol), 1);
    stream.reset();
    QCOMPARE(other.totalPriceSubscriptions(), 0);
}

void tst_candlestream::sameBarPriceUpdatesLastBarInPlace()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    // Five bars start at kBase + 0 to 4 * kM5. The last has open 103.5, high 105, low 103 and
    // close 104, and the values expected below start from these.
    const qint64 lastBar = kBase + 4 * kM5;
    QCOMPARE(stream->lastBarCloseTime(), QDateTime::fromMSecsSinceEpoch(lastBar + kM5, Qt::UTC));

    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);
    QSignalSpy reset(stream.get(), &CandleStream::samplesReset);
    QSignalSpy loaded(stream.get(), &CandleStream::samplesLoaded);
    QSignalSpy status(stream.get(), &CandleStream::dataStatusTextChanged);
    {
        // A chart holds a copy meanwhile: it keeps what it was given.
        const TACandles chartCopy = stream->samples();
        // The copy still shares the columns with the stream, so this write must give the stream
        // columns of its own. The copy ends with this scope, and the check for writing in place
        // further down depends on that.
        rig.feed.pushPrice(quote(lastBar + 2 * kMinute, 110.0));
        QCOMPARE(chartCopy.close.constLast(), 104.0);
        QCOMPARE(chartCopy.high.constLast(), 105.0);
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<PriceUpdateReason>(), PriceUpdateReason::LastBarUpdated);
    // A live price is neither a load nor a reset; a chart that got one of those signals would
    // rebuild far more than the last bar. The price has no delay status, so the status text stays
    // too.
    QCOMPARE(reset.size() + loaded.size() + status.size(), 0);
    // A TACandle holds the numbers of one bar and no share of the series, so keeping it does not
    // force a copy at the next price.
    TACandle bar = stream->samples().value(4);
    QCOMPARE(stream->samples().size(), 5);
    QCOMPARE(bar.timestamp, double(lastBar));
    QCOMPARE(bar.open, 103.5);
    QCOMPARE(bar.high, 110.0);
    QCOMPARE(bar.low, 103.0);
    QCOMPARE(bar.close, 110.0);
    QCOMPARE(stream->currentPrice(), 110.0);

    // Nobody else holds the series now: the next price is written in place.
    const double *closeColumn = stream->samples().close.constData();
    const double *lowColumn = stream->samples().low.constData();
    rig.feed.pushPrice(quote(lastBar + 3 * kMinute, 90.0));
    // An unchanged address means the column was not copied for the write. With up to
    // DefaultMaximumBars bars held, a copy per price would be costly.
    QCOMPARE(stream->samples().close.constData(), closeColumn);
    QCOMPARE(stream->samples().low.constData(), lowColumn);
    bar = stream->samples().value(4);
    QCOMPARE(bar.low, 90.0);
    QCOMPARE(bar.high, 110.0);
    QCOMPARE(bar.close, 90.0);
    QCOMPARE(changed.size(), 2);
}

void tst_candlestream::nextBarPriceAppends_data()
{
    QTest::addColumn<bool>("brokerFeed");
    QTest::addColumn<double>("open");

    // The last loaded bar closes at 104.
    QTest::newRow("exchange: opens at the price") << false << 107.0;
    QTest::newRow("broker: opens at the previous close") << true << 104.0;
}

void tst_candlestream::nextBarPriceAppends()
{
    QFETCH(bool, brokerFeed);
    QFETCH(double, open);

    Rig rig;
    rig.feed.setBrokerFeed(brokerFeed);
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    const int requests = rig.feed.requests().size();
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);
    QSignalSpy loaded(stream.get(), &CandleStream::samplesLoaded);

    // The sixth bar follows the last one without a gap, so the stream can open it without asking
    // the feed.
    const qint64 nextBar = kBase + 5 * kM5;
    rig.feed.pushPrice(quote(nextBar + 30000, 107.0));

    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<PriceUpdateReason>(), PriceUpdateReason::BarsAdded);
    QCOMPARE(loaded.size(), 0);
    const TACandles bars = stream->samples();
    QCOMPARE(bars.size(), 6);
    const TACandle bar = bars.value(5);
    QCOMPARE(bar.timestamp, double(nextBar));
    QCOMPARE(bar.open, open);
    QCOMPARE(bar.close, 107.0);
    QCOMPARE(bar.high, 107.0);
    // The price 107 lies above both opens, so the high is 107 either way while the low is the
    // open: 104 for a broker feed, 107 for an exchange.
    QCOMPARE(bar.low, qMin(open, 107.0));
    QCOMPARE(bar.volume, 1.0);
    QCOMPARE(stream->lastBarCloseTime(), QDateTime::fromMSecsSinceEpoch(nextBar + kM5, Qt::UTC));

    // The new bar is live: a later price of it updates it.
    rig.feed.pushPrice(quote(nextBar + 60000, 101.0));
    // 101 lies below both possible opens, so the low moves in both rows while the bar count and
    // the open stay.
    QCOMPARE(stream->samples().size(), 6);
    QCOMPARE(stream->samples().low.constLast(), 101.0);
    QCOMPARE(stream->samples().open.constLast(), open);
    spin();
    // After the event loop has run there is still no new request: opening the next bar is done
    // from the price alone.
    QCOMPARE(rig.feed.requests().size(), requests);
}

// A feed's batch is taken in one step: its prices in the last bar cost one write of the
// series and one notification, and leave the bar as the prices one by one would.
void tst_candlestream::batchInOneBarNotifiesOnce()
{
    Rig rig;
    auto batched = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(batched);
    // The second rig gets the same bars and then the same prices one at a time. Its result is the
    // measure for the batch.
    Rig singleRig;
    auto single = singleRig.loadedStream(makeBars(kBase, 5));
    QVERIFY(single);

    const qint64 lastBar = kBase + 4 * kM5;
    // The ETH-USD price is refused, and 110, 90, 100 and 101 are taken: the high goes from 105 to
    // 110, the low from 103 to 90, the close to 101. The 100 falls in the same minute as the 90
    // and adds no volume, so minutes 1, 2 and 3 bring 10 to 13.
    const QVector<PriceUpdate> batch = {
        quote(lastBar + kMinute, 110.0),
        quote(lastBar + 2 * kMinute, 90.0),
        quote(lastBar + 2 * kMinute + 1000, 100.0, QuoteDelayStatus::Delayed, QStringLiteral("ETH-USD")),
        quote(lastBar + 2 * kMinute + 2000, 100.0),
        quote(lastBar + 3 * kMinute, 101.0, QuoteDelayStatus::RealTime),
    };
    QSignalSpy changed(batched.get(), &CandleStream::samplesChanged);
    // The stream's signal counts what charts are told and the series' signal counts the writes.
    // Both are watched because a single notification could still hide several writes.
    QSignalSpy seriesChanged(batched->series(), &BarSeries::barsChanged);
    QSignalSpy status(batched.get(), &CandleStream::dataStatusTextChanged);
    rig.feed.pushPrices(batch);
    for (const PriceUpdate &update : batch)
        singleRig.feed.pushPrice(update);

    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<PriceUpdateReason>(), PriceUpdateReason::LastBarUpdated);
    QCOMPARE(seriesChanged.size(), 1);
    QCOMPARE(seriesChanged.at(0).at(0).value<BarSeries::Change>(), BarSeries::Change::LastBar);
    QCOMPARE(batched->samples().size(), 5);
    // Three new minutes of volume 1 each on the loaded 10.
    QCOMPARE(barValues(batched->samples().value(4)), (QVector<double>{double(lastBar), 103.5, 110.0, 90.0, 101.0, 13.0}));
    QCOMPARE(batched->currentPrice(), 101.0);
    // The last accepted price's status, told once.
    QCOMPARE(batched->delayStatus(), QuoteDelayStatus::RealTime);
    // The Delayed status came with the refused ETH-USD price. It must not show up, not even for a
    // moment before RealTime.
    QCOMPARE(status.size(), 1);
    QCOMPARE(batched->samples(), single->samples());
    QCOMPARE(batched->dataStatusText(), single->dataStatusText());

    // A batch of nothing the stream takes announces nothing.
    rig.feed.pushPrices({quote(lastBar + kMinute, 1.0, QuoteDelayStatus::None, QStringLiteral("ETH-USD")),
                         quote(lastBar - kMinute, 1.0)});
    // An empty batch must pass without a signal and without reading a first or last price that is
    // not there.
    rig.feed.pushPrices({});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(seriesChanged.size(), 1);
}

// A batch that runs into the next bar writes the old bar's final values before it opens the
// new one, so readers see the old bar closed right; the rest of the batch is one more write.
void tst_candlestream::batchCrossingABarClosesTheOldOne()
{
    Rig rig;
    rig.feed.setBrokerFeed(true); // new bars open at the previous close: the old bar must be final
    auto batched = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(batched);
    Rig singleRig;
    singleRig.feed.setBrokerFeed(true);
    auto single = singleRig.loadedStream(makeBars(kBase, 5));
    QVERIFY(single);

    const qint64 lastBar = kBase + 4 * kM5;
    const qint64 nextBar = lastBar + kM5;
    // The first two prices end the old bar with high 110 and close 108. The new bar then opens at
    // that 108, not at its first price 107, and ends with high 109, low 101 and close 109. Opening
    // it before the 108 was written would give a wrong open.
    const QVector<PriceUpdate> batch = {
        quote(lastBar + kMinute, 110.0), quote(lastBar + 4 * kMinute, 108.0),
        quote(nextBar + 30000, 107.0),   quote(nextBar + 60000, 101.0),
        quote(nextBar + 90000, 109.0),
    };
    QSignalSpy changed(batched.get(), &CandleStream::samplesChanged);
    QSignalSpy seriesChanged(batched->series(), &BarSeries::barsChanged);
    QVector<TACandle> oldBarSeen;
    // The fifth bar is noted at each write of the series, so the first entry shows the old bar as
    // readers saw it before the new one was appended.
    connect(batched->series(), &BarSeries::barsChanged, this,
            [&] { oldBarSeen.append(batched->samples().value(4)); });
    rig.feed.pushPrices(batch);
    for (const PriceUpdate &update : batch)
        singleRig.feed.pushPrice(update);

    // Three steps: the old bar's final values, the new bar opened by 107, then 101 and 109
    // together in one update.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.at(0).at(0).value<PriceUpdateReason>(), PriceUpdateReason::LastBarUpdated);
    QCOMPARE(changed.at(1).at(0).value<PriceUpdateReason>(), PriceUpdateReason::BarsAdded);
    QCOMPARE(changed.at(2).at(0).value<PriceUpdateReason>(), PriceUpdateReason::LastBarUpdated);
    QCOMPARE(seriesChanged.size(), 3);
    QCOMPARE(seriesChanged.at(1).at(0).value<BarSeries::Change>(), BarSeries::Change::Appended);
    // The old bar was final by the time the new bar was appended.
    QCOMPARE(oldBarSeen.at(0).close, 108.0);
    QCOMPARE(oldBarSeen.at(0).high, 110.0);

    const TACandles bars = batched->samples();
    QCOMPARE(bars.size(), 6);
    // The volume is left out here. The comparison of the whole series with the one fed price by
    // price covers it.
    QCOMPARE(barValues(bars.value(4)).mid(0, 5), (QVector<double>{double(lastBar), 103.5, 110.0, 103.0, 108.0}));
    QCOMPARE(barValues(bars.value(5)).mid(0, 5), (QVector<double>{double(nextBar), 108.0, 109.0, 101.0, 109.0}));
    QCOMPARE(bars, single->samples());
    QCOMPARE(batched->lastBarCloseTime(), single->lastBarCloseTime());
}

void tst_candlestream::priceTwoBarsAheadReloadsFromSecondLastBar()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    const int requests = rig.feed.requests().size();
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    // The last bar held is number 4 and this price belongs to number 6. Appending it would leave
    // bar 5 missing from the series, so the stream has to ask the feed instead.
    const qint64 twoAhead = kBase + 6 * kM5;
    // A burst of prices beyond the gap asks once.
    rig.feed.pushPrice(quote(twoAhead + 1000, 120.0));
    rig.feed.pushPrice(quote(twoAhead + 2000, 121.0));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(stream->samples().size(), 5);
    spin();

    QCOMPARE(rig.feed.requests().size(), requests + 1);
    const PriceHistoryRequest &request = rig.lastRequest().request;
    // Of the bars 0 to 4 held, number 3 is the second last. Starting there makes the answer
    // replace bar 4 as well, which was still being built when the prices jumped.
    QCOMPARE(request.firstDate, QDateTime::fromMSecsSinceEpoch(kBase + 3 * kM5, Qt::UTC));
    QVERIFY(request.lastDate.isNull());
    QCOMPARE(request.count, 300);

    // Held back until the answer; then merged over the bars held, then applied.
    rig.feed.pushPrice(quote(twoAhead + 3000, 122.0));
    QCOMPARE(stream->samples().size(), 5);
    // The answer brings bars 3 to 6. Bars 0 to 2 stay, 3 and 4 are replaced, 5 and 6 are new,
    // which makes 7. The price held back falls in bar 6 and sets its close to 122 after the merge.
    rig.feed.finishRequest(rig.lastRequest().id, makeBars(kBase + 3 * kM5, 4));
    const TACandles bars = stream->samples();
    QCOMPARE(bars.size(), 7);
    QCOMPARE(bars.timestamp.constLast(), double(twoAhead));
    QCOMPARE(bars.close.constLast(), 122.0);
}

void tst_candlestream::reloadTakesBackGapRequest()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    const int requests = rig.feed.requests().size();

    // This price calls for a gap request, but the event loop has not turned before reloadData(),
    // so the request has not left yet and can still be taken back.
    rig.feed.pushPrice(quote(kBase + 6 * kM5, 120.0));
    stream->reloadData();
    spin();

    // One full load, not a gap request beside it.
    QCOMPARE(rig.feed.requests().size(), requests + 1);
    // A null firstDate tells the full load from the gap request, which would start at the second
    // last bar.
    QVERIFY(rig.lastRequest().request.firstDate.isNull());
}

void tst_candlestream::refusedPrices_data()
{
    QTest::addColumn<PriceUpdate>("update");

    const qint64 lastBar = kBase + 4 * kM5;
    // One millisecond before the last bar's start puts the price in the bar before, which is
    // already closed.
    QTest::newRow("older than the last bar") << quote(lastBar - 1, 150.0);
    QTest::newRow("other symbol") << quote(lastBar + 1000, 150.0, QuoteDelayStatus::None, QStringLiteral("ETH-USD"));
    // This constructor gives a trade price without a bid, while the stream builds its bars from
    // the bid side.
    QTest::newRow("no bid in a trade") << PriceUpdate(kSymbol, 150.0, 1.0, lastBar + 1000, QuoteDelayStatus::None);
    // Finding the bar of such a time and adding a bar length can leave the 64-bit range. The price
    // must be refused before a wrapped result passes for a usable time, and likewise at the
    // smallest value.
    QTest::newRow("largest 64-bit time") << quote(std::numeric_limits<qint64>::max(), 150.0);
    QTest::newRow("smallest 64-bit time") << quote(std::numeric_limits<qint64>::min(), 150.0);
}

void tst_candlestream::refusedPrices()
{
    QFETCH(PriceUpdate, update);

    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    const TACandles before = stream->samples();
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    rig.feed.pushPrice(update);
    // The same price from another feed.
    FakeFeedHandler other(fx::DataFeed("OTHER"));
    rig.mediator.registerHandler(&other, other.feed());
    // Here symbol and price would suit the stream, but the feed is not its own. In the rows with a
    // usable time the feed alone decides.
    other.pushPrice(quote(update.timestamp, 150.0));
    spin();

    QCOMPARE(changed.size(), 0);
    QCOMPARE(stream->samples(), before);
    // The current price comes from accepted live prices. Loading bars does not set it, so 0.0
    // shows that no refused price was stored on the way.
    QCOMPARE(stream->currentPrice(), 0.0);
}

void tst_candlestream::unusableTimesDropped_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("not a number") << qQNaN();
    QTest::newRow("+infinity") << qInf();
    QTest::newRow("-infinity") << -qInf();
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e300") << -1e300;
    // The largest 64-bit integer is 2^63 - 1, which a double cannot hold; it rounds to 2^63, the
    // first double out of range. A check written as "greater than the maximum" would let this
    // value through.
    QTest::newRow("2^63") << 9223372036854775808.0;
    // Doubles of this size lie 2048 apart, so this is the nearest one below -2^63. The value -2^63
    // itself still fits in the integer.
    QTest::newRow("below -2^63") << -9223372036854777856.0;
}

// A time that no 64-bit integer holds drops the price, whichever road it takes; a history
// answer with such a time of its latest price still loads.
void tst_candlestream::unusableTimesDropped()
{
    QFETCH(double, time);

    Rig rig;
    // The same time is also given as the time of the latest price in the history answer. The five
    // bars must load all the same.
    auto stream = rig.loadedStream(makeBars(kBase, 5), QStringLiteral("m5"), time, 3.0);
    QVERIFY(stream);
    const TACandles before = stream->samples();
    QCOMPARE(before.size(), 5);
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    bool accepted = true;
    // The method is called by name with the time as a double, since a PriceUpdate could not carry
    // such a time. The flag starts as true, so the check after it fails if no answer is written
    // back.
    QVERIFY(QMetaObject::invokeMethod(stream.get(), "changed", Q_RETURN_ARG(bool, accepted), Q_ARG(double, 150.0),
                                      Q_ARG(double, 1.0), Q_ARG(double, time)));
    QVERIFY(!accepted);
    QVERIFY(QMetaObject::invokeMethod(stream.get(), "updateLastBar", Q_ARG(double, 150.0), Q_ARG(double, 1.0),
                                      Q_ARG(double, time)));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(stream->samples(), before);
    QCOMPARE(stream->currentPrice(), 0.0);

    // The stream goes on with usable prices.
    rig.feed.pushPrice(quote(kBase + 4 * kM5 + kMinute, 150.0));
    // One good price right after the bad ones shows that no broken time was kept as the latest,
    // which could make later prices look too old.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(stream->samples().close.constLast(), 150.0);
}

void tst_candlestream::weekendPrice_data()
{
    QTest::addColumn<bool>("fxcm");
    QTest::addColumn<bool>("showWeekendData");
    QTest::addColumn<bool>("applied");

    // The request's weekend flag is the same in the first and third rows, yet the price counts for
    // the exchange. The symbol's attributes decide whether a Saturday is closed at all.
    QTest::newRow("fxcm") << true << false << false;
    QTest::newRow("fxcm, weekend shown") << true << true << true;
    QTest::newRow("exchange") << false << false << true;
}

void tst_candlestream::weekendPrice()
{
    QFETCH(bool, fxcm);
    QFETCH(bool, showWeekendData);
    QFETCH(bool, applied);

    // Saturday 2018-01-13 12:00 New York is 17:00 UTC; H1 bars up to that hour.
    const qint64 saturdayNoon = 1515862800000;
    Rig rig(fx::DataFeed(fxcm ? "FXCM" : "GDAX"), fxcm ? fxcmAttributes() : exchangeAttributes());
    auto stream = rig.newStream();
    // Set before the interval and the symbol, so that the first request already carries the
    // choice.
    stream->setShowWeekendData(showWeekendData);
    stream->setInterval(QStringLiteral("H1"));
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    spin();
    QCOMPARE(rig.feed.pendingRequestIds().size(), 1);
    QCOMPARE(rig.lastRequest().request.includeWeekends, showWeekendData);
    // Four hourly bars from 14:00 to 17:00 UTC with 103 as the last close. The price at 17:20
    // falls inside the last of them, so nothing but the weekend rule can refuse it.
    rig.feed.finishRequest(rig.feed.pendingRequestIds().constFirst(), makeBars(saturdayNoon - 3 * 3600000, 4, 3600000));
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    rig.feed.pushPrice(quote(saturdayNoon + 20 * kMinute, 150.0));

    QCOMPARE(changed.size(), applied ? 1 : 0);
    QCOMPARE(stream->samples().close.constLast(), applied ? 150.0 : 103.0);
}

void tst_candlestream::pricesDuringFirstLoadAppliedInOrder()
{
    Rig rig;
    auto stream = rig.newStream();
    stream->setInterval(QStringLiteral("m5"));
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
    spin();
    QCOMPARE(rig.feed.pendingRequestIds().size(), 1);

    const qint64 lastBar = kBase + 4 * kM5;
    // The first two prices belong to the last bar of the coming answer and the other two to the
    // bar after it. They arrive before any bar exists and have to be kept in their order.
    rig.feed.pushPrice(quote(lastBar + 1 * kMinute, 108.0, QuoteDelayStatus::RealTime));
    rig.feed.pushPrice(quote(lastBar + 2 * kMinute, 95.0, QuoteDelayStatus::RealTime));
    rig.feed.pushPrice(quote(lastBar + kM5 + kMinute, 99.0, QuoteDelayStatus::Delayed));
    rig.feed.pushPrice(quote(lastBar + kM5 + 2 * kMinute, 97.0, QuoteDelayStatus::Delayed));
    QVERIFY(stream->samples().isEmpty());

    QSignalSpy loaded(stream.get(), &CandleStream::samplesLoaded);
    rig.feed.finishRequest(rig.feed.pendingRequestIds().constFirst(), makeBars(kBase, 5));

    QCOMPARE(loaded.size(), 1);
    const TACandles bars = stream->samples();
    QCOMPARE(bars.size(), 6);
    const TACandle last = bars.value(4);
    // On the loaded bar, 108 lifts the high from 105 and 95 lowers the low from 103 and sets the
    // close. Applied the other way round, the close would be 108.
    QCOMPARE(last.close, 95.0);
    QCOMPARE(last.high, 108.0);
    QCOMPARE(last.low, 95.0);
    const TACandle appended = bars.value(5);
    // The first price kept for the new bar opens it at 99, as the feed is not a broker feed; the
    // second makes 97 both low and close.
    QCOMPARE(appended.open, 99.0);
    QCOMPARE(appended.close, 97.0);
    QCOMPARE(appended.low, 97.0);
    // The status of the last price applied.
    QCOMPARE(stream->dataStatusText(), QStringLiteral("Latest Source: GDAX delayed price"));

    // Live again: the next price goes straight in.
    rig.feed.pushPrice(quote(lastBar + kM5 + 3 * kMinute, 98.0));
    QCOMPARE(stream->samples().close.constLast(), 98.0);
}

void tst_candlestream::heldBackPricesReleasedWhenLoadBringsNothing_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("reload fails") << true;
    QTest::newRow("reload answers no bars") << false;
}

void tst_candlestream::heldBackPricesReleasedWhenLoadBringsNothing()
{
    QFETCH(bool, fails);

    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    const qint64 lastBar = kBase + 4 * kM5;

    // Unlike reloadData(), this keeps the bars and asks at once, from the last bar on; no spin()
    // is needed before the request is looked at.
    stream->reloadBuiltBars();
    QCOMPARE(rig.feed.pendingRequestIds().size(), 1);
    QCOMPARE(rig.lastRequest().request.firstDate, QDateTime::fromMSecsSinceEpoch(lastBar, Qt::UTC));
    rig.feed.pushPrice(quote(lastBar + kMinute, 111.0));
    // The close is still 104: the price waits for the answer, which would otherwise overwrite it
    // when it is merged.
    QCOMPARE(stream->samples().close.constLast(), 104.0);

    const QString id = rig.feed.pendingRequestIds().constFirst();
    // Both ways of ending the load without bars have to release the prices. If one did not, the
    // chart would stand still although prices keep coming.
    if (fails)
        rig.feed.failRequest(id, QStringLiteral("GDAX: no answer"));
    else
        rig.feed.finishRequest(id, TACandles());

    // Nothing more will come to merge after: the held-back price is applied, and the next
    // ones are no longer held back.
    QCOMPARE(stream->samples().close.constLast(), 111.0);
    rig.feed.pushPrice(quote(lastBar + 2 * kMinute, 112.0));
    QCOMPARE(stream->samples().close.constLast(), 112.0);
    // A failure says so in the feed's words; an empty answer is no failure.
    QCOMPARE(stream->dataStatusText(),
             fails ? QStringLiteral("History from GDAX failed: GDAX: no answer") : QString());
    QCOMPARE(stream->historyError(), fails ? QStringLiteral("GDAX: no answer") : QString());
}

void tst_candlestream::delayStatusText_data()
{
    QTest::addColumn<QuoteDelayStatus>("status");
    QTest::addColumn<QString>("text");

    // RealTime and Delayed name the feed in their text, the next three do not, and None has no
    // text at all.
    QTest::newRow("0") << QuoteDelayStatus::RealTime << "Latest Source: FXCM real time price";
    QTest::newRow("1") << QuoteDelayStatus::Delayed << "Latest Source: FXCM delayed price";
    QTest::newRow("2") << QuoteDelayStatus::Delayed15Minutes << "Latest Source: 15 minute delayed price";
    QTest::newRow("3") << QuoteDelayStatus::Close << "Latest Source: Close price";
    QTest::newRow("4") << QuoteDelayStatus::PreviousClose << "Latest Source: Previous close price";
    QTest::newRow("5") << QuoteDelayStatus::None << "";
}

void tst_candlestream::delayStatusText()
{
    QFETCH(QuoteDelayStatus, status);
    QFETCH(QString, text);

    Rig rig(fx::DataFeed("FXCM"), fxcmAttributes());
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    QSignalSpy spy(stream.get(), &CandleStream::dataStatusTextChanged);

    rig.feed.pushPrice(quote(kBase + 4 * kM5 + kMinute, 104.5, status));
    QCOMPARE(stream->dataStatusText(), text);
    // With None the text goes from empty to empty, which is no change and gives no signal. The
    // same holds for the reload at the end, hence 0 there and 2 in the other rows.
    QCOMPARE(spy.size(), text.isEmpty() ? 0 : 1);
    // The same status again changes nothing.
    rig.feed.pushPrice(quote(kBase + 4 * kM5 + 2 * kMinute, 104.6, status));
    QCOMPARE(spy.size(), text.isEmpty() ? 0 : 1);

    stream->reloadData();
    QCOMPARE(stream->dataStatusText(), QString());
    QCOMPARE(spy.size(), text.isEmpty() ? 0 : 2);
}

void tst_candlestream::barLimitKeepsNewest()
{
    Rig rig;
    // A hundred bars over the limit, so the cut must fall at index 100 and the newest bar must
    // stay.
    const int total = CandleStream::DefaultMaximumBars + 100;
    const TACandles bars = makeBars(kBase, total, kMinute);
    auto stream = rig.loadedStream(bars, QStringLiteral("m1"));
    QVERIFY(stream);

    TACandles held = stream->samples();
    QCOMPARE(held.size(), CandleStream::DefaultMaximumBars);
    QCOMPARE(held.timestamp.constFirst(), bars.timestamp.at(100));
    QCOMPARE(held.timestamp.constLast(), bars.timestamp.constLast());
    QCOMPARE(held.close.constFirst(), bars.close.at(100));

    // Full: no older bars are asked for.
    const int requests = rig.feed.requests().size();
    stream->loadOlderData(50);
    QCOMPARE(rig.feed.requests().size(), requests);
    QVERIFY(!stream->isLoading());

    // Older bars merged into an almost full series: the oldest of them are cut away, and
    // the live bar goes on.
    stream->reloadData();
    spin();
    // Twenty bars short of the limit and starting 60 minutes after kBase, which leaves room for a
    // part of the older bars below.
    const TACandles recent = makeBars(kBase + 60 * kMinute, CandleStream::DefaultMaximumBars - 20, kMinute);
    rig.feed.finishRequest(rig.lastRequest().id, recent);
    stream->loadOlderData(60);
    QCOMPARE(rig.lastRequest().request.count, 60);
    // These 60 bars fill minutes 0 to 59. With the others that is 40 over the limit, so minutes 0
    // to 39 go and the series starts at minute 40.
    rig.feed.finishRequest(rig.lastRequest().id, makeBars(kBase, 60, kMinute));
    held = stream->samples();
    QCOMPARE(held.size(), CandleStream::DefaultMaximumBars);
    QCOMPARE(held.timestamp.constFirst(), double(kBase + 40 * kMinute));
    QCOMPARE(held.timestamp.constLast(), recent.timestamp.constLast());
    const qint64 lastBar = qint64(recent.timestamp.constLast());
    // One second into the last bar. The new low shows that the stream still finds its live bar
    // after bars were cut away at the front.
    rig.feed.pushPrice(quote(lastBar + 1000, 1.0));
    QCOMPARE(stream->samples().low.constLast(), 1.0);
}

void tst_candlestream::olderDataMergesInFront()
{
    Rig rig;
    // The latest price of the last bar came 30 s into its minute, with 0.5 traded so far.
    const qint64 lastBar = kBase + 4 * kM5;
    auto stream = rig.loadedStream(makeBars(kBase, 5), QStringLiteral("m5"), double(lastBar + 30000), 0.5);
    QVERIFY(stream);
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    // A count of zero must not leave the stream marked as loading, since no answer would come to
    // end that.
    stream->loadOlderData(0);
    QVERIFY(!stream->isLoading());
    stream->loadOlderData(3);
    QVERIFY(stream->isLoading());
    const FakeFeedHandler::Request older = rig.lastRequest();
    // The first bar held bounds the request, so the feed answers with what lies before it, and the
    // count says how many bars.
    QCOMPARE(older.request.lastDate, QDateTime::fromMSecsSinceEpoch(kBase, Qt::UTC));
    QVERIFY(older.request.firstDate.isNull());
    QCOMPARE(older.request.count, 3);

    // The answer overlaps the first bar, as feeds answer up to and including lastDate.
    rig.feed.finishRequest(older.id, makeBars(kBase - 3 * kM5, 4));
    QVERIFY(!stream->isLoading());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<PriceUpdateReason>(), PriceUpdateReason::BarsAdded);
    const TACandles bars = stream->samples();
    QCOMPARE(bars.size(), 8);
    QCOMPARE(bars.timestamp.constFirst(), double(kBase - 3 * kM5));

    // The live bar goes on as before the older bars: 1.0 traded in that minute by now
    // adds 0.5 to the bar.
    rig.feed.pushPrice(quote(lastBar + 40000, 104.5));
    QCOMPARE(stream->samples().close.constLast(), 104.5);
    // The volume 1.0 of a price is the running total of its minute, of which 0.5 was counted
    // before. If the merge had lost that, the whole 1.0 would be added and the bar would show 11.
    QCOMPARE(stream->samples().volume.constLast(), 10.5);
}

void tst_candlestream::olderDataOnlyFirstBarStops()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);
    QSignalSpy changed(stream.get(), &CandleStream::samplesChanged);

    stream->loadOlderData(50);
    const int requests = rig.feed.requests().size();
    // The answer holds just the first bar the stream already has, so there is nothing older to
    // get.
    rig.feed.finishRequest(rig.lastRequest().id, makeBars(kBase, 1));
    QCOMPARE(changed.size(), 0);
    // The stream stays in the loading state on purpose of this check: as long as it does, the next
    // loadOlderData() sends nothing, and a chart at its left edge does not ask the feed again and
    // again.
    QVERIFY(stream->isLoading());

    stream->loadOlderData(50);
    QCOMPARE(rig.feed.requests().size(), requests);

    // The chart gives up on older bars; asking again later sends a request again.
    stream->cancelPendingRequest();
    QVERIFY(!stream->isLoading());
    stream->loadOlderData(50);
    QCOMPARE(rig.feed.requests().size(), requests + 1);
    QVERIFY(stream->isLoading());
    stream->cancelPendingRequest();
    // The list names the second request alone. The first had been answered by the time of the
    // earlier cancel, so the feed was not told to cancel it.
    QCOMPARE(rig.feed.cancelledIds(), QStringList{rig.lastRequest().id});
}

void tst_candlestream::reloadWhileOlderDataPending()
{
    Rig rig;
    auto stream = rig.loadedStream(makeBars(kBase, 5));
    QVERIFY(stream);

    stream->loadOlderData(50);
    const QString older = rig.lastRequest().id;
    QVERIFY(stream->isLoading());

    // The reload drops the bars the older ones were to be put in front of, so the pending request
    // has lost its purpose and is cancelled at once.
    stream->reloadData();
    QVERIFY(rig.feed.cancelledIds().contains(older));
    spin();
    const QString reload = rig.lastRequest().id;
    QVERIFY(reload != older);
    // A late answer to the forgotten request changes nothing.
    rig.feed.finishRequest(older, makeBars(kBase - 50 * kM5, 50));
    // reloadData() has emptied the series. If the late answer were taken, its 50 bars would now
    // stand there as if they were the reload's.
    QVERIFY(stream->samples().isEmpty());

    rig.feed.finishRequest(reload, makeBars(kBase, 5));
    QVERIFY(!stream->isLoading());
    QCOMPARE(stream->samples().size(), 5);

    // Asking again shows that the cancelled request left nothing behind that blocks older bars,
    // and that lastDate comes from the newly loaded first bar.
    stream->loadOlderData(50);
    QVERIFY(stream->isLoading());
    QCOMPARE(rig.lastRequest().request.lastDate, QDateTime::fromMSecsSinceEpoch(kBase, Qt::UTC));
}

// The guiless main gives the tests a QCoreApplication, enough for the event loop spin() needs, so
// they run without a display.
QTEST_GUILESS_MAIN(tst_candlestream)
#include "tst_candlestream.moc"
