// The price-history handlers of every exchange beyond GDAX and Gemini against the exchange
// simulator, on a driven clock: a chart loads its bars from the exchange's own history (or
// from Cryptowatch where the exchange has none), live trades move its last bar to the price
// history gives for that moment, and each family of stream clients follows prices again
// after its socket is dropped. Huobi's frames, history answers included, come gzip-compressed
// in binary messages, so its chart only fills when the client inflates them.

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/log.h"
#include "drivenexchange.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/adapters/okex/okexapiclient.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/pusher/pusher.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::marketdata::DataIntervalType;
using simtest::cents;
using simtest::kHour;
using simtest::kNow;
using Source = FakeSymbolRecordProvider::Source;

namespace {

// One exchange as the program wires it: its client and handler, their addresses pointing at
// the simulator, and a chart of one symbol at H1.
struct Rig : simtest::DrivenExchange
{
    // feed: the program's feed name; stream: the simulator's name of the exchange's socket.
    Rig(const QString &feed, const QString &stream, const QString &symbol, const Source &source,
        const QString &interval = QStringLiteral("H1"))
        : catalogue(new FakeSymbolRecordProvider)
        , log(QSharedPointer<kestal::Log>::create())
        , feedName(feed)
        , streamName(stream)
        , symbol(symbol)
    {
        catalogue->addRecord(feed, symbol, {source});
        build();
        mediator.registerHandler(handler.get(), fx::DataFeed(feed));
        catalogue->announce({feed});
        chart = std::make_unique<CandleStream>(&mediator, [](DataIntervalType) { return 48; });
        chart->setBidAskSide(QuotationSide::Last);
        chart->setInterval(interval);
        chart->setChartSymbol(fx::ChartSymbol(symbol, fx::DataFeed(feed)));
    }

    ~Rig()
    {
        chart.reset();
        handler.reset();
        client.reset();
        // What the clients hand to deleteLater reads the clock as it goes, and the clock goes next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void build()
    {
        const QString rest = exchange.httpUrl().toString();
        const QUrl webSocket = exchange.webSocketUrl(streamName);
        cwch::CryptowatchQt *cryptowatch = nullptr;
        if (feedName == QLatin1String("BITFINEX") || feedName == QLatin1String("ETHFINEX")) {
            auto *api = new bfnx::BitfinexApiClient(log, bfnx::BitfinexApiConfig{rest, webSocket.toString(), feedName});
            auto *h = new bfnx::BitfinexPriceHistoryHandler(log, api, feedName, catalogue);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("BINANCE")) {
            auto *api = new bncq::BinanceApiClient(log);
            api->setRestBaseUrl(rest);
            auto *h = new bncq::BinancePriceHistoryHandler(log, api, feedName, catalogue);
            h->binance()->setUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("OKEX")) {
            auto *api = new okex::OkexApiClient(log);
            auto *h = new okex::OkexPriceHistoryHandler(log, api, feedName, catalogue);
            h->okex()->setRestBaseUrl(rest);
            h->okex()->setWebSocketUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("HITBTC")) {
            auto *api = new hitb::HitBtcApiClient(log);
            auto *h = new hitb::HitBtcPriceHistoryHandler(log, api, feedName, catalogue);
            h->hitbtc()->setRestBaseUrl(rest);
            h->hitbtc()->setWebSocketUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("POLONIEX")) {
            auto *api = new polo::PoloniexApiClient(log);
            auto *h = new polo::PoloniexPriceHistoryHandler(log, api, feedName, catalogue);
            h->poloniex()->setRestBaseUrl(rest);
            h->poloniex()->setWebSocketUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("HUOBI")) {
            auto *api = new huobi::HuobiApiClient(log);
            auto *h = new huobi::HuobiPriceHistoryHandler(log, api, feedName, catalogue);
            h->huobi()->setWebSocketUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("BITSTAMP")) {
            auto *api = new bstamp::BitstampApiClient(log);
            pointPusherAt(api, webSocket);
            auto *h = new bstamp::BitstampPriceHistoryHandler(log, api, feedName, catalogue);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("WEX")) {
            auto *api = new wex::WexPusherClient(log);
            pointPusherAt(api, webSocket);
            auto *h = new wex::WexPriceHistoryHandler(log, api, feedName, catalogue);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        } else if (feedName == QLatin1String("GDAX")) {
            auto *api = new gdax::Client(log);
            api->setRestBaseUrl(rest);
            auto *h = new gdax::GdaxPriceHistoryHandler(log, api, feedName, catalogue);
            h->webSocketFeed()->setUrl(webSocket);
            client.reset(api);
            handler.reset(h);
            cryptowatch = h->cryptowatch();
        }
        QVERIFY2(handler, qPrintable(feedName));
        cryptowatch->setBaseUrl(rest);
    }

    static void pointPusherAt(bstamp::PusherTradeClient *pusherClient, const QUrl &url)
    {
        pusherClient->pusher()->setScheme(url.scheme());
        pusherClient->pusher()->setHost(url.host());
        pusherClient->pusher()->setPort(url.port());
        pusherClient->setCluster(QString());
    }

    LoopbackWebSocketServer *stream() const { return exchange.webSocket(streamName); }

    // The price the exchange subscribed the symbol under shares the symbol's walk.
    double walkPrice() { return cents(exchange.walk().priceAt(symbol, clock.currentMSecsSinceEpoch())); }

    // A live trade of this moment, once the chart shows it; its price, or -1.
    double trade()
    {
        clock.advance(1500);
        const double price = walkPrice();
        exchange.tick();
        const bool shown = waitFor([&] { return !chart->samples().isEmpty() && chart->samples().close.constLast() == price; }, 100);
        return shown ? price : -1;
    }

    QSharedPointer<FakeSymbolRecordProvider> catalogue;
    QSharedPointer<kestal::Log> log;
    QString feedName;
    QString streamName;
    QString symbol;
    std::unique_ptr<QObject> client;
    std::unique_ptr<cxdata::IPriceHistoryHandler> handler;
    cxdata::marketdata::PriceHistoryMediator mediator;
    std::unique_ptr<CandleStream> chart;
};

} // namespace

Q_DECLARE_METATYPE(FakeSymbolRecordProvider::Source)

class tst_simulatedexchanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartLoadsAndFollowsTrades_data();
    void chartLoadsAndFollowsTrades();
    void followsPricesAfterTheSocketDrops_data();
    void followsPricesAfterTheSocketDrops();
    void quotesFollowTickers_data();
    void quotesFollowTickers();
    void survivesMalformedFrames_data();
    void survivesMalformedFrames();
    void poloniexMinuteBarsFromTradeHistory();
    void historyFailureIsReportedAndTheNextLoadWorks_data();
    void historyFailureIsReportedAndTheNextLoadWorks();

private:
    void addFeedColumns();
};

void tst_simulatedexchanges::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_simulatedexchanges::addFeedColumns()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<Source>("source");
    // Where the history comes from; empty for Huobi, which answers history on its socket.
    QTest::addColumn<QString>("historyPath");
}

void tst_simulatedexchanges::chartLoadsAndFollowsTrades_data()
{
    addFeedColumns();
    QTest::newRow("Bitfinex") << "BITFINEX" << "bitfinex" << "tBTCUSD" << Source{"BITFINEX", "Bitfinex", "tBTCUSD"}
                              << "/candles/trade:1h:tBTCUSD/hist";
    QTest::newRow("Ethfinex") << "ETHFINEX" << "ethfinex" << "tETHUSD" << Source{"ETHFINEX", "Ethfinex", "tETHUSD"}
                              << "/candles/trade:1h:tETHUSD/hist";
    QTest::newRow("Binance") << "BINANCE" << "binance" << "BTCUSDT" << Source{"BINANCE", "Binance", "BTCUSDT"}
                             << "/api/v1/klines";
    QTest::newRow("OKEx") << "OKEX" << "okex" << "btc_usdt" << Source{"OKEX", "OKEx", "btc_usdt"} << "/api/v1/kline.do";
    QTest::newRow("HitBTC") << "HITBTC" << "hitbtc" << "BTCUSD" << Source{"HITBTC", "HitBTC", "BTCUSD"}
                            << "/api/2/public/candles/BTCUSD";
    QTest::newRow("Poloniex") << "POLONIEX" << "poloniex" << "USDT_BTC" << Source{"POLONIEX", "Poloniex", "USDT_BTC"}
                              << "/public";
    QTest::newRow("Huobi") << "HUOBI" << "huobi" << "btcusdt" << Source{"HUOBI", "Huobi", "btcusdt"} << QString();
    // Pusher exchanges take their history from Cryptowatch, whose pair shares the walk.
    QTest::newRow("Bitstamp") << "BITSTAMP" << "bitstamp" << "btcusd" << Source{"CRYPTOWATCH", "bitstamp", "btcusd"}
                              << "/markets/bitstamp/btcusd/ohlc";
    QTest::newRow("WEX") << "WEX" << "wex" << "btc_usd" << Source{"CRYPTOWATCH", "wex", "btcusd"}
                         << "/markets/wex/btcusd/ohlc";
}

void tst_simulatedexchanges::chartLoadsAndFollowsTrades()
{
    QFETCH(QString, feed);
    QFETCH(QString, stream);
    QFETCH(QString, symbol);
    QFETCH(Source, source);
    QFETCH(QString, historyPath);
    Rig rig(feed, stream, symbol, source);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);

    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    QCOMPARE(subscribed.constFirst().at(0).toString(), stream);
    if (!historyPath.isEmpty())
        QVERIFY(rig.exchange.http()->requestCount(historyPath) >= 1);
    else
        QVERIFY(rig.exchange.http()->requests().isEmpty());

    const TACandles bars = rig.chart->samples();
    QVERIFY2(bars.size() >= 40, qPrintable(QString::number(bars.size())));
    QCOMPARE(bars.timestamp.constLast(), double(kHour * 1000));
    // A whole hour of the walk, as the exchange's candles (or finer ones) built it.
    const simulator::Candle earlier = rig.exchange.walk().candle(symbol, kHour - 3600, 3600, kNow * 1000);
    QCOMPARE(bars.open.at(bars.size() - 2), earlier.open);
    QCOMPARE(bars.close.at(bars.size() - 2), earlier.close);
    QCOMPARE(bars.high.at(bars.size() - 2), earlier.high);
    QCOMPARE(bars.low.at(bars.size() - 2), earlier.low);

    // Live trades move the last bar to the walk's price of their moment; the bar count stays.
    for (int i = 0; i < 2; ++i) {
        const double price = rig.trade();
        QVERIFY2(price > 0, qPrintable(QStringLiteral("trade %1 not shown; last close %2, walk %3")
                                           .arg(i).arg(rig.chart->samples().close.constLast()).arg(rig.walkPrice())));
        QCOMPARE(rig.chart->samples().size(), bars.size());
        QVERIFY(rig.chart->samples().high.constLast() >= price);
        QVERIFY(rig.chart->samples().low.constLast() <= price);
    }
    if (historyPath.isEmpty()) {
        // The history went over the socket, and came back compressed like everything else.
        bool asked = false;
        for (const QString &frame : rig.stream()->textFrames(0))
            asked = asked || frame.contains(QLatin1String("\"req\""));
        QVERIFY(asked);
    }
}

void tst_simulatedexchanges::followsPricesAfterTheSocketDrops_data()
{
    addFeedColumns();
    // One per family of stream clients: a shared socket, a socket per symbol, Pusher, and gzip.
    QTest::newRow("Bitfinex") << "BITFINEX" << "bitfinex" << "tBTCUSD" << Source{"BITFINEX", "Bitfinex", "tBTCUSD"}
                              << "/candles/trade:1h:tBTCUSD/hist";
    QTest::newRow("Binance") << "BINANCE" << "binance" << "BTCUSDT" << Source{"BINANCE", "Binance", "BTCUSDT"}
                             << "/api/v1/klines";
    QTest::newRow("Bitstamp") << "BITSTAMP" << "bitstamp" << "btcusd" << Source{"CRYPTOWATCH", "bitstamp", "btcusd"}
                              << "/markets/bitstamp/btcusd/ohlc";
    QTest::newRow("Huobi") << "HUOBI" << "huobi" << "btcusdt" << Source{"HUOBI", "Huobi", "btcusdt"} << QString();
}

void tst_simulatedexchanges::followsPricesAfterTheSocketDrops()
{
    QFETCH(QString, feed);
    QFETCH(QString, stream);
    QFETCH(QString, symbol);
    QFETCH(Source, source);
    Rig rig(feed, stream, symbol, source);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    QVERIFY(rig.trade() > 0);

    subscribed.clear();
    QVERIFY(rig.exchange.dropSockets(stream));
    // The client connects again by itself and subscribes anew; prices follow again.
    QVERIFY(rig.waitFor([&] {
        return rig.stream()->connectionCount() >= 2 && !subscribed.isEmpty() && !rig.chart->samples().isEmpty();
    }, 1200));
    QVERIFY(rig.trade() > 0);
}

void tst_simulatedexchanges::quotesFollowTickers_data()
{
    addFeedColumns();
    // The exchanges whose quotes come from a ticker channel of their own.
    QTest::newRow("Bitfinex") << "BITFINEX" << "bitfinex" << "tBTCUSD" << Source{"BITFINEX", "Bitfinex", "tBTCUSD"}
                              << QString();
    QTest::newRow("OKEx") << "OKEX" << "okex" << "btc_usdt" << Source{"OKEX", "OKEx", "btc_usdt"} << QString();
    QTest::newRow("HitBTC") << "HITBTC" << "hitbtc" << "BTCUSD" << Source{"HITBTC", "HitBTC", "BTCUSD"} << QString();
    QTest::newRow("Poloniex") << "POLONIEX" << "poloniex" << "USDT_BTC" << Source{"POLONIEX", "Poloniex", "USDT_BTC"}
                              << QString();
    QTest::newRow("Huobi") << "HUOBI" << "huobi" << "btcusdt" << Source{"HUOBI", "Huobi", "btcusdt"} << QString();
}

void tst_simulatedexchanges::quotesFollowTickers()
{
    using namespace cxdata::marketdata;
    QFETCH(QString, feed);
    QFETCH(QString, stream);
    QFETCH(QString, symbol);
    QFETCH(Source, source);
    Rig rig(feed, stream, symbol, source);
    // Quotes only: the chart's trades would not tell the ticker's work apart.
    rig.chart.reset();
    QSignalSpy quotes(&rig.mediator, &PriceHistoryMediator::quoteUpdated);
    rig.mediator.subscribeQuotes(fx::DataFeed(feed), symbol, rig.mediator.createRequestId());

    // The exchange's bid and ask lie a cent either side of the walk's price of the moment of
    // its ticker; a tick at every step, the first ones before the channel is open.
    QSet<QPair<double, double>> sent;
    QSet<QPair<double, double>> seen;
    const bool quoted = rig.waitFor([&] {
        const double price = rig.walkPrice();
        sent.insert(qMakePair(cents(price - 0.01), cents(price + 0.01)));
        rig.exchange.tick();
        for (const QList<QVariant> &signal : qAsConst(quotes)) {
            const QuoteUpdate quote = signal.at(1).value<QuoteUpdate>();
            const QPair<double, double> bidAsk(quote.value(QuoteField::Bid).toDouble(), quote.value(QuoteField::Ask).toDouble());
            if (quote.symbol == symbol && sent.contains(bidAsk))
                seen.insert(bidAsk);
        }
        return seen.size() >= 2;
    }, 200, 700);
    QVERIFY2(quoted, qPrintable(QStringLiteral("%1 quotes, %2 of them as sent").arg(quotes.size()).arg(seen.size())));
}

void tst_simulatedexchanges::survivesMalformedFrames_data()
{
    addFeedColumns();
    // The shapes the GDAX tests do not reach: compressed garbage, and Pusher data texts.
    QTest::newRow("Huobi") << "HUOBI" << "huobi" << "btcusdt" << Source{"HUOBI", "Huobi", "btcusdt"} << QString();
    QTest::newRow("Bitstamp") << "BITSTAMP" << "bitstamp" << "btcusd" << Source{"CRYPTOWATCH", "bitstamp", "btcusd"}
                              << "/markets/bitstamp/btcusd/ohlc";
    QTest::newRow("WEX") << "WEX" << "wex" << "btc_usd" << Source{"CRYPTOWATCH", "wex", "btcusd"}
                         << "/markets/wex/btcusd/ohlc";
}

void tst_simulatedexchanges::survivesMalformedFrames()
{
    QFETCH(QString, feed);
    QFETCH(QString, stream);
    QFETCH(QString, symbol);
    QFETCH(Source, source);
    Rig rig(feed, stream, symbol, source);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    const double before = rig.trade();
    QVERIFY(before > 0);
    const int count = rig.chart->samples().size();

    QVERIFY(rig.exchange.sendMalformed(stream));
    rig.waitFor([] { return false; }, 10);
    QCOMPARE(rig.chart->samples().size(), count);
    QCOMPARE(rig.chart->samples().close.constLast(), before);
    QCOMPARE(rig.stream()->connectionCount(), 1);
    QVERIFY(rig.trade() > 0);
}

void tst_simulatedexchanges::poloniexMinuteBarsFromTradeHistory()
{
    // Poloniex has no minute candles: its minute bars are built from the trade history.
    const QString symbol = QStringLiteral("USDT_BTC");
    Rig rig(QStringLiteral("POLONIEX"), QStringLiteral("poloniex"), symbol, Source{"POLONIEX", "Poloniex", symbol},
            QStringLiteral("m1"));
    QVERIFY(rig.waitFor([&] { return rig.chart->samples().size() >= 40; }));
    QVERIFY(rig.exchange.http()->lastRequest().query.queryItemValue(QStringLiteral("command"))
            == QLatin1String("returnTradeHistory"));
    const TACandles bars = rig.chart->samples();
    const qint64 minute = kNow / 60 * 60;
    QCOMPARE(bars.timestamp.constLast(), double(minute * 1000));
    for (int back = 1; back <= 3; ++back) {
        const simulator::Candle candle = rig.exchange.walk().candle(symbol, minute - back * 60, 60, kNow * 1000);
        const int i = bars.size() - 1 - back;
        QCOMPARE(bars.timestamp.at(i), double(candle.start * 1000));
        QCOMPARE(bars.open.at(i), candle.open);
        QCOMPARE(bars.close.at(i), candle.close);
        QCOMPARE(bars.high.at(i), candle.high);
        QCOMPARE(bars.low.at(i), candle.low);
    }
    QVERIFY(rig.trade() > 0);
}

void tst_simulatedexchanges::historyFailureIsReportedAndTheNextLoadWorks_data()
{
    addFeedColumns();
    QTest::newRow("GDAX") << "GDAX" << "gdax" << "BTC-USD" << Source{"GDAX", "gdax", "BTC-USD"}
                          << "/products/BTC-USD/candles";
    QTest::newRow("Bitfinex") << "BITFINEX" << "bitfinex" << "tBTCUSD" << Source{"BITFINEX", "Bitfinex", "tBTCUSD"}
                              << "/candles/trade:1h:tBTCUSD/hist";
    QTest::newRow("Binance") << "BINANCE" << "binance" << "BTCUSDT" << Source{"BINANCE", "Binance", "BTCUSDT"}
                             << "/api/v1/klines";
}

void tst_simulatedexchanges::historyFailureIsReportedAndTheNextLoadWorks()
{
    QFETCH(QString, feed);
    QFETCH(QString, stream);
    QFETCH(QString, symbol);
    QFETCH(Source, source);
    QFETCH(QString, historyPath);
    // Queued before the chart's request leaves, which takes event-loop turns.
    auto rig = std::make_unique<Rig>(feed, stream, symbol, source);
    QSignalSpy failed(&rig->mediator, &cxdata::marketdata::PriceHistoryMediator::requestFailed);
    rig->exchange.http()->enqueueResponse(
        historyPath, LoopbackHttpServer::Response::json("{\"message\":\"Internal Server Error\"}", 500), 1);

    QVERIFY(rig->waitFor([&] { return !failed.isEmpty(); }));
    QVERIFY(!failed.constFirst().at(1).toString().isEmpty());
    QVERIFY(rig->chart->samples().isEmpty());
    QCOMPARE(rig->exchange.http()->requestCount(historyPath), 1);

    // The next load (another interval) is answered.
    rig->chart->setInterval(QStringLiteral("m15"));
    QVERIFY(rig->waitFor([&] { return !rig->chart->samples().isEmpty(); }));
    QVERIFY(rig->chart->samples().size() >= 40);
}

QTEST_GUILESS_MAIN(tst_simulatedexchanges)
#include "tst_simulatedexchanges.moc"
