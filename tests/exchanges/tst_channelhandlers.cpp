// The handlers of the feeds whose websocket carries a trades channel and a ticker channel
// (OKEX, HITBTC, POLONIEX, HUOBI), one table row per feed: request ids, which channel each
// kind of subscription opens, the day's change in quotes, symbol attributes and intervals.
// The stream clients' own framing is tested with the clients; here their events are given
// to the handler as the client would emit them.

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "core/log.h"
#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"
#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/adapters/okex/okexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/okex/okexwebsocketfeedworker.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"
#include "marketdata/marketdatametatypes.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/feedtestsupport.h"
#include "support/handlerprices.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::IPriceHistoryHandler;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteUpdate;
using cxdata::session::ChartSessionState;
namespace QuoteField = cxdata::marketdata::QuoteField;

namespace {

constexpr qint64 kTenOClock = 1516010400000; // 2018-01-15 10:00:00 UTC

// What the table needs to know of one feed.
struct FeedCase
{
    QString feed;
    QString symbol;      // a symbol of the shipped catalogue's form
    QString idPrefix;    // of the history request ids
    QByteArray zone;     // of the symbol attributes
    QString tradesMark;  // in the stream's subscribe frame of the trades channel
    QString tickerMark;  // ... and of the ticker channel
    bool monthSupported = false;
    std::function<IPriceHistoryHandler *(const QSharedPointer<cxdata::ISymbolRecordProvider> &, QObject *)> make;
    std::function<void(IPriceHistoryHandler *, const QUrl &stream, const QUrl &rest)> setEndpoints;
    std::function<QObject *(IPriceHistoryHandler *)> streamFeed;
    // Emits a ticker of the symbol, built from string fields, as the client would.
    std::function<void(IPriceHistoryHandler *, const QString &symbol, const QJsonObject &fields)> ticker;
    // One trade of the symbol at 10:00:01 UTC, a buy, in the exchange's own frame, through a
    // parser worker of the feed running on the test's clock: the records it hands over.
    std::function<QVector<cxfeed::TradeRecord>(const QJsonValue &price, const QJsonValue &amount)> parseTrade;
    // Emits a batch of trades as the client hands its worker's batch on.
    std::function<void(IPriceHistoryHandler *, const QVector<cxfeed::TradeRecord> &)> trades;
};

constexpr qint64 kTradeTime = 1516010401000; // 2018-01-15 10:00:01 UTC

// An array holding one array: a braced list of one array would be read as its copy by some
// compilers.
QJsonArray listOf(const QJsonArray &element)
{
    QJsonArray list;
    list.append(element);
    return list;
}

QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A ticker as a client hands it on: in its batch of one, then on its own.
template<typename Client, typename Ticker>
void emitTicker(Client *client, const Ticker &ticker)
{
    emit client->tickerEvents(QVector<Ticker>{ticker});
    emit client->tickerEvent(ticker);
}

// The frames through the worker, flushed once; the records of its trade batches.
// The worker runs on the clock that was current when it was made.
template<typename Worker>
QVector<cxfeed::TradeRecord> parsedTrades(Worker &worker, DrivenClock &clock, const QList<QJsonValue> &frames)
{
    QVector<cxfeed::TradeRecord> trades;
    QObject::connect(&worker, &Worker::tradeEvents,
                     [&trades](const QVector<cxfeed::TradeRecord> &batch) { trades += batch; });
    worker.start();
    for (const QJsonValue &frame : frames)
        worker.enqueueTextMessage(QString::fromUtf8(compact(frame)));
    clock.advance(cxfeed::family::FlushIntervalMs);
    return trades;
}

QSharedPointer<kestal::Log> log()
{
    return QSharedPointer<kestal::Log>::create();
}

// Stream-only clients (Huobi asks for its history on the stream) have no REST address.
template<typename Client>
auto setRestBase(Client *client, const QUrl &rest, int) -> decltype(client->setRestBaseUrl(QString()))
{
    client->setRestBaseUrl(rest.toString());
}
template<typename Client>
void setRestBase(Client *, const QUrl &, long)
{
}

// The handler of the case's feed, built on its API client, and how the table reaches the
// handler's exchange client.
template<typename Handler, typename ApiClient, typename Client>
void bindHandler(FeedCase &c, Client *(Handler::*client)() const)
{
    const QString feed = c.feed;
    c.make = [feed](const QSharedPointer<cxdata::ISymbolRecordProvider> &provider, QObject *owner) {
        return new Handler(log(), new ApiClient(log(), owner), feed, provider, owner);
    };
    c.setEndpoints = [client](IPriceHistoryHandler *h, const QUrl &stream, const QUrl &rest) {
        Client *exchange = (static_cast<Handler *>(h)->*client)();
        exchange->setWebSocketUrl(stream);
        setRestBase(exchange, rest, 0);
    };
    c.streamFeed = [client](IPriceHistoryHandler *h) -> QObject * {
        return (static_cast<Handler *>(h)->*client)()->feed();
    };
}

FeedCase okexCase()
{
    FeedCase c;
    c.feed = QStringLiteral("OKEX");
    c.symbol = QStringLiteral("btc_usdt");
    c.idPrefix = QStringLiteral("okex_");
    c.zone = QByteArrayLiteral("UTC+08:00");
    c.tradesMark = QStringLiteral("_deals\"");
    c.tickerMark = QStringLiteral("_ticker\"");
    bindHandler<okex::OkexPriceHistoryHandler, okex::OkexApiClient>(c, &okex::OkexPriceHistoryHandler::okex);
    c.ticker = [](IPriceHistoryHandler *h, const QString &symbol, const QJsonObject &fields) {
        // The handler sees what the worker makes of the message, or nothing when it drops it.
        okex::TickerEvent ticker;
        if (okex::readTicker(symbol, fields, &ticker))
            emitTicker(static_cast<okex::OkexPriceHistoryHandler *>(h)->okex(), ticker);
    };
    c.parseTrade = [](const QJsonValue &price, const QJsonValue &amount) {
        okex::SubscriptionMapPtr map(new okex::SubscriptionMap);
        map->insert(QStringLiteral("ok_sub_spot_btc_usdt_deals"), QStringLiteral("btc_usdt"), okex::DealsChannel);
        DrivenClock clock;
        okex::OkexWebSocketFeedWorker worker(map);
        // 10:00:01 UTC is 18:00:01 in the exchange's zone.
        return parsedTrades(worker, clock, {QJsonArray{QJsonObject{
                                        {"channel", "ok_sub_spot_btc_usdt_deals"},
                                        {"data", listOf(QJsonArray{"1", price, amount, "18:00:01", "bid"})}}}});
    };
    c.trades = [](IPriceHistoryHandler *h, const QVector<cxfeed::TradeRecord> &trades) {
        emit static_cast<okex::OkexPriceHistoryHandler *>(h)->okex()->tradeEvents(trades);
    };
    return c;
}

FeedCase hitbtcCase()
{
    FeedCase c;
    c.feed = QStringLiteral("HITBTC");
    c.symbol = QStringLiteral("ETHBTC");
    c.idPrefix = QStringLiteral("hitbtc_");
    c.zone = QByteArrayLiteral("UTC");
    c.tradesMark = QStringLiteral("\"subscribeTrades\"");
    c.tickerMark = QStringLiteral("\"subscribeTicker\"");
    c.monthSupported = true;
    bindHandler<hitb::HitBtcPriceHistoryHandler, hitb::HitBtcApiClient>(c, &hitb::HitBtcPriceHistoryHandler::hitbtc);
    c.ticker = [](IPriceHistoryHandler *h, const QString &symbol, const QJsonObject &fields) {
        // The handler sees what the worker makes of the notification, or nothing when it drops it.
        QJsonObject params = fields;
        params.insert(QStringLiteral("symbol"), symbol);
        params.insert(QStringLiteral("timestamp"), QStringLiteral("2018-01-15T10:00:00.000Z"));
        hitb::TickerEvent ticker;
        if (hitb::readTicker(params, &ticker))
            emitTicker(static_cast<hitb::HitBtcPriceHistoryHandler *>(h)->hitbtc(), ticker);
    };
    c.parseTrade = [](const QJsonValue &price, const QJsonValue &amount) {
        DrivenClock clock;
        hitb::HitBtcWebSocketFeedWorker worker;
        const QJsonObject trade{{"id", 1}, {"price", price}, {"quantity", amount}, {"side", "buy"},
                                {"timestamp", "2018-01-15T10:00:01.000Z"}};
        return parsedTrades(worker, clock, {QJsonObject{{"jsonrpc", "2.0"}, {"method", "updateTrades"},
                                                 {"params", QJsonObject{{"symbol", "ETHBTC"},
                                                                        {"data", QJsonArray{trade}}}}}});
    };
    c.trades = [](IPriceHistoryHandler *h, const QVector<cxfeed::TradeRecord> &trades) {
        emit static_cast<hitb::HitBtcPriceHistoryHandler *>(h)->hitbtc()->tradeEvents(trades);
    };
    return c;
}

// Poloniex tickers are arrays; the table's string fields go to their positions.
QJsonArray poloniexTicker(const QJsonObject &fields)
{
    return QJsonArray{148, fields.value("last"), fields.value("lowestAsk"), fields.value("highestBid"),
                      fields.value("percentChange"), "0", "0", 0, "0", "0"};
}

FeedCase poloniexCase()
{
    FeedCase c;
    c.feed = QStringLiteral("POLONIEX");
    c.symbol = QStringLiteral("BTC_ETH");
    c.idPrefix = QStringLiteral("poloniex_");
    c.zone = QByteArrayLiteral("UTC");
    c.tradesMark = QStringLiteral("\"BTC_ETH\"");
    c.tickerMark = QStringLiteral("1002");
    bindHandler<polo::PoloniexPriceHistoryHandler, polo::PoloniexApiClient>(c, &polo::PoloniexPriceHistoryHandler::poloniex);
    c.ticker = [](IPriceHistoryHandler *h, const QString &symbol, const QJsonObject &fields) {
        // The handler sees what the worker makes of the entry, or nothing when it drops it.
        polo::TickerEvent ticker;
        if (polo::readTicker(symbol, poloniexTicker(fields), 1516010400000, &ticker))
            emitTicker(static_cast<polo::PoloniexPriceHistoryHandler *>(h)->poloniex(), ticker);
    };
    c.parseTrade = [](const QJsonValue &price, const QJsonValue &amount) {
        polo::SubscriptionListsPtr lists(new polo::SubscriptionLists);
        lists->addTradePair(QStringLiteral("BTC_ETH"));
        DrivenClock clock;
        polo::PoloniexWebSocketFeedWorker worker(lists);
        // The pair channel names its pair first; its trades carry seconds and 1 for a buy.
        return parsedTrades(worker, clock, {QJsonArray{148, 1, listOf(QJsonArray{"i", QJsonObject{{"currencyPair", "BTC_ETH"}}})},
                                            QJsonArray{148, 2, listOf(QJsonArray{"t", "1", 1, price, amount,
                                                                                 double(kTradeTime / 1000)})}});
    };
    c.trades = [](IPriceHistoryHandler *h, const QVector<cxfeed::TradeRecord> &trades) {
        emit static_cast<polo::PoloniexPriceHistoryHandler *>(h)->poloniex()->tradeEvents(trades);
    };
    return c;
}

FeedCase huobiCase()
{
    FeedCase c;
    c.feed = QStringLiteral("HUOBI");
    c.symbol = QStringLiteral("btcusdt");
    c.idPrefix = QStringLiteral("huobi_");
    c.zone = QByteArrayLiteral("UTC+08:00");
    c.tradesMark = QStringLiteral(".trade.detail\"");
    c.tickerMark = QStringLiteral(".detail\"");
    bindHandler<huobi::HuobiPriceHistoryHandler, huobi::HuobiApiClient>(c, &huobi::HuobiPriceHistoryHandler::huobi);
    c.ticker = [](IPriceHistoryHandler *h, const QString &symbol, const QJsonObject &fields) {
        // The handler sees what the worker makes of the message, or nothing when it drops it.
        huobi::TickerEvent ticker;
        if (huobi::readTicker(symbol, QJsonObject{{"ts", 1516010400000.0}, {"tick", fields}}, &ticker))
            emitTicker(static_cast<huobi::HuobiPriceHistoryHandler *>(h)->huobi(), ticker);
    };
    c.parseTrade = [](const QJsonValue &price, const QJsonValue &amount) {
        huobi::SubscriptionMapPtr map(new huobi::SubscriptionMap);
        map->insert(QStringLiteral("market.btcusdt.trade.detail"), QStringLiteral("btcusdt"), huobi::TradeDetailTopic);
        DrivenClock clock;
        huobi::HuobiWebSocketFeedWorker worker(map);
        const QJsonObject trade{{"id", 1}, {"price", price}, {"amount", amount}, {"direction", "buy"},
                                {"ts", double(kTradeTime)}};
        return parsedTrades(worker, clock, {QJsonObject{{"ch", "market.btcusdt.trade.detail"}, {"ts", double(kTradeTime)},
                                                 {"tick", QJsonObject{{"id", 1}, {"data", QJsonArray{trade}}}}}});
    };
    c.trades = [](IPriceHistoryHandler *h, const QVector<cxfeed::TradeRecord> &trades) {
        emit static_cast<huobi::HuobiPriceHistoryHandler *>(h)->huobi()->tradeEvents(trades);
    };
    return c;
}

FeedCase feedCase(const QString &feed)
{
    static const QHash<QString, std::function<FeedCase()>> cases = {
        {"OKEX", okexCase},
        {"HITBTC", hitbtcCase},
        {"POLONIEX", poloniexCase},
        {"HUOBI", huobiCase},
    };
    return cases.value(feed)();
}

void addFeedRows()
{
    QTest::addColumn<QString>("feed");
    for (const char *feed : {"OKEX", "HITBTC", "POLONIEX", "HUOBI"})
        QTest::newRow(feed) << QString::fromLatin1(feed);
}

struct Rig
{
    explicit Rig(const QString &feed, bool listed = true) : c(feedCase(feed))
    {
        handler = c.make(provider, &owner);
        c.setEndpoints(handler, stream.url(QStringLiteral("/")), rest.url(QString()));
        if (listed)
            list();
        onEachPrice(handler, [this](const PriceUpdate &u) { prices.append(u); });
        QObject::connect(handler, &IPriceHistoryHandler::quoteUpdated,
                         [this](IPriceHistoryHandler *, const QuoteUpdate &u) { quotes.append(u); });
    }

    void list() { provider->addRecord(c.feed, c.symbol, {{c.feed, c.feed.toLower(), c.symbol}}); }

    // The frames the stream has received so far, as text (gzip-free: subscriptions are text).
    QStringList sentFrames() const
    {
        QStringList texts;
        for (const LoopbackWebSocketServer::Frame &frame : stream.frames())
            texts << frame.text();
        return texts;
    }

    DrivenClock clock{QDateTime::fromMSecsSinceEpoch(kTenOClock, Qt::UTC)};
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    FeedCase c;
    QObject owner;
    QSharedPointer<FakeSymbolRecordProvider> provider{new FakeSymbolRecordProvider};
    IPriceHistoryHandler *handler = nullptr;
    QList<PriceUpdate> prices;
    QList<QuoteUpdate> quotes;
};

} // namespace

class tst_channelhandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersOfTheFeed_data() { addFeedRows(); }
    void answersOfTheFeed();
    void requestIdsCount_data() { addFeedRows(); }
    void requestIdsCount();
    void pricesOpenTradesQuotesOpenTicker_data() { addFeedRows(); }
    void pricesOpenTradesQuotesOpenTicker();
    void tickerTimes_data();
    void tickerTimes();
    void changePercent_data();
    void changePercent();
    void workerTradeRecords_data();
    void workerTradeRecords();
};

void tst_channelhandlers::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_channelhandlers::answersOfTheFeed()
{
    QFETCH(QString, feed);
    Rig rig(feed);
    QVERIFY(!rig.handler->supportsRequestKind(0));
    QVERIFY(!rig.handler->isBrokerFeed());
    for (int seconds : {60, 300, 900, 1800, 3600, 14400, 86400, 604800})
        QVERIFY2(rig.handler->isIntervalSupported(seconds), qPrintable(QString::number(seconds)));
    for (int seconds : {0, 1, 259200})
        QVERIFY2(!rig.handler->isIntervalSupported(seconds), qPrintable(QString::number(seconds)));
    QCOMPARE(rig.handler->isIntervalSupported(2592000), rig.c.monthSupported);

    cxdata::marketdata::SymbolAttributes attributes;
    QVERIFY(rig.handler->getSymbolAttributes(rig.c.symbol, attributes));
    QCOMPARE(attributes.timeZoneId, rig.c.zone);
    QCOMPARE(attributes.supportedSides, QVector<QuotationSide>{QuotationSide::Last});
    QVERIFY(!rig.handler->getSymbolAttributes(QStringLiteral("NOT-LISTED"), attributes));
}

void tst_channelhandlers::requestIdsCount()
{
    QFETCH(QString, feed);
    Rig rig(feed);
    rig.provider->announce({feed});
    rig.handler->addToInternalWatchlist(rig.c.symbol); // opens the stream
    QVERIFY(QTest::qWaitFor([&] { return rig.handler->chartSessionState() == ChartSessionState::Connected; }, 5000));

    cxdata::PriceHistoryRequest request;
    request.symbol = rig.c.symbol;
    request.interval = QStringLiteral("H1");
    request.count = 10;
    request.side = QuotationSide::Last;
    const QString first = rig.handler->requestPriceHistory(request);
    const QString second = rig.handler->requestPriceHistory(request);
    QCOMPARE(first, rig.c.idPrefix + "1");
    QCOMPARE(second, rig.c.idPrefix + "2");
    rig.handler->cancelRequest(first);
    rig.handler->cancelRequest(second);
    request.symbol = QStringLiteral("NOT-LISTED");
    QVERIFY(rig.handler->requestPriceHistory(request).isEmpty());
}

void tst_channelhandlers::pricesOpenTradesQuotesOpenTicker()
{
    QFETCH(QString, feed);
    Rig rig(feed, false);
    // Counted before the catalogue names the symbol, sent when it does.
    rig.handler->subscribePrices(rig.c.symbol);
    QTest::qWait(0);
    QCOMPARE(rig.stream.connectionCount(), 0);
    rig.list();
    rig.provider->announce({feed});
    QVERIFY(feedtest::waitTextFrames(rig.stream, 0, 1));
    QObject *streamFeed = rig.c.streamFeed(rig.handler);
    feedtest::syncWorker(streamFeed);
    QStringList frames = rig.sentFrames();
    QCOMPARE(frames.size(), 1);
    QVERIFY2(frames.at(0).contains(rig.c.tradesMark), qPrintable(frames.at(0)));

    rig.handler->subscribeQuotes(rig.c.symbol, 7);
    rig.handler->subscribeQuotes(rig.c.symbol, 8); // the same channel, counted
    QVERIFY(feedtest::waitTextFrames(rig.stream, 0, 2));
    feedtest::syncWorker(streamFeed);
    frames = rig.sentFrames();
    QCOMPARE(frames.size(), 2);
    QVERIFY2(frames.at(1).contains(rig.c.tickerMark), qPrintable(frames.at(1)));
    QVERIFY(!frames.at(1).contains(rig.c.tradesMark));
}

void tst_channelhandlers::tickerTimes_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QJsonValue>("timestamp");
    QTest::addColumn<qint64>("time"); // -1: no bid/ask update

    for (const char *feed : {"OKEX", "HUOBI"}) {
        const auto row = [feed](const char *what) { return QByteArray(feed) + ": " + what; };
        QTest::newRow(row("number").constData()) << feed << QJsonValue(1516010401000.0) << qint64(1516010401000);
        QTest::newRow(row("text").constData()) << feed << QJsonValue("1516010402000") << qint64(1516010402000);
        QTest::newRow(row("missing").constData()) << feed << QJsonValue(QJsonValue::Undefined) << qint64(-1);
        QTest::newRow(row("not a time").constData()) << feed << QJsonValue("now") << qint64(-1);
        QTest::newRow(row("negative").constData()) << feed << QJsonValue(-1516010400000.0) << qint64(-1);
        QTest::newRow(row("beyond 64 bits").constData()) << feed << QJsonValue(9.3e18) << qint64(-1);
    }
}

void tst_channelhandlers::tickerTimes()
{
    QFETCH(QString, feed);
    QFETCH(QJsonValue, timestamp);
    QFETCH(qint64, time);

    Rig rig(feed);
    rig.handler->subscribePrices(rig.c.symbol);
    QJsonObject fields{{"buy", "4999"}, {"sell", "5001"}};
    if (!timestamp.isUndefined())
        fields.insert(QStringLiteral("timestamp"), timestamp);
    rig.c.ticker(rig.handler, rig.c.symbol, fields);
    // Without a usable time the quote would stand at 1970 (or at INT64_MIN).
    QCOMPARE(rig.prices.size(), time < 0 ? 0 : 1);
    if (time >= 0) {
        QVERIFY(rig.prices.at(0).hasBidAsk);
        QCOMPARE(rig.prices.at(0).timestamp, time);
        QCOMPARE(rig.prices.at(0).ask, 5001.0);
    }
}

void tst_channelhandlers::changePercent_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QJsonObject>("first");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QJsonObject>("unusable"); // leaves the change as it was

    QTest::newRow("OKEX") << "OKEX" << QJsonObject{{"last", "5000"}, {"change", "50"}, {"buy", "4999"}, {"sell", "5001"}}
                          << 1.0 << QJsonObject{{"last", "0"}, {"change", "50"}, {"buy", "1"}, {"sell", "2"}};
    QTest::newRow("HITBTC") << "HITBTC" << QJsonObject{{"last", "100"}, {"open", "80"}, {"bid", "99"}, {"ask", "101"}}
                            << 20.0 << QJsonObject{{"last", "0"}, {"open", "80"}, {"bid", "1"}, {"ask", "2"}};
    QTest::newRow("HITBTC without open") << "HITBTC" << QJsonObject{{"last", "100"}, {"open", "90"}}
                                         << 10.0 << QJsonObject{{"last", "120"}};
    QTest::newRow("POLONIEX") << "POLONIEX"
                              << QJsonObject{{"last", "0.05"}, {"lowestAsk", "0.051"}, {"highestBid", "0.049"},
                                             {"percentChange", "0.0123"}}
                              << 1.23 << QJsonObject{{"last", "0.05"}, {"percentChange", "n/a"}};
    QTest::newRow("HUOBI") << "HUOBI" << QJsonObject{{"close", 5000}, {"last", "5000"}, {"change", "50"}}
                           << 1.0 << QJsonObject{{"close", 0}, {"last", "0"}, {"change", "50"}};
}

void tst_channelhandlers::changePercent()
{
    QFETCH(QString, feed);
    QFETCH(QJsonObject, first);
    QFETCH(double, expected);
    QFETCH(QJsonObject, unusable);

    Rig rig(feed);
    rig.handler->subscribeQuotes(rig.c.symbol, 1);
    rig.c.ticker(rig.handler, rig.c.symbol, first);
    QCOMPARE(rig.quotes.size(), 1);
    QVERIFY(rig.quotes.at(0).changedFields.contains(QuoteField::ChangePercent));
    QVERIFY(qFuzzyCompare(rig.quotes.at(0).values.value(QuoteField::ChangePercent).toDouble(), expected));

    rig.c.ticker(rig.handler, rig.c.symbol, unusable);
    QCOMPARE(rig.quotes.size(), 2);
    QVERIFY(!rig.quotes.at(1).changedFields.contains(QuoteField::ChangePercent));
    QVERIFY(qFuzzyCompare(rig.quotes.at(1).values.value(QuoteField::ChangePercent).toDouble(), expected));
    QVERIFY(rig.prices.isEmpty()); // quotes alone give no price updates
}

void tst_channelhandlers::workerTradeRecords_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<QJsonValue>("amount");
    QTest::addColumn<bool>("kept");

    for (const char *feed : {"OKEX", "HITBTC", "POLONIEX", "HUOBI"}) {
        const auto row = [feed](const char *what) -> QTestData & {
            return QTest::newRow((QByteArray(feed) + ": " + what).constData());
        };
        // Exchanges write the same field as text in one message and as a number in the next.
        row("text") << feed << QJsonValue("5000.5") << QJsonValue("0.25") << true;
        row("numbers") << feed << QJsonValue(5000.5) << QJsonValue(0.25) << true;
        row("zero price") << feed << QJsonValue("0") << QJsonValue("0.25") << false;
        row("unreadable price") << feed << QJsonValue("n/a") << QJsonValue(0.25) << false;
        row("negative amount") << feed << QJsonValue(5000.5) << QJsonValue("-0.25") << false;
    }
}

void tst_channelhandlers::workerTradeRecords()
{
    QFETCH(QString, feed);
    QFETCH(QJsonValue, price);
    QFETCH(QJsonValue, amount);
    QFETCH(bool, kept);

    Rig rig(feed);
    const QVector<cxfeed::TradeRecord> trades = rig.c.parseTrade(price, amount);
    if (!kept) {
        QVERIFY(trades.isEmpty());
        return;
    }
    QCOMPARE(trades.size(), 1);
    const cxfeed::TradeRecord &trade = trades.at(0);
    QCOMPARE(trade.price, 5000.5);
    QCOMPARE(trade.amount, 0.25);
    QCOMPARE(trade.minuteVolume, 0.25);
    QCOMPARE(trade.time, kTradeTime);
    QCOMPARE(trade.side, cxfeed::TradeSide::Buy);

    // The handler takes the values as they are: one batch of prices, nothing read again.
    rig.handler->subscribePrices(rig.c.symbol);
    QSignalSpy batches(rig.handler, &IPriceHistoryHandler::pricesUpdated);
    QVector<cxfeed::TradeRecord> batch = trades;
    batch[0].symbol = rig.c.symbol;
    rig.c.trades(rig.handler, batch);
    QCOMPARE(batches.size(), 1);
    QCOMPARE(rig.prices.size(), 1);
    QCOMPARE(rig.prices.at(0).symbol, rig.c.symbol);
    QCOMPARE(rig.prices.at(0).bid, 5000.5);
    QCOMPARE(rig.prices.at(0).volume, 0.25);
    QCOMPARE(rig.prices.at(0).timestamp, kTradeTime);
}

QTEST_MAIN(tst_channelhandlers)
#include "tst_channelhandlers.moc"
