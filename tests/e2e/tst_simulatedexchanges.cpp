// The price-history handlers of every exchange beyond GDAX and Gemini against the exchange
// simulator, on a driven clock: a chart loads its bars from the exchange's own history (or
// from Cryptowatch where the exchange has none), live trades move its last bar to the price
// history gives for that moment, and each family of stream clients follows prices again
// after its socket is dropped. Huobi's frames, history answers included, come gzip-compressed
// in binary messages, so its chart only fills when the client inflates them.

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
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
using simtest::kHour;
using simtest::kNow;
using Source = FakeSymbolRecordProvider::Source;

namespace {

// An exchange as the tests chart it: the program's feed name, the simulator's name of its
// socket, the symbol, where the catalogue says its history comes from, and the request path of
// that history (empty for Huobi, which answers history on its socket).
struct ExchangeRow
{
    QString feed;
    QString stream;
    QString symbol;
    Source source;
    QString historyPath;
};

// By the name of the test row.
const QMap<QString, ExchangeRow> &exchanges()
{
    static const QMap<QString, ExchangeRow> table{
        {"GDAX", {"GDAX", "gdax", "BTC-USD", {"GDAX", "gdax", "BTC-USD"}, "/products/BTC-USD/candles"}},
        {"Bitfinex", {"BITFINEX", "bitfinex", "tBTCUSD", {"BITFINEX", "Bitfinex", "tBTCUSD"}, "/candles/trade:1h:tBTCUSD/hist"}},
        {"Ethfinex", {"ETHFINEX", "ethfinex", "tETHUSD", {"ETHFINEX", "Ethfinex", "tETHUSD"}, "/candles/trade:1h:tETHUSD/hist"}},
        {"Binance", {"BINANCE", "binance", "BTCUSDT", {"BINANCE", "Binance", "BTCUSDT"}, "/api/v1/klines"}},
        {"OKEx", {"OKEX", "okex", "btc_usdt", {"OKEX", "OKEx", "btc_usdt"}, "/api/v1/kline.do"}},
        {"HitBTC", {"HITBTC", "hitbtc", "BTCUSD", {"HITBTC", "HitBTC", "BTCUSD"}, "/api/2/public/candles/BTCUSD"}},
        {"Poloniex", {"POLONIEX", "poloniex", "USDT_BTC", {"POLONIEX", "Poloniex", "USDT_BTC"}, "/public"}},
        {"Huobi", {"HUOBI", "huobi", "btcusdt", {"HUOBI", "Huobi", "btcusdt"}, QString()}},
        // Pusher exchanges take their history from Cryptowatch, whose pair shares the walk.
        {"Bitstamp", {"BITSTAMP", "bitstamp", "btcusd", {"CRYPTOWATCH", "bitstamp", "btcusd"}, "/markets/bitstamp/btcusd/ohlc"}},
        {"WEX", {"WEX", "wex", "btc_usd", {"CRYPTOWATCH", "wex", "btcusd"}, "/markets/wex/btcusd/ohlc"}},
    };
    return table;
}

// One exchange as the program wires it: its client and handler, their addresses pointing at
// the simulator, and a chart of its symbol at H1 (or the interval given).
struct Rig : simtest::DrivenExchange
{
    explicit Rig(const ExchangeRow &row, const QString &interval = QStringLiteral("H1"))
        : catalogue(new FakeSymbolRecordProvider)
        , log(QSharedPointer<kestal::Log>::create())
        , feedName(row.feed)
        , streamName(row.stream)
        , symbol(row.symbol)
    {
        catalogue->addRecord(feedName, symbol, {row.source});
        build();
        mediator.registerHandler(handler.get(), fx::DataFeed(feedName));
        catalogue->announce({feedName});
        chart = std::make_unique<CandleStream>(&mediator, [](DataIntervalType) { return 48; });
        chart->setBidAskSide(QuotationSide::Last);
        chart->setInterval(interval);
        chart->setChartSymbol(fx::ChartSymbol(symbol, fx::DataFeed(feedName)));
    }

    ~Rig()
    {
        chart.reset();
        handler.reset();
        client.reset();
        // What the clients hand to deleteLater reads the clock as it goes, and the clock goes next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The exchange's handler over its client, both owned here; returns the handler, whose
    // stream clients the caller points at the simulator.
    template <typename Handler, typename Client>
    Handler *wire(Client *api)
    {
        auto *h = new Handler(log, api, feedName, catalogue);
        client.reset(api);
        handler.reset(h);
        cryptowatch = h->cryptowatch();
        return h;
    }

    void build()
    {
        const QString rest = exchange.httpUrl().toString();
        const QUrl webSocket = exchange.webSocketUrl(streamName);
        if (feedName == QLatin1String("BITFINEX") || feedName == QLatin1String("ETHFINEX")) {
            wire<bfnx::BitfinexPriceHistoryHandler>(
                new bfnx::BitfinexApiClient(log, bfnx::BitfinexApiConfig{rest, webSocket.toString(), feedName}));
        } else if (feedName == QLatin1String("BINANCE")) {
            auto *api = new bncq::BinanceApiClient(log);
            api->setRestBaseUrl(rest);
            wire<bncq::BinancePriceHistoryHandler>(api)->binance()->setUrl(webSocket);
        } else if (feedName == QLatin1String("OKEX")) {
            auto *feed = wire<okex::OkexPriceHistoryHandler>(new okex::OkexApiClient(log))->okex();
            feed->setRestBaseUrl(rest);
            feed->setWebSocketUrl(webSocket);
        } else if (feedName == QLatin1String("HITBTC")) {
            auto *feed = wire<hitb::HitBtcPriceHistoryHandler>(new hitb::HitBtcApiClient(log))->hitbtc();
            feed->setRestBaseUrl(rest);
            feed->setWebSocketUrl(webSocket);
        } else if (feedName == QLatin1String("POLONIEX")) {
            auto *feed = wire<polo::PoloniexPriceHistoryHandler>(new polo::PoloniexApiClient(log))->poloniex();
            feed->setRestBaseUrl(rest);
            feed->setWebSocketUrl(webSocket);
        } else if (feedName == QLatin1String("HUOBI")) {
            wire<huobi::HuobiPriceHistoryHandler>(new huobi::HuobiApiClient(log))->huobi()->setWebSocketUrl(webSocket);
        } else if (feedName == QLatin1String("BITSTAMP")) {
            auto *api = new bstamp::BitstampApiClient(log);
            pointPusherAt(api, webSocket);
            wire<bstamp::BitstampPriceHistoryHandler>(api);
        } else if (feedName == QLatin1String("WEX")) {
            auto *api = new wex::WexPusherClient(log);
            pointPusherAt(api, webSocket);
            wire<wex::WexPriceHistoryHandler>(api);
        } else if (feedName == QLatin1String("GDAX")) {
            auto *api = new gdax::Client(log);
            api->setRestBaseUrl(rest);
            wire<gdax::GdaxPriceHistoryHandler>(api)->webSocketFeed()->setUrl(webSocket);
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

    // The price the exchange subscribed the symbol under shares the symbol's walk; its trades
    // carry it with every digit.
    double walkPrice() { return exchange.walk().priceAt(symbol, clock.currentMSecsSinceEpoch()); }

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
    // Where the history comes from for exchanges without their own.
    cwch::CryptowatchQt *cryptowatch = nullptr;
    cxdata::marketdata::PriceHistoryMediator mediator;
    std::unique_ptr<CandleStream> chart;
};

} // namespace

Q_DECLARE_METATYPE(ExchangeRow)

class tst_simulatedexchanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartLoadsAndFollowsTrades_data();
    void chartLoadsAndFollowsTrades();
    void lowPricesKeepTheirDigits_data();
    void lowPricesKeepTheirDigits();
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
    void addExchangeRows(const QStringList &names);
};

void tst_simulatedexchanges::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_simulatedexchanges::addExchangeRows(const QStringList &names)
{
    QTest::addColumn<ExchangeRow>("row");
    for (const QString &name : names) {
        QVERIFY2(exchanges().contains(name), qPrintable(name));
        QTest::newRow(qPrintable(name)) << exchanges()[name];
    }
}

void tst_simulatedexchanges::chartLoadsAndFollowsTrades_data()
{
    addExchangeRows({"Bitfinex", "Ethfinex", "Binance", "OKEx", "HitBTC", "Poloniex", "Huobi", "Bitstamp", "WEX"});
}

void tst_simulatedexchanges::chartLoadsAndFollowsTrades()
{
    QFETCH(ExchangeRow, row);
    Rig rig(row);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);

    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    QCOMPARE(subscribed.constFirst().at(0).toString(), row.stream);
    if (!row.historyPath.isEmpty())
        QVERIFY(rig.exchange.http()->requestCount(row.historyPath) >= 1);
    else
        QVERIFY(rig.exchange.http()->requests().isEmpty());

    const TACandles bars = rig.chart->samples();
    QVERIFY2(bars.size() >= 40, qPrintable(QString::number(bars.size())));
    QCOMPARE(bars.timestamp.constLast(), double(kHour * 1000));
    // A whole hour of the walk, as the exchange's candles (or finer ones) built it.
    const simulator::Candle earlier = rig.exchange.walk().candle(row.symbol, kHour - 3600, 3600, kNow * 1000);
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
    if (row.historyPath.isEmpty()) {
        // The history went over the socket, and came back compressed like everything else.
        bool asked = false;
        for (const QString &frame : rig.stream()->textFrames(0))
            asked = asked || frame.contains(QLatin1String("\"req\""));
        QVERIFY(asked);
    }
}

void tst_simulatedexchanges::lowPricesKeepTheirDigits_data()
{
    addExchangeRows({"GDAX", "Bitfinex", "Ethfinex", "Binance", "OKEx", "HitBTC", "Poloniex", "Huobi", "Bitstamp",
                     "WEX"});
}

// A pair priced at a quarter: its live trades say the price with the digits its history has
// (0.255547, not 0.26), so the chart's last bar stays among the bars history drew.
void tst_simulatedexchanges::lowPricesKeepTheirDigits()
{
    QFETCH(ExchangeRow, row);
    Rig rig(row);
    // The whole walk at a quarter, history included, before the chart's request is answered.
    rig.exchange.walk().jump(row.symbol, 0, 0.2555 / rig.walkPrice());
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty(); }));
    const TACandles bars = rig.chart->samples();
    QVERIFY2(bars.close.constLast() > 0.2 && bars.close.constLast() < 0.3, qPrintable(QString::number(bars.close.constLast())));
    const int historyDigits = rig.chart->displayDigits();
    QVERIFY2(historyDigits >= 5, qPrintable(QString::number(historyDigits)));

    for (int i = 0; i < 2; ++i) {
        const double price = rig.trade();
        QVERIFY2(price > 0, qPrintable(QStringLiteral("trade %1 not shown; last close %2, walk %3")
                                           .arg(i).arg(rig.chart->samples().close.constLast(), 0, 'g', 17)
                                           .arg(rig.walkPrice(), 0, 'g', 17)));
        QVERIFY(std::abs(price * 100 - std::round(price * 100)) > 1e-6);
        QCOMPARE(rig.chart->samples().size(), bars.size());
        QCOMPARE(rig.chart->displayDigits(), historyDigits);
    }
}

void tst_simulatedexchanges::followsPricesAfterTheSocketDrops_data()
{
    // One per family of stream clients: a shared socket, a socket per symbol, Pusher, and gzip.
    addExchangeRows({"Bitfinex", "Binance", "Bitstamp", "Huobi"});
}

void tst_simulatedexchanges::followsPricesAfterTheSocketDrops()
{
    QFETCH(ExchangeRow, row);
    Rig rig(row);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    QVERIFY(rig.trade() > 0);

    subscribed.clear();
    QVERIFY(rig.exchange.dropSockets(row.stream));
    // The client connects again by itself and subscribes anew; prices follow again.
    QVERIFY(rig.waitFor([&] {
        return rig.stream()->connectionCount() >= 2 && !subscribed.isEmpty() && !rig.chart->samples().isEmpty();
    }, 1200));
    QVERIFY(rig.trade() > 0);
}

void tst_simulatedexchanges::quotesFollowTickers_data()
{
    // The exchanges whose quotes come from a ticker channel of their own.
    addExchangeRows({"Bitfinex", "OKEx", "HitBTC", "Poloniex", "Huobi"});
}

void tst_simulatedexchanges::quotesFollowTickers()
{
    using namespace cxdata::marketdata;
    QFETCH(ExchangeRow, row);
    Rig rig(row);
    // Quotes only: the chart's trades would not tell the ticker's work apart.
    rig.chart.reset();
    QSignalSpy quotes(&rig.mediator, &PriceHistoryMediator::quoteUpdated);
    rig.mediator.subscribeQuotes(fx::DataFeed(row.feed), row.symbol, rig.mediator.createRequestId());

    // The exchange's bid and ask lie a cent either side of the walk's price of the moment of
    // its ticker; a tick at every step, the first ones before the channel is open.
    QSet<QPair<double, double>> sent;
    QSet<QPair<double, double>> seen;
    const bool quoted = rig.waitFor([&] {
        const double price = rig.walkPrice();
        sent.insert(qMakePair(price - 0.01, price + 0.01));
        rig.exchange.tick();
        for (const QList<QVariant> &signal : qAsConst(quotes)) {
            const QuoteUpdate quote = signal.at(1).value<QuoteUpdate>();
            const QPair<double, double> bidAsk(quote.value(QuoteField::Bid).toDouble(), quote.value(QuoteField::Ask).toDouble());
            if (quote.symbol == row.symbol && sent.contains(bidAsk))
                seen.insert(bidAsk);
        }
        return seen.size() >= 2;
    }, 200, 700);
    QVERIFY2(quoted, qPrintable(QStringLiteral("%1 quotes, %2 of them as sent").arg(quotes.size()).arg(seen.size())));
}

void tst_simulatedexchanges::survivesMalformedFrames_data()
{
    // The shapes the GDAX tests do not reach: compressed garbage, and Pusher data texts.
    addExchangeRows({"Huobi", "Bitstamp", "WEX"});
}

void tst_simulatedexchanges::survivesMalformedFrames()
{
    QFETCH(ExchangeRow, row);
    Rig rig(row);
    QSignalSpy subscribed(&rig.exchange, &simulator::ExchangeSimulator::subscribed);
    QVERIFY(rig.waitFor([&] { return !rig.chart->samples().isEmpty() && !subscribed.isEmpty(); }));
    const double before = rig.trade();
    QVERIFY(before > 0);
    const int count = rig.chart->samples().size();

    QVERIFY(rig.exchange.sendMalformed(row.stream));
    rig.waitFor([] { return false; }, 10);
    QCOMPARE(rig.chart->samples().size(), count);
    QCOMPARE(rig.chart->samples().close.constLast(), before);
    QCOMPARE(rig.stream()->connectionCount(), 1);
    QVERIFY(rig.trade() > 0);
}

void tst_simulatedexchanges::poloniexMinuteBarsFromTradeHistory()
{
    // Poloniex has no minute candles: its minute bars are built from the trade history.
    Rig rig(exchanges()["Poloniex"], QStringLiteral("m1"));
    QVERIFY(rig.waitFor([&] { return rig.chart->samples().size() >= 40; }));
    QVERIFY(rig.exchange.http()->lastRequest().query.queryItemValue(QStringLiteral("command"))
            == QLatin1String("returnTradeHistory"));
    const TACandles bars = rig.chart->samples();
    const qint64 minute = kNow / 60 * 60;
    QCOMPARE(bars.timestamp.constLast(), double(minute * 1000));
    for (int back = 1; back <= 3; ++back) {
        const simulator::Candle candle = rig.exchange.walk().candle(rig.symbol, minute - back * 60, 60, kNow * 1000);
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
    addExchangeRows({"GDAX", "Bitfinex", "Binance"});
}

void tst_simulatedexchanges::historyFailureIsReportedAndTheNextLoadWorks()
{
    QFETCH(ExchangeRow, row);
    // Queued before the chart's request leaves, which takes event-loop turns.
    auto rig = std::make_unique<Rig>(row);
    QSignalSpy failed(&rig->mediator, &cxdata::marketdata::PriceHistoryMediator::requestFailed);
    rig->exchange.http()->enqueueResponse(
        row.historyPath, LoopbackHttpServer::Response::json("{\"message\":\"Internal Server Error\"}", 500), 1);

    QVERIFY(rig->waitFor([&] { return !failed.isEmpty(); }));
    QVERIFY(!failed.constFirst().at(1).toString().isEmpty());
    QVERIFY(rig->chart->samples().isEmpty());
    QCOMPARE(rig->exchange.http()->requestCount(row.historyPath), 1);

    // The next load (another interval) is answered.
    rig->chart->setInterval(QStringLiteral("m15"));
    QVERIFY(rig->waitFor([&] { return !rig->chart->samples().isEmpty(); }));
    QVERIFY(rig->chart->samples().size() >= 40);
}

QTEST_GUILESS_MAIN(tst_simulatedexchanges)
#include "tst_simulatedexchanges.moc"
