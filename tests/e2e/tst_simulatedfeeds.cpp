// A chart's candle stream over the real price-history handlers, against the exchange
// simulator on a driven clock: bars load from the simulator's history, live trades move the
// last bar to the price history would give for that moment, and the stream keeps following
// prices through the faults the simulator injects (a dropped socket, frames that are not
// what the feed expects, 429 answers to history requests).

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "core/log.h"
#include "drivenexchange.h"
#include "support/testtime.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/clients/common/feedpolicy.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "exchanges/clients/gemini/geminiqt.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::marketdata::DataIntervalType;
using simtest::kHour;
using simtest::kNow;
using Source = FakeSymbolRecordProvider::Source;

Q_DECLARE_METATYPE(FakeSymbolRecordProvider::Source)

namespace {

const QString kBtc = QStringLiteral("BTC-USD");
const QString kGdax = QStringLiteral("gdax");
// The GDAX handler against the simulator, with one chart of BTC-USD H1.
struct Rig : simtest::DrivenExchange
{
    explicit Rig(const Source &source)
        : catalogue(new FakeSymbolRecordProvider)
        , log(QSharedPointer<kestal::Log>::create())
        , client(log)
    {
        exchange.addCryptowatchMarket(QStringLiteral("gdax"), QStringLiteral("btcusd"));
        catalogue->addRecord(QStringLiteral("GDAX"), kBtc, {source});
        client.setRestBaseUrl(exchange.httpUrl().toString());
        handler = std::make_unique<gdax::GdaxPriceHistoryHandler>(log, &client, QStringLiteral("GDAX"), catalogue);
        handler->webSocketFeed()->setUrl(exchange.webSocketUrl(kGdax));
        handler->cryptowatch()->setBaseUrl(exchange.httpUrl().toString());
        mediator.registerHandler(handler.get(), fx::DataFeed(QStringLiteral("GDAX")));
        catalogue->announce({QStringLiteral("GDAX")});
        chart = std::make_unique<CandleStream>(&mediator, [](DataIntervalType unit) { return unit == DataIntervalType::Hour ? 48 : 0; });
        chart->setBidAskSide(QuotationSide::Last);
        chart->setInterval(QStringLiteral("H1"));
        chart->setChartSymbol(fx::ChartSymbol(kBtc, fx::DataFeed(QStringLiteral("GDAX"))));
    }

    ~Rig()
    {
        chart.reset();
        handler.reset();
        // What the client hands to deleteLater reads the clock as it goes, and the clock goes next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LoopbackWebSocketServer *stream() const { return exchange.webSocket(kGdax); }

    bool subscribed() const { return exchange.gdaxTickerSubscribed(kBtc); }

    // Sends frames through `send` and waits until the feed's worker has handed on what it made
    // of the `count` text frames they hold.
    bool deliver(const std::function<void()> &send, int count = 1)
    {
        QWebSocket *socket = handler->webSocketFeed()->findChild<QWebSocket *>();
        QThread *worker = handler->webSocketFeed()->findChild<QThread *>();
        if (!socket || !worker)
            return false;
        QSignalSpy received(socket, &QWebSocket::textMessageReceived);
        send();
        if (!QTest::qWaitFor([&] { return received.count() >= count; }, testsupport::scaledMs(5000)))
            return false;
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(worker), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        clock.advance(250);
        QCoreApplication::processEvents();
        return true;
    }

    // A live trade of this moment; returns its price.
    double trade()
    {
        clock.advance(1500);
        const double price = exchange.walk().priceAt(kBtc, clock.currentMSecsSinceEpoch());
        if (!deliver([this] { exchange.tick(); }) || chart->samples().isEmpty())
            return -1;
        return price;
    }

    QSharedPointer<FakeSymbolRecordProvider> catalogue;
    QSharedPointer<kestal::Log> log;
    gdax::Client client;
    std::unique_ptr<gdax::GdaxPriceHistoryHandler> handler;
    cxdata::marketdata::PriceHistoryMediator mediator;
    std::unique_ptr<CandleStream> chart;
};

} // namespace

class tst_simulatedfeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void historyAndLiveTradesAgree_data();
    void historyAndLiveTradesAgree();
    void priceJumpAgreesWithHistory();
    void followsPricesAfterTheSocketDrops();
    void followsPricesAfterTheExchangeWentSilent();
    void survivesMalformedFrames();
    void historyRetriedAfterTooManyRequests();
    void geminiChartFollowsTrades();
};

void tst_simulatedfeeds::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_simulatedfeeds::historyAndLiveTradesAgree_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("path");
    QTest::newRow("GDAX candles") << Source{"GDAX", "gdax", kBtc} << "/products/BTC-USD/candles";
    QTest::newRow("Cryptowatch candles") << Source{"CRYPTOWATCH", "gdax", "btcusd"} << "/markets/gdax/btcusd/ohlc";
}

void tst_simulatedfeeds::historyAndLiveTradesAgree()
{
    QFETCH(Source, source);
    QFETCH(QString, path);
    Rig rig(source);

    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && rig.subscribed(); }));
    QVERIFY(rig.exchange.http()->requestCount(path) >= 1);
    const TACandles bars = rig.chart->samples();
    QVERIFY(bars.size() >= 40);
    QCOMPARE(bars.timestamp.constLast(), double(kHour * 1000));
    // Whole hours of the walk, whichever service answered.
    const simulator::Candle earlier = rig.exchange.walk().candle(kBtc, kHour - 3600, 3600, kNow * 1000);
    QCOMPARE(bars.open.at(bars.size() - 2), earlier.open);
    QCOMPARE(bars.close.at(bars.size() - 2), earlier.close);
    QCOMPARE(bars.high.at(bars.size() - 2), earlier.high);
    for (int i = 0; i < bars.size(); ++i)
        QVERIFY(bars.low.at(i) <= bars.open.at(i) && bars.open.at(i) <= bars.high.at(i));

    // Live trades move the last bar to the walk's price of their moment; the bar count stays.
    const int count = bars.size();
    for (int i = 0; i < 3; ++i) {
        const double price = rig.trade();
        QVERIFY(price > 0);
        QCOMPARE(rig.chart->samples().size(), count);
        QCOMPARE(rig.chart->samples().close.constLast(), price);
        QVERIFY(rig.chart->samples().high.constLast() >= price);
        QVERIFY(rig.chart->samples().low.constLast() <= price);
    }
}

// The end-to-end screen test makes prices jump so a chart visibly moves; a history answer
// given after the jump must still agree with the trades a chart saw around it.
void tst_simulatedfeeds::priceJumpAgreesWithHistory()
{
    simulator::PriceWalk walk(7);
    const qint64 at = kNow * 1000;
    const qint64 later = at + 30000;
    const double before = walk.priceAt(kBtc, at - 1);
    const simulator::Candle earlierHour = walk.candle(kBtc, kHour - 3600, 3600, later);
    walk.jump(kBtc, at, 1.05);

    QCOMPARE(walk.priceAt(kBtc, at - 1), before);
    const double after = walk.priceAt(kBtc, at);
    QVERIFY2(qAbs(after / (before * 1.05) - 1.0) < 1e-6, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    // Every candle holding the jump has both sides of it, however long.
    for (const qint64 length : {qint64(60), qint64(300), qint64(3600)}) {
        const simulator::Candle holding = walk.candle(kBtc, (kNow / length) * length, length, later);
        QVERIFY(holding.high >= after);
        QVERIFY(holding.low <= before);
        QVERIFY(holding.close > before * 1.04);
    }
    // What was over before the jump stays as it was.
    const simulator::Candle again = walk.candle(kBtc, kHour - 3600, 3600, later);
    QCOMPARE(again.high, earlierHour.high);
    QCOMPARE(again.close, earlierHour.close);
}

void tst_simulatedfeeds::followsPricesAfterTheSocketDrops()
{
    Rig rig(Source{"GDAX", "gdax", kBtc});
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && rig.subscribed(); }));
    QVERIFY(rig.trade() > 0);

    QVERIFY(rig.exchange.dropSockets(kGdax));
    // The feed connects again by itself and subscribes anew; the chart loads again (it may
    // have missed trades meanwhile) and prices follow again.
    QVERIFY(rig.waitFor([&] {
        return rig.stream()->connectionCount() >= 2 && rig.subscribed() && !rig.chart->samples().isEmpty();
    }, 1200));
    const double price = rig.trade();
    QVERIFY(price > 0);
    QCOMPARE(rig.chart->samples().close.constLast(), price);

    // A close with a code of the exchange's own is the same story.
    QVERIFY(rig.exchange.closeSockets(kGdax, 4000));
    const int connections = rig.stream()->connectionCount();
    QVERIFY(rig.waitFor([&] {
        return rig.stream()->connectionCount() > connections && rig.subscribed() && !rig.chart->samples().isEmpty();
    }, 1200));
    const double later = rig.trade();
    QVERIFY(later > 0);
    QCOMPARE(rig.chart->samples().close.constLast(), later);
}

void tst_simulatedfeeds::followsPricesAfterTheExchangeWentSilent()
{
    Rig rig(Source{"GDAX", "gdax", kBtc});
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && rig.subscribed(); }));
    QVERIFY(rig.trade() > 0);

    // Silent: no frames, no pongs, no close reply. The feed's watchdog pings, then gives the
    // socket up and opens another; the exchange is back by then.
    QVERIFY(rig.exchange.setSilent(kGdax, true));
    const qint64 silentSince = rig.clock.currentMSecsSinceEpoch();
    QVERIFY(rig.waitFor([&] { return rig.stream()->connectionCount() >= 2; }, 800, 500));
    const qint64 silentFor = rig.clock.currentMSecsSinceEpoch() - silentSince;
    // The watchdog's time: a ping after the feed's ping limit of silent ticks, the close when
    // it stays unanswered, then the reopen (no sooner than the feed's distance between connects).
    const cxfeed::FeedPolicy &policy = cxfeed::policies::Gdax;
    const qint64 watchdogMs = qint64(policy.pingLimit + 1 + cxfeed::family::PingCloseTicks) * cxfeed::family::WatchdogIntervalMs
        + policy.minSecondsBetweenConnects * 1000 + 1000;
    QVERIFY2(silentFor <= watchdogMs, qPrintable(QStringLiteral("%1 ms").arg(silentFor)));
    QVERIFY(rig.exchange.setSilent(kGdax, false));

    QVERIFY(rig.waitFor([&] { return rig.subscribed() && !rig.chart->samples().isEmpty(); }, 1200));
    const double price = rig.trade();
    QVERIFY(price > 0);
    QCOMPARE(rig.chart->samples().close.constLast(), price);
}

void tst_simulatedfeeds::survivesMalformedFrames()
{
    Rig rig(Source{"GDAX", "gdax", kBtc});
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && rig.subscribed(); }));
    const double before = rig.trade();
    QVERIFY(before > 0);
    const TACandles bars = rig.chart->samples();

    QVERIFY(rig.deliver([&] { rig.exchange.sendMalformed(kGdax); }, 3));
    QCOMPARE(rig.chart->samples().size(), bars.size());
    QCOMPARE(rig.chart->samples().close.constLast(), before);
    QCOMPARE(rig.stream()->connectionCount(), 1);

    const double after = rig.trade();
    QVERIFY(after > 0);
    QCOMPARE(rig.chart->samples().close.constLast(), after);
}

void tst_simulatedfeeds::historyRetriedAfterTooManyRequests()
{
    // The first answers to history are 429s; the client waits its turn and asks again.
    const QString path = QStringLiteral("/products/BTC-USD/candles");
    // Queued before the chart asks: the rig asks as it is built, but the request only
    // leaves once the feed is ready, which takes event-loop turns.
    auto rig = std::make_unique<Rig>(Source{"GDAX", "gdax", kBtc});
    rig->exchange.http()->respondTooManyRequests(path, 2, 1);
    QVERIFY(rig->waitFor([&] { return !rig->chart->samples().isEmpty(); }, 1200));
    QVERIFY(rig->exchange.http()->requestCount(path) >= 3);
    QVERIFY(rig->chart->samples().size() >= 40);
}

void tst_simulatedfeeds::geminiChartFollowsTrades()
{
    // Gemini streams one socket per symbol and takes its history from Cryptowatch.
    const QString symbol = QStringLiteral("BTCUSD");
    simtest::DrivenExchange sim;
    DrivenClock &clock = sim.clock;
    simulator::ExchangeSimulator &exchange = sim.exchange;
    exchange.addCryptowatchMarket(QStringLiteral("gemini"), QStringLiteral("btcusd"));
    QSharedPointer<FakeSymbolRecordProvider> catalogue(new FakeSymbolRecordProvider);
    catalogue->addRecord(QStringLiteral("GEMINI"), symbol, {{"CRYPTOWATCH", "gemini", "btcusd"}});
    // The client's sockets go by deleteLater and read the clock as they go: they must be gone
    // before the driven clock is, however the test ends.
    struct DeleteLaterFlush
    {
        ~DeleteLaterFlush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } flushBeforeTheClockGoes;
    auto handler = std::make_unique<gemq::GemPriceHistoryHandler>(QSharedPointer<kestal::Log>::create(),
                                                                  QStringLiteral("GEMINI"), catalogue);
    handler->gemini()->setUrl(exchange.webSocketUrl(QStringLiteral("gemini")));
    handler->cryptowatch()->setBaseUrl(exchange.httpUrl().toString());
    cxdata::marketdata::PriceHistoryMediator mediator;
    mediator.registerHandler(handler.get(), fx::DataFeed(QStringLiteral("GEMINI")));
    catalogue->announce({QStringLiteral("GEMINI")});
    auto chart = std::make_unique<CandleStream>(&mediator, [](DataIntervalType unit) { return unit == DataIntervalType::Hour ? 48 : 0; });
    chart->setBidAskSide(QuotationSide::Last);
    chart->setInterval(QStringLiteral("H1"));
    chart->setChartSymbol(fx::ChartSymbol(symbol, fx::DataFeed(QStringLiteral("GEMINI"))));

    LoopbackWebSocketServer *stream = exchange.webSocket(QStringLiteral("gemini"));
    QVERIFY(sim.waitFor([&] { return !chart->samples().isEmpty() && stream->openConnectionCount() == 1; }));
    QCOMPARE(stream->connection().requestUrl.path().section(QLatin1Char('/'), -1).toLower(), QStringLiteral("btcusd"));
    const int count = chart->samples().size();
    QVERIFY(count >= 40);
    QCOMPARE(chart->samples().timestamp.constLast(), double(kHour * 1000));

    for (int i = 0; i < 2; ++i) {
        clock.advance(1500);
        const double price = exchange.walk().priceAt(symbol, clock.currentMSecsSinceEpoch());
        exchange.tick();
        QVERIFY(sim.waitFor([&] { return !chart->samples().isEmpty() && chart->samples().close.constLast() == price; }));
        QCOMPARE(chart->samples().size(), count);
    }
    chart.reset();
    handler.reset();
}

QTEST_GUILESS_MAIN(tst_simulatedfeeds)
#include "tst_simulatedfeeds.moc"
