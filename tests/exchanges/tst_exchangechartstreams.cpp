// End to end inside the suite, one row per feed: a chart's candle stream of BTC in dollars at
// H1 over the price-history mediator and the feed's real handler, against loopback services
// speaking each exchange's protocol (Pusher for Bitstamp and WEX, Bitfinex's stream and REST
// candles for Bitfinex and Ethfinex, Binance's trade stream and klines, Cryptowatch where the
// catalogue names it) on a driven clock. The stream loads its bars and follows live trades
// into its last bar. OKEx, HitBTC, Poloniex and Huobi load from Cryptowatch here (their own
// downloaders have tests of their own) and their trades enter where their client hands
// them on.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/log.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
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
#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "exchanges/clients/common/feedpolicy.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/pusher/pusher.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/candleanswers.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/feedtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"
#include "support/workersync.h"

using cxdata::marketdata::DataIntervalType;

namespace {

// Monday 2018-01-15 10:20:30 UTC.
constexpr qint64 kHour = 1516010400;
// Twenty and a half minutes into the bar that opened at kHour. Trades stamped kNow + 1 fall at
// 10:20:31, so they change that bar and do not start a new one.
constexpr qint64 kNow = kHour + 20 * 60 + 30;

// A value that is neither an object nor an array goes through toArray() and comes out as "[]", so
// callers pass only those two kinds.
QString compact(const QJsonValue &value)
{
    return value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                            : QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

// The loopback services and one feed's client and handler on them. trade() delivers one live
// trade through the feed's own path and its next batch.
struct FeedRig
{
    // Declared first, so the clock exists before the servers, the client and the handler, and goes
    // after them.
    DrivenClock clock{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    QSharedPointer<FakeSymbolRecordProvider> catalogue{new FakeSymbolRecordProvider};
    std::unique_ptr<QObject> client;
    std::unique_ptr<cxdata::IPriceHistoryHandler> handler;
    // False means that send failed, and then nothing is flushed. The channel feeds emit directly
    // and return true.
    std::function<bool(double price, double amount)> trade;
    // One trade frame into the feed's worker without its batch going out; flush() sends the
    // batch. Not set for feeds whose trades enter after the client's framing.
    std::function<bool(double price, double amount)> send;
    void flush() { clock.advance(cxfeed::family::FlushIntervalMs); }

    // The event name also picks the payload that send builds. The addresses must point at loopback
    // before a chart subscribes, since the price subscription opens the stream.
    void pusherFeed(const QString &feed, const QString &symbol, const QString &channel, const QString &event)
    {
        // Pusher carries data as a string that itself holds JSON, so the inner object is
        // serialised first and then quoted inside the outer one.
        const QString handshake = compact(QJsonObject{
            {"event", "pusher:connection_established"},
            {"data", compact(QJsonObject{{"socket_id", "1.2"}, {"activity_timeout", 120}})}});
        stream.setOnConnectScript({LoopbackWebSocketServer::Frame::textFrame(handshake)});
        rest.setRoute("/markets/x/btcusd/ohlc", candleanswers::cryptowatchOhlc);
        // "x" and "btcusd" are also the two parts of the path routed above. If one changes the
        // other must follow, or the history request finds no route.
        catalogue->addRecord(feed, symbol, {{"CRYPTOWATCH", "x", "btcusd"}});

        bstamp::PusherTradeClient *pusherClient = nullptr;
        if (feed == QLatin1String("WEX")) {
            auto *wexClient = new wex::WexPusherClient({});
            handler = std::make_unique<wex::WexPriceHistoryHandler>(QSharedPointer<kestal::Log>(), wexClient, feed, catalogue);
            pusherClient = wexClient;
        } else {
            auto *bitstampClient = new bstamp::BitstampApiClient({});
            handler = std::make_unique<bstamp::BitstampPriceHistoryHandler>(QSharedPointer<kestal::Log>(), bitstampClient,
                                                                            feed, catalogue);
            pusherClient = bitstampClient;
        }
        client.reset(pusherClient);
        pusherClient->pusher()->setScheme("ws");
        pusherClient->pusher()->setHost("127.0.0.1");
        pusherClient->pusher()->setPort(stream.port());
        pusherClient->setCluster(QString());
        // The handler is held by its interface, so this cast is unchecked. It holds because both
        // branches above make a handler derived from PusherPriceHistoryHandler, and a further
        // branch must do the same.
        static_cast<bstamp::PusherPriceHistoryHandler *>(handler.get())->cryptowatch()->setBaseUrl(rest.url(QString()).toString());

        send = [this, pusherClient, channel, event](double price, double amount) {
            // For 250.5 and 0.25, "trades" gives [["buy","250.5","0.25"]] with no time in it; the
            // other event gives an object with plain numbers and the time in seconds as a string.
            // QString::number keeps six significant digits, so a longer price would arrive rounded
            // in the array form.
            const QString data = event == QLatin1String("trades")
                ? compact(QJsonArray{QJsonValue(QJsonArray{"buy", QString::number(price), QString::number(amount)})})
                : compact(QJsonObject{{"price", price}, {"amount", amount}, {"timestamp", QString::number(kNow + 1)}});
            // The spy has to exist before the frame leaves, or a quick delivery would go
            // uncounted. It is new for each call, so one frame means a count of 1. Syncing the
            // worker afterwards lets it take the trade in before send returns; the chain stops at
            // the first step that fails.
            QSignalSpy forwarded(pusherClient, &bstamp::PusherTradeClient::lastTradeEvent2);
            return stream.sendText(compact(QJsonObject{{"event", event}, {"channel", channel}, {"data", data}}))
                && QTest::qWaitFor([&] { return forwarded.count() == 1; }, 5000) && syncWorkerOf(pusherClient);
        };
        trade = sendAndFlush();
    }

    void bitfinexFeed(const QString &feed)
    {
        // The test checks the 1h route for its hourly chart. The 1m route gives the same answer,
        // so a request for minute candles is served too.
        for (const char *code : {"1h", "1m"})
            rest.setRoute(QStringLiteral("/v2/candles/trade:%1:tBTCUSD/hist").arg(QLatin1String(code)),
                          candleanswers::bitfinexCandles);
        // The feed is named as its own history source, so its bars come from the candle routes
        // above and not from Cryptowatch.
        catalogue->addRecord(feed, "tBTCUSD", {{feed, feed, "tBTCUSD"}});
        // The stream confirms every subscription with its channel id.
        QObject::connect(&stream, &LoopbackWebSocketServer::frameReceived, &stream,
                         [this](int connection, const QByteArray &payload) {
            // A payload that is not a JSON object parses to an empty one, has no event and is
            // ignored.
            const QJsonObject request = QJsonDocument::fromJson(payload).object();
            if (request.value("event").toString() != QLatin1String("subscribe"))
                return;
            const QString channel = request.value("channel").toString();
            // The reply goes only to the connection that asked. Trades get channel 17, the id that
            // send puts at the head of its frames, so the two numbers must change together; any
            // other channel gets 18.
            stream.sendText(compact(QJsonObject{{"event", "subscribed"}, {"channel", channel},
                                                {"chanId", channel == QLatin1String("trades") ? 17 : 18},
                                                {"symbol", "tBTCUSD"}, {"pair", "BTCUSD"}}), connection);
        });
        auto *bitfinexClient = new bfnx::BitfinexApiClient(
            {}, {rest.url("/v2").toString(), stream.url("/ws/2").toString(), feed});
        client.reset(bitfinexClient);
        handler = std::make_unique<bfnx::BitfinexPriceHistoryHandler>(QSharedPointer<kestal::Log>(), bitfinexClient, feed,
                                                                      catalogue);
        send = [this, bitfinexClient](double price, double amount) {
            // Static, so the ids keep rising across the rows of both Bitfinex and Ethfinex: the
            // first trade of a run is 101, the next 102, and none repeats.
            static qint64 id = 100;
            // The amount comes before the price, the reverse of send's own arguments: 250.5 and
            // 0.25 give [17,"te",[101,1516011631000,0.25,250.5]]. The time is in milliseconds,
            // which a double still holds exactly.
            const QString frame = compact(QJsonArray{17, "te", QJsonArray{double(++id), double((kNow + 1) * 1000), amount, price}});
            return feedtest::deliver(stream, bitfinexClient->webSocketFeed(), frame.toUtf8());
        };
        trade = sendAndFlush();
    }

    void binanceFeed()
    {
        rest.setRoute("/api/v1/klines", candleanswers::binanceKlines);
        catalogue->addRecord("BINANCE", "BTCUSDT", {{"BINANCE", "Binance", "BTCUSDT"}});
        auto *binanceClient = new bncq::BinanceApiClient({});
        // The two addresses are set in two places: REST on the client here, the stream on the
        // object that the handler gives out, so only once the handler is made.
        binanceClient->setRestBaseUrl(rest.url(QString()).toString());
        client.reset(binanceClient);
        auto *binanceHandler = new bncq::BinancePriceHistoryHandler({}, binanceClient, "BINANCE", catalogue);
        handler.reset(binanceHandler);
        binanceHandler->binance()->setUrl(stream.url(QString()));
        send = [this, binanceHandler](double price, double amount) {
            const QJsonObject message{{"e", "aggTrade"}, {"E", double((kNow + 1) * 1000)}, {"s", "BTCUSDT"},
                                      {"p", QString::number(price)}, {"q", QString::number(amount)},
                                      {"T", double((kNow + 1) * 1000)}};
            return feedtest::deliver(stream, binanceHandler->binance(), compact(message).toUtf8());
        };
        trade = sendAndFlush();
    }

    // A feed of the trades/ticker channel family with its history from Cryptowatch. Its live
    // trades enter where its client hands them over, after the client's own framing (which
    // the client tests cover).
    template<typename Handler, typename ApiClient, typename Facade>
    void channelFeed(const QString &feed, const QString &symbol, Facade *(Handler::*facade)() const,
                     const std::function<void(Facade *, double, double)> &emitTrade)
    {
        rest.setRoute("/markets/x/btcusd/ohlc", candleanswers::cryptowatchOhlc);
        catalogue->addRecord(feed, symbol, {{"CRYPTOWATCH", "x", "btcusd"}});
        auto *apiClient = new ApiClient({});
        client.reset(apiClient);
        auto *channelHandler = new Handler({}, apiClient, feed, catalogue);
        handler.reset(channelHandler);
        // The accessor has a different name in each handler, such as okex() or hitbtc(), so it
        // comes in as a member pointer.
        Facade *facadeObject = (channelHandler->*facade)();
        facadeObject->setWebSocketUrl(stream.url(QStringLiteral("/")));
        channelHandler->cryptowatch()->setBaseUrl(rest.url(QString()).toString());
        // The signal is emitted straight from the facade, so there is no batch to flush and
        // nothing to wait for. send stays empty, and calling an empty std::function throws, so
        // these feeds cannot join the batch test.
        trade = [facadeObject, emitTrade](double price, double amount) {
            emitTrade(facadeObject, price, amount);
            return true;
        };
    }

    std::function<bool(double, double)> sendAndFlush()
    {
        // Captures the rig and not send, so send is looked up when the trade is made. A rig can be
        // neither copied nor moved, which keeps the captured pointer good for its lifetime.
        return [this](double price, double amount) {
            if (!send(price, amount))
                return false;
            flush();
            return true;
        };
    }

    ~FeedRig()
    {
        // The handler goes before the client it was lent.
        handler.reset();
        // The clock and the servers are members and are destroyed only after this body, so the
        // handler and the client can still use them while they shut down.
        client.reset();
    }
};

// The feed's client and handler on the rig's loopback services.
void setUpFeed(FeedRig &rig, const QString &feed, const QString &symbol)
{
    // A name that matches no branch ends in bitfinexFeed, so a feed with another protocol needs a
    // branch of its own. The Binance and Bitfinex set-ups do not take the symbol: they have
    // BTCUSDT and tBTCUSD built in, and the test rows must use the same strings.
    if (feed == QLatin1String("BITSTAMP"))
        rig.pusherFeed(feed, symbol, "live_trades", "trade");
    else if (feed == QLatin1String("WEX"))
        rig.pusherFeed(feed, symbol, "btc_usd.trades", "trades");
    else if (feed == QLatin1String("BINANCE"))
        rig.binanceFeed();
    // The channel feeds' handlers take the trades as the client hands a worker's batch on.
    else if (feed == QLatin1String("OKEX"))
        rig.channelFeed<okex::OkexPriceHistoryHandler, okex::OkexApiClient, okex::OkexQt>(
            feed, symbol, &okex::OkexPriceHistoryHandler::okex, [symbol](okex::OkexQt *okexQt, double price, double amount) {
                // The symbol is the one in the catalogue record, and the time is kNow + 1 in
                // milliseconds, so the trade falls in the open bar.
                emit okexQt->tradeEvents(QVector<okex::TradeEvent>{okex::TradeEvent{symbol, price, amount, (kNow + 1) * 1000, amount}});
            });
    else if (feed == QLatin1String("HITBTC"))
        rig.channelFeed<hitb::HitBtcPriceHistoryHandler, hitb::HitBtcApiClient, hitb::HitBtcQt>(
            feed, symbol, &hitb::HitBtcPriceHistoryHandler::hitbtc, [symbol](hitb::HitBtcQt *hitbtc, double price, double amount) {
                emit hitbtc->tradeEvents(QVector<hitb::TradeEvent>{hitb::TradeEvent{symbol, price, amount, (kNow + 1) * 1000, amount}});
            });
    else if (feed == QLatin1String("POLONIEX"))
        rig.channelFeed<polo::PoloniexPriceHistoryHandler, polo::PoloniexApiClient, polo::PoloniexQt>(
            feed, symbol, &polo::PoloniexPriceHistoryHandler::poloniex, [symbol](polo::PoloniexQt *poloniex, double price, double amount) {
                emit poloniex->tradeEvents(QVector<polo::TradeEvent>{polo::TradeEvent{symbol, price, amount, (kNow + 1) * 1000, amount}});
            });
    else if (feed == QLatin1String("HUOBI"))
        rig.channelFeed<huobi::HuobiPriceHistoryHandler, huobi::HuobiApiClient, huobi::HuobiQt>(
            feed, symbol, &huobi::HuobiPriceHistoryHandler::huobi, [symbol](huobi::HuobiQt *huobiQt, double price, double amount) {
                emit huobiQt->tradeEvents(QVector<huobi::TradeEvent>{huobi::TradeEvent{symbol, price, amount, (kNow + 1) * 1000, amount}});
            });
    else
        rig.bitfinexFeed(feed);
}

// An hourly chart of the symbol on the rig's feed, through a mediator of its own.
struct ChartRig
{
    ChartRig(FeedRig &rig, const QString &feed, const QString &symbol)
    {
        // The mediator gets a raw pointer to a handler the rig still owns, so a test declares the
        // rig first and the chart goes before it. The handler is registered before the catalogue
        // announces the feed, and side and interval are set before the symbol, so they are in
        // place once the chart knows what to show.
        mediator.registerHandler(rig.handler.get(), fx::DataFeed(feed));
        rig.catalogue->announce({feed});
        chart.setBidAskSide(QuotationSide::Last);
        chart.setInterval(QStringLiteral("H1"));
        chart.setChartSymbol(fx::ChartSymbol(symbol, fx::DataFeed(feed)));
    }

    // Until the history is in (the reconnects wait on the driven clock).
    bool waitLoaded(FeedRig &rig)
    {
        // Socket traffic runs in real time through the event loop, while the feed's timers wait on
        // the driven clock. Each round therefore runs the due timers and then looks for bars;
        // after 10 s of real time it gives up with false.
        return QTest::qWaitFor([&] {
            rig.clock.runDue();
            return !chart.samples().isEmpty();
        }, 10000);
    }

    cxdata::marketdata::PriceHistoryMediator mediator;
    // Declared after the mediator it points to, so it is destroyed first. The function gives the
    // number of bars by interval unit: 48 for hours, which is the upper bound the test checks, and
    // 0 for other units.
    CandleStream chart{&mediator, [](DataIntervalType unit) { return unit == DataIntervalType::Hour ? 48 : 0; }};
};

} // namespace

class tst_exchangechartstreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartLoadsAndFollowsTrades_data();
    void chartLoadsAndFollowsTrades();
    void framesOfOneBatchReachTheMediatorAsOne_data();
    void framesOfOneBatchReachTheMediatorAsOne();
};

void tst_exchangechartstreams::initTestCase()
{
    // Qt Test runs this once before the first row. Signals queued between threads need their
    // argument types registered by then.
    cxdata::registerMarketDataMetaTypes();
}

void tst_exchangechartstreams::chartLoadsAndFollowsTrades_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");
    // The route that must have been requested, which shows where the bars came from: Cryptowatch
    // for six feeds, their own candles for Bitfinex, Ethfinex and Binance.
    QTest::addColumn<QString>("historyPath");
    QTest::newRow("BITSTAMP") << "BITSTAMP" << "btcusd" << "/markets/x/btcusd/ohlc";
    QTest::newRow("WEX") << "WEX" << "btc_usd" << "/markets/x/btcusd/ohlc";
    QTest::newRow("BITFINEX") << "BITFINEX" << "tBTCUSD" << "/v2/candles/trade:1h:tBTCUSD/hist";
    QTest::newRow("ETHFINEX") << "ETHFINEX" << "tBTCUSD" << "/v2/candles/trade:1h:tBTCUSD/hist";
    QTest::newRow("BINANCE") << "BINANCE" << "BTCUSDT" << "/api/v1/klines";
    QTest::newRow("OKEX") << "OKEX" << "btc_usdt" << "/markets/x/btcusd/ohlc";
    QTest::newRow("HITBTC") << "HITBTC" << "BTCUSD" << "/markets/x/btcusd/ohlc";
    QTest::newRow("POLONIEX") << "POLONIEX" << "USDT_BTC" << "/markets/x/btcusd/ohlc";
    QTest::newRow("HUOBI") << "HUOBI" << "btcusdt" << "/markets/x/btcusd/ohlc";
}

void tst_exchangechartstreams::chartLoadsAndFollowsTrades()
{
    QFETCH(QString, feed);
    QFETCH(QString, symbol);
    QFETCH(QString, historyPath);

    FeedRig rig;
    setUpFeed(rig, feed, symbol);
    ChartRig charted(rig, feed, symbol);
    CandleStream &chart = charted.chart;

    // The price subscription opens the feed's stream; the feed becomes ready and the chart asks.
    QVERIFY(charted.waitLoaded(rig));
    // Loading the history caused neither a reconnect nor a second socket.
    QCOMPARE(rig.stream.connectionCount(), 1);
    QVERIFY(rig.rest.requestCount(historyPath) >= 1);

    const TACandles bars = chart.samples();
    QVERIFY(bars.size() >= 40);
    QVERIFY(bars.size() <= 48);
    // The last bar is the unfinished hour, stamped with its opening at 10:00 in milliseconds and
    // not with the current time.
    QCOMPARE(bars.timestamp.constLast(), double(kHour * 1000));
    // Steps of exactly one hour rule out gaps, duplicates and bars out of order.
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(bars.timestamp.at(i) - bars.timestamp.at(i - 1), 3600000.0);
    const int count = bars.size();

    // The price may arrive through the event loop, so the first check polls and the later ones
    // compare at once. The bar count stays the same. Close and high are both 250.5, so the loaded
    // high was not above that.
    QVERIFY(rig.trade(250.5, 0.25));
    QTRY_COMPARE(chart.currentPrice(), 250.5);
    QCOMPARE(chart.samples().size(), count);
    QCOMPARE(chart.samples().close.constLast(), 250.5);
    QCOMPARE(chart.samples().high.constLast(), 250.5);

    // A lower price moves the close to 249.0 but leaves the high at 250.5: the trade is merged
    // into the bar and does not replace it.
    QVERIFY(rig.trade(249.0, 0.5));
    QTRY_COMPARE(chart.samples().close.constLast(), 249.0);
    QCOMPARE(chart.samples().high.constLast(), 250.5);
    QCOMPARE(chart.samples().timestamp.constLast(), double(kHour * 1000));
}

void tst_exchangechartstreams::framesOfOneBatchReachTheMediatorAsOne_data()
{
    // Rows here need a feed whose set-up assigns send. Ethfinex would qualify too, but it takes
    // the same path as Bitfinex.
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("BITSTAMP") << "BITSTAMP" << "btcusd";
    QTest::newRow("WEX") << "WEX" << "btc_usd";
    QTest::newRow("BITFINEX") << "BITFINEX" << "tBTCUSD";
    QTest::newRow("BINANCE") << "BINANCE" << "BTCUSDT";
}

void tst_exchangechartstreams::framesOfOneBatchReachTheMediatorAsOne()
{
    QFETCH(QString, feed);
    QFETCH(QString, symbol);

    FeedRig rig;
    setUpFeed(rig, feed, symbol);
    ChartRig charted(rig, feed, symbol);
    CandleStream &chart = charted.chart;
    QVERIFY(charted.waitLoaded(rig));

    // Connected after the load, so earlier updates are not counted. Each entry is the size of one
    // delivery, which lets the test check both how many there were and how large.
    QList<int> batches;
    QObject::connect(&charted.mediator, &cxdata::IPriceHistoryMediator::pricesUpdated,
                     [&](const fx::DataFeed &, const QVector<cxdata::marketdata::PriceUpdate> &prices) {
                         batches.append(prices.size());
                     });
    // Five frames within one 250 ms batch of the worker: one delivery of five prices.
    for (int i = 0; i < 5; ++i)
        QVERIFY(rig.send(250.0 + i, 0.25));
    // Each send has waited for the worker, yet nothing is out, because the clock that drives the
    // flush has not moved.
    QVERIFY(batches.isEmpty());
    rig.flush();
    // One entry of 5 rules out five deliveries of one price. The close is the price of the last
    // frame, 250.0 + 4 = 254.0, so the order within the batch is kept.
    QTRY_COMPARE(batches, QList<int>{5});
    QTRY_COMPARE(chart.samples().close.constLast(), 254.0);
}

// Sockets and waits need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_exchangechartstreams)
#include "tst_exchangechartstreams.moc"
