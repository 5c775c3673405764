// The Poloniex client against a loopback websocket and HTTP server on a driven clock: the
// ticker channel with the pair ids learnt from the pair channels, the subscription lists,
// trades with their minute volumes, and the REST requests.

#include <QJsonArray>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using polo::PoloniexQt;
using polo::PoloniexWebSocketFeedWorker;

namespace {

// Sent frames are compared as whole text, so the key order and the bare number 1002 both matter.
// Pair channels are named by a quoted string instead.
const QString kSubscribeTicker = R"({"command":"subscribe","channel":1002})";
const QString kUnsubscribeTicker = R"({"command":"unsubscribe","channel":1002})";

QString pairCommand(const char *command, const QString &pair)
{
    return QStringLiteral(R"({"command":"%1","channel":"%2"})").arg(QLatin1String(command), pair);
}

// The first message of a pair channel, with the trailing time the exchange appends now.
QByteArray initialMessage(int channel, const QString &pair)
{
    // The channel fills %1 first, then the pair fills %2. With 148 and BTC_ETH the message ties
    // channel 148 to that pair, which is how the client learns the id.
    return QStringLiteral(R"([%1,1001,[["i",{"currencyPair":"%2","orderBook":[{"0.0333":"1"},{"0.0331":"2"}]},"1516010400000"]]])")
        .arg(channel)
        .arg(pair)
        .toUtf8();
}

// The channel is passed as text so that a test can send it bare, as 1002, or with its own quotes,
// as "1002". Inside the entry the pair id comes first, then last price, ask, bid and change.
QByteArray tickerMessage(const QString &channel, int pairId)
{
    return QStringLiteral(R"([%1,null,[%2,"0.03320000","0.03330000","0.03310000","0.0100",)"
                          R"("120.5","3600.2",0,"0.034","0.031"]])")
        .arg(channel)
        .arg(pairId)
        .toUtf8();
}

// The time goes in as a number with three decimals. Without the 'f' format a value this large
// would be written with an exponent and lose its last digits. The millisecond text at the end is
// the same for every trade, so a test can tell which of the two times was read.
QString trade(double seconds, const QString &amount)
{
    return QStringLiteral(R"(["t","42706057",1,"0.05567134","%1",%2,"1516010400123"])")
        .arg(amount)
        .arg(seconds, 0, 'f', 3);
}

// Each item is already JSON text and is joined as it stands, so a test can mix in records that are
// not trades or are malformed.
QByteArray tradesMessage(int channel, const QStringList &trades)
{
    return QStringLiteral("[%1,1002,[%2]]").arg(channel).arg(trades.join(',')).toUtf8();
}

struct FeedHarness
{
    // Clock and server are declared before the client, so both exist when it is built and outlive
    // it.
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<PoloniexQt> client{new PoloniexQt};
    QList<polo::TickerEvent> tickers;
    QList<polo::TradeEvent> trades;

    FeedHarness()
    {
        // The address must be set before the first subscription, because a new client starts with
        // the exchange's public address.
        client->setWebSocketUrl(server.url("/"));
        // Both lambdas hold this harness by address, so it has to stay where it was built for as
        // long as the client can emit.
        QObject::connect(client.get(), &PoloniexQt::tickerEvent, [this](const polo::TickerEvent &t) { tickers << t; });
        QObject::connect(client.get(), &PoloniexQt::lastTradeEvent, [this](const polo::TradeEvent &t) { trades << t; });
    }

    bool deliver(const QByteArray &frame) { return feedtest::deliver(server, client->feed(), frame); }
    // Call this after the deliveries and before reading tickers or trades. Driven time does not
    // pass by itself, so the flush interval has to be stepped over by hand.
    void flush() { clock.advance(cxfeed::family::FlushIntervalMs); }
    QStringList frames() const { return server.textFrames(server.currentConnectionId()); }
};

} // namespace

class tst_PoloniexClient : public QObject
{
    Q_OBJECT

private slots:
    void defaultAddresses();
    void tickerOfAnUntradedPair();
    void tickerSubscriptionsWhileConnected();
    void tickerRecords_data();
    void tickerRecords();
    void trades();
    void pairRenamedOnItsChannel();
    void chartDataRequest_data();
    void chartDataRequest();
    void tradeHistoryRequestReachesTheServer();
};

void tst_PoloniexClient::defaultAddresses()
{
    PoloniexQt client;
    QCOMPARE(client.webSocketUrl(), QUrl("wss://api2.poloniex.com/"));
    QCOMPARE(client.restBaseUrl(), QStringLiteral("https://poloniex.com"));
}

void tst_PoloniexClient::tickerOfAnUntradedPair()
{
    FeedHarness h;
    h.client->subscribeTicker("BTC_ETH");
    // The repeat must add no command: the exact list below holds one pair command and one ticker
    // command for both calls.
    h.client->subscribeTicker("BTC_ETH");
    QVERIFY(feedtest::waitConnected(h.server, h.client->feed(), 0));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 2));
    // The pair's own channel first, to learn its id; then the ticker channel.
    QCOMPARE(h.frames(), (QStringList{pairCommand("subscribe", "BTC_ETH"), kSubscribeTicker}));

    // Before the pair's id is known its tickers cannot be recognised.
    QVERIFY(h.deliver(tickerMessage("1002", 148)));
    // This ties id 148 to BTC_ETH. Nobody wants the pair's trades, so its channel has served its
    // purpose and the client leaves it with the third frame.
    QVERIFY(h.deliver(initialMessage(148, "BTC_ETH")));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 3));
    QCOMPARE(h.frames().at(2), pairCommand("unsubscribe", "BTC_ETH"));

    // Channel id as a number and as a string alike.
    QVERIFY(h.deliver(tickerMessage("1002", 148)));
    QVERIFY(h.deliver(tickerMessage("\"1002\"", 148)));
    QVERIFY(h.deliver(tickerMessage("1002", 149))); // a pair nobody asked for
    QVERIFY(h.deliver("[1002,1]"));                 // the subscription's confirmation
    QVERIFY(h.deliver("[1010]"));                   // heartbeat
    h.flush();
    // Four ticker frames were sent, but only the two that came after id 148 was learnt count. The
    // early one is not kept for later, and id 149 belongs to no known pair.
    QCOMPARE(h.tickers.size(), 2);
    QCOMPARE(h.tickers.at(0).symbol, QStringLiteral("BTC_ETH"));
    QCOMPARE(h.tickers.at(0).last, 0.0332);
    // The clock stands still during the deliveries and flush() then moves it by one interval.
    // Taking that interval off again shows that a ticker carries the time it arrived, not the time
    // it was emitted.
    QCOMPARE(h.tickers.at(0).time, h.clock.currentMSecsSinceEpoch() - cxfeed::family::FlushIntervalMs);
}

void tst_PoloniexClient::tickerSubscriptionsWhileConnected()
{
    FeedHarness h;
    h.client->subscribeTrades("BTC_XMR");
    QVERIFY(feedtest::waitConnected(h.server, h.client->feed(), 0));
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 1));

    h.client->subscribeTicker("BTC_XMR"); // traded already: its id comes with the trades
    h.client->subscribeTicker("BTC_ETH");
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 4));
    // One frame from the trades, one for the BTC_XMR ticker and two for BTC_ETH make four. The
    // ticker command is repeated for each new pair, while BTC_XMR needs no second pair command.
    QCOMPARE(h.frames(), (QStringList{pairCommand("subscribe", "BTC_XMR"), kSubscribeTicker, kSubscribeTicker,
                                      pairCommand("subscribe", "BTC_ETH")}));

    // The ticker channel is left only with the last ticker pair.
    h.client->unsubscribeTicker("BTC_ETH");
    // A second removal of the same pair must not be counted against BTC_XMR, which still needs the
    // ticker channel.
    h.client->unsubscribeTicker("BTC_ETH");
    // That nothing was sent can only be shown by giving a wrong frame real time to arrive.
    QTest::qWait(50);
    QCOMPARE(h.frames().size(), 4);
    h.client->unsubscribeTicker("BTC_XMR");
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 5));
    // Only the ticker channel is left here. The BTC_XMR channel has to stay, since its trades are
    // still wanted.
    QCOMPARE(h.frames().at(4), kUnsubscribeTicker);
    h.client->unsubscribeTrades("BTC_XMR");
    QVERIFY(feedtest::waitTextFrames(h.server, 0, 6));
    QCOMPARE(h.frames().at(5), pairCommand("unsubscribe", "BTC_XMR"));
}

void tst_PoloniexClient::tickerRecords_data()
{
    QTest::addColumn<QJsonArray>("entry");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("bid"); // NaN: none
    QTest::addColumn<double>("change");

    QTest::newRow("text") << QJsonArray{148, "0.0332", "0.0333", "0.0331", "0.0123", "0", "0", 0} << true << 0.0331
                          << 0.0123;
    // Prices may come as text or as JSON numbers, and both must read the same.
    QTest::newRow("numbers") << QJsonArray{148, 0.0332, 0.0333, 0.0331, 0.0123, 0, 0, 0} << true << 0.0331 << 0.0123;
    // One usable price is enough to keep a record. Text that is no number and null both read as no
    // value, and the entry may be shorter than a full one.
    QTest::newRow("ask only") << QJsonArray{148, "n/a", "0.0333", QJsonValue(), "x"} << true << qQNaN() << qQNaN();
    // A change without last, ask or bid is not worth an event, so the reader returns false.
    QTest::newRow("no price: dropped") << QJsonArray{148, "n/a", QJsonValue(), "", "0.0123"} << false << qQNaN()
                                       << qQNaN();
}

void tst_PoloniexClient::tickerRecords()
{
    QFETCH(QJsonArray, entry);
    QFETCH(bool, kept);
    QFETCH(double, bid);
    QFETCH(double, change);

    polo::TickerEvent ticker;
    QCOMPARE(polo::readTicker("BTC_ETH", entry, 1516010400000, &ticker), kept);
    // After a refusal the ticker's fields are not looked at, so the row's remaining columns are
    // only fillers.
    if (!kept)
        return;
    // The symbol is the one passed in, as the entry itself carries only the id 148.
    QCOMPARE(ticker.symbol, QStringLiteral("BTC_ETH"));
    QCOMPARE(ticker.time, qint64(1516010400000));
    // NaN in the row means that the value must be absent. A plain == could not check that, because
    // NaN is unequal even to itself.
    QVERIFY(feedtest::sameOrNone(ticker.bid, bid));
    QVERIFY(feedtest::sameOrNone(ticker.change, change));
}

void tst_PoloniexClient::trades()
{
    FeedHarness h;
    h.client->subscribeTrades("BTC_XMR");
    QVERIFY(feedtest::waitConnected(h.server, h.client->feed(), 0));
    QVERIFY(h.deliver(initialMessage(114, "BTC_XMR")));
    QVERIFY(h.deliver(initialMessage(148, "BTC_ETH"))); // known, but its trades are not wanted

    const double t0 = 1516010460; // 10:01:00 UTC
    // The first and last records fall into the same minute, at 1.75 s and 30 s. The order book
    // record between them must be passed over without ending the list.
    QVERIFY(h.deliver(tradesMessage(114, {trade(t0 + 1.75, "0.5"), R"(["o",1,"0.0556","1.2"])", trade(t0 + 30, "0.25")})));
    QVERIFY(h.deliver(tradesMessage(148, {trade(t0 + 2, "9")})));
    QVERIFY(h.deliver(tradesMessage(114, {trade(t0 + 60, "2"), R"(["t","1",1,"0.05","1"])"}))); // no time: dropped
    h.flush();

    QCOMPARE(h.trades.size(), 3);
    QList<qint64> times;
    QList<double> volumes;
    for (const polo::TradeEvent &trade : qAsConst(h.trades)) {
        // The trade of 9 on channel 148 must neither appear here nor add to the BTC_XMR volume.
        QCOMPARE(trade.symbol, QStringLiteral("BTC_XMR"));
        times << trade.time;
        volumes << trade.minuteVolume;
    }
    // The fraction of a second is dropped before the time becomes milliseconds.
    QCOMPARE(times, (QList<qint64>{1516010461000, 1516010490000, 1516010520000}));
    // The volume runs within a minute and includes the trade itself: 0.5, then 0.5 + 0.25 = 0.75.
    // The trade at 60 s opens the next minute and starts again at 2.
    QCOMPARE(volumes, (QList<double>{0.5, 0.75, 2}));
    QCOMPARE(h.trades.at(0).price, 0.05567134);
}

void tst_PoloniexClient::pairRenamedOnItsChannel()
{
    DrivenClock clock;
    polo::SubscriptionListsPtr lists(new polo::SubscriptionLists);
    // The worker is fed by hand, with no server or socket. Its signals run the lambdas directly,
    // so the events list keeps the order in which they were emitted.
    PoloniexWebSocketFeedWorker worker(lists);
    QStringList events;
    connect(&worker, &PoloniexWebSocketFeedWorker::discoveredSymbol, [&](const QString &s) { events << "+" + s; });
    connect(&worker, &PoloniexWebSocketFeedWorker::symbolDropped, [&](const QString &s) { events << "-" + s; });
    worker.enqueueTextMessage(QString::fromUtf8(initialMessage(148, "BTC_ETH")));
    worker.enqueueTextMessage(QString::fromUtf8(initialMessage(148, "BTC_ETC")));
    worker.enqueueTextMessage(R"([148,1,[["i",{"orderBook":[]}]]])"); // names no pair
    // When id 148 changes its pair, the old name is dropped before the new one is announced. The
    // message without a pair changes nothing.
    QCOMPARE(events, (QStringList{"+BTC_ETH", "-BTC_ETH", "+BTC_ETC"}));
}

void tst_PoloniexClient::chartDataRequest_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("query"); // empty: no request

    // The odd milliseconds show that times are cut to whole seconds, not rounded: .999 stays at
    // 1516010400, and the end's .500 stays at 1516096800.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1516010400999), Qt::UTC);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1516096800500), Qt::UTC);
    QTest::newRow("both ends") << "BTC_XMR" << start << end
                               << "command=returnChartData&currencyPair=BTC_XMR&period=300&start=1516010400&end=1516096800";
    // A null end becomes 9999999999 in the query, while a null start, two rows below, gives no
    // request at all.
    QTest::newRow("open end") << "BTC_XMR" << start << QDateTime()
                              << "command=returnChartData&currencyPair=BTC_XMR&period=300&start=1516010400&end=9999999999";
    QTest::newRow("no pair") << "" << start << end << "";
    QTest::newRow("no start") << "BTC_XMR" << QDateTime() << end << "";
    // The & and = inside the pair must arrive as %26 and %3D, so that the whole text stays one
    // value and cannot add a second command.
    QTest::newRow("pair that tries to add items")
        << "BTC_XMR&command=returnBalances" << start << end
        << "command=returnChartData&currencyPair=BTC_XMR%26command%3DreturnBalances&period=300&start=1516010400&end=1516096800";
}

void tst_PoloniexClient::chartDataRequest()
{
    QFETCH(QString, pair);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, query);

    PoloniexQt client;
    const auto request = client.createChartDataRequest({pair, start, end, 300});
    QCOMPARE(request.has_value(), !query.isEmpty());
    if (!request)
        return;
    QCOMPARE(request->url().toString(QUrl::RemoveQuery), QStringLiteral("https://poloniex.com/public"));
    // The encoded form is compared because a decoded one could hide whether a character was
    // escaped.
    QCOMPARE(request->url().query(QUrl::FullyEncoded), query);
}

void tst_PoloniexClient::tradeHistoryRequestReachesTheServer()
{
    LoopbackHttpServer http;
    http.setRoute("/public", LoopbackHttpServer::Response::json("[]"));
    PoloniexQt client;
    // This base ends in a slash and the default one does not. The path must come out as /public
    // either way.
    client.setRestBaseUrl(http.url("/").toString());
    const auto request = client.createTradeHistoryRequest(
        {"BTC_XMR", QDateTime::fromSecsSinceEpoch(1516010400, Qt::UTC), QDateTime()});
    QVERIFY(request);
    // As with chart data, a missing start gives no request, while the missing end above is
    // allowed.
    QVERIFY(!client.createTradeHistoryRequest({"BTC_XMR", QDateTime(), QDateTime()}));
    // The reply belongs to the caller. Being declared after the client, it is deleted before it.
    std::unique_ptr<QNetworkReply> reply(client.get(*request));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(http.lastRequest().path, QStringLiteral("/public"));
    QCOMPARE(http.lastRequest().query.toString(QUrl::FullyEncoded),
             QStringLiteral("command=returnTradeHistory&currencyPair=BTC_XMR&start=1516010400&end=9999999999"));
}

QTEST_GUILESS_MAIN(tst_PoloniexClient)
#include "tst_poloniexclient.moc"
