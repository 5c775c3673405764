// The Huobi client against a loopback websocket server that sends gzip-compressed binary
// frames, on a driven clock: kline requests with their ids, replies, the queue of unsent
// requests across drops, the reply time-out, pings and pongs, topics and trade records.

#include <QtTest>

#include <memory>

#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackwebsocketserver.h"

using huobi::HuobiQt;
using huobi::HuobiWebSocketFeed;
using huobi::WebSocketResponse;

namespace {

// Checks the client at two levels. Harness joins a client to a loopback server, so its tests
// compare the exact text frames sent and push replies, pings and records back through the socket.
// The record and dropped-frame tests skip the socket and feed compressed bytes straight to a
// worker. In both, time-outs, keep-alives and the batched delivery of events happen only when the
// test advances the driven clock, while short real waits let socket traffic arrive or show that
// none does.
const QString kSubTrades = R"({"sub":"market.btcusdt.trade.detail"})";

// The start carries 999 extra milliseconds on purpose: the request must send whole seconds,
// 1516010400, not round up to 1516010401. The end is one hour later.
huobi::KlineRequest klineRequest()
{
    return {"btcusdt", "1min", QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1516010400999), Qt::UTC),
            QDateTime::fromSecsSinceEpoch(1516014000, Qt::UTC)};
}

// The topic and the empty data are fixed, since the tests use this reply for its id and status.
QByteArray reply(const QString &id, const QString &status = "ok")
{
    return QStringLiteral(R"({"id":"%1","rep":"market.btcusdt.kline.1min","status":"%2","data":[]})")
        .arg(id, status)
        .toUtf8();
}

// The clock is not passed to the client, yet the tests move the client's timers through it, so it
// is declared first: it exists before the client is created and is destroyed after it.
struct Harness
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<HuobiQt> client{new HuobiQt};

    // Only the address is set here; the socket stays closed until something is subscribed, which
    // lets tests queue requests first.
    Harness() { client->setWebSocketUrl(server.url("/ws")); }

    HuobiWebSocketFeed *feed() const { return client->feed(); }
    bool deliver(const QByteArray &json) { return feedtest::deliver(server, feed(), json, true); }
    // A negative number means the current connection; after a drop, the frames of an earlier
    // connection have to be asked for by its number.
    QStringList frames(int connection = -1) const
    {
        return server.textFrames(connection < 0 ? server.currentConnectionId() : connection);
    }

    // Subscribed to the trades of btcusdt and connected on `connection`.
    bool connectSubscribed(int connection = 0)
    {
        client->subscribeTrades("btcusdt");
        // Connections count from 0 and each reconnect takes the next number. Waiting for one frame
        // as well means that the subscription has reached the server before the test goes on.
        return feedtest::waitConnected(server, feed(), connection)
            && feedtest::waitTextFrames(server, connection, 1);
    }

    // The caller owns the response. Destroying it early withdraws a request that was not sent yet,
    // so a test has to hold on to it for as long as it expects a reply.
    std::unique_ptr<WebSocketResponse> request()
    {
        const auto request = client->createKlineRequest(klineRequest());
        return std::unique_ptr<WebSocketResponse>(client->requestKline(*request));
    }
};

} // namespace

class tst_HuobiClient : public QObject
{
    Q_OBJECT

private slots:
    void defaultAddressAndTopics();
    void repliesFinishTheirOwnResponse();
    void requestsWaitForTheConnection();
    void requestInFlightIsSentAgainAfterADrop();
    void unansweredRequestFailsAfterTheTimeOut();
    void pingsAreAnsweredOnlyWhileSubscribed();
    void tradesAndTickers();
    void tickerRecords_data();
    void tickerRecords();
    void droppedFrames_data();
    void droppedFrames();
};

void tst_HuobiClient::defaultAddressAndTopics()
{
    HuobiQt client;
    QCOMPARE(client.webSocketUrl(), QUrl("wss://api.huobi.pro/ws"));
    QCOMPARE(HuobiWebSocketFeed::topicName(huobi::KlineTopic, "btcusdt", "1min"), QStringLiteral("market.btcusdt.kline.1min"));
    QCOMPARE(HuobiWebSocketFeed::topicName(huobi::DepthTopic, "btcusdt", "step0"), QStringLiteral("market.btcusdt.depth.step0"));
    // The trade and detail topics take no third part, unlike the kline period and the depth step.
    QCOMPARE(HuobiWebSocketFeed::topicName(huobi::TradeDetailTopic, "btcusdt"), QStringLiteral("market.btcusdt.trade.detail"));
    QCOMPARE(HuobiWebSocketFeed::topicName(huobi::DetailTopic, "btcusdt"), QStringLiteral("market.btcusdt.detail"));
    // A number that is no known topic gives an empty name, not a partly built one.
    QCOMPARE(HuobiWebSocketFeed::topicName(4, "btcusdt"), QString());
}

void tst_HuobiClient::repliesFinishTheirOwnResponse()
{
    Harness h;
    QVERIFY(h.connectSubscribed());
    auto first = h.request();
    auto second = h.request();
    // Ids are handed out in the order of the calls, starting at 0 for each client.
    QCOMPARE(first->id(), QStringLiteral("0"));
    QCOMPARE(second->id(), QStringLiteral("1"));
    // Three frames: the subscription and the two requests.
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 3));
    QCOMPARE(h.frames().mid(1), (QStringList{
        R"({"req":"market.btcusdt.kline.1min","id":"0","from":1516010400,"to":1516014000})",
        R"({"req":"market.btcusdt.kline.1min","id":"1","from":1516010400,"to":1516014000})"}));

    QSignalSpy firstFinished(first.get(), &WebSocketResponse::finished);
    QSignalSpy secondFinished(second.get(), &WebSocketResponse::finished);
    // The second request is answered first, so a client that matched replies by order instead of
    // id would finish the wrong response.
    QVERIFY(h.deliver(reply("1")));
    QCOMPARE(firstFinished.count(), 0);
    QCOMPARE(secondFinished.count(), 1);
    QVERIFY(!second->hasError());
    QCOMPARE(second->result().value("rep").toString(), QStringLiteral("market.btcusdt.kline.1min"));

    // A repeated reply replaces the result and finishes nothing again.
    QVERIFY(h.deliver(QByteArray(R"({"id":"1","status":"error","err-code":"bad-request","err-msg":")")
                      + QByteArray(2000, 'x') + "\"}"));
    QCOMPARE(secondFinished.count(), 1);
    QVERIFY(second->hasError());
    QCOMPARE(second->errorCode(), QStringLiteral("bad-request"));
    // The 2000 characters of the server's message are cut to 512.
    QCOMPARE(second->errorMessage().size(), 512);
    // Neither reply with id 1 touched the first response, which still waits for its own.
    QVERIFY(!first->isFinished());
}

void tst_HuobiClient::requestsWaitForTheConnection()
{
    Harness h;
    // Nothing subscribed: the socket is not even opened for a request.
    auto withdrawn = h.request();
    auto kept = h.request();
    // Gives the event loop time to open a connection, so that the zero below means something.
    QTest::qWait(20);
    QCOMPARE(h.feed()->queuedRequestCount(), 2);
    QCOMPARE(h.server.connectionCount(), 0);
    // Destroying the response takes its request out of the queue.
    withdrawn.reset(); // never sent
    QCOMPARE(h.feed()->queuedRequestCount(), 1);

    QVERIFY(h.connectSubscribed());
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    // The second wait would reveal an extra frame, such as the withdrawn request being sent after
    // all.
    QTest::qWait(50);
    QCOMPARE(h.frames().size(), 2);
    QCOMPARE(h.frames().at(0), kSubTrades);
    // The kept request keeps its id 1; the id of the withdrawn one is not given out again.
    QVERIFY(h.frames().at(1).contains(R"("id":"1")"));

    QSignalSpy finished(kept.get(), &WebSocketResponse::finished);
    QVERIFY(h.deliver(reply("1")));
    QCOMPARE(finished.count(), 1);
}

void tst_HuobiClient::requestInFlightIsSentAgainAfterADrop()
{
    Harness h;
    QVERIFY(h.connectSubscribed());
    auto response = h.request();
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));

    // The request is on the wire but unanswered when the connection breaks, so the client must
    // still remember it.
    QVERIFY(h.server.abortConnection(0));
    QVERIFY(feedtest::waitConnected(h.server, h.feed(), 1));
    QVERIFY(feedtest::waitTextFrames(h.server, 1, 2));
    // On the new connection the subscription goes first and the request follows with the same
    // text, id included, so a reply with id 0 still finds its response.
    QCOMPARE(h.frames(1), (QStringList{kSubTrades, h.frames(0).at(1)}));

    QSignalSpy finished(response.get(), &WebSocketResponse::finished);
    QVERIFY(h.deliver(reply("0")));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!response->hasError());

    // Answered: the next drop asks for nothing again.
    QVERIFY(h.server.abortConnection(1));
    QVERIFY(feedtest::waitConnected(h.server, h.feed(), 2));
    QVERIFY(feedtest::waitTextFrames(h.server, 2, 1));
    QTest::qWait(50);
    // An answered request has left the client's memory, so only the subscription is repeated.
    QCOMPARE(h.frames(2), QStringList{kSubTrades});
}

void tst_HuobiClient::unansweredRequestFailsAfterTheTimeOut()
{
    Harness h;
    auto response = h.request(); // queued: the socket is not open
    QSignalSpy finished(response.get(), &WebSocketResponse::finished);
    // One millisecond short of the limit nothing may happen; the next one ends the wait. The time
    // counts from the making of the request, even though it was never sent.
    h.clock.advance(WebSocketResponse::ReplyTimeoutMs - 1);
    QCOMPARE(finished.count(), 0);
    h.clock.advance(1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(response->hasError());
    QCOMPARE(response->errorCode(), WebSocketResponse::timeoutErrorCode());
    QVERIFY(response->errorMessage().startsWith("Network error"));
    // The time-out also empties the queue, which is why connecting below sends no kline request.
    QCOMPARE(h.feed()->queuedRequestCount(), 0);

    // Given up: neither sent later nor changed by a late reply.
    QVERIFY(h.connectSubscribed());
    QTest::qWait(50);
    QCOMPARE(h.frames(), QStringList{kSubTrades});
    // The late reply has the right id, but the response is already finished: it neither emits
    // again nor loses its time-out error.
    QVERIFY(h.deliver(reply("0")));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(response->errorCode(), WebSocketResponse::timeoutErrorCode());
}

void tst_HuobiClient::pingsAreAnsweredOnlyWhileSubscribed()
{
    Harness h;
    QVERIFY(h.connectSubscribed());
    // The 20 seconds separate the two possible starting points of the keep-alive: counted from the
    // connect it would be due at 30 s, counted from the pong at 50 s.
    h.clock.advanceSeconds(20);
    QVERIFY(h.deliver(R"({"ping":1516010420000})"));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    QCOMPARE(h.frames().at(1), QStringLiteral(R"({"pong":1516010420000})"));

    // The answer restarted the keep-alive: it is due 30 s after the pong, not after the connect.
    h.clock.advanceSeconds(29);
    // The clock now stands at 49 s after the connect, so a keep-alive counted from the connect
    // would already have been sent.
    QTest::qWait(50);
    QCOMPARE(h.frames().size(), 2);
    h.clock.advanceSeconds(1);
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 3));
    // The client's own ping carries the driven clock's time in milliseconds.
    QCOMPARE(h.frames().at(2), QStringLiteral(R"({"ping":%1})").arg(h.clock.currentMSecsSinceEpoch()));

    h.client->unsubscribeTrades("btcusdt");
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 4));
    QCOMPARE(h.frames().at(3), QStringLiteral(R"({"unsub":"market.btcusdt.trade.detail"})"));
    // With nothing subscribed the server's ping gets no pong, and the 60 seconds that follow, two
    // keep-alive periods, bring no ping of the client's own either.
    QVERIFY(h.deliver(R"({"ping":1516010480000})"));
    h.clock.advanceSeconds(60);
    QTest::qWait(50);
    QCOMPARE(h.frames().size(), 4);
}

void tst_HuobiClient::tradesAndTickers()
{
    Harness h;
    QList<huobi::TradeEvent> trades;
    QList<huobi::TickerEvent> tickers;
    connect(h.client.get(), &HuobiQt::lastTradeEvent, [&](const huobi::TradeEvent &t) { trades << t; });
    connect(h.client.get(), &HuobiQt::tickerEvent, [&](const huobi::TickerEvent &t) { tickers << t; });
    h.client->subscribeTicker("btcusdt");
    QVERIFY(h.connectSubscribed());
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    // The ticker was subscribed before the trades, yet the trades are expected first, so the order
    // of the frames is not the order of the calls.
    QCOMPARE(h.frames(), (QStringList{kSubTrades, R"({"sub":"market.btcusdt.detail"})"}));

    QVERIFY(h.deliver(R"({"ch":"market.btcusdt.trade.detail","ts":1516010461100,"tick":{"id":1,"ts":1516010461000,"data":[)"
                      R"({"amount":0.5,"ts":1516010461000,"id":10,"price":13560.01,"direction":"buy"},)"
                      R"({"amount":0.25,"ts":1516010462000,"id":11,"price":13560.5,"direction":"sell"},)"
                      R"({"amount":1,"ts":1516010463000,"id":12,"direction":"sell"}]}})"));
    QVERIFY(h.deliver(R"({"ch":"market.btcusdt.detail","ts":1516010461500,"tick":{"close":13560.5,"open":13000}})"));
    // Nobody subscribed to this symbol, so its record must not reach the ticker list.
    QVERIFY(h.deliver(R"({"ch":"market.ethusdt.detail","ts":1516010461500,"tick":{"close":1}})"));
    // Events are handed out in batches; without this step both lists would still be empty.
    h.clock.advance(cxfeed::family::FlushIntervalMs);

    QCOMPARE(trades.size(), 2); // the one without a price is dropped
    QCOMPARE(trades.at(0).symbol, QStringLiteral("btcusdt"));
    QCOMPARE(trades.at(0).price, 13560.01);
    QCOMPARE(trades.at(1).time, Q_INT64_C(1516010462000));
    QCOMPARE(trades.at(0).minuteVolume, 0.5);
    // The volume adds up within a minute: both trades fall in 10:01, so the second one shows 0.5 +
    // 0.25 = 0.75.
    QCOMPARE(trades.at(1).minuteVolume, 0.75);
    QCOMPARE(tickers.size(), 1);
    QCOMPARE(tickers.at(0).last, 13560.5);
    // The time comes from the "ts" of the message, as this record has none of its own.
    QCOMPARE(tickers.at(0).time, Q_INT64_C(1516010461500));
}

void tst_HuobiClient::tickerRecords_data()
{
    QTest::addColumn<QString>("message"); // "ts" and "tick" of a detail message
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("last"); // NaN: none
    QTest::addColumn<double>("bid");
    // The change is divided by the record's own "last": 135 / 13500 * 100 = 1. The reported last
    // price comes from "close" instead.
    QTest::addColumn<double>("changePercent");
    QTest::addColumn<qint64>("tickTime");

    const double none = qQNaN();
    // Huobi's fields come as numbers and as text.
    QTest::newRow("numbers")
        << R"("ts":1516010461500,"tick":{"close":13560.5,"buy":13560.1,"sell":13560.9,"last":13500,"change":135,"timestamp":1516010461400})"
        << true << 13560.5 << 13560.1 << 1.0 << qint64(1516010461400);
    QTest::newRow("text")
        << R"("ts":"1516010461500","tick":{"close":"13560.5","buy":"13560.1","sell":"13560.9","last":"13500","change":"135","timestamp":"1516010461400"})"
        << true << 13560.5 << 13560.1 << 1.0 << qint64(1516010461400);
    // A "last" of 0 cannot serve as divisor, so there is no percentage; the negative timestamp
    // becomes 0, and the bid alone is enough to keep the record.
    QTest::newRow("no tick time, day's last 0: a quote only")
        << R"("ts":1516010461500,"tick":{"buy":"13560.1","last":"0","change":"5","timestamp":-1})"
        << true << none << 13560.1 << none << qint64(0);
    // Neither "n/a" nor null reads as a price, and a valid change and timestamp do not save the
    // record.
    QTest::newRow("no price: dropped")
        << R"("ts":1516010461500,"tick":{"close":"n/a","buy":null,"last":"13500","change":"135","timestamp":1516010461400})"
        << false << none << none << none << qint64(0);
    // 1e19 is beyond the largest qint64, about 9.22e18, so the message has no usable time and its
    // good prices are dropped with it.
    QTest::newRow("no message time: dropped")
        << R"("ts":1e19,"tick":{"close":13560.5,"buy":13560.1,"sell":13560.9})"
        << false << none << none << none << qint64(0);
}

void tst_HuobiClient::tickerRecords()
{
    QFETCH(QString, message);
    QFETCH(bool, kept);
    QFETCH(double, last);
    QFETCH(double, bid);
    QFETCH(double, changePercent);
    QFETCH(qint64, tickTime);

    DrivenClock clock;
    huobi::SubscriptionMapPtr map(new huobi::SubscriptionMap);
    // The worker finds the symbol and the kind of a record through this map, so the topic must be
    // entered before the message comes.
    map->insert(QStringLiteral("market.btcusdt.detail"), QStringLiteral("btcusdt"), huobi::DetailTopic);
    huobi::HuobiWebSocketFeedWorker worker(map);
    QVector<huobi::TickerEvent> tickers;
    connect(&worker, &huobi::HuobiWebSocketFeedWorker::tickerEvents,
            [&](const QVector<huobi::TickerEvent> &batch) { tickers += batch; });
    // The worker runs in the test's own thread, so its signals reach the lambda directly while the
    // clock advances.
    worker.start();
    worker.enqueueBinaryMessage(LoopbackWebSocketServer::gzipCompress(
        QStringLiteral(R"({"ch":"market.btcusdt.detail",%1})").arg(message).toUtf8()));
    clock.advance(cxfeed::family::FlushIntervalMs);

    QCOMPARE(tickers.size(), kept ? 1 : 0);
    // A dropped record leaves the list empty, and at(0) below needs an element.
    if (!kept)
        return;
    const huobi::TickerEvent &ticker = tickers.at(0);
    QCOMPARE(ticker.symbol, QStringLiteral("btcusdt"));
    QCOMPARE(ticker.time, Q_INT64_C(1516010461500));
    // NaN stands for no value and does not equal itself, so a plain comparison would fail on the
    // rows that expect none.
    QVERIFY(feedtest::sameOrNone(ticker.last, last));
    QVERIFY(feedtest::sameOrNone(ticker.bid, bid));
    QVERIFY(feedtest::sameOrNone(ticker.changePercent, changePercent));
    QCOMPARE(ticker.tickTime, tickTime);
}

void tst_HuobiClient::droppedFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("warning");
    // Plain JSON is no gzip stream; -3 is zlib's data error.
    QTest::newRow("not gzip") << QByteArray(R"({"ping":1})") << "^Exception during zlib decompression: \\(-3\\) ";
    // One byte over the limit. Spaces compress very well, so the frame itself is small and it is
    // the inflated size that gets it refused.
    QTest::newRow("beyond the cap")
        << LoopbackWebSocketServer::gzipCompress(QByteArray(cxfeed::family::MaxInflatedFrameBytes + 1, ' '))
        << "^Dropped a compressed frame that inflates beyond";
}

void tst_HuobiClient::droppedFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, warning);

    DrivenClock clock;
    huobi::HuobiWebSocketFeedWorker worker(huobi::SubscriptionMapPtr(new huobi::SubscriptionMap));
    QSignalSpy heartbeats(&worker, &huobi::HuobiWebSocketFeedWorker::heartbeatEvent);
    QSignalSpy pings(&worker, &huobi::HuobiWebSocketFeedWorker::ping);
    worker.start();
    // Has to be announced before the frame is fed in; the test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    worker.enqueueBinaryMessage(frame);
    // A full heartbeat interval passes, so a frame wrongly counted as traffic would show up here.
    clock.advance(cxfeed::family::HeartbeatIntervalMs);
    QCOMPARE(heartbeats.count(), 0); // not traffic
    QCOMPARE(pings.count(), 0);

    // A good frame after the bad one shows that the worker carries on: it yields one ping and, at
    // the next interval, one heartbeat.
    worker.enqueueBinaryMessage(LoopbackWebSocketServer::gzipCompress(R"({"ping":1})"));
    clock.advance(cxfeed::family::HeartbeatIntervalMs);
    QCOMPARE(heartbeats.count(), 1);
    QCOMPARE(pings.count(), 1);
}

QTEST_GUILESS_MAIN(tst_HuobiClient)
#include "tst_huobiclient.moc"
