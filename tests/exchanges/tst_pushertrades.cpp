// The Pusher trade clients of Bitstamp and WEX against a loopback Pusher service on a driven
// clock, and the two feeds' handlers on top of them: channel names, the connection states
// and re-subscription, batching, minute volumes, the message readers, live prices, quotes
// and request ids.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/log.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/pusher/pusher.h"
#include "marketdata/marketdatametatypes.h"
#include "support/candleanswers.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"
#include "support/recordinglog.h"
#include "support/workersync.h"

using bstamp::PusherTradeClient;
using cxdata::IPriceHistoryHandler;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteUpdate;
using cxdata::session::ChartSessionState;
using State = PusherTradeClient::ConnectionState;
using StatePair = QPair<int, int>;

namespace {

// Monday 2018-01-15 10:00:00 UTC.
constexpr qint64 kTenOClock = 1516010400;

// A value that is neither object nor array comes out as "[]", because toArray() gives an empty
// array for it. Compact output keeps each frame on one line.
QString json(const QJsonValue &value)
{
    return value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                            : QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

// The data of a Pusher frame is JSON text inside a JSON string, not a nested object, so json()
// runs twice: first on the inner object, then on the frame around it.
QString handshake()
{
    return json(QJsonObject{{"event", "pusher:connection_established"},
                            {"data", json(QJsonObject{{"socket_id", "1.2"}, {"activity_timeout", 120}})}});
}

// The data goes in as finished text, so a test can put unreadable content such as "{not json" into
// a frame that is itself well formed.
QString channelEvent(const QString &channel, const QString &event, const QString &data)
{
    return json(QJsonObject{{"event", event}, {"channel", channel}, {"data", data}});
}

// The price is a QJsonValue so that rows can send a number, a text or nonsense. The id is 1 for
// every trade; the client must not take trades with equal ids for repeats, since tests expect
// several of them to arrive.
QString bitstampTrade(const QJsonValue &price, const QString &timestamp, double amount)
{
    return json(QJsonObject{{"price", price}, {"amount", amount}, {"timestamp", timestamp}, {"id", 1}});
}

// The channels a connection asked for, in order.
QStringList subscribedChannels(const LoopbackWebSocketServer &server, int connection)
{
    QStringList channels;
    // All frames the connection has sent so far are read again on each call, so the result only
    // grows, and a channel asked for twice is listed twice.
    for (const QString &frame : server.textFrames(connection)) {
        const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
        if (object.value("event").toString() == QLatin1String("pusher:subscribe"))
            channels.append(object.value("data").toObject().value("channel").toString());
    }
    return channels;
}

// A trade client pointed at a loopback Pusher service that greets every connection.
struct Service
{
    // Tests create the Service before the client. Locals are destroyed in reverse order, so the
    // client goes first and never outlives the clock or the server.
    DrivenClock clock{QDateTime::fromSecsSinceEpoch(kTenOClock, Qt::UTC)};
    LoopbackWebSocketServer server;

    // The greeting has to be in place before a client connects, because it is what every new
    // connection receives first. The second connection of a reconnecting client gets it too.
    Service() { server.setOnConnectScript({LoopbackWebSocketServer::Frame::textFrame(handshake())}); }

    // Call this before the first subscribe(): that call already starts the connection, and the
    // address must be set by then.
    void pointAt(PusherTradeClient *client)
    {
        client->pusher()->setScheme(QStringLiteral("ws"));
        client->pusher()->setHost(QStringLiteral("127.0.0.1"));
        client->pusher()->setPort(server.port());
        client->setCluster(QString());
    }

    bool waitChannels(int connection, int count)
    {
        // A reconnection waits on the driven clock, even when it is due at once.
        return QTest::qWaitFor([&] {
            // The clock is run inside the polled condition, so a reconnection that is scheduled
            // only during the wait is still picked up. The 5000 ms limit is real time. The count
            // covers all requests of that connection, not just those since the call.
            clock.runDue();
            return subscribedChannels(server, connection).size() >= count;
        }, 5000);
    }

    // A channel event through the client's worker and its next batch.
    bool deliver(PusherTradeClient *client, const QString &frame)
    {
        // The spy must exist before the frame is sent, or a quick signal would be missed. The
        // client forwards every channel event, even one that holds no trade, so bad messages can
        // be waited for in the same way as good ones.
        QSignalSpy forwarded(client, &PusherTradeClient::lastTradeEvent2);
        if (!server.sendText(frame) || !QTest::qWaitFor([&] { return forwarded.count() >= 1; }, 5000))
            return false;
        // The forwarded signal only shows that the client has the event; the worker still has to
        // read it. Waiting for the worker here means that a following flush() finds the trade in
        // the batch. The trade itself does not come out until the clock moves.
        return syncWorkerOf(client);
    }
    // Moves the driven clock by exactly one batch interval, which releases the trades collected
    // since the last batch. No real time is spent.
    void flush() { clock.advance(PusherTradeClient::kBatchIntervalMs); }
};

// Only the symbol varies, so two requests for one pair are identical, and any difference between
// their ids comes from the handler alone.
cxdata::PriceHistoryRequest historyRequest(const QString &symbol)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = symbol;
    request.interval = QStringLiteral("H1");
    request.count = 12;
    request.side = QuotationSide::Last;
    return request;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// fills the table for the slot of the same name. Each test builds its own Service and client, so
// no connection, batch or volume carries over from one row to the next.
class tst_pushertrades : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void channelNames_data();
    void channelNames();
    void spellingsOfOnePairShareTheChannel();
    void statesFollowTheConnectionAndChannelsReopen();
    void unwantedPairIsNotSentAgain();
    void tradesComeInOneBatchWithMinuteVolumes();
    void wexMessageReader();
    void bitstampLivePricesAndQuotes_data();
    void bitstampLivePricesAndQuotes();
    void wexTradesOfOneMessageShareTheirTime();
    void requestIdsAndCounting_data();
    void requestIdsAndCounting();
};

// Runs once before the tests. Types carried by signals must be registered before such a signal can
// be queued between threads or stored by a QSignalSpy.
void tst_pushertrades::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

// The first pair of each row is subscribed once before the connection is up and again in the loop
// afterwards, so even the rows with one pair cover a repeated subscription. Bitstamp's btcusd has
// the bare name live_trades; the other pair is appended in lower case, as in live_trades_ethusd.
void tst_pushertrades::channelNames_data()
{
    QTest::addColumn<bool>("wex");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QStringList>("channels");
    QTest::newRow("bitcoin in dollars, any case") << false << QStringList{"btcusd", "BTCUSD"} << QStringList{"live_trades"};
    QTest::newRow("other pair") << false << QStringList{"ethusd"} << QStringList{"live_trades_ethusd"};
    QTest::newRow("twice the same pair") << false << QStringList{"ethusd", "ethusd"} << QStringList{"live_trades_ethusd"};
    QTest::newRow("WEX pair") << true << QStringList{"btc_usd"} << QStringList{"btc_usd.trades"};
}

void tst_pushertrades::channelNames()
{
    QFETCH(bool, wex);
    QFETCH(QStringList, pairs);
    QFETCH(QStringList, channels);

    Service service;
    std::unique_ptr<PusherTradeClient> client;
    if (wex)
        client = std::make_unique<wex::WexPusherClient>(QSharedPointer<kestal::Log>());
    else
        client = std::make_unique<bstamp::BitstampApiClient>(QSharedPointer<kestal::Log>());
    service.pointAt(client.get());

    // Asked for before the connection is up: nothing is opened until it is.
    client->subscribe(pairs.constFirst());
    QVERIFY(!client->hasChannel(pairs.constFirst()));
    QVERIFY(service.waitChannels(0, 1));
    for (const QString &pair : pairs)
        client->subscribe(pair);
    // There is no condition to wait for, as a repeated subscription may send nothing. The pause
    // gives late requests time to reach the server before they are compared.
    QTest::qWait(50);
    // A second spelling asks Pusher for the channel again; it stays one channel.
    QStringList sent = subscribedChannels(service.server, 0);
    // removeDuplicates() keeps the first of each name and the order, so the comparison still
    // checks the order of the channels.
    sent.removeDuplicates();
    QCOMPARE(sent, channels);
    // All pairs of a client share one connection; a second one would mean that subscribe() had
    // connected again.
    QCOMPARE(service.server.connectionCount(), 1);
    QVERIFY(service.server.connection(0).requestUrl.path().endsWith(client->applicationKey()));
}

// One channel event is turned into one trade for each subscribed spelling, and each trade carries
// the spelling its subscriber used. The expected lists follow the order of subscription.
void tst_pushertrades::spellingsOfOnePairShareTheChannel()
{
    Service service;
    bstamp::BitstampApiClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    QStringList pairs;
    connect(&client, &bstamp::BitstampApiClient::lastTradeEvent,
            [&](const bstamp::TradeEvent &t) { pairs.append(t.symbol); });
    client.subscribe("btcusd");
    QVERIFY(service.waitChannels(0, 1));
    client.subscribe("BTCUSD");
    QVERIFY(service.deliver(&client, channelEvent("live_trades", "trade", bitstampTrade(1.0, QString::number(kTenOClock + 1), 1.0))));
    service.flush();
    QCOMPARE(pairs, (QStringList{"btcusd", "BTCUSD"}));

    // Letting go of one spelling leaves the channel open for the other.
    client.unsubscribe("BTCUSD");
    QVERIFY(client.hasChannel("btcusd"));
    QVERIFY(service.deliver(&client, channelEvent("live_trades", "trade", bitstampTrade(1.0, QString::number(kTenOClock + 1), 1.0))));
    service.flush();
    // The list grows from two entries to three: the second trade reaches only the spelling that is
    // still subscribed.
    QCOMPARE(pairs, (QStringList{"btcusd", "BTCUSD", "btcusd"}));
    const QStringList frames = service.server.textFrames(0);
    // A second trade has made the whole trip by now, which gives an unsubscribe sent by mistake
    // time to show up among the frames.
    QVERIFY(std::none_of(frames.cbegin(), frames.cend(),
                         [](const QString &frame) { return frame.contains("pusher:unsubscribe"); }));
}

void tst_pushertrades::statesFollowTheConnectionAndChannelsReopen()
{
    Service service;
    bstamp::BitstampApiClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    QList<StatePair> states;
    connect(&client, &PusherTradeClient::connectionStateChanged,
            [&](State newState, State oldState) { states.append({int(newState), int(oldState)}); });

    client.subscribe(QStringLiteral("btcusd"));
    QVERIFY(service.waitChannels(0, 1));
    // Refused for good: the client reports the loss; a later subscription connects again and
    // every wanted pair gets its channel on the new connection.
    QVERIFY(service.server.closeConnection(4001));
    // Close code 4001 lies in the range 4000 to 4099, with which Pusher tells a client not to come
    // back by itself. The state therefore stays Disconnected until the next subscribe(), unlike
    // after the aborted connection in unwantedPairIsNotSentAgain().
    QTRY_COMPARE(client.connectionState(), PusherTradeClient::Disconnected);
    // hasChannel() speaks of the open channel, not of the wish for it: btcusd is still wanted and
    // returns below without a new subscription.
    QVERIFY(!client.hasChannel(QStringLiteral("btcusd")));
    client.subscribe(QStringLiteral("ethusd"));
    QVERIFY(service.waitChannels(1, 2));

    // Each pair is the new state, then the old one. The first connection goes 0, 1, 3; the close
    // leads from 3 to 0; the later subscription goes 0, 4, 3, so a repeated connection passes
    // through another state than the first. The old state of each pair equals the new state of the
    // pair before it, so no change goes unreported.
    QCOMPARE(states, (QList<StatePair>{{1, 0}, {3, 1}, {0, 3}, {4, 0}, {3, 4}}));
    // Only ethusd was asked for after the loss, yet btcusd is requested as well, and first.
    QCOMPARE(subscribedChannels(service.server, 1), (QStringList{"live_trades", "live_trades_ethusd"}));
}

void tst_pushertrades::unwantedPairIsNotSentAgain()
{
    Service service;
    wex::WexPusherClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    client.subscribe(QStringLiteral("btc_usd"));
    client.subscribe(QStringLiteral("eth_usd"));
    QVERIFY(service.waitChannels(0, 2));
    client.unsubscribe(QStringLiteral("eth_usd"));
    client.unsubscribe(QStringLiteral("ltc_usd")); // never had a channel: nothing is sent
    // Two subscriptions and one unsubscription make three frames. The pause after this wait is
    // there for a fourth, which would come from ltc_usd and must not appear.
    QVERIFY(QTest::qWaitFor([&] { return service.server.textFrames(0).size() >= 3; }, 5000));
    QTest::qWait(50);
    const QStringList frames = service.server.textFrames(0);
    QCOMPARE(frames.size(), 3);
    QVERIFY(frames.constLast().contains(QStringLiteral("pusher:unsubscribe")));
    QVERIFY(frames.constLast().contains(QStringLiteral("eth_usd.trades")));

    // The service drops us and we come back by ourselves: only the wanted pair returns.
    QVERIFY(service.server.abortConnection());
    QVERIFY(service.waitChannels(1, 1));
    // waitChannels() returns at the first channel. Without this pause a wrongly reopened eth_usd
    // could arrive after the comparison and go unnoticed.
    QTest::qWait(50);
    QCOMPARE(subscribedChannels(service.server, 1), QStringList{"btc_usd.trades"});
    QCOMPARE(client.connectionState(), PusherTradeClient::Active);
}

void tst_pushertrades::tradesComeInOneBatchWithMinuteVolumes()
{
    Service service;
    bstamp::BitstampApiClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    QList<bstamp::TradeEvent> trades;
    connect(&client, &bstamp::BitstampApiClient::lastTradeEvent, [&](const bstamp::TradeEvent &t) { trades.append(t); });
    client.subscribe(QStringLiteral("BTCUSD"));
    QVERIFY(service.waitChannels(0, 1));

    // The two stamps are 10:00:05 and 10:01:01, so they fall into neighbouring minutes.
    const QString minute = QString::number(kTenOClock + 5);
    const QString nextMinute = QString::number(kTenOClock + 61);
    // Without a time, or with a negative amount, there is no trade; numbers written as text
    // count like numbers.
    const QStringList messages{bitstampTrade(100.0, minute, 0.5), bitstampTrade(101.0, minute, 0.25),
                               bitstampTrade(102.0, nextMinute, 1.0), bitstampTrade(103.0, minute, 0.125),
                               R"({"price":104,"amount":0.5})", bitstampTrade(104.0, minute, -0.5),
                               QStringLiteral(R"({"price":104,"timestamp":"%1","amount":"0.25"})").arg(nextMinute)};
    // Each message is read before the next is sent, which fixes the order of the trades. The clock
    // stands still meanwhile, so all of them gather in one batch.
    for (const QString &message : messages)
        QVERIFY(service.deliver(&client, channelEvent("live_trades", "trade", message)));
    // Other events of the channel are no trades.
    QVERIFY(service.deliver(&client, channelEvent("live_trades", "pusher:subscription_succeeded", "{}")));
    // Everything has been read at this point, but nothing may be handed out before the batch
    // interval has passed.
    QVERIFY(trades.isEmpty());

    service.flush();
    // Of the seven messages, the one without a timestamp and the one with the amount -0.5 are
    // dropped.
    QCOMPARE(trades.size(), 5);
    QList<double> prices;
    QList<double> volumes;
    for (const bstamp::TradeEvent &trade : qAsConst(trades)) {
        // The trade carries the upper-case spelling of the subscription, although the channel name
        // does not contain the pair at all.
        QCOMPARE(trade.symbol, QStringLiteral("BTCUSD"));
        prices.append(trade.price);
        volumes.append(trade.minuteVolume);
    }
    QCOMPARE(prices, (QList<double>{100, 101, 102, 103, 104}));
    // A late trade of the earlier minute adds to the current sum.
    QCOMPARE(volumes, (QList<double>{0.5, 0.75, 1.0, 1.125, 1.375}));

    // A further interval without new events repeats nothing, so the batch must be emptied when it
    // is handed out.
    service.flush();
    QCOMPARE(trades.size(), 5);
}

void tst_pushertrades::wexMessageReader()
{
    Service service;
    // Sets the clock to 10:00:12.345. WEX entries carry no time of their own, so the trade takes
    // the clock's, and the odd milliseconds show how it is rounded.
    service.clock.advance(12345);
    wex::WexPusherClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    QList<wex::TradeEvent> trades;
    connect(&client, &wex::WexPusherClient::lastTradeEvent, [&](const wex::TradeEvent &t) { trades.append(t); });
    client.subscribe(QStringLiteral("btc_usd"));
    QVERIFY(service.waitChannels(0, 1));

    // An entry is side, price and amount, the numbers written as text. Only the first is complete;
    // the others have a price that is no number, an empty side, an amount of nan, a negative
    // amount, and a plain string where an array belongs. One bad entry must not cost the good ones
    // of the same message.
    const QJsonArray message{QJsonArray{"buy", "100.5", "0.2"}, QJsonArray{"sell", "abc", "0.1"},
                             QJsonArray{"", "99", "1"}, QJsonArray{"sell", "99", "nan"},
                             QJsonArray{"sell", "99", "-1"}, "buy"};
    QVERIFY(service.deliver(&client, channelEvent("btc_usd.trades", "trades", json(message))));
    QVERIFY(service.deliver(&client, channelEvent("btc_usd.trades", "trades", "{not json")));
    // The content is the same as in the first message, but the event name is not "trades", so its
    // valid first entry must not count a second time.
    QVERIFY(service.deliver(&client, channelEvent("btc_usd.trades", "depth", json(message))));
    service.flush();

    QCOMPARE(trades.size(), 1);
    QCOMPARE(trades.constFirst().price, 100.5);
    QCOMPARE(trades.constFirst().amount, 0.2);
    QCOMPARE(trades.constFirst().minuteVolume, 0.2);
    QCOMPARE(trades.constFirst().side, cxfeed::TradeSide::Buy);
    // The time is in milliseconds but cut to the whole second: 12.345 s after ten gives 12 * 1000,
    // not 12345.
    QCOMPARE(trades.constFirst().time, (kTenOClock + 12) * 1000);
}

// Rows with a time of 0 or more expect one price and one quote; rows with -1 expect neither. Price
// and timestamp are spoiled one at a time, so each row shows a single reason for dropping a trade.
void tst_pushertrades::bitstampLivePricesAndQuotes_data()
{
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<qint64>("time"); // -1: the worker drops the trade (no price, no quote)
    // The service's clock stands at ten o'clock; the trades come 100 s later.
    const QString later = QString::number(kTenOClock + 100);
    const qint64 laterMs = (kTenOClock + 100) * 1000;
    QTest::newRow("number, fraction of a second dropped") << QJsonValue(9475.5) << later + ".9" << laterMs;
    QTest::newRow("price as text") << QJsonValue("9475.5") << later << laterMs;
    QTest::newRow("price not a number") << QJsonValue("n/a") << later << qint64(-1);
    QTest::newRow("price zero") << QJsonValue(0) << later << qint64(-1);
    // The empty text stands for a missing key: the test then leaves the timestamp out of the
    // message altogether.
    QTest::newRow("no timestamp") << QJsonValue(9475.5) << "" << qint64(-1);
    // 1e300 is a valid double but far beyond qint64, and converting it would be undefined, so the
    // range has to be checked before the conversion.
    QTest::newRow("timestamp out of range") << QJsonValue(9475.5) << "1e300" << qint64(-1);
    QTest::newRow("timestamp negative") << QJsonValue(9475.5) << "-100" << qint64(-1);
    // A live trade is now: one at 1970 or a year ahead would open a bar nowhere near the chart's.
    QTest::newRow("timestamp 100 s after 1970") << QJsonValue(9475.5) << "100" << qint64(-1);
    QTest::newRow("timestamp a year ahead") << QJsonValue(9475.5) << QString::number(kTenOClock + 365 * 86400)
                                            << qint64(-1);
    QTest::newRow("timestamp a day and a minute late") << QJsonValue(9475.5)
                                                       << QString::number(kTenOClock - 86400 - 60) << qint64(-1);
    // Lateness alone does not drop a trade: one hour passes, a day and a minute does not. An
    // accepted trade keeps its own time and is not moved to the clock's.
    QTest::newRow("timestamp an hour late") << QJsonValue(9475.5) << QString::number(kTenOClock - 3600)
                                            << (kTenOClock - 3600) * 1000;
}

void tst_pushertrades::bitstampLivePricesAndQuotes()
{
    QFETCH(QJsonValue, price);
    QFETCH(QString, timestamp);
    QFETCH(qint64, time);

    Service service;
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    bstamp::BitstampApiClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    bstamp::BitstampPriceHistoryHandler handler(QSharedPointer<kestal::Log>(), &client, "BITSTAMP", provider);
    QStringList order;
    QList<PriceUpdate> prices;
    QList<QuoteUpdate> quotes;
    connect(&handler, &IPriceHistoryHandler::pricesUpdated,
            [&](IPriceHistoryHandler *, const QVector<PriceUpdate> &batch) {
                prices += batch.toList();
                order.append("prices");
            });
    connect(&handler, &IPriceHistoryHandler::quoteUpdated, [&](IPriceHistoryHandler *, const QuoteUpdate &u) {
        quotes.append(u);
        order.append("quote");
    });
    // Both subscriptions are only noted by the handler, because the provider holds no record and
    // has announced nothing. The test therefore opens the channel on the client itself.
    handler.subscribePrices("btcusd");
    handler.subscribeQuotes("btcusd", 7);
    client.subscribe("btcusd");
    QVERIFY(service.waitChannels(0, 1));

    QJsonObject trade{{"price", price}, {"amount", 0.5}};
    if (!timestamp.isEmpty())
        trade.insert("timestamp", timestamp);
    QVERIFY(service.deliver(&client, channelEvent("live_trades", "trade", json(trade))));
    service.flush();

    // The trade is dropped before it reaches the handler, so neither signal may have fired.
    if (time < 0) {
        QVERIFY(order.isEmpty());
    } else {
        // The batch's prices before the quote maker takes the trade.
        QCOMPARE(order, (QStringList{"prices", "quote"}));
        QCOMPARE(prices.constFirst(),
                 PriceUpdate("btcusd", 9475.5, 0.5, time, cxdata::marketdata::QuoteDelayStatus::RealTime));
        // Only the presence of Last is checked, since a first quote may bring other fields with
        // it.
        QVERIFY(quotes.constFirst().changedFields.contains(cxdata::marketdata::QuoteField::Last));
    }

    // Quote owners alone get quotes, no prices.
    const bstamp::TradeEvent other{"ethusd", 9475.5, 0.5, (kTenOClock + 100) * 1000, 1.0};
    emit client.tradeEvents({other});
    emit client.lastTradeEvent(other);
    handler.subscribeQuotes("ethusd", 7);
    emit client.tradeEvents({other});
    emit client.lastTradeEvent(other);
    QCOMPARE(quotes.constLast().symbol, QStringLiteral("ethusd"));
    QVERIFY(std::none_of(prices.cbegin(), prices.cend(), [](const PriceUpdate &u) { return u.symbol == "ethusd"; }));
}

void tst_pushertrades::wexTradesOfOneMessageShareTheirTime()
{
    Service service;
    // The clock stands at 10:00:30.5; the expected time below is cut to 30 s.
    service.clock.advance(30500);
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    // The record alone subscribes nothing. The announcement below makes the handler open the
    // channel, so this test needs no subscribe() on the client.
    provider->addRecord("WEX", "btc_usd", {{"CRYPTOWATCH", "wex", "btcusd"}});
    wex::WexPusherClient client{QSharedPointer<kestal::Log>()};
    service.pointAt(&client);
    wex::WexPriceHistoryHandler handler(QSharedPointer<kestal::Log>(), &client, "WEX", provider);
    QList<QVector<PriceUpdate>> batches;
    QList<QuoteUpdate> quotes;
    connect(&handler, &IPriceHistoryHandler::pricesUpdated,
            [&](IPriceHistoryHandler *, const QVector<PriceUpdate> &batch) { batches.append(batch); });
    connect(&handler, &IPriceHistoryHandler::quoteUpdated,
            [&](IPriceHistoryHandler *, const QuoteUpdate &u) { quotes.append(u); });
    handler.subscribePrices("btc_usd");
    handler.subscribeQuotes("btc_usd", 1);
    provider->announce({"WEX"});
    QVERIFY(service.waitChannels(0, 1));

    // A price of 0 would draw the chart to the floor: that entry is no trade.
    const QJsonArray message{QJsonArray{"buy", "100", "0.5"}, QJsonArray{"buy", "0", "2"},
                             QJsonArray{"sell", "101", "0.25"}};
    QVERIFY(service.deliver(&client, channelEvent("btc_usd.trades", "trades", json(message))));
    service.flush();

    // One batch for the message, both at the time it was read.
    QCOMPARE(batches.size(), 1);
    // The volume is the running minute sum: 0.5 for the first trade, 0.5 + 0.25 = 0.75 for the
    // second. The amount 2 of the entry priced 0 is left out, or the second would show 2.75.
    QCOMPARE(batches.at(0), (QVector<PriceUpdate>{
                                PriceUpdate("btc_usd", 100.0, 0.5, (kTenOClock + 30) * 1000,
                                            cxdata::marketdata::QuoteDelayStatus::RealTime),
                                PriceUpdate("btc_usd", 101.0, 0.75, (kTenOClock + 30) * 1000,
                                            cxdata::marketdata::QuoteDelayStatus::RealTime)}));
    // Prices come as one batch, but quotes come one for each trade. The second quote names only
    // Last, as the move from 100 to 101 is all it reports.
    QCOMPARE(quotes.size(), 2);
    QCOMPARE(quotes.at(1).changedFields, cxdata::marketdata::QuoteFieldSet{cxdata::marketdata::QuoteField::Last});
}

// The prefix keeps the request ids of the two feeds apart: the first ids are bstamp_1 and wex_1.
void tst_pushertrades::requestIdsAndCounting_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("BITSTAMP") << "BITSTAMP" << "btcusd" << "live_trades" << "bstamp_";
    QTest::newRow("WEX") << "WEX" << "btc_usd" << "btc_usd.trades" << "wex_";
}

void tst_pushertrades::requestIdsAndCounting()
{
    QFETCH(QString, feed);
    QFETCH(QString, pair);
    QFETCH(QString, channel);
    QFETCH(QString, prefix);

    Service service;
    LoopbackHttpServer cryptowatch;
    cryptowatch.setRoute("/markets/x/btcusd/ohlc", candleanswers::cryptowatchOhlc);
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    provider->addRecord(feed, pair, {{"CRYPTOWATCH", "x", "btcusd"}});
    // This record names the feed itself as its source and no Cryptowatch market, so the pair is
    // known but its history cannot be requested from there.
    provider->addRecord(feed, "own", {{feed, "x", "own"}});
    QSharedPointer<RecordingLogHandler> records;
    const QSharedPointer<kestal::Log> log = recordingLog(&records);

    // Declared before the handler, so it is destroyed after it. The handler is given a plain
    // pointer to the client and does not own it.
    std::unique_ptr<PusherTradeClient> client;
    std::unique_ptr<bstamp::PusherPriceHistoryHandler> handler;
    if (feed == QLatin1String("WEX")) {
        // The handler's constructor needs the concrete client type, while the unique_ptr holds
        // only the base. The plain pointer serves the constructor, and ownership passes to the
        // unique_ptr at once.
        auto *wexClient = new wex::WexPusherClient(log);
        client.reset(wexClient);
        handler = std::make_unique<wex::WexPriceHistoryHandler>(log, wexClient, feed, provider);
    } else {
        auto *bitstampClient = new bstamp::BitstampApiClient(log);
        client.reset(bitstampClient);
        handler = std::make_unique<bstamp::BitstampPriceHistoryHandler>(log, bitstampClient, feed, provider);
    }
    service.pointAt(client.get());
    // Must be set before the first request that goes out, so that the history comes from the
    // loopback server and not from the real service.
    handler->cryptowatch()->setBaseUrl(cryptowatch.url(QString()).toString());

    // Counted before the catalogue names the pair, subscribed once it does; two charts share
    // the one channel.
    handler->subscribePrices(pair);
    handler->subscribePrices(pair);
    QCOMPARE(service.server.connectionCount(), 0);
    // An empty id means that the request was refused. The pair has no source until the catalogue
    // is announced.
    QVERIFY(handler->requestPriceHistory(historyRequest(pair)).isEmpty());
    provider->announce({feed});
    QVERIFY(service.waitChannels(0, 1));
    // The server sees the channel request possibly before the handler has reported its new state,
    // so the state is polled instead of compared once.
    QTRY_COMPARE(handler->chartSessionState(), ChartSessionState::Connected);
    QCOMPARE(handler->channelCount(pair), 1);
    QCOMPARE(handler->priceSubscriptionCount(pair), 2);
    QVERIFY(records->messages().contains(feed + QStringLiteral(": WebSocket: Active")));

    QSignalSpy finished(handler.get(), &IPriceHistoryHandler::requestFinished);
    // Refused requests use up no number: two have been turned away by now, and the first accepted
    // one still gets 1.
    QVERIFY(handler->requestPriceHistory(historyRequest("own")).isEmpty());
    QCOMPARE(handler->requestPriceHistory(historyRequest(pair)), prefix + "1");
    QCOMPARE(handler->requestPriceHistory(historyRequest(pair)), prefix + "2");
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, 5000));
    QVERIFY(!finished.at(0).at(0).value<cxdata::PriceHistoryResponse>().samples.isEmpty());

    // Support is not a simple range: 259200 is refused although it lies between two accepted
    // values.
    QVERIFY(handler->isIntervalSupported(120));
    QVERIFY(handler->isIntervalSupported(31536000));
    QVERIFY(!handler->isIntervalSupported(259200));
    QVERIFY(!handler->isIntervalSupported(1));

    // The count drops from 2 to 1, so the channel has to stay open. The only frame the server has
    // is still the subscription.
    handler->unsubscribePrices(pair);
    QTest::qWait(50);
    QCOMPARE(service.server.textFrames(0).size(), 1);
    // The last subscriber leaves, the count reaches 0, and only now does the second frame go out,
    // closing the channel.
    handler->unsubscribePrices(pair);
    QVERIFY(QTest::qWaitFor([&] { return service.server.textFrames(0).size() == 2; }, 5000));
    QVERIFY(service.server.textFrames(0).constLast().contains(QStringLiteral("pusher:unsubscribe")));
    QVERIFY(service.server.textFrames(0).constLast().contains(channel));
}

// Starts a QCoreApplication without a GUI; the sockets and the waits need its event loop.
QTEST_GUILESS_MAIN(tst_pushertrades)
#include "tst_pushertrades.moc"
