/*
 * Checks the Bitfinex client from the inside out: the subscription map alone, the worker that
 * decodes frames with the help of that map, and the feed talking to a loopback server. A
 * confirmation from the server ties a channel id to a channel and symbol; later frames carry just
 * the id, so a test has to feed the confirmation before any trade or ticker can be routed. Decoded
 * records wait for a flush on the driven clock, while map changes can be read at once. In the feed
 * tests, network traffic is awaited in real time before the clock is moved.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"
#include "support/workersync.h"

using bfnx::BitfinexWebSocketWorker;
using bfnx::SubscriptionMap;

namespace {

constexpr qint64 kTenOClock = 1516010400000; // 2018-01-15 10:00:00 UTC

// Writes a confirmation with the channel id as a JSON number.
QString subscribed(int chanId, const char *channel, const char *symbol, const char *pair)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"event", "subscribed"}, {"channel", channel},
                                                       {"chanId", chanId}, {"symbol", symbol}, {"pair", pair}})
                                 .toJson(QJsonDocument::Compact));
}

// The tail lands behind the inner array and brings its own comma. For example, kind "tu", id 402,
// 20 s past ten, amount -0.25 and tail ",77" on channel 17 give
// [17,"tu",[402,1516010420000,-0.25,13560.1],77].
QString tradeFrame(int chanId, const char *kind, qint64 id, qint64 ms, double amount, const char *tail = "")
{
    return QStringLiteral("[%1,\"%2\",[%3,%4,%5,13560.1]%6]")
        .arg(chanId).arg(QLatin1String(kind)).arg(id).arg(ms).arg(amount).arg(QLatin1String(tail));
}

// Holds a worker without a socket, already told that channel 17 is trades and channel 18 is the
// ticker of tBTCUSD. The tests rely on these two ids.
struct WorkerRig
{
    DrivenClock clock;
    // Shared with the worker, so a test can look up what the worker has stored. It has to be
    // declared before the worker, whose initializer uses it.
    QSharedPointer<SubscriptionMap> map = QSharedPointer<SubscriptionMap>::create();
    BitfinexWebSocketWorker worker{map};
    QList<bfnx::TradeEvent> trades;
    QList<bfnx::TickerEvent> tickers;

    WorkerRig()
    {
        QObject::connect(&worker, &BitfinexWebSocketWorker::tradeEvents,
                         [this](const QVector<bfnx::TradeEvent> &batch) { trades += batch.toList(); });
        QObject::connect(&worker, &BitfinexWebSocketWorker::tickerEvents,
                         [this](const QVector<bfnx::TickerEvent> &batch) { tickers += batch.toList(); });
        worker.start();
        // Sent after start() and ahead of any test frame, since a frame whose id is not yet in the
        // map yields no record.
        worker.enqueueTextMessage(subscribed(17, "trades", "tBTCUSD", "BTCUSD"));
        worker.enqueueTextMessage(subscribed(18, "ticker", "tBTCUSD", "BTCUSD"));
    }
    void feed(const QString &frame) { worker.enqueueTextMessage(frame); }
    void flush() { clock.advance(cxfeed::family::FlushIntervalMs); }
    // The minute volumes in the order in which the trades came out, for comparison with a plain
    // list.
    QList<double> volumes() const
    {
        QList<double> result;
        for (const bfnx::TradeEvent &trade : trades)
            result.append(trade.minuteVolume);
        return result;
    }
};

// A feed on a driven clock, pointed at a loopback server.
struct FeedRig
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    // Declared last so that it is destroyed first, while the server and the clock it works with
    // still exist.
    std::unique_ptr<bfnx::WebSocketFeed> feed;

    FeedRig() { feed = std::make_unique<bfnx::WebSocketFeed>(server.url(QStringLiteral("/ws/2"))); }

    QWebSocket *socket() const { return feed->findChild<QWebSocket *>(); }
    // Sends one frame and returns once the worker has had it, so that the caller may advance the
    // clock. The feed must already have its socket, so tests first wait for a sent frame or for
    // Active. Gives false if sending fails or the text does not arrive within 5 seconds.
    bool deliver(const QString &frame)
    {
        // Created anew for each call and before sending, so the count starts at zero and the
        // arrival cannot be missed.
        QSignalSpy received(socket(), &QWebSocket::textMessageReceived);
        if (!server.sendText(frame) || !QTest::qWaitFor([&] { return received.count() == 1; }, 5000))
            return false;
        return syncWorkerOf(feed.get());
    }
    // Waits for at least this many frames on the given connection. It does not notice surplus
    // ones; tests that forbid them pause briefly and compare the exact number afterwards.
    bool waitFrames(int connection, int count)
    {
        return QTest::qWaitFor([&] { return server.textFrames(connection).size() >= count; }, 5000);
    }
};

} // namespace

class tst_BitfinexClient : public QObject
{
    Q_OBJECT

private slots:
    void subscribedEventsFillTheMap();
    void eachTradeCountedOnce();
    void channelFrames_data();
    void channelFrames();
    void unsubscribeAfterRemovalKeepsAReusedId();
    void subscriptionWhileConnectingIsSentOnce();
    void unsubscribeSendsTheIdAsAString();
    void unsubscribeBeforeConfirmationSendsNothing();
    void framesWithoutRecordsKeepTheFeedActive();
};

// Map entries are checked without a flush, because a confirmation takes effect as soon as it is
// queued in this rig. An entry can be reached two ways, by id for routing and by symbol and
// channel for unsubscribing, and both are tried.
void tst_BitfinexClient::subscribedEventsFillTheMap()
{
    WorkerRig rig;
    SubscriptionMap::Channel channel;
    QVERIFY(rig.map->lookup(17, &channel));
    QCOMPARE(channel.channel, QStringLiteral("trades"));
    QCOMPARE(channel.symbol, QStringLiteral("tBTCUSD"));
    QCOMPARE(channel.pair, QStringLiteral("BTCUSD"));
    int chanId = 0;
    QVERIFY(rig.map->chanIdOf(QStringLiteral("tBTCUSD"), QStringLiteral("ticker"), &chanId));
    QCOMPARE(chanId, 18);

    // Other channels and other events leave it alone, as do confirmations without a symbol.
    rig.feed(subscribed(19, "book", "tBTCUSD", "BTCUSD"));
    rig.feed(R"({"event":"subscribed","channel":"trades","chanId":30,"pair":"BTCUSD"})");
    // A symbol of the wrong type and an empty one, in the next frame, are refused just like a
    // missing one.
    rig.feed(R"({"event":"subscribed","channel":"ticker","chanId":31,"symbol":7,"pair":"BTCUSD"})");
    rig.feed(R"({"event":"subscribed","channel":"ticker","chanId":32,"symbol":"","pair":"BTCUSD"})");
    for (int id : {30, 31, 32})
        QVERIFY(!rig.map->lookup(id, &channel));
    rig.feed(R"({"event":"info","version":2})");
    QVERIFY(!rig.map->lookup(19, &channel));
    QVERIFY(!rig.map->chanIdOf(QStringLiteral("tBTCUSD"), QStringLiteral("book"), &chanId));

    // A new confirmation of the same key replaces its id; the old id still routes.
    rig.feed(subscribed(23, "trades", "tBTCUSD", "BTCUSD"));
    QVERIFY(rig.map->chanIdOf(QStringLiteral("tBTCUSD"), QStringLiteral("trades"), &chanId));
    QCOMPARE(chanId, 23);
    QVERIFY(rig.map->lookup(17, &channel));
}

// Six frames hold four trades. The volumes run 0.5, then 0.5 + 0.25 = 0.75 (the size counts, not
// the sign), then 0.875 with trade 403; trade 404, at 10:01:01, opens a new minute with 0.1.
void tst_BitfinexClient::eachTradeCountedOnce()
{
    WorkerRig rig;
    // The server sends every trade as "te" and again as "tu".
    rig.feed(tradeFrame(17, "te", 401, kTenOClock + 10000, 0.5));
    rig.feed(tradeFrame(17, "te", 402, kTenOClock + 20000, -0.25));
    // The repeats arrive after both first reports. Comparing with just the previous id would not
    // do: 401 differs from 402 and would be counted a second time.
    rig.feed(tradeFrame(17, "tu", 401, kTenOClock + 10000, 0.5));
    rig.feed(tradeFrame(17, "tu", 402, kTenOClock + 20000, -0.25, ",77"));
    // A trade seen only as "tu" still counts; the next minute starts again.
    rig.feed(tradeFrame(17, "tu", 403, kTenOClock + 30000, 0.125, ",78"));
    rig.feed(tradeFrame(17, "te", 404, kTenOClock + 61000, 0.1));
    rig.flush();
    QCOMPARE(rig.volumes(), (QList<double>{0.5, 0.75, 0.875, 0.1}));
    QCOMPARE(rig.trades.at(1).symbol, QStringLiteral("tBTCUSD"));
    // The sign of the amount is the side.
    QCOMPARE(rig.trades.at(1).amount, 0.25);
    QCOMPARE(rig.trades.at(1).side, cxfeed::TradeSide::Sell);
    QCOMPARE(rig.trades.at(0).side, cxfeed::TradeSide::Buy);
    QCOMPARE(rig.trades.at(1).time, kTenOClock + 20000);
}

// Each row gives a frame and how many trades and tickers it must yield. Ids 17 and 18 are the
// channels WorkerRig has confirmed, so a row with one of them fails or passes on its content, not
// on routing.
void tst_BitfinexClient::channelFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("trades");
    QTest::addColumn<int>("tickers");
    QTest::newRow("ticker") << "[18,[13560,10.5,13561,12.1,-120,-0.01,13560.5,21000.2,13900,13400]]" << 0 << 1;
    QTest::newRow("ticker with sequence") << "[18,[13560,10.5,13561,12.1,-120,-0.01,13560.5,21000.2,13900,13400],5]" << 0 << 1;
    // A number behind the record is allowed and does not change how the record is read.
    QTest::newRow("trade with sequence") << tradeFrame(17, "te", 1, kTenOClock, 1, ",9") << 1 << 0;
    QTest::newRow("heartbeat") << "[17,\"hb\"]" << 0 << 0;
    // Here the second element is an array instead of a message kind. These are past trades, and
    // they must not enter the live volume.
    QTest::newRow("trade snapshot") << "[17,[[1,1516010400000,0.5,13560.1]]]" << 0 << 0;
    QTest::newRow("unknown channel id") << tradeFrame(99, "te", 1, kTenOClock, 1) << 0 << 0;
    QTest::newRow("channel id a string") << "[\"17\",\"te\",[1,1516010400000,0.5,13560.1]]" << 0 << 0;
    QTest::newRow("other trade message") << tradeFrame(17, "fte", 1, kTenOClock, 1) << 0 << 0;
    QTest::newRow("trade not an array") << "[17,\"te\",{\"id\":1}]" << 0 << 0;
    // Trade fields have to be real JSON numbers, unlike ticker fields, where numeric text is
    // accepted further down.
    QTest::newRow("trade fields strings") << "[17,\"te\",[\"1\",\"1516010400000\",\"0.5\",\"1\"]]" << 0 << 0;
    QTest::newRow("trade too short") << "[17,\"te\",[1,1516010400000]]" << 0 << 0;
    // Beyond what a 64-bit integer holds, or not whole: no id, no time.
    QTest::newRow("trade id out of range") << "[17,\"te\",[1e300,1516010400000,0.5,1]]" << 0 << 0;
    QTest::newRow("trade time negative") << "[17,\"te\",[1,-1516010400000,0.5,1]]" << 0 << 0;
    QTest::newRow("trade time zero") << "[17,\"te\",[1,0,0.5,1]]" << 0 << 0;
    // Live trades stand near the clock (10:00 on 2018-01-15 here), within a day either way.
    QTest::newRow("trade 2 s after 1970") << "[17,\"te\",[1,2000,0.5,1]]" << 0 << 0;
    QTest::newRow("trade two days late") << tradeFrame(17, "te", 1, kTenOClock - 2 * 86400000LL, 1) << 0 << 0;
    QTest::newRow("trade two days ahead") << tradeFrame(17, "te", 1, kTenOClock + 2 * 86400000LL, 1) << 0 << 0;
    QTest::newRow("trade an hour late") << tradeFrame(17, "te", 1, kTenOClock - 3600000LL, 1) << 1 << 0;
    QTest::newRow("trade time fractional") << "[17,\"te\",[1,1516010400000.5,0.5,1]]" << 0 << 0;
    QTest::newRow("channel id out of range") << "[1e300,\"te\",[1,1516010400000,0.5,1]]" << 0 << 0;
    // This id is 2^32 + 17. Cut down to 32 bits it would become 17 and pass for the trades
    // channel, so the range has to be checked before narrowing.
    QTest::newRow("channel id beyond int") << "[4294967313,\"te\",[1,1516010400000,0.5,1]]" << 0 << 0;
    QTest::newRow("ticker not an array") << "[18,\"hb\"]" << 0 << 0;
    QTest::newRow("ticker fields strings") << "[18,[\"a\",1,\"b\",1,1,1,\"c\",1,1,1]]" << 0 << 0;
    // Numbers written as text count as the numbers they hold; without a last price a ticker
    // has nothing to show.
    QTest::newRow("ticker fields as text")
        << "[18,[\"13560\",10.5,\"13561\",12.1,-120,\"-0.01\",\"13560.5\",21000.2,13900,13400]]" << 0 << 1;
    // Long enough to reach the last price, the seventh entry, but null stands there.
    QTest::newRow("ticker without last price") << "[18,[13560,10.5,13561,12.1,-120,-0.01,null,21000.2]]" << 0 << 0;
    QTest::newRow("ticker too short") << "[18,[13560,10.5,13561]]" << 0 << 0;
    // Nine entries: the volume would stand where the last price belongs.
    QTest::newRow("ticker of nine entries") << "[18,[13560,10.5,13561,12.1,-0.01,13560.5,21000.2,13900,13400]]" << 0 << 0;
    QTest::newRow("truncated") << "[17,\"te\",[1,15160" << 0 << 0;
    QTest::newRow("not JSON") << "hello" << 0 << 0;
}

// Builds a new rig for each row, so no trade id or minute volume carries over from one frame to
// the next.
void tst_BitfinexClient::channelFrames()
{
    QFETCH(QString, frame);
    QFETCH(int, trades);
    QFETCH(int, tickers);
    WorkerRig rig;
    rig.feed(frame);
    rig.flush();
    QCOMPARE(rig.trades.size(), trades);
    QCOMPARE(rig.tickers.size(), tickers);
    if (tickers) {
        // Read on the worker: the ticker stands at the time it was read.
        const bfnx::TickerEvent &ticker = rig.tickers.at(0);
        QCOMPARE(ticker.symbol, QStringLiteral("tBTCUSD"));
        QCOMPARE(ticker.pair, QStringLiteral("BTCUSD"));
        QCOMPARE(ticker.bid, 13560.0);
        QCOMPARE(ticker.ask, 13561.0);
        QCOMPARE(ticker.last, 13560.5);
        // The change is the sixth entry, the fraction -0.01, and not the -120 in front of it.
        QCOMPARE(ticker.change, -0.01);
        // The flush moved the clock on by one interval after the frame was read, so that interval
        // is taken off again. A ticker stamped at the flush would fail here.
        QCOMPARE(ticker.time, rig.clock.currentMSecsSinceEpoch() - cxfeed::family::FlushIntervalMs);
    }
}

// Removal goes by symbol and channel, but it may drop the id's route only if the id still belongs
// to that key. Otherwise a late unsubscribe for tBTCUSD would cut off tETHUSD, which now owns 42;
// removing the true owner does clear it.
void tst_BitfinexClient::unsubscribeAfterRemovalKeepsAReusedId()
{
    SubscriptionMap map;
    map.insert(42, QStringLiteral("trades"), QStringLiteral("tBTCUSD"), QStringLiteral("BTCUSD"));
    // After a reconnect the server gives 42 to another subscription.
    map.insert(42, QStringLiteral("ticker"), QStringLiteral("tETHUSD"), QStringLiteral("ETHUSD"));
    map.remove(QStringLiteral("tBTCUSD"), QStringLiteral("trades"));
    SubscriptionMap::Channel channel;
    QVERIFY(map.lookup(42, &channel));
    QCOMPARE(channel.symbol, QStringLiteral("tETHUSD"));
    map.remove(QStringLiteral("tETHUSD"), QStringLiteral("ticker"));
    QVERIFY(!map.lookup(42, &channel));
}

// Subscriptions made before the connection is up are held back and go out once it is, a repeated
// one as a single frame. Listeners see one state change, straight to Active.
void tst_BitfinexClient::subscriptionWhileConnectingIsSentOnce()
{
    FeedRig rig;
    QList<bfnx::ConnectionState> states;
    connect(rig.feed.get(), &bfnx::WebSocketFeed::connectionStateChanged,
            [&](bfnx::ConnectionState state, bfnx::ConnectionState) { states.append(state); });
    rig.feed->subscribeTrades(QStringLiteral("tBTCUSD"));
    QCOMPARE(rig.feed->connectionState(), bfnx::Disconnected); // never Connecting
    rig.feed->subscribeTicker(QStringLiteral("tETHUSD"));
    rig.feed->subscribeTicker(QStringLiteral("tETHUSD"));
    QTRY_COMPARE(rig.feed->connectionState(), bfnx::Active);
    QVERIFY(rig.waitFrames(0, 2));
    // Real time in which a surplus frame could still arrive; without the pause the comparison
    // might run before it does.
    QTest::qWait(50);
    // Compared as text, so the order of the keys and the lack of spaces are part of what is
    // checked.
    QCOMPARE(rig.server.textFrames(0),
             (QStringList{R"({"event":"subscribe","channel":"trades","symbol":"tBTCUSD"})",
                          R"({"event":"subscribe","channel":"ticker","symbol":"tETHUSD"})"}));
    QCOMPARE(rig.server.connection(0).requestUrl.path(), QStringLiteral("/ws/2"));
    QCOMPARE(states, (QList<bfnx::ConnectionState>{bfnx::Active}));

    // Already listed: nothing more goes out, connected or not.
    rig.feed->subscribeTicker(QStringLiteral("tETHUSD"));
    QTest::qWait(50);
    QCOMPARE(rig.server.textFrames(0).size(), 2);
}

// The id is known only from the server's confirmation, so that has to be delivered before
// unsubscribing. It arrives as the number 42 and goes back as the text "42".
void tst_BitfinexClient::unsubscribeSendsTheIdAsAString()
{
    FeedRig rig;
    rig.feed->subscribeTrades(QStringLiteral("tBTCUSD"));
    QVERIFY(rig.waitFrames(0, 1));
    QVERIFY(rig.deliver(subscribed(42, "trades", "tBTCUSD", "BTCUSD")));
    rig.feed->unsubscribeTrades(QStringLiteral("tBTCUSD"));
    QVERIFY(rig.waitFrames(0, 2));
    QCOMPARE(rig.server.textFrames(0).at(1), QStringLiteral(R"({"event":"unsubscribe","chanId":"42"})"));
    QVERIFY(rig.feed->tradeSymbols().isEmpty());
    // The key is gone: a second unsubscribe sends nothing.
    rig.feed->unsubscribeTrades(QStringLiteral("tBTCUSD"));
    QTest::qWait(50);
    QCOMPARE(rig.server.textFrames(0).size(), 2);
}

// Without a confirmation there is no channel id to name, so unsubscribing cannot send anything,
// and the two frames counted at the end are the two subscriptions.
void tst_BitfinexClient::unsubscribeBeforeConfirmationSendsNothing()
{
    FeedRig rig;
    QList<bfnx::TradeEvent> trades;
    connect(rig.feed.get(), &bfnx::WebSocketFeed::lastTradeEvent,
            [&](const bfnx::TradeEvent &trade) { trades.append(trade); });
    rig.feed->subscribeTrades(QStringLiteral("tBTCUSD"));
    rig.feed->subscribeTicker(QStringLiteral("tBTCUSD")); // keeps the feed subscribed
    QVERIFY(rig.waitFrames(0, 2));
    rig.feed->unsubscribeTrades(QStringLiteral("tBTCUSD"));
    // The late confirmation still fills the map, and its trades still come out.
    QVERIFY(rig.deliver(subscribed(42, "trades", "tBTCUSD", "BTCUSD")));
    QVERIFY(rig.deliver(tradeFrame(42, "te", 1, kTenOClock, 0.5)));
    rig.clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(trades.size(), 1);
    QCOMPARE(rig.server.textFrames(0).size(), 2);
}

// A message of an unknown kind on a confirmed channel gives no record but still counts as traffic.
// With one such frame ahead of each of the 12 watchdog ticks, the feed must neither leave Active
// nor open a second connection.
void tst_BitfinexClient::framesWithoutRecordsKeepTheFeedActive()
{
    FeedRig rig;
    rig.feed->subscribeTrades(QStringLiteral("tBTCUSD"));
    QTRY_COMPARE(rig.feed->connectionState(), bfnx::Active);
    QVERIFY(rig.deliver(subscribed(42, "trades", "tBTCUSD", "BTCUSD")));
    for (int tick = 0; tick < 12; ++tick) {
        // Delivered before the clock moves, so that the coming tick already finds the traffic.
        QVERIFY(rig.deliver(QStringLiteral("[42,\"xx\"]")));
        rig.clock.advance(cxfeed::family::WatchdogIntervalMs);
    }
    QCOMPARE(rig.feed->connectionState(), bfnx::Active);
    QCOMPARE(rig.server.connectionCount(), 1);
}

QTEST_GUILESS_MAIN(tst_BitfinexClient)
#include "tst_bitfinexclient.moc"
