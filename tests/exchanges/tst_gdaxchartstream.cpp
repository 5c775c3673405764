// End to end inside the suite: a chart's candle stream for GDAX BTC-USD H1 over the
// price-history mediator and the real GDAX handler, against loopback GDAX (websocket and
// REST) and Cryptowatch services on a driven clock. The stream loads its bars from the
// source the catalogue names and follows ticker frames into its last bar.

#include <QAbstractEventDispatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/candleanswers.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::marketdata::DataIntervalType;
using Source = FakeSymbolRecordProvider::Source;

// QTest::addColumn and QFETCH store the value in a meta-type, so the declaration has to stand at
// global scope ahead of their first use.
Q_DECLARE_METATYPE(FakeSymbolRecordProvider::Source)

namespace {

const QString kBtc = QStringLiteral("BTC-USD");
// Monday 2018-01-15 10:20:30 UTC.
constexpr qint64 kHour = 1516010400;
constexpr qint64 kNow = kHour + 20 * 60 + 30;

// The one price serves as trade, best bid and best ask, so the chart sees the same number
// whichever of them it follows. Numbers travel as JSON strings.
QString tickerFrame(const QString &time, const QString &price, const QString &size)
{
    const QJsonObject ticker{{"type", "ticker"}, {"product_id", kBtc}, {"time", time}, {"price", price},
                             {"best_bid", price}, {"best_ask", price}, {"last_size", size}};
    return QString::fromUtf8(QJsonDocument(ticker).toJson(QJsonDocument::Compact));
}

} // namespace

// Both rows run the same steps and expect the same bars and ticker behaviour; only the REST path
// that must be asked differs.
class tst_gdaxchartstream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartLoadsAndFollowsTickers_data();
    void chartLoadsAndFollowsTickers();
};

// Runs once, before any row, because the market-data types must be registered before signals carry
// them through queued connections or spies.
void tst_gdaxchartstream::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_gdaxchartstream::chartLoadsAndFollowsTickers_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("path");
    QTest::newRow("GDAX candles") << Source{"GDAX", "gdax", kBtc} << "/products/BTC-USD/candles";
    QTest::newRow("Cryptowatch candles") << Source{"CRYPTOWATCH", "coinbase", "btcusd"} << "/markets/coinbase/btcusd/ohlc";
}

void tst_gdaxchartstream::chartLoadsAndFollowsTickers()
{
    QFETCH(Source, source);
    QFETCH(QString, path);

    DrivenClock clock(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    // Both services answer in both rows. A request sent to the wrong source would therefore load
    // bars all the same, and is caught by the request counts further down.
    rest.setRoute(QStringLiteral("/products/BTC-USD/candles"), candleanswers::gdaxCandles);
    rest.setRoute(QStringLiteral("/markets/coinbase/btcusd/ohlc"), candleanswers::cryptowatchOhlc);
    QSharedPointer<FakeSymbolRecordProvider> catalogue(new FakeSymbolRecordProvider);
    // The record names the row's source as the only history source of BTC-USD, and it must be in
    // the catalogue before announce() tells the handler to look.
    catalogue->addRecord(QStringLiteral("GDAX"), kBtc, {source});

    const auto log = QSharedPointer<kestal::Log>::create();
    gdax::Client client(log);
    client.setRestBaseUrl(rest.url(QString()).toString());
    // The handler borrows the client, which is declared earlier and so outlives it on every way
    // out of the function.
    auto handler = std::make_unique<gdax::GdaxPriceHistoryHandler>(log, &client, QStringLiteral("GDAX"), catalogue);
    // Both addresses are set before the chart exists, because its price subscription is what opens
    // the socket.
    handler->webSocketFeed()->setUrl(stream.url());
    handler->cryptowatch()->setBaseUrl(rest.url(QString()).toString());

    cxdata::marketdata::PriceHistoryMediator mediator;
    mediator.registerHandler(handler.get(), fx::DataFeed(QStringLiteral("GDAX")));
    catalogue->announce({QStringLiteral("GDAX")});

    // The callback gives the number of bars to load per interval unit: 48 for hours and 0 for
    // anything else, hence the upper limit checked below.
    CandleStream chart(&mediator, [](DataIntervalType unit) { return unit == DataIntervalType::Hour ? 48 : 0; });
    QSignalSpy loaded(&chart, &CandleStream::samplesLoaded);
    chart.setBidAskSide(QuotationSide::Last);
    chart.setInterval(QStringLiteral("H1"));
    // The symbol comes last, so that side and interval are already in place when the stream learns
    // what to load.
    chart.setChartSymbol(fx::ChartSymbol(kBtc, fx::DataFeed(QStringLiteral("GDAX"))));

    // The price subscription opens the socket; the feed becomes ready and the stream asks.
    QVERIFY(QTest::qWaitFor([&] {
        clock.runDue();
        return !chart.samples().isEmpty();
    }, 10000));
    QCOMPARE(stream.connectionCount(), 1);
    QVERIFY(stream.textFrames(0).contains(QStringLiteral(R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["ticker"]})")));
    QVERIFY(rest.requestCount(path) >= 1);
    // The total equals the count for the expected path, so nothing went to the other source.
    QCOMPARE(rest.requestCount(), rest.requestCount(path));

    const TACandles bars = chart.samples();
    QVERIFY(bars.size() >= 40);
    QVERIFY(bars.size() <= 48);
    // The last bar carries the start of the running hour, 10:00, although the clock stands at
    // 10:20:30.
    QCOMPARE(bars.timestamp.constLast(), double(kHour * 1000));
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(bars.timestamp.at(i) - bars.timestamp.at(i - 1), 3600000.0);
    const int count = bars.size();

    // A ticker inside the hour moves the last bar: close, high, and the bar count stays.
    QWebSocket *socket = handler->webSocketFeed()->findChild<QWebSocket *>();
    // The feed handles frames on a worker thread, which deliver() has to wait for.
    QThread *worker = handler->webSocketFeed()->findChild<QThread *>();
    // The steps follow the frame: the socket receives it, the blocking call returns once the
    // worker has handled what was queued before it, the posted results reach this thread, and 250
    // ms of driven time release the batch. Leaving one out makes the checks race the worker. A
    // QVERIFY that fails here leaves only the lambda.
    auto deliver = [&](const QString &frame) {
        QSignalSpy received(socket, &QWebSocket::textMessageReceived);
        QVERIFY(stream.sendText(frame));
        QVERIFY(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(worker), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        clock.advance(250);
        QCoreApplication::processEvents();
    };
    deliver(tickerFrame(QStringLiteral("2018-01-15T10:20:31.000000Z"), QStringLiteral("250.5"), QStringLiteral("0.25")));
    QCOMPARE(chart.samples().size(), count);
    QCOMPARE(chart.samples().close.constLast(), 250.5);
    QCOMPARE(chart.samples().high.constLast(), 250.5);
    QCOMPARE(chart.currentPrice(), 250.5);

    // A lower price moves the close to 249 while the high keeps 250.5 from the ticker before.
    deliver(tickerFrame(QStringLiteral("2018-01-15T10:20:40.000000Z"), QStringLiteral("249"), QStringLiteral("0.5")));
    QCOMPARE(chart.samples().close.constLast(), 249.0);
    QCOMPARE(chart.samples().high.constLast(), 250.5);
    QCOMPARE(chart.samples().timestamp.constLast(), double(kHour * 1000));

    // Declared before the mediator and the chart, the handler would otherwise be destroyed after
    // them; here it goes while both still exist.
    handler.reset();
}

QTEST_GUILESS_MAIN(tst_gdaxchartstream)
#include "tst_gdaxchartstream.moc"
