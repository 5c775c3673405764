// The HitBTC client against a loopback websocket and HTTP server on a driven clock: its
// subscription and keep-alive messages, the records its worker makes of the exchange's
// notifications, and the candles request.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using hitb::HitBtcQt;
using hitb::HitBtcWebSocketFeedWorker;

namespace {

// Compared with the sent frames as text, so the member order and the lack of spaces count as well
// as the values.
const QString kSubscribeTrades = R"({"method":"subscribeTrades","params":{"symbol":"ETHBTC"},"id":"123"})";
const QString kSubscribeTicker = R"({"method":"subscribeTicker","params":{"symbol":"ETHBTC"},"id":"123"})";
const QString kKeepAlive = R"({"method":"getCurrency","params":{"currency":"ETH"},"id":"ping"})";

// The quantity fills the first placeholder and the time the second, the reverse of the parameter
// order. The price is the same in every trade, which lets tradeNotifications() check it with one
// constant.
QString trade(const QString &time, const QString &quantity)
{
    return QStringLiteral(R"({"id":54469456,"price":"0.054656","quantity":"%1","side":"buy","timestamp":"%2"})")
        .arg(quantity, time);
}

// The trades are pasted in as raw text, so a row can pass broken values through to the worker. An
// empty symbol stays in the frame as "symbol":"".
QByteArray notification(const QString &method, const QStringList &trades, const QString &symbol = "ETHBTC")
{
    return QStringLiteral(R"({"jsonrpc":"2.0","method":"%1","params":{"data":[%2],"symbol":"%3"}})")
        .arg(method, trades.join(','), symbol)
        .toUtf8();
}

// A worker on this thread with its records collected; its timers run on the clock.
struct WorkerHarness
{
    DrivenClock clock;
    HitBtcWebSocketFeedWorker worker;
    QVector<hitb::TradeEvent> trades;
    QVector<hitb::TickerEvent> tickers;
    QStringList order; // "trades" / "tickers" per batch

    WorkerHarness()
    {
        // Connected before start(), so no batch can slip by. Each emission adds one entry to
        // order, however many records it carries, which makes both the sequence and the number of
        // batches testable.
        QObject::connect(&worker, &HitBtcWebSocketFeedWorker::tradeEvents, [this](const QVector<hitb::TradeEvent> &b) {
            trades += b;
            order << "trades";
        });
        QObject::connect(&worker, &HitBtcWebSocketFeedWorker::tickerEvents, [this](const QVector<hitb::TickerEvent> &b) {
            tickers += b;
            order << "tickers";
        });
        worker.start();
    }

    // Queueing a frame is not enough: records come out in batches at the flush interval, so the
    // clock has to move that far before the vectors are read. To get several frames into one
    // flush, enqueue them directly and advance once.
    void parse(const QByteArray &frame)
    {
        worker.enqueueTextMessage(QString::fromUtf8(frame));
        clock.advance(cxfeed::family::FlushIntervalMs);
    }
};

// The whole client against a real loopback socket. There is no connect call: the first
// subscription opens the connection, so the address is replaced in the constructor, before a test
// can subscribe. The client is declared last and therefore goes before the server and the clock.
struct FeedHarness
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<HitBtcQt> client;

    FeedHarness() : client(std::make_unique<HitBtcQt>())
    {
        client->setWebSocketUrl(server.url(QStringLiteral("/api/2/ws")));
    }
};

} // namespace

// The tests work at three depths. FeedHarness runs the client over a socket and has to wait for
// frames; WorkerHarness feeds the worker directly, and the clock alone brings out its records; the
// address and candle request tests use a bare client, the last of them with an HTTP server. Each
// test builds its own objects as locals, so nothing carries over between rows.
class tst_HitBtcClient : public QObject
{
    Q_OBJECT

private slots:
    void defaultAddresses();
    void connectStepSendsTradesBeforeTickers();
    void keepAliveOnlyWhileSubscribed();
    void tradeNotifications_data();
    void tradeNotifications();
    void tickerAndRepliesAndBatchOrder();
    void tickerRecords_data();
    void tickerRecords();
    void candlesRequest_data();
    void candlesRequest();
    void candlesRequestReachesTheServer();
};

void tst_HitBtcClient::defaultAddresses()
{
    HitBtcQt client;
    QCOMPARE(client.webSocketUrl(), QUrl("wss://api.hitbtc.com/api/2/ws"));
    QCOMPARE(client.restBaseUrl(), QStringLiteral("https://api.hitbtc.com"));
    // Building a client opens nothing; it stays disconnected until something is subscribed.
    QCOMPARE(client.connectionState(), hitb::ConnectionState::Disconnected);
}

// Subscriptions made before the connection are collected and sent once it is up: trades first, one
// frame for each symbol and channel. Three subscribe calls therefore give two frames, since the
// second trades call for ETHBTC adds nothing.
void tst_HitBtcClient::connectStepSendsTradesBeforeTickers()
{
    FeedHarness h;
    QSignalSpy states(h.client.get(), &HitBtcQt::connectionStateChanged);
    // Ticker first on purpose: the connect step still sends the trades first.
    h.client->subscribeTicker("ETHBTC");
    h.client->subscribeTrades("ETHBTC");
    h.client->subscribeTrades("ETHBTC");
    h.client->unsubscribeTicker("LTCBTC"); // never subscribed: nothing
    QCOMPARE(h.client->connectionState(), hitb::ConnectionState::Disconnected); // never Connecting
    QVERIFY(feedtest::waitConnected(h.server, h.client->feed(), 0));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    // The wait above ends once two frames are there. These 50 ms of real time let a surplus third
    // one arrive and fail the comparison.
    QTest::qWait(50);
    QCOMPARE(h.server.textFrames(0), (QStringList{kSubscribeTrades, kSubscribeTicker}));
    QCOMPARE(h.server.connectionCount(), 1);
    QCOMPARE(h.server.connection(0).requestUrl.path(), QStringLiteral("/api/2/ws"));
    // A single state change, straight to Active.
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).value<hitb::ConnectionState>(), hitb::ConnectionState::Active);

    // Connected: a new subscription goes out at once, an unsubscription too.
    h.client->subscribeTicker("LTCBTC");
    // ETHBTC trades were subscribed twice, yet one unsubscribe is enough to send the frame:
    // repeated subscriptions are not counted.
    h.client->unsubscribeTrades("ETHBTC");
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 4));
    // Skips the two frames of the connect step and compares the later ones in the order of the
    // calls.
    QCOMPARE(h.server.textFrames(0).mid(2),
             (QStringList{R"({"method":"subscribeTicker","params":{"symbol":"LTCBTC"},"id":"123"})",
                          R"({"method":"unsubscribeTrades","params":{"symbol":"ETHBTC"},"id":"123"})"}));
}

// The clock is driven but the socket is real. Advancing the clock makes a keep-alive due at once,
// while its frame still needs real time to arrive, so expected frames are waited for and unwanted
// ones are given 50 ms to show up.
void tst_HitBtcClient::keepAliveOnlyWhileSubscribed()
{
    FeedHarness h;
    h.client->subscribeTrades("ETHBTC");
    QVERIFY(feedtest::waitConnected(h.server, h.client->feed(), 0));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 1));

    // One second short of the 30-second interval: still just the subscription frame.
    h.clock.advanceSeconds(29);
    QTest::qWait(50);
    QCOMPARE(h.server.textFrames(0).size(), 1);
    h.clock.advanceSeconds(1);
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    QCOMPARE(h.server.textFrames(0).at(1), kKeepAlive);
    h.clock.advanceSeconds(30);
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 3));
    QCOMPARE(h.server.textFrames(0).at(2), kKeepAlive);

    h.client->unsubscribeTrades("ETHBTC"); // one frame, then silence
    // Ninety seconds would hold three more keep-alives. The total stays at four: the subscription,
    // two keep-alives and the unsubscription.
    h.clock.advanceSeconds(90);
    QTest::qWait(50);
    QCOMPARE(h.server.textFrames(0).size(), 4);
    QVERIFY(h.server.textFrames(0).at(3).contains("unsubscribeTrades"));
}

void tst_HitBtcClient::tradeNotifications_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<qint64>>("times");
    // Each volume is the running total of its minute after that trade, not the trade's own
    // quantity. The quantities that get added up are binary fractions such as 0.5 and 0.25, so the
    // sums are exact in a double.
    QTest::addColumn<QList<double>>("volumes");

    const qint64 t0 = QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    // All three trades lie within 10:00, so the total climbs: 0.5, then 0.5 + 0.25 = 0.75, then
    // 1.75. The last one, at 59.999 seconds, still belongs to that minute.
    QTest::newRow("snapshot, one minute")
        << notification("snapshotTrades", {trade("2018-01-15T10:00:01.000Z", "0.5"), trade("2018-01-15T10:00:20.500Z", "0.25"),
                                           trade("2018-01-15T10:00:59.999Z", "1")})
        << QList<qint64>{t0 + 1000, t0 + 20500, t0 + 59999} << QList<double>{0.5, 0.75, 1.75};
    // The exchange's snapshot reaches back up to an hour; each trade counts like an update.
    QTest::newRow("snapshot an hour old")
        << notification("snapshotTrades", {trade("2018-01-15T09:00:00.000Z", "2"), trade("2018-01-15T09:59:30.000Z", "1")})
        << QList<qint64>{t0 - 3600000, t0 - 30000} << QList<double>{2, 1};
    QTest::newRow("update without milliseconds")
        << notification("updateTrades", {trade("2018-01-15T10:00:01Z", "0.1")}) << QList<qint64>{t0 + 1000}
        << QList<double>{0.1};
    // A quantity that is no number, or a negative one, would take volume away: no trade.
    QTest::newRow("unusable quantity drops the trade")
        << notification("updateTrades", {trade("2018-01-15T10:00:01Z", "lots"), trade("2018-01-15T10:00:02Z", "-3"),
                                         trade("2018-01-15T10:00:03Z", "0.5")})
        << QList<qint64>{t0 + 3000} << QList<double>{0.5};
    // The replace strips the quotes from the quantity alone, as no other value in the trade is the
    // text "1". The total of 0.5 + 1 = 1.5 shows that a bare number counts like a quoted one.
    QTest::newRow("quantity as a number")
        << notification("updateTrades", {trade("2018-01-15T10:00:01Z", "0.5"),
                                         trade("2018-01-15T10:00:02Z", "1").replace("\"1\"", "1")})
        << QList<qint64>{t0 + 1000, t0 + 2000} << QList<double>{0.5, 1.5};
    // A dropped trade leaves no trace in the totals either: the next one starts at 0.5, not 1.5.
    // The row without a price shows the same.
    QTest::newRow("trade without a time is dropped")
        << notification("updateTrades", {trade("yesterday", "1"), trade("2018-01-15T10:00:02Z", "0.5")})
        << QList<qint64>{t0 + 2000} << QList<double>{0.5};
    QTest::newRow("trade without a price is dropped")
        << notification("updateTrades", {trade("2018-01-15T10:00:01Z", "1").replace("0.054656", "n/a"),
                                         trade("2018-01-15T10:00:02Z", "0.5")})
        << QList<qint64>{t0 + 2000} << QList<double>{0.5};
    // Without a symbol the whole notification is ignored, although its trade is well formed.
    QTest::newRow("no symbol") << notification("updateTrades", {trade("2018-01-15T10:00:01Z", "1")}, "")
                               << QList<qint64>{} << QList<double>{};
    // An object where the list should be gives no records, and the frame is not read as a single
    // trade.
    QTest::newRow("data not a list")
        << QByteArray(R"({"method":"updateTrades","params":{"data":{"price":"1"},"symbol":"ETHBTC"}})")
        << QList<qint64>{} << QList<double>{};
}

void tst_HitBtcClient::tradeNotifications()
{
    QFETCH(QByteArray, frame);
    QFETCH(QList<qint64>, times);
    QFETCH(QList<double>, volumes);

    WorkerHarness h;
    h.parse(frame);
    QList<qint64> gotTimes;
    QList<double> gotVolumes;
    for (const hitb::TradeEvent &trade : qAsConst(h.trades)) {
        QCOMPARE(trade.symbol, QStringLiteral("ETHBTC"));
        QCOMPARE(trade.price, 0.054656);
        gotTimes << trade.time;
        gotVolumes << trade.minuteVolume;
    }
    // Comparing whole lists also checks the number of records. For the rows that expect none, the
    // loop body does not run and this is the check that counts.
    QCOMPARE(gotTimes, times);
    QCOMPARE(gotVolumes, volumes);
}

void tst_HitBtcClient::tickerAndRepliesAndBatchOrder()
{
    WorkerHarness h;
    // The two raw strings are adjacent literals, which the compiler joins into one frame.
    const QByteArray ticker =
        R"({"jsonrpc":"2.0","method":"ticker","params":{"ask":"0.054464","bid":"0.054463","last":"0.054463","open":"0.057133",)"
        R"("symbol":"ETHBTC","timestamp":"2018-01-15T10:00:05.123Z"}})";
    // Replies to our requests, with and without the JSON-RPC members: traffic, no record.
    h.worker.enqueueTextMessage(R"({"jsonrpc":"2.0","result":true,"id":"123"})");
    h.worker.enqueueTextMessage(R"({"result":{"id":"ETH","fullName":"Ethereum"},"id":"ping"})");
    h.worker.enqueueTextMessage(R"({"jsonrpc":"2.0","error":{"code":2001,"message":"Symbol not found"},"id":"123"})");
    // The ticker is queued before the trade on purpose, so the order checked below comes from the
    // flush and not from arrival.
    h.worker.enqueueTextMessage(QString::fromUtf8(ticker));
    h.worker.enqueueTextMessage(QString::fromUtf8(notification("updateTrades", {trade("2018-01-15T10:00:06Z", "1")})));
    // One advance for all five frames, so trades and tickers leave in the same flush, each in a
    // batch of its own.
    h.clock.advance(cxfeed::family::FlushIntervalMs);

    QCOMPARE(h.order, (QStringList{"trades", "tickers"}));
    QCOMPARE(h.trades.size(), 1);
    QCOMPARE(h.tickers.size(), 1);
    QCOMPARE(h.tickers.at(0).symbol, QStringLiteral("ETHBTC"));
    QCOMPARE(h.tickers.at(0).bid, 0.054463);
    QCOMPARE(h.tickers.at(0).open, 0.057133);
    QCOMPARE(h.tickers.at(0).time, QDateTime(QDate(2018, 1, 15), QTime(10, 0, 5, 123), Qt::UTC).toMSecsSinceEpoch());

    // Nothing new: no batch at all.
    h.clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(h.order.size(), 2);
}

void tst_HitBtcClient::tickerRecords_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("kept");
    // A NaN ask goes with two cases: a record kept without an ask, and a dropped record, where it
    // is not looked at.
    QTest::addColumn<double>("ask"); // NaN: none

    // Holds the symbol and time but no braces. Rows append their fields with a leading comma, and
    // the test wraps the result in the frame.
    const QString stamp = R"("symbol":"ETHBTC","timestamp":"2018-01-15T10:00:05.123Z")";
    QTest::newRow("text") << stamp + R"(,"bid":"0.054463","ask":"0.054464","last":"0.054463","open":"0.057")" << true
                          << 0.054464;
    QTest::newRow("numbers") << stamp + R"(,"bid":0.054463,"ask":0.054464,"last":0.054463,"open":0.057)" << true
                             << 0.054464;
    // The last price alone is enough to keep a record. The null ask becomes NaN, not 0, which
    // would read as a real price.
    QTest::newRow("last only") << stamp + R"(,"last":"0.054463","ask":null)" << true << qQNaN();
    // The open is valid but does not count as a current price, so it cannot save a record whose
    // bid is unreadable.
    QTest::newRow("no price: dropped") << stamp + R"(,"bid":"n/a","open":"0.057")" << false << qQNaN();
    QTest::newRow("no time: dropped") << R"("symbol":"ETHBTC","bid":"0.054463","ask":"0.054464")" << false << qQNaN();
}

void tst_HitBtcClient::tickerRecords()
{
    QFETCH(QString, params);
    QFETCH(bool, kept);
    QFETCH(double, ask);

    WorkerHarness h;
    h.parse(QStringLiteral(R"({"jsonrpc":"2.0","method":"ticker","params":{%1}})").arg(params).toUtf8());
    QCOMPARE(h.tickers.size(), kept ? 1 : 0);
    // A dropped record leaves the list empty, so at(0) below would be out of range.
    if (!kept)
        return;
    QCOMPARE(h.tickers.at(0).time, QDateTime(QDate(2018, 1, 15), QTime(10, 0, 5, 123), Qt::UTC).toMSecsSinceEpoch());
    // NaN is not equal to itself, so a plain == would fail on the rows without an ask.
    QVERIFY(feedtest::sameOrNone(h.tickers.at(0).ask, ask));
}

void tst_HitBtcClient::candlesRequest_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("url"); // empty: no request

    const QString base = "https://api.hitbtc.com/api/2/public/candles/";
    // A limit above 1000 is cut to 1000. Zero or a negative limit drops the parameter altogether,
    // so the server's default applies.
    QTest::newRow("limit capped") << "ETHBTC" << "M1" << 5000 << base + "ETHBTC?period=M1&limit=1000";
    QTest::newRow("limit kept") << "ETHBTC" << "H1" << 200 << base + "ETHBTC?period=H1&limit=200";
    QTest::newRow("no limit") << "ETHBTC" << "D1" << 0 << base + "ETHBTC?period=D1";
    QTest::newRow("negative limit") << "ETHBTC" << "D1" << -5 << base + "ETHBTC?period=D1";
    // Without a period or a symbol there is no meaningful address, so no request is made at all.
    QTest::newRow("empty period") << "ETHBTC" << "" << 100 << "";
    QTest::newRow("empty symbol") << "" << "M1" << 100 << "";
    // Catalogue text never steers the address: one segment, one query value.
    QTest::newRow("symbol with slash") << "ETH/../BTC" << "M1" << 0 << base + "ETH%2F..%2FBTC?period=M1";
    // Two dots as a whole segment contain nothing that escaping would change, and they would mean
    // the parent path, so the request is refused.
    QTest::newRow("dot-dot symbol") << ".." << "M1" << 0 << "";
    // The & and = are escaped to %26 and %3D. Left as they are, they would add a limit of 9 that
    // the caller never set.
    QTest::newRow("period with ampersand") << "ETHBTC" << "M1&limit=9" << 0 << base + "ETHBTC?period=M1%26limit%3D9";
}

void tst_HitBtcClient::candlesRequest()
{
    QFETCH(QString, symbol);
    QFETCH(QString, period);
    QFETCH(int, limit);
    QFETCH(QString, url);

    HitBtcQt client;
    const auto request = client.createCandlesRequest({symbol, period, limit});
    // Checks first whether there should be a request at all, so a row with an empty address ends
    // here without touching the optional's value.
    QCOMPARE(request.has_value(), !url.isEmpty());
    // The fully encoded form keeps the percent escapes in the text, and those are what the symbol
    // and period rows are about.
    if (request)
        QCOMPARE(request->url().toString(QUrl::FullyEncoded), url);
}

void tst_HitBtcClient::candlesRequestReachesTheServer()
{
    LoopbackHttpServer http;
    http.setRoute("/api/2/public/candles/ETHBTC", LoopbackHttpServer::Response::json("[]"));
    HitBtcQt client;
    // The base address is given with the path "/", yet the request arrives with a single leading
    // slash, so a trailing slash on the base is not doubled.
    client.setRestBaseUrl(http.url("/").toString());
    const auto request = client.createCandlesRequest({"ETHBTC", "M30", 5000});
    QVERIFY(request);
    // The caller owns the reply. Being declared after the client, it is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(client.get(*request));
    // Keeps the event loop running while it polls, which the client and the loopback server need
    // to exchange the request and the answer.
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(http.requestCount(), 1);
    QCOMPARE(http.lastRequest().path, QStringLiteral("/api/2/public/candles/ETHBTC"));
    QCOMPARE(http.lastRequest().query.queryItemValue("limit"), QStringLiteral("1000"));
    QCOMPARE(http.lastRequest().query.queryItemValue("period"), QStringLiteral("M30"));
}

QTEST_GUILESS_MAIN(tst_HitBtcClient)
#include "tst_hitbtcclient.moc"
