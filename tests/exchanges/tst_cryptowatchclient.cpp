// The Cryptowatch OHLC client: the request's address and query, the reply wrapper's single
// finish, and the decoding of OHLC answers into candles per period.

#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/cryptowatch/futurenetworkreply.h"
#include "exchanges/clients/cryptowatch/ohlcparsertask.h"
#include "support/loopbackhttpserver.h"

using Response = LoopbackHttpServer::Response;

// Each test builds its own client, server or parser, so the tests share no state and can run in
// any order. The address tests compare the built URL without sending anything. The reply tests
// send a request to a loopback server and watch the wrapper's finished signal. The decoding tests
// call the parser's static parse() on literal JSON, and the last one sends the same kind of text
// through the asynchronous task.
class tst_cryptowatchclient : public QObject
{
    Q_OBJECT

private slots:
    void ohlcRequestAddress_data();
    void ohlcRequestAddress();
    void defaultAddressIsHttps();
    void getReachesServerAndFinishesOnce();
    void networkErrorIsLeftToTheCaller();
    void finishingByHand();

    void rows_data();
    void rows();
    void periods();
    void parserTaskRunsOnThePool();
};

void tst_cryptowatchclient::ohlcRequestAddress_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<QDateTime>("after");
    QTest::addColumn<QVector<int>>("periods");
    QTest::addColumn<QByteArray>("expected");

    const QString base = QStringLiteral("http://127.0.0.1:1");
    // 01:00 on the first day of the epoch is 3600 seconds, hence before=3600. A null date adds no
    // parameter, and the periods are joined by a plain comma that must stay unescaped.
    QTest::newRow("before and two periods")
        << "gdax" << "btcusd" << QDateTime(QDate(1970, 1, 1), QTime(1, 0), Qt::UTC) << QDateTime() << QVector<int>{60, 180}
        << QByteArray("http://127.0.0.1:1/markets/gdax/btcusd/ohlc?before=3600&periods=60,180");
    // The milliseconds are cut off, not rounded: 1516010400999 ms becomes 1516010400 s. An empty
    // period list leaves the parameter out.
    QTest::newRow("after only") << "kraken" << "ethusd" << QDateTime()
                                << QDateTime::fromMSecsSinceEpoch(1516010400999, Qt::UTC) << QVector<int>{}
                                << QByteArray("http://127.0.0.1:1/markets/kraken/ethusd/ohlc?after=1516010400");
    // With nothing to ask for, the address must not even end in a question mark.
    QTest::newRow("no query") << "gdax" << "btcusd" << QDateTime() << QDateTime() << QVector<int>{}
                              << QByteArray("http://127.0.0.1:1/markets/gdax/btcusd/ohlc");
    // Unescaped, the slash would add a path segment, and the question mark and hash would start a
    // query and a fragment. Each name therefore has to be percent-encoded before it joins the
    // path.
    QTest::newRow("names with delimiters are one segment each")
        << "a/b" << "c?d#e&f" << QDateTime() << QDateTime() << QVector<int>{86400}
        << QByteArray("http://127.0.0.1:1/markets/a%2Fb/c%3Fd%23e%26f/ohlc?periods=86400");
    // A ".." segment means "one level up" when a path is normalised, so the request is left with
    // an empty URL instead of pointing at a different path.
    QTest::newRow("dot-dot pair gives no address") << "gdax" << ".." << QDateTime() << QDateTime() << QVector<int>{}
                                                   << QByteArray();
}

void tst_cryptowatchclient::ohlcRequestAddress()
{
    QFETCH(QString, exchange);
    QFETCH(QString, pair);
    QFETCH(QDateTime, before);
    QFETCH(QDateTime, after);
    QFETCH(QVector<int>, periods);
    QFETCH(QByteArray, expected);

    cwch::CryptowatchQt client;
    client.setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    cwch::OhlcRequest request;
    request.exchange = exchange;
    request.pair = pair;
    request.before = before;
    request.after = after;
    request.periods = periods;
    // The encoded form is compared because it shows the escapes as they are sent; a decoded string
    // could hide the difference between %2F and a real slash.
    QCOMPARE(client.createOhlcRequest(request).url().toEncoded(), expected);
}

void tst_cryptowatchclient::defaultAddressIsHttps()
{
    cwch::CryptowatchQt client;
    QCOMPARE(client.baseUrl(), QStringLiteral("https://api.cryptowat.ch"));
}

void tst_cryptowatchclient::getReachesServerAndFinishesOnce()
{
    LoopbackHttpServer server;
    // Only period 60 is answered although 60 and 180 are requested below. The client passes the
    // body on without decoding it, so this makes no difference to the reply.
    const QByteArray body = R"({"result":{"60":[[3600,1,2,0.5,1.5,10,0]]}})";
    server.setRoute(QStringLiteral("/markets/gdax/btcusd/ohlc"), Response::json(body));

    cwch::CryptowatchQt client;
    client.setBaseUrl(server.url(QString()).toString());
    cwch::OhlcRequest request;
    request.exchange = QStringLiteral("gdax");
    request.pair = QStringLiteral("btcusd");
    request.before = QDateTime::fromSecsSinceEpoch(3600, Qt::UTC);
    request.periods = {60, 180};

    // The caller owns the reply: it has no parent that would delete it. Being declared after the
    // client, it is also destroyed before it.
    std::unique_ptr<cwch::FutureNetworkReply> reply(client.get(client.createOhlcRequest(request)));
    QVERIFY(!reply->parent());
    // The spy is attached only after get() has returned, which works because the finish arrives
    // through the event loop. A signal emitted inside get() would be missed here.
    QSignalSpy finished(reply.get(), &cwch::FutureNetworkReply::finished);
    QTRY_COMPARE(finished.count(), 1);

    const LoopbackHttpServer::Request sent = server.lastRequest();
    QCOMPARE(sent.path, QStringLiteral("/markets/gdax/btcusd/ohlc"));
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("before")), QStringLiteral("3600"));
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("periods")), QStringLiteral("60,180"));
    // The query items above are compared one by one; the raw target also fixes their order and the
    // unescaped comma on the wire.
    QCOMPARE(sent.target, QByteArray("/markets/gdax/btcusd/ohlc?before=3600&periods=60,180"));

    QVERIFY(reply->networkReply());
    QCOMPARE(reply->networkReply()->error(), QNetworkReply::NoError);
    QCOMPARE(reply->networkReply()->readAll(), body);
    // Both calls come after the real finish and must not emit the signal again, so the count stays
    // at 1.
    reply->setFinished();
    reply->maybeFinished();
    QCOMPARE(finished.count(), 1);
}

// The wrapper finishes in the same way for a good and a failed answer and does not judge the
// result. The caller has to look at networkReply()->error(), which is ContentNotFoundError for the
// 404.
void tst_cryptowatchclient::networkErrorIsLeftToTheCaller()
{
    LoopbackHttpServer server;
    server.setRoute(QStringLiteral("/markets/gdax/btcusd/ohlc"), Response::json(R"({"error":"Route not found"})", 404));

    cwch::CryptowatchQt client;
    client.setBaseUrl(server.url(QString()).toString());
    cwch::OhlcRequest request;
    request.exchange = QStringLiteral("gdax");
    request.pair = QStringLiteral("btcusd");
    std::unique_ptr<cwch::FutureNetworkReply> reply(client.get(client.createOhlcRequest(request)));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->networkReply()->error(), QNetworkReply::ContentNotFoundError);

    // An address that could not be built fails the same way, from the event loop.
    request.pair = QStringLiteral("..");
    std::unique_ptr<cwch::FutureNetworkReply> refused(client.get(client.createOhlcRequest(request)));
    // Not finished yet when get() returns, so a caller has time to connect to the signal even for
    // a request that cannot succeed.
    QVERIFY(!refused->isFinished());
    QTRY_VERIFY(refused->isFinished());
    QVERIFY(refused->networkReply()->error() != QNetworkReply::NoError);
}

void tst_cryptowatchclient::finishingByHand()
{
    // A wrapper built directly from a request, not through the client, sends nothing:
    // networkReply() stays null to the end, and only the setters can finish it.
    cwch::FutureNetworkReply reply{QNetworkRequest()};
    QSignalSpy finished(&reply, &cwch::FutureNetworkReply::finished);

    reply.setFinishedLater();
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    reply.setFinished();
    reply.setFinishedLater();
    // A second finish would be queued, not immediate. Running the event loop for 10 ms gives it
    // the chance to show up before the count is checked.
    QTest::qWait(10);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!reply.networkReply());
}

// Entries are read by position: time, open, high, low, close, volume and an optional quote volume.
// Most rows change one entry of the first candle so that a single rule decides.
void tst_cryptowatchclient::rows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("kept");

    QTest::newRow("candle") << QByteArray("[3600, 1, 2, 0.5, 1.5, 10, 0]") << true;
    // The price limits are inclusive and a volume of 0 is valid.
    QTest::newRow("open at low, close at high") << QByteArray("[3600, 0.5, 2, 0.5, 2, 0, 0]") << true;
    // The low is 0 as well, so the close lies within 0 to 2 and it is the zero price itself that
    // rejects the row.
    QTest::newRow("close 0") << QByteArray("[3600, 1, 2, 0, 0, 10, 0]") << false;
    QTest::newRow("open above high") << QByteArray("[3600, 3, 2, 0.5, 1.5, 10, 0]") << false;
    QTest::newRow("open below low") << QByteArray("[3600, 0.4, 2, 0.5, 1.5, 10, 0]") << false;
    QTest::newRow("close above high") << QByteArray("[3600, 1, 2, 0.5, 2.5, 10, 0]") << false;
    QTest::newRow("close below low") << QByteArray("[3600, 1, 2, 0.5, 0.4, 10, 0]") << false;
    QTest::newRow("price as text") << QByteArray("[3600, \"1\", 2, 0.5, 1.5, 10, 0]") << false;
    QTest::newRow("volume missing") << QByteArray("[3600, 1, 2, 0.5, 1.5]") << false;
    QTest::newRow("six entries") << QByteArray("[3600, 1, 2, 0.5, 1.5, 10]") << true;
    // An unusable quote volume does not cost the candle, whereas the same null as volume, in the
    // next row, does.
    QTest::newRow("quote volume not a number") << QByteArray("[3600, 1, 2, 0.5, 1.5, 10, null]") << true;
    QTest::newRow("volume not a number") << QByteArray("[3600, 1, 2, 0.5, 1.5, null, 0]") << false;
    QTest::newRow("time as text") << QByteArray("[\"3600\", 1, 2, 0.5, 1.5, 10]") << false;
    // 1e300 is a valid JSON number but far outside the range of a 64-bit integer, so it has to be
    // rejected before conversion.
    QTest::newRow("time beyond any date") << QByteArray("[1e300, 1, 2, 0.5, 1.5, 10]") << false;
    QTest::newRow("not a row") << QByteArray("{\"t\": 3600}") << false;
}

void tst_cryptowatchclient::rows()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, kept);

    const cwch::OhlcParseOutcome outcome = cwch::OhlcParserTask::parse("{\"result\":{\"60\":[" + row + "]}}");
    QCOMPARE(outcome.error, QString());
    // The period stays in the result even when its only row was dropped. A bad row is counted in
    // droppedRows and does not become a parse error.
    QVERIFY(outcome.candles.contains(60));
    QCOMPARE(outcome.candles.value(60).size(), kept ? 1 : 0);
    QCOMPARE(outcome.droppedRows, kept ? 0 : 1);
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "candle" || tag == "six entries") {
        const cwch::OhlcCandle candle = outcome.candles.value(60).first();
        QCOMPARE(candle.closeTime, qint64(3600));
        QCOMPARE(candle.open, 1.0);
        QCOMPARE(candle.high, 2.0);
        QCOMPARE(candle.low, 0.5);
        QCOMPARE(candle.close, 1.5);
        QCOMPARE(candle.volume, 10.0);
        // Seven entries set the flag and six leave it false, so a missing quote volume can be told
        // from a quote volume of 0.
        QCOMPARE(candle.hasQuoteVolume, tag == "candle");
    }
}

void tst_cryptowatchclient::periods()
{
    // The two literals join into one document. The key "x" is not a number and is skipped with its
    // valid row, "allowance" is ignored, and the empty period 3600 keeps its key.
    const cwch::OhlcParseOutcome outcome = cwch::OhlcParserTask::parse(
        R"({"result":{"3600":[],"x":[[3600,1,2,0.5,1.5,10,0]],"60":[[120,1,2,0.5,1.5,1,0],[60,1,2,0.5,1.5,2,0]]},)"
        R"("allowance":{"cost":1}})");
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.candles.keys(), QList<int>({60, 3600}));
    QVERIFY(outcome.candles.value(3600).isEmpty());
    // In the order received.
    QCOMPARE(outcome.candles.value(60).size(), 2);
    QCOMPARE(outcome.candles.value(60).at(0).closeTime, qint64(120));
    QCOMPARE(outcome.candles.value(60).at(1).closeTime, qint64(60));
}

void tst_cryptowatchclient::parserTaskRunsOnThePool()
{
    cwch::OhlcParserTask task;
    QSignalSpy finished(&task, &cwch::OhlcParserTask::finished);
    QCOMPARE(task.result().size(), 0);

    task.startParsing(R"({"result":{"60":[[60,1,2,0.5,1.5,2,0]]}})");
    // Parsing has only been handed over at this point; the result may be read once finished has
    // arrived.
    QVERIFY(!task.isFinished());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(task.isFinished());
    QCOMPARE(task.result().value(60).size(), 1);
    QCOMPARE(task.errorString(), QString());

    // A refusal is an error, not an empty market.
    cwch::OhlcParserTask refused;
    QSignalSpy refusedFinished(&refused, &cwch::OhlcParserTask::finished);
    refused.startParsing(R"({"error":"Route not found"})");
    QTRY_COMPARE(refusedFinished.count(), 1);
    QVERIFY(refused.result().isEmpty());
    // The server's own error text is appended to the fixed prefix, so the reason for the refusal
    // reaches the caller.
    QCOMPARE(refused.errorString(), QStringLiteral("no OHLC result in the answer: Route not found"));
}

// Provides an application object without a GUI, whose event loop the queued signals and network
// replies need.
QTEST_GUILESS_MAIN(tst_cryptowatchclient)
#include "tst_cryptowatchclient.moc"
