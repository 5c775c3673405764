// The local web API end to end: the server on a loopback port with a fake feed behind the
// mediator, raw socket clients in front. Routing and telemetry, the error replies and their
// order, instruments and prices, candles and ticks streamed in parts, and the price stream.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "app/telemetry/googleanalytics.h"
#include "app/telemetry/googleanalyticsprivate.h"
#include "core/descriptorlimit.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/symbolattributes.h"
#include "support/drivenclock.h"
#include "support/fakefeedhandler.h"
#include "support/rawhttpclient.h"
#include "webapi/historygate.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryrequesthandlerfactory.h"

using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteDelayStatus;

namespace {

// Ends in CR LF because fetch puts it among the request headers as it stands. Under this header
// the server reads times in seconds and writes them in milliseconds as a decimal string:
// since=86400 reaches the feed as 86400000, and a price time comes back as "1516010400123".
const QByteArray kUnix = "X-Accept-Datetime-Format: unix\r\n";

// Builds one bar for each second given, in the order given, which callers keep oldest first. The
// base rises by 10 from bar to bar, so prices tell which bar a reply line came from: bars({180,
// 240}, 300) gives the second bar open 310, high 312, low 309 and close 311.
TACandles bars(const QList<qint64> &secondsList, double base = 100.0)
{
    TACandles candles;
    for (qint64 seconds : secondsList) {
        TACandle bar;
        // The tests count in seconds, the candle holds milliseconds in a double: 240 becomes
        // 240000.
        bar.timestamp = double(seconds * 1000);
        bar.open = base;
        // The four prices differ from one another, so a reply that mixed up two fields would not
        // match. Tick requests are fed the same bars, and there the high comes out as the bid and
        // the low as the ask.
        bar.high = base + 2;
        bar.low = base - 1;
        bar.close = base + 1;
        bar.volume = 10;
        candles.append(bar);
        base += 10;
    }
    return candles;
}

// A body that does not parse gives a warning and an empty object. The lookups that follow then
// yield 0 or an empty string, so the caller's comparison fails with the offending text already in
// the log. The CR LF at the end of a streamed chunk is white space to the parser and does no harm.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << json << error.errorString();
    return document.object();
}

} // namespace

// A fresh clock, mediator, fake feed, factory and server stand behind each test. A request goes
// from a raw client through the server and factory to the mediator and on to the feed, where the
// test answers it by id or lets a responder do so. Client, server and feed share one thread, so
// nothing moves until the event loop runs: that is why the checks use QTRY macros or the client's
// wait methods instead of reading state right after a send.
class tst_webapi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs init and cleanup around each row of a data-driven test as well, so feed
    // settings, limits and open connections do not carry over from row to row. The analytics queue
    // does, being process-wide.
    void init();
    void cleanup();

    // server and routing
    void unknownPathsAnswer404_data();
    // QtTest finds the rows of a test by name: the slot with the _data suffix fills the table that
    // QFETCH reads here. Renaming one without the other leaves the test without its columns.
    void unknownPathsAnswer404();
    void knownPathIsCountedAndAnyMethodServed();
    void secondStartDoesNothing();
    void foreignHostIsRefused();
    void environmentPortWins();
    void missingDataSource_data();
    void missingDataSource();

    // instruments and prices
    void instrumentColumns_data();
    void instrumentColumns();
    void instrumentNamesReachFeed();
    void pricesKeepDigitsAndDropEmptyHighLow();
    void pricesInUnixTime();
    void dateTimeHeaderOnlyWhereTimesAreRead();

    // candles and ticks
    void historyArgumentChecks_data();
    void historyArgumentChecks();
    void historyRequestFields_data();
    void historyRequestFields();
    void lastOnlyFeedSides_data();
    void lastOnlyFeedSides();
    void refusedRequestIsUnavailable();
    void ticksOfFeedWithoutTicks_data();
    void ticksOfFeedWithoutTicks();
    void candlesInTwoParts();
    void lastBarFieldsOnNewestCandle();
    void emptyAnswerIsEmptyStream();
    void ticksNewestFirst();
    void clientLeavingCancelsRequest();
    void failureBeforeAnyPartIsJsonError();
    void failureBetweenPartsEndsStream();

    // price stream
    void streamSnapshotAndTicks();
    void streamFiltersBySymbolNotFeed();
    void streamHeartbeat();
    void shutdownDisconnectsStreams();
    void streamArgumentChecks();
    void streamSubscriptionsFollowClient();
    void streamDropsReaderThatNeverReads();
    void streamsBeyondTheLimitAreRefused();
    void historyRequestsBeyondTheLimitAreRefused();
    void gateLetsSmallRequestsPassLargeOnes();
    void gateDisplacesTheLargestUnstarted_data();
    void gateDisplacesTheLargestUnstarted();
    void gateSendsSmallerRequestsAheadAtTheFeed();
    void streamLimitUnderDescriptorLimit_data();
    void streamLimitUnderDescriptorLimit();
    void softDescriptorLimitIsRaised();
    void destroyedServerStopsListening();

private:
    // Connects to the port the server really got, so m_server must exist and be listening when
    // this is called.
    std::unique_ptr<RawHttpClient> client();
    // Sends a GET and waits for one whole reply. It does not suit a price stream that is accepted,
    // since such a reply stays open and the wait would run out.
    RawHttpReply fetch(const QByteArray &target, const QByteArray &headers = QByteArray());
    // Events sent so far under the category: "action|label".
    QStringList events(const QString &category) const;
    // The request log keeps finished requests too, so this is the newest request the feed
    // received, whether or not it is still pending.
    QString lastRequestId() const;
    // The id of the request for the instrument that the feed still holds; empty when none.
    QString pendingIdOf(const QString &instrument) const;
    // Sends without waiting. The pointer is borrowed from m_clients and stays valid until cleanup:
    // the vector holds unique_ptrs, so its growth moves the owners and not the clients.
    RawHttpClient *ask(const QByteArray &target);

    // Declared first and therefore destroyed last should cleanup not have run, since timers of the
    // objects below are armed on it.
    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<cxdata::marketdata::PriceHistoryMediator> m_mediator;
    // Borrowed: made anew in init with the mediator as its second argument and not deleted by the
    // tests, so it must not be used once the mediator is gone.
    FakeFeedHandler *m_feed = nullptr;
    std::unique_ptr<cxapi::web::WebQueryRequestHandlerFactory> m_factory;
    std::unique_ptr<cxapi::web::PriceStreamServer> m_server;
    // Keeps the connections of a test open until cleanup. A client destroyed earlier would close
    // its socket, which the server takes as the client leaving and answers by cancelling its
    // request or ending its stream.
    std::vector<std::unique_ptr<RawHttpClient>> m_clients;
};

void tst_webapi::initTestCase()
{
    // The analytics object is a single instance for the whole process, and its queue grows from
    // test to test. Tests that look at events therefore note the count first and compare only what
    // was added.
    tlm::GoogleAnalytics::instance()->setTrackingId(QStringLiteral("UA-0000-1"));
    // The environment variable beats setPort, so a value inherited from the shell would override
    // the port 0 that init asks for.
    qunsetenv("ORVANE_WEBQUERY_PORT");
}

// Builds from the back to the front: the feed is registered and made the default before the
// factory gets the mediator, and the factory is in the server before it starts listening. A
// request could otherwise meet a server with nothing behind it.
void tst_webapi::init()
{
    m_clock = std::make_unique<DrivenClock>();
    m_mediator = std::make_unique<cxdata::marketdata::PriceHistoryMediator>();
    m_feed = new FakeFeedHandler(fx::DataFeed("GDAX"), m_mediator.get());
    m_mediator->registerHandler(m_feed, m_feed->feed());
    m_mediator->setDefaultDataFeed(m_feed->feed());
    m_factory = std::make_unique<cxapi::web::WebQueryRequestHandlerFactory>();
    m_factory->setDataSource(m_mediator.get());
    m_server = std::make_unique<cxapi::web::PriceStreamServer>();
    m_server->setRequestHandlerFactory(m_factory.get());
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The number
    // is known only after start, through serverPort.
    m_server->setPort(0);
    QVERIFY(m_server->start());
}

// Takes things down from the front to the back, since each layer holds a plain pointer to the one
// behind it: clients, server, factory, then the mediator and last the clock.
void tst_webapi::cleanup()
{
    m_clients.clear();
    m_server.reset();
    m_factory.reset();
    // Responders and their timers go before the clock they were armed on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deleting one object can post the deletion of another. The second pass is for deletions still
    // queued after the first, while the mediator and the clock they may refer to are alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_mediator.reset();
    m_clock.reset();
    // Done here and not in the test that sets the variable, because a failed check returns from
    // that test at once and would leave the port set for the tests after it.
    qunsetenv("ORVANE_WEBQUERY_PORT");
}

std::unique_ptr<RawHttpClient> tst_webapi::client()
{
    auto c = std::make_unique<RawHttpClient>();
    // A warning instead of QVERIFY, whose plain return does not compile in a function that returns
    // a value. The test then fails at its next wait for a reply.
    if (!c->connectTo(m_server->serverPort()))
        qWarning() << "could not connect";
    return c;
}

// On a timeout it returns a default reply, so the caller's check of the status reports the
// failure. The client goes into m_clients before the request is sent and its connection outlives
// the call.
RawHttpReply tst_webapi::fetch(const QByteArray &target, const QByteArray &headers)
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get(target, headers);
    if (!c->waitForReplies(1))
        return RawHttpReply();
    return c->replies().at(0);
}

// Reads the queued hits, where "ec" holds the category, "ea" the action and "el" the label. A
// missing label becomes an empty string, so a request to a known path reads "/v1/prices|".
QStringList tst_webapi::events(const QString &category) const
{
    QStringList out;
    for (const tlm::Hit &hit : tlm::GoogleAnalytics::instance()->engine()->queuedHits()) {
        if (hit.parameters.value(QStringLiteral("ec")).toString() == category) {
            out.append(hit.parameters.value(QStringLiteral("ea")).toString() + QLatin1Char('|')
                       + hit.parameters.value(QStringLiteral("el")).toString());
        }
    }
    return out;
}

// Matches on the pending ids as well as on the name, because a request that is taken back and sent
// again appears in the log twice under different ids. The cancelled entry is skipped and the live
// id returned; an empty string means that the instrument is not at the feed.
QString tst_webapi::pendingIdOf(const QString &instrument) const
{
    const QStringList pending = m_feed->pendingRequestIds();
    for (const FakeFeedHandler::Request &r : m_feed->requests()) {
        if (r.request.symbol == instrument && pending.contains(r.id))
            return r.id;
    }
    return QString();
}

RawHttpClient *tst_webapi::ask(const QByteArray &target)
{
    m_clients.push_back(client());
    m_clients.back()->get(target);
    return m_clients.back().get();
}

QString tst_webapi::lastRequestId() const
{
    return m_feed->requests().isEmpty() ? QString() : m_feed->requests().last().id;
}

// --- server and routing

void tst_webapi::unknownPathsAnswer404_data()
{
    // Paths are compared exactly: another letter case or a slash at the end makes a known path
    // unknown.
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("upper-case V") << QByteArray("/V1/candles");
    QTest::newRow("trailing slash") << QByteArray("/v1/candles/");
    QTest::newRow("other") << QByteArray("/v2/orders");
}

void tst_webapi::unknownPathsAnswer404()
{
    QFETCH(QByteArray, path);
    // Earlier tests have left events in the queue, so the number already there marks where this
    // test's own begin.
    const int before = events("WebQuery_Request").size();
    const RawHttpReply reply = fetch(path + "?instrument=BTC-USD");
    QCOMPARE(reply.status, 404);
    // Spelled out byte for byte, since indentation and spacing are part of the reply. The lines
    // take 2, 17, 63 and 1 bytes with their line feeds, which gives the 83 of Content-Length.
    const QByteArray body = "{\n    \"code\" : 38,\n    \"message\" : \"No matching handler for the request is found\"\n}";
    QCOMPARE(reply.body, body);
    QCOMPARE(reply.header("Content-Length"), QByteArray("83"));
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    // The event carries the path without its query string, so the instrument asked for does not
    // reach telemetry.
    const QStringList sent = events("WebQuery_Request").mid(before);
    QCOMPARE(sent, QStringList{QStringLiteral("UnknownPath|") + QString::fromLatin1(path)});
}

void tst_webapi::knownPathIsCountedAndAnyMethodServed()
{
    const int before = events("WebQuery_Request").size();
    m_clients.push_back(client());
    // The method is not looked at, and the three bytes of body are announced by Content-Length so
    // that the request is complete. The event names the path as the action and leaves the label
    // empty, where an unknown path is the label of UnknownPath.
    m_clients.back()->send("POST /v1/prices HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    QVERIFY(m_clients.back()->waitForReplies(1));
    QCOMPARE(m_clients.back()->replies().at(0).status, 200);
    QCOMPARE(events("WebQuery_Request").mid(before), QStringList{"/v1/prices|"});
}

// The Host header is checked before routing: the refusal has an empty body in place of the JSON
// error, no request reaches the feed and no event is counted. The port in the header is the right
// one, so the name alone decides.
void tst_webapi::foreignHostIsRefused()
{
    const QByteArray port = QByteArray::number(m_server->serverPort());
    const int before = events("WebQuery_Request").size();
    m_clients.push_back(client());
    RawHttpClient *page = m_clients.back().get();
    // What a browser sends for a page whose name was made to resolve to 127.0.0.1.
    page->send("GET /v1/candles?instrument=BTC-USD HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n\r\n");
    QVERIFY(page->waitForReplies(1));
    QCOMPARE(page->replies().at(0).status, 403);
    QVERIFY(page->replies().at(0).body.isEmpty());
    QVERIFY(m_feed->requests().isEmpty());
    QCOMPARE(events("WebQuery_Request").size(), before);

    // The refusal concerns one request; the server goes on serving local clients.
    const RawHttpReply local = fetch("/v1/prices");
    QCOMPARE(local.status, 200);
}

// A second start on a running server reports success but neither binds again nor sends another
// event in the WebQuery category. As the port was asked for as 0, a new bind would most likely
// show as a different number.
void tst_webapi::secondStartDoesNothing()
{
    const quint16 port = m_server->serverPort();
    const int initialized = events("WebQuery").size();
    QVERIFY(m_server->start());
    QCOMPARE(events("WebQuery").size(), initialized);
    QCOMPARE(m_server->serverPort(), port);
}

void tst_webapi::environmentPortWins()
{
    QTcpServer probe;
    // Port 0 makes the system name a free port, and the probe is closed again so that the server
    // can bind it.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 free = probe.serverPort();
    probe.close();
    // The variable is given in hexadecimal to show that the 0x prefix is understood: port 8080
    // would be written 0x1f90.
    qputenv("ORVANE_WEBQUERY_PORT", "0x" + QByteArray::number(free, 16));
    cxapi::web::PriceStreamServer server;
    server.setRequestHandlerFactory(m_factory.get());
    // A port that must lose to the environment. If setPort won, serverPort could not equal the
    // probed number.
    server.setPort(1);
    QVERIFY(server.start());
    QCOMPARE(server.serverPort(), free);
    // The server listens on the loopback address alone, so other machines cannot connect to it.
    QCOMPARE(server.listenAddress(), QHostAddress(QHostAddress::LocalHost));
}

// The candles row has a bad interval, the ticks row no instrument and the stream row a bad
// includeSnapshot. Each would earn a 400 by itself, so the 500 shows that the data source is
// checked first.
void tst_webapi::missingDataSource_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("instruments") << QByteArray("/v1/instruments");
    QTest::newRow("prices") << QByteArray("/v1/prices?since=x");
    QTest::newRow("candles") << QByteArray("/v1/candles?interval=120");
    QTest::newRow("ticks") << QByteArray("/v1/ticks");
    QTest::newRow("stream") << QByteArray("/v1/stream/prices?includeSnapshot=no");
}

void tst_webapi::missingDataSource()
{
    QFETCH(QByteArray, target);
    // Taken away while the server is running: the factory looks at its data source when a request
    // arrives, not once at start.
    m_factory->setDataSource(nullptr);
    // Checked before everything else, the date-time header included.
    const RawHttpReply reply = fetch(target, "X-Accept-Datetime-Format: ISO\r\n");
    QCOMPARE(reply.status, 500);
    QCOMPARE(object(reply.body).value("code").toInt(), 5);
}

// --- instruments and prices

void tst_webapi::instrumentColumns_data()
{
    // The instrument name is in the reply whatever columns are asked for. Without the argument
    // displayName and pip join it, while precision has to be requested; a column name that is not
    // known, here by its letter case, is passed over without an error.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("default") << QByteArray("") << QStringList{"instrument", "displayName", "pip"};
    QTest::newRow("precision alone") << QByteArray("?columns=precision") << QStringList{"instrument", "precision"};
    QTest::newRow("letter case matters") << QByteArray("?columns=displayname") << QStringList{"instrument"};
    // One comma is percent-encoded and one is plain, and both separate names. The order of the
    // request is of no account.
    QTest::newRow("all") << QByteArray("?columns=pip%2Cprecision,displayName")
                         << QStringList{"instrument", "displayName", "pip", "precision"};
}

void tst_webapi::instrumentColumns()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, keys);
    m_feed->setInstruments({{"EUR/USD", "EUR/USD", 0.0001, 0.00001}, {"USD/JPY", "USD/JPY", 0.01, 0.001}});
    const RawHttpReply reply = fetch("/v1/instruments" + query);
    QCOMPARE(reply.status, 200);
    // Content-Length counts bytes, and size() of a QByteArray does too, so the two can be compared
    // directly.
    QCOMPARE(reply.header("Content-Length").toInt(), reply.body.size());
    // This reply is compact JSON, unlike the indented body of the unknown-path error. The check
    // works because none of the names set above contains a space.
    QVERIFY(!reply.body.contains(' '));
    const QJsonArray instruments = object(reply.body).value("instruments").toArray();
    QCOMPARE(instruments.size(), 2);
    const QJsonObject first = instruments.at(0).toObject();
    // Equal counts together with the presence of each expected key prove that the reply has no
    // extra column.
    QCOMPARE(first.keys().size(), keys.size());
    for (const QString &key : keys)
        QVERIFY2(first.contains(key), qPrintable(key));
    if (first.contains("pip")) {
        QCOMPARE(first.value("pip").toString(), QStringLiteral("0.0001"));
        QCOMPARE(instruments.at(1).toObject().value("pip").toString(), QStringLiteral("0.01"));
    }
    // Sent as text and in plain decimals. Qt's default number format would turn 0.00001 into
    // 1e-05.
    if (first.contains("precision"))
        QCOMPARE(first.value("precision").toString(), QStringLiteral("0.00001"));
}

// The query is decoded before the names are split: %2F becomes the slash inside EUR/USD, and %2C
// separates names just as the plain comma does. The feed's call log shows the list it received.
void tst_webapi::instrumentNamesReachFeed()
{
    m_feed->clearCalls();
    QCOMPARE(fetch("/v1/instruments?instruments=EUR%2FUSD%2CGBP%2FJPY,X").status, 200);
    QVERIFY(m_feed->calls().contains("getInstruments EUR/USD,GBP/JPY,X"));
}

// The first price has a high and a low, the second has 0.0 in both, which stands for no value:
// those keys are left out and not sent as zero.
void tst_webapi::pricesKeepDigitsAndDropEmptyHighLow()
{
    m_feed->setPrices({{"BTC-USD", 1516010400000, 43215.37, 43215.38, 43300.5, 43100.25, 0},
                       {"EUR/USD", 1516010400123, 1.234567891, 1.2346, 0.0, 0.0, 0}});
    const RawHttpReply reply = fetch("/v1/prices");
    QCOMPARE(reply.status, 200);
    // Looked for in the raw text, because parsing would hide a long form such as
    // 43215.370000000003: it reads back as the same double.
    QVERIFY(reply.body.contains("\"bid\":43215.37,"));
    const QJsonArray prices = object(reply.body).value("prices").toArray();
    QCOMPARE(prices.size(), 2);
    const QJsonObject btc = prices.at(0).toObject();
    QCOMPARE(btc.value("bid").toDouble(), 43215.37);
    QCOMPARE(btc.value("time").toString(), QStringLiteral("2018-01-15T10:00:00.000Z"));
    QCOMPARE(btc.value("high").toDouble(), 43300.5);
    const QJsonObject eur = prices.at(1).toObject();
    QCOMPARE(eur.value("bid").toDouble(), 1.234567891);
    QVERIFY(!eur.contains("high"));
    QVERIFY(!eur.contains("low"));
    // Four keys are left once high and low are gone.
    QCOMPARE(eur.keys().size(), 4);
}

void tst_webapi::pricesInUnixTime()
{
    m_feed->setPrices({{"BTC-USD", 1516010400123, 1, 2, 0, 0, 0}});
    // Clears the log so that the getPrices entry found below comes from this request.
    m_feed->clearCalls();
    const RawHttpReply reply = fetch("/v1/prices?since=86400&instruments=BTC-USD", kUnix);
    QCOMPARE(reply.status, 200);
    // The argument is in seconds under the Unix header and the feed is asked in milliseconds:
    // 86400 times 1000.
    QVERIFY(m_feed->calls().contains("getPrices BTC-USD 86400000"));
    QVERIFY(reply.body.contains("\"time\":\"1516010400123\""));
}

// The header value ISO is neither of the two formats offered. Instruments carry no times, so that
// path ignores the header, while prices refuse it with code 62.
void tst_webapi::dateTimeHeaderOnlyWhereTimesAreRead()
{
    const QByteArray iso = "X-Accept-Datetime-Format: ISO\r\n";
    QCOMPARE(fetch("/v1/instruments", iso).status, 200);
    const RawHttpReply prices = fetch("/v1/prices", iso);
    QCOMPARE(prices.status, 400);
    QCOMPARE(object(prices.body).value("code").toInt(), 62);
    QCOMPARE(object(prices.body).value("message").toString(),
             QStringLiteral("Invalid DateTime Format: choose ISODate or Unix"));
}

// --- candles and ticks

void tst_webapi::historyArgumentChecks_data()
{
    // A status of 0 marks the rows that must be accepted; there the message and code are not
    // compared. Rows with two bad arguments fix the order of the checks, since the first one found
    // is the one reported: date-time format, then interval, then field.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString malformed = QStringLiteral("Invalid or malformed argument: ");
    QTest::newRow("interval before field") << QByteArray("/v1/candles?instrument=X&interval=120&field=BID")
                                           << QByteArray() << 400 << 1 << malformed + "interval";
    QTest::newRow("format before interval") << QByteArray("/v1/candles?instrument=X&interval=120")
                                            << QByteArray("X-Accept-Datetime-Format: ISO\r\n") << 400 << 62
                                            << "Invalid DateTime Format: choose ISODate or Unix";
    QTest::newRow("field in upper case") << QByteArray("/v1/candles?instrument=X&field=BID") << QByteArray() << 400
                                         << 1 << malformed + "field";
    QTest::newRow("includeWeekends") << QByteArray("/v1/candles?instrument=X&includeWeekends=yes") << QByteArray()
                                     << 400 << 1 << malformed + "includeWeekends";
    QTest::newRow("instrument missing") << QByteArray("/v1/candles?interval=60") << QByteArray() << 400 << 2
                                        << "Missing required argument: instrument";
    QTest::newRow("instrument empty") << QByteArray("/v1/ticks?instrument=") << QByteArray() << 400 << 2
                                      << "Missing required argument: instrument";
    // Two days against one day in Unix seconds: 172800 is greater than 86400. The ticks row below
    // states the same two dates in ISO form.
    QTest::newRow("start after end") << QByteArray("/v1/candles?instrument=X&start=172800&end=86400") << kUnix << 400
                                     << 47 << "Start date is greater than end date.";
    QTest::newRow("ticks: start after end") << QByteArray("/v1/ticks?instrument=X&start=1970-01-03T00:00:00Z&end=1970-01-02T00:00:00Z")
                                            << QByteArray() << 400 << 47 << "Start date is greater than end date.";
    QTest::newRow("ticks: includeWeekends") << QByteArray("/v1/ticks?instrument=X&includeWeekends=")
                                            << QByteArray() << 400 << 1 << malformed + "includeWeekends";
    // A count is a positive whole number; anything else is refused, not read as the default.
    QTest::newRow("count negative") << QByteArray("/v1/candles?instrument=X&count=-5") << QByteArray() << 400 << 1
                                    << malformed + "count";
    QTest::newRow("count zero") << QByteArray("/v1/candles?instrument=X&count=0") << QByteArray() << 400 << 1
                                << malformed + "count";
    QTest::newRow("count text") << QByteArray("/v1/candles?instrument=X&count=abc") << QByteArray() << 400 << 1
                                << malformed + "count";
    // Encoded because a bare plus sign in a query may be read as a space; the argument that
    // arrives is +5, and a sign is refused even where the number is positive.
    QTest::newRow("count with sign") << QByteArray("/v1/candles?instrument=X&count=%2B5") << QByteArray() << 400 << 1
                                     << malformed + "count";
    QTest::newRow("count fraction") << QByteArray("/v1/candles?instrument=X&count=2.5") << QByteArray() << 400 << 1
                                    << malformed + "count";
    QTest::newRow("count empty") << QByteArray("/v1/candles?instrument=X&count=") << QByteArray() << 400 << 1
                                 << malformed + "count";
    // The instrument is missing too, yet the count is reported: it is checked first.
    QTest::newRow("count before instrument") << QByteArray("/v1/ticks?count=-5") << QByteArray() << 400 << 1
                                             << malformed + "count";
    // Accepted: the answer is the open stream, not an error.
    QTest::newRow("unix accepted") << QByteArray("/v1/candles?instrument=X&start=86400") << kUnix << 0 << 0 << "";
    // A start that cannot be read counts as not given, so there is nothing to compare with the end
    // and the request goes through. A malformed count, by contrast, is an error.
    QTest::newRow("malformed start is no bound") << QByteArray("/v1/candles?instrument=X&start=later&end=1970-01-02T00:00:00Z")
                                                 << QByteArray() << 0 << 0 << "";
    QTest::newRow("TRUE accepted") << QByteArray("/v1/candles?instrument=X&includeWeekends=TRUE") << QByteArray() << 0
                                   << 0 << "";
    // Candles refuse both of these arguments, ticks do not look at them.
    QTest::newRow("ticks read no interval") << QByteArray("/v1/ticks?instrument=X&interval=120&field=BID")
                                            << QByteArray() << 0 << 0 << "";
}

// Shows both sides of the checks: an accepted target puts exactly one request at the feed, a
// refused one puts none there.
void tst_webapi::historyArgumentChecks()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Answers as soon as the feed is asked and with no bars, so an accepted request ends its
    // stream and fetch can return.
    m_feed->setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); });
    const int requests = m_feed->requests().size();
    const RawHttpReply reply = fetch(target, headers);
    if (status == 0) {
        QCOMPARE(reply.status, 200);
        QCOMPARE(m_feed->requests().size(), requests + 1);
        return;
    }
    QCOMPARE(reply.status, status);
    const QJsonObject error = object(reply.body);
    QCOMPARE(error.value("code").toInt(), code);
    QCOMPARE(error.value("message").toString(), message);
    QCOMPARE(m_feed->requests().size(), requests);
}

void tst_webapi::historyRequestFields_data()
{
    // The interval comes in seconds and goes to the feed as a code: 60 is m1, 14400 (four hours)
    // is H4 and 2592000 (30 days) is M1, where the capital letter tells months from minutes. The
    // side is 0 when no field is given, 1 for ask, 2 for mid and 3 for last.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("weekends");
    QTest::newRow("defaults") << QByteArray("/v1/candles?instrument=BTC-USD") << "BTC-USD" << "m1" << 300 << 0 << false;
    // A count above 5000 is cut to 5000 without an error, even one like 99999999999 that does not
    // fit an int. Without a count, candles get 300 and ticks 1000.
    QTest::newRow("count capped") << QByteArray("/v1/candles?instrument=X&count=10000") << "X" << "m1" << 5000 << 0
                                  << false;
    QTest::newRow("count beyond int") << QByteArray("/v1/candles?instrument=X&count=99999999999") << "X" << "m1" << 5000
                                      << 0 << false;
    QTest::newRow("count with leading zeros") << QByteArray("/v1/candles?instrument=X&count=007") << "X" << "m1" << 7
                                              << 0 << false;
    QTest::newRow("all set") << QByteArray("/v1/candles?instrument=EUR%2FUSD&interval=14400&count=20&field=mid&includeWeekends=true")
                             << "EUR/USD" << "H4" << 20 << 2 << true;
    QTest::newRow("ask") << QByteArray("/v1/candles?instrument=X&interval=2592000&field=ask") << "X" << "M1" << 300 << 1
                         << false;
    QTest::newRow("last") << QByteArray("/v1/candles?instrument=X&field=last") << "X" << "m1" << 300 << 3 << false;
    QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=X") << "X" << "t1" << 1000 << 0 << false;
    QTest::newRow("ticks capped") << QByteArray("/v1/ticks?instrument=X&count=9999") << "X" << "t1" << 5000 << 0
                                  << false;
}

void tst_webapi::historyRequestFields()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, symbol);
    QFETCH(QString, interval);
    QFETCH(int, count);
    QFETCH(int, side);
    QFETCH(bool, weekends);
    m_feed->setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); });
    QCOMPARE(fetch(target).status, 200);
    const cxdata::PriceHistoryRequest request = m_feed->requests().last().request;
    QCOMPARE(request.symbol, symbol);
    QCOMPARE(request.interval, interval);
    QCOMPARE(request.count, count);
    // The enums are compared as int because the data column is one.
    QCOMPARE(int(request.side), side);
    QCOMPARE(request.includeWeekends, weekends);
    QCOMPARE(int(request.openPriceCandlesMode), 1);
    // Null dates tell the feed that the client set no bound.
    QVERIFY(request.firstDate.isNull());
    QVERIFY(request.lastDate.isNull());
}

// For a symbol whose feed supports the last price alone, a request without a field is switched to
// last, and this holds for ticks as well. Naming another side is refused, so the client is not
// given prices of a kind it did not ask for.
void tst_webapi::lastOnlyFeedSides_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("side"); // asked of the feed; -1: nothing asked
    QTest::newRow("candles without field") << QByteArray("/v1/candles?instrument=BTC-USD") << 200 << 3;
    QTest::newRow("candles of last") << QByteArray("/v1/candles?instrument=BTC-USD&field=last") << 200 << 3;
    QTest::newRow("candles of bid") << QByteArray("/v1/candles?instrument=BTC-USD&field=bid") << 400 << -1;
    QTest::newRow("candles of mid") << QByteArray("/v1/candles?instrument=BTC-USD&field=mid") << 400 << -1;
    QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=BTC-USD") << 200 << 3;
    // A symbol the feed says nothing about keeps the documented default.
    QTest::newRow("unknown symbol") << QByteArray("/v1/candles?instrument=ETH-USD") << 200 << 0;
}

void tst_webapi::lastOnlyFeedSides()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(int, side);
    cxdata::marketdata::SymbolAttributes attributes;
    // Set for BTC-USD only. The ETH-USD row has no attributes and so keeps side 0.
    attributes.supportedSides = {QuotationSide::Last};
    m_feed->setSymbolAttributes(QStringLiteral("BTC-USD"), attributes);
    m_feed->setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); });

    const RawHttpReply reply = fetch(target);
    QCOMPARE(reply.status, status);
    // The refusal comes before the feed is asked, and its message names both the feed and the
    // symbol.
    if (side < 0) {
        QVERIFY(m_feed->requests().isEmpty());
        QCOMPARE(object(reply.body).value("code").toInt(), 1);
        QCOMPARE(object(reply.body).value("message").toString(),
                 QStringLiteral("Invalid or malformed argument: field (GDAX serves last only for BTC-USD)"));
        return;
    }
    QCOMPARE(int(m_feed->requests().last().request.side), side);
}

// A feed that will not take the request gives 503 and code 6, where one that takes it and fails
// later gives 502 and code 7.
void tst_webapi::refusedRequestIsUnavailable()
{
    m_feed->setRefuseRequests(true);
    const RawHttpReply reply = fetch("/v1/candles?instrument=X");
    QCOMPARE(reply.status, 503);
    QCOMPARE(object(reply.body).value("code").toInt(), 6);
}

void tst_webapi::ticksOfFeedWithoutTicks_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=BTC-USD&count=3");
    QTest::newRow("ticks of last") << QByteArray("/v1/ticks?instrument=BTC-USD&count=3&field=last");
}

// An exchange keeps no ticks: the client hears why at once, and the feed is not asked.
void tst_webapi::ticksOfFeedWithoutTicks()
{
    QFETCH(QByteArray, target);
    cxdata::marketdata::SymbolAttributes attributes;
    attributes.supportedSides = {QuotationSide::Last};
    m_feed->setSymbolAttributes(QStringLiteral("BTC-USD"), attributes);
    // The symbol has attributes and a working responder, so the missing tick history is the one
    // reason left for the refusal. Asking for the side the feed does support, as the second row
    // does, makes no difference.
    m_feed->setServesTicks(false);
    m_feed->setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); });

    const RawHttpReply reply = fetch(target);
    QCOMPARE(reply.status, 404);
    QCOMPARE(object(reply.body).value("code").toInt(), 8);
    QCOMPARE(object(reply.body).value("message").toString(),
             QStringLiteral("Ticks are not available: GDAX keeps no tick history; ask /v1/candles"));
    QVERIFY(m_feed->requests().isEmpty());
    // Its candles are served as before.
    QCOMPARE(fetch("/v1/candles?instrument=BTC-USD&count=3").status, 200);
    // One request after two fetches: the candles one.
    QCOMPARE(m_feed->requests().size(), 1);
}

// Parts arrive newest first, while the bars inside a part are oldest first. The server reverses
// each part and sends it on as it comes, which makes the whole stream run from the newest candle
// to the oldest without waiting for the last part.
void tst_webapi::candlesInTwoParts()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=BTC-USD&interval=60", kUnix);
    // Gives the request time to travel through the sockets to the feed; before that there is no id
    // to answer.
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    const QString id = lastRequestId();
    // The third argument is the id under which the next part will come. The request stays open
    // until a part arrives without one, which the next call delivers.
    m_feed->finishRequest(id, bars({180, 240}, 300), QStringLiteral("part2"));
    m_feed->finishRequest(QStringLiteral("part2"), bars({60, 120}, 100));
    QVERIFY(c->waitForReplies(1));

    const RawHttpReply reply = c->replies().at(0);
    QCOMPARE(c->replies().size(), 1);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Transfer-Encoding"), QByteArray("chunked"));
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!reply.hasHeader("Content-Length"));
    // Each candle is a chunk of its own: two from each part.
    QCOMPARE(reply.chunks.size(), 4);
    // Each chunk: size line, the object and CR LF, then CR LF; the stream ends with the last chunk.
    QVERIFY(c->received().endsWith("}\r\n\r\n0\r\n\r\n"));
    QStringList times;
    for (const QByteArray &payload : reply.chunks) {
        QVERIFY(payload.endsWith("}\r\n"));
        times.append(object(payload).value("time").toString());
    }
    QCOMPARE(times, (QStringList{"240000", "180000", "120000", "60000"}));
    // The second bar of the part based at 300, so its base is 310. The comparison also fixes the
    // order of the keys and the absence of spaces.
    QCOMPARE(reply.chunks.at(0), QByteArray("{\"time\":\"240000\",\"open\":310,\"high\":312,\"low\":309,\"close\":311,\"volume\":10}\r\n"));
    // A request that ran to its end must not be cancelled when its response is finished.
    QVERIFY(m_feed->cancelledIds().isEmpty());
}

// Sends two parts with the same two bars. The first has a last-bar time but no volume, the second
// has both.
void tst_webapi::lastBarFieldsOnNewestCandle()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=BTC-USD");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    cxdata::PriceHistoryResponse answer;
    answer.requestId = lastRequestId();
    answer.samples = bars({60, 120});
    // The fraction of a millisecond is cut off, not rounded: 150123.9 becomes 150123, which prints
    // as 00:02:30.123.
    answer.lastBarTime = 150123.9;
    answer.continuationId = QStringLiteral("more");
    m_feed->finishRequest(answer);
    // The same object serves as the second part: its bars and last-bar time stay, and the cleared
    // continuation marks it as the final one.
    answer.requestId = QStringLiteral("more");
    answer.continuationId.clear();
    answer.lastBarVolume = 2.5;
    m_feed->finishRequest(answer);
    QVERIFY(c->waitForReplies(1));
    const QList<QByteArray> chunks = c->replies().at(0).chunks;
    QCOMPARE(chunks.size(), 4);
    // Without a last-bar volume the time stands alone; each part's newest bar carries them.
    QVERIFY(chunks.at(0).endsWith(",\"volume\":10,\"lastBarTime\":\"1970-01-01T00:02:30.123Z\"}\r\n"));
    QVERIFY(!chunks.at(1).contains("lastBar"));
    QVERIFY(chunks.at(2).endsWith(",\"lastBarTime\":\"1970-01-01T00:02:30.123Z\",\"lastBarVolume\":2.5}\r\n"));
    QVERIFY(!chunks.at(3).contains("lastBar"));
}

// No bars is a valid answer and not an error: the client gets status 200, the headers and then the
// closing chunk right behind the blank line.
void tst_webapi::emptyAnswerIsEmptyStream()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=X");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    m_feed->finishRequest(lastRequestId(), TACandles());
    QVERIFY(c->waitForReplies(1));
    QCOMPARE(c->replies().at(0).status, 200);
    QVERIFY(c->received().endsWith("\r\n\r\n0\r\n\r\n"));
    QVERIFY(c->replies().at(0).chunks.isEmpty());
}

// For the bar at second 2 the base is 110, so the tick has bid 112 (its high) and ask 109 (its
// low). The bar at second 1 follows with 102 and 99.
void tst_webapi::ticksNewestFirst()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/ticks?instrument=X");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    m_feed->finishRequest(lastRequestId(), bars({1, 2}));
    QVERIFY(c->waitForReplies(1));
    const QList<QByteArray> chunks = c->replies().at(0).chunks;
    QCOMPARE(chunks, (QList<QByteArray>{"{\"time\":\"1970-01-01T00:00:02.000Z\",\"bid\":112,\"ask\":109}\r\n",
                                        "{\"time\":\"1970-01-01T00:00:01.000Z\",\"bid\":102,\"ask\":99}\r\n"}));
}

void tst_webapi::clientLeavingCancelsRequest()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=X");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    // The first id is finished by this part, so from here on the request is known to the feed as
    // "next", and that is the id a cancellation has to name.
    m_feed->finishRequest(lastRequestId(), bars({60}), QStringLiteral("next"));
    // Waits until the part has reached the client, so that it leaves in the middle of a stream and
    // not before the answer began.
    QVERIFY(c->waitFor([c] { return c->replies().value(0).chunks.size() == 1; }));
    c->disconnectFromServer();
    QTRY_COMPARE(m_feed->cancelledIds(), QStringList{"next"});
}

// Nothing has been sent yet, so the status can still tell of the failure: 502 with the feed's own
// text.
void tst_webapi::failureBeforeAnyPartIsJsonError()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=X");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    const QString id = lastRequestId();
    // A failure under another id must not end this request. The short wait afterwards gives a
    // wrong reply time to show itself.
    m_feed->failRequest(QStringLiteral("someone-else"), QStringLiteral("not ours"));
    QTest::qWait(20);
    QVERIFY(c->received().isEmpty());
    // A quotation mark, a backslash and a line feed all need escaping in JSON. The parser's error
    // is checked here, so text pasted in unescaped would fail the test.
    const QString text = QStringLiteral("feed said \"no\" \\ twice\nand left");
    m_feed->failRequest(id, text);
    QVERIFY(c->waitForReplies(1));
    const RawHttpReply reply = c->replies().at(0);
    QCOMPARE(reply.status, 502);
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(reply.body, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.object().value("message").toString(), text);
    QCOMPARE(body.object().value("code").toInt(), 7);
    // The failed request is over; there is nothing to cancel when the response goes.
    c->disconnectFromServer();
    QTest::qWait(20);
    QVERIFY(m_feed->cancelledIds().isEmpty());
}

// The status 200 went out with the first part and cannot be taken back. The stream is closed in
// good order after the one candle, and the feed's reason is not passed to the client.
void tst_webapi::failureBetweenPartsEndsStream()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/candles?instrument=X");
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);
    m_feed->finishRequest(lastRequestId(), bars({60}), QStringLiteral("next"));
    m_feed->failRequest(QStringLiteral("next"), QStringLiteral("gone"));
    QVERIFY(c->waitForReplies(1));
    QCOMPARE(c->replies().at(0).status, 200);
    QCOMPARE(c->replies().at(0).chunks.size(), 1);
    QVERIFY(!c->received().contains("gone"));
}

// --- price stream

void tst_webapi::streamSnapshotAndTicks()
{
    // The snapshot sends this price as the first tick; its time of 1000 appears unchanged because
    // the client asked for Unix times.
    m_feed->setPrices({{"BTC-USD", 1000, 43215.37, 43216.5, 0, 0, 0}});
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices", kUnix);
    QVERIFY(c->waitFor([c] { return c->replies().value(0).chunks.size() == 1; }));
    const RawHttpReply head = c->replies().at(0);
    QCOMPARE(head.status, 200);
    // A stream has no natural end, so its connection is not kept for another request.
    QCOMPARE(head.header("Connection"), QByteArray("close"));
    QCOMPARE(head.header("Transfer-Encoding"), QByteArray("chunked"));
    QCOMPARE(head.chunks.at(0), QByteArray("{\"tick\":{\"instrument\":\"BTC-USD\",\"time\":\"1000\",\"bid\":43215.37,\"ask\":43216.5}}\r\n"));

    m_feed->pushPrice(PriceUpdate(QStringLiteral("ETH-USD"), 1.234567891, 1.25, 0, 2000, QuoteDelayStatus::RealTime));
    // This shorter form makes an update with a last price of 1.5 and no bid or ask, and the tick
    // shows just that.
    m_feed->pushPrice(PriceUpdate(QStringLiteral("ETH-USD"), 1.5, 0.3, 3000, QuoteDelayStatus::RealTime));
    // An update without a price of any kind yields no chunk. Four chunks are therefore the
    // snapshot and three of the four updates.
    PriceUpdate neither;
    neither.symbol = QStringLiteral("ETH-USD");
    m_feed->pushPrice(neither);
    m_feed->pushPrice(PriceUpdate(PriceUpdate::Combined, QStringLiteral("ETH-USD"), 7, 8, 0, 4000, QuoteDelayStatus::RealTime));
    QVERIFY(c->waitFor([c] { return c->replies().value(0).chunks.size() == 4; }));
    const QList<QByteArray> chunks = c->replies().at(0).chunks;
    QCOMPARE(chunks.at(1), QByteArray("{\"tick\":{\"instrument\":\"ETH-USD\",\"time\":\"2000\",\"bid\":1.234567891,\"ask\":1.25}}\r\n"));
    QCOMPARE(chunks.at(2), QByteArray("{\"tick\":{\"instrument\":\"ETH-USD\",\"time\":\"3000\",\"last\":1.5}}\r\n"));
    QCOMPARE(chunks.at(3), QByteArray("{\"tick\":{\"instrument\":\"ETH-USD\",\"time\":\"4000\",\"bid\":7,\"ask\":8}}\r\n"));
}

// Names are compared with their letter case and the feed plays no part. Of the four updates
// GBP/USD and eur/usd are dropped, while EUR/USD passes from both feeds with the bids 3 and 5.
void tst_webapi::streamFiltersBySymbolNotFeed()
{
    auto *other = new FakeFeedHandler(fx::DataFeed("OTHER"), m_mediator.get());
    m_mediator->registerHandler(other, other->feed());
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices?instruments=EUR%2FUSD&includeSnapshot=FALSE");
    QVERIFY(c->waitFor([c] { return c->replies().value(0).status == 200; }));
    // An update pushed before the subscription stands could be missed, so the pushes wait for it.
    QTRY_COMPARE(m_feed->priceSubscriptions("EUR/USD"), 1);
    m_feed->pushPrice(PriceUpdate(QStringLiteral("GBP/USD"), 1, 2, 0, 1, QuoteDelayStatus::RealTime));
    m_feed->pushPrice(PriceUpdate(QStringLiteral("eur/usd"), 1, 2, 0, 2, QuoteDelayStatus::RealTime));
    other->pushPrice(PriceUpdate(QStringLiteral("EUR/USD"), 3, 4, 0, 3, QuoteDelayStatus::RealTime));
    m_feed->pushPrice(PriceUpdate(QStringLiteral("EUR/USD"), 5, 6, 0, 4, QuoteDelayStatus::RealTime));
    QVERIFY(c->waitFor([c] { return c->replies().value(0).chunks.size() == 2; }));
    const QList<QByteArray> chunks = c->replies().at(0).chunks;
    QVERIFY(chunks.at(0).contains("\"bid\":3,"));
    QVERIFY(chunks.at(1).contains("\"bid\":5,"));
    // Time for a chunk too many to arrive: the count could otherwise be right merely because it
    // was read early.
    QTest::qWait(20);
    QCOMPARE(c->replies().at(0).chunks.size(), 2);
}

// A quiet stream gets a heartbeat after 10000 milliseconds of the test clock. One millisecond
// short of that there must be none.
void tst_webapi::streamHeartbeat()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices?includeSnapshot=false", kUnix);
    QVERIFY(c->waitFor([c] { return c->replies().value(0).status == 200; }));
    const qint64 start = m_clock->currentMSecsSinceEpoch();
    m_clock->advance(9999);
    QTest::qWait(20);
    QVERIFY(c->replies().at(0).chunks.isEmpty());
    // The clock now stands at start + 11000, yet the heartbeat carries start + 10000, the moment
    // it fell due.
    m_clock->advance(1001);
    QVERIFY(c->waitFor([c] { return c->replies().value(0).chunks.size() == 1; }));
    QCOMPARE(c->replies().at(0).chunks.at(0),
             "{\"heartbeat\":{\"time\":\"" + QByteArray::number(start + 10000) + "\"}}\r\n");
}

// Shutdown ends the price streams in good order: a disconnect event, the last chunk, then the
// closed connection. A waiting candles request stays open and the port goes on listening, so a
// stream opened afterwards gets ticks as usual.
void tst_webapi::shutdownDisconnectsStreams()
{
    m_clients.push_back(client());
    RawHttpClient *stream = m_clients.back().get();
    stream->get("/v1/stream/prices?includeSnapshot=false");
    m_clients.push_back(client());
    RawHttpClient *candles = m_clients.back().get();
    candles->get("/v1/candles?instrument=X");
    QVERIFY(stream->waitFor([stream] { return stream->replies().value(0).status == 200; }));
    // Both requests must have reached the server before shutdown, or the test would say nothing
    // about them.
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 1);

    m_server->shutdown();
    QVERIFY(stream->waitForDisconnected());
    const RawHttpReply reply = stream->replies().at(0);
    QVERIFY(reply.complete);
    QCOMPARE(reply.chunks, QList<QByteArray>{"{\"disconnect\":{\"time\":\"2018-01-15T10:00:00.000Z\"}}\r\n"});
    QVERIFY(stream->received().endsWith("}\r\n\r\n0\r\n\r\n"));
    // Other responses are not touched, and the server still serves streams.
    QVERIFY(!candles->isDisconnected());
    m_clients.push_back(client());
    RawHttpClient *later = m_clients.back().get();
    later->get("/v1/stream/prices?includeSnapshot=false");
    QVERIFY(later->waitFor([later] { return later->replies().value(0).status == 200; }));
    m_feed->pushPrice(PriceUpdate(QStringLiteral("X"), 1, 2, 0, 1, QuoteDelayStatus::RealTime));
    QVERIFY(later->waitFor([later] { return later->replies().value(0).chunks.size() == 1; }));
}

void tst_webapi::streamArgumentChecks()
{
    m_feed->setPrices({{"BTC-USD", 1000, 1, 2, 0, 0, 0}});
    const RawHttpReply no = fetch("/v1/stream/prices?includeSnapshot=no");
    QCOMPARE(no.status, 400);
    QCOMPARE(object(no.body).value("code").toInt(), 1);
    QCOMPARE(object(no.body).value("message").toString(), QStringLiteral("Invalid or malformed argument: includeSnapshot"));
    const RawHttpReply iso = fetch("/v1/stream/prices", "X-Accept-Datetime-Format: ISO\r\n");
    QCOMPARE(iso.status, 400);
    QCOMPARE(object(iso.body).value("code").toInt(), 62);
    // A stream refused for its arguments must not leave a subscription behind, as no client would
    // be there to end it.
    QCOMPARE(m_feed->totalPriceSubscriptions(), 0);
}

// The subscriptions at the feed last as long as the stream: one for each instrument named, and
// none once the client has gone.
void tst_webapi::streamSubscriptionsFollowClient()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices?instruments=BTC-USD%2CETH-USD&includeSnapshot=false");
    QTRY_COMPARE(m_feed->priceSubscriptions("BTC-USD"), 1);
    QCOMPARE(m_feed->priceSubscriptions("ETH-USD"), 1);
    c->disconnectFromServer();
    QTRY_COMPARE(m_feed->totalPriceSubscriptions(), 0);
}

void tst_webapi::streamDropsReaderThatNeverReads()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices?instruments=BTC-USD&includeSnapshot=false");
    QTRY_COMPARE(m_feed->priceSubscriptions("BTC-USD"), 1);
    // From here on the data piles up, first in the two socket buffers and then in the server's
    // memory. The price subscription dropping to zero is the sign that the server gave the client
    // up.
    c->stopReading();
    const PriceUpdate update(QStringLiteral("BTC-USD"), 43215.37, 43216.5, 0, 1516010400000, QuoteDelayStatus::RealTime);
    // The program lets the client go once a megabyte waits for it, past the client's
    // small receive buffer and the server's send buffer; the count only bounds a failure.
    for (int i = 0; i < 2000000 && m_feed->priceSubscriptions("BTC-USD") > 0; ++i) {
        m_feed->pushPrice(update);
        // The sockets move only when events are processed. Doing so once in 1000 pushes keeps the
        // loop quick and still lets the server write and notice the backlog.
        if (i % 1000 == 0) {
            QCoreApplication::processEvents();
            // The dropped client's responder goes by deleteLater, which processEvents outside
            // an event loop leaves waiting: without this the loop would run to its bound.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QTRY_COMPARE(m_feed->priceSubscriptions("BTC-USD"), 0);
}

// Every stream holds a socket until its client leaves: beyond the limit the next one is
// refused with 503 and its connection closed, while other requests are served, and a stream
// that ends makes room for another.
void tst_webapi::streamsBeyondTheLimitAreRefused()
{
    // A small limit replaces the one derived from the process's descriptors, so that three clients
    // are enough to reach it.
    m_server->setMaxStreams(3);
    QList<RawHttpClient *> streams;
    for (int i = 0; i < 3; ++i) {
        m_clients.push_back(client());
        RawHttpClient *c = m_clients.back().get();
        c->get("/v1/stream/prices?includeSnapshot=false");
        // Each stream is open before the next is asked for, which makes sure that the fourth is
        // the one refused.
        QVERIFY(c->waitFor([c] { return c->replies().value(0).status == 200; }));
        streams.append(c);
    }
    QCOMPARE(m_server->openStreamCount(), 3);

    m_clients.push_back(client());
    RawHttpClient *refused = m_clients.back().get();
    refused->get("/v1/stream/prices?includeSnapshot=false");
    QVERIFY(refused->waitForReplies(1));
    QCOMPARE(refused->replies().at(0).status, 503);
    const QJsonObject error = object(refused->replies().at(0).body);
    QCOMPARE(error.value("code").toInt(), 6);
    QCOMPARE(error.value("message").toString(),
             QStringLiteral("Service Unavailable: 3 streams are open, the most this server keeps"));
    QVERIFY(refused->waitForDisconnected());
    QCOMPARE(m_server->openStreamCount(), 3);

    // Not a stream: served whatever the streams are.
    m_feed->setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); });
    QCOMPARE(fetch("/v1/candles?instrument=X").status, 200);

    streams.first()->disconnectFromServer();
    // The place is freed when the server notices the closed socket, a few events after the client
    // left.
    QTRY_COMPARE(m_server->openStreamCount(), 2);
    // A stream refused for its arguments holds no place.
    const RawHttpReply argumentsChecked = fetch("/v1/stream/prices?includeSnapshot=no");
    QCOMPARE(argumentsChecked.status, 400);
    QTRY_COMPARE(m_server->openStreamCount(), 2);
    m_clients.push_back(client());
    RawHttpClient *next = m_clients.back().get();
    next->get("/v1/stream/prices?includeSnapshot=false");
    QVERIFY(next->waitFor([next] { return next->replies().value(0).status == 200; }));
    QCOMPARE(m_server->openStreamCount(), 3);
    // The newcomer is a working stream and not merely an accepted one.
    m_feed->pushPrice(PriceUpdate(QStringLiteral("X"), 1, 2, 0, 1, QuoteDelayStatus::RealTime));
    QVERIFY(next->waitFor([next] { return next->replies().value(0).chunks.size() == 1; }));
}

// A history request can stay in hand for minutes. Beyond the limit the next one is refused
// with 503 and its connection closed, unless it is smaller than a request that has not begun
// to answer, which is refused in its place; requests answered at once are always served.
void tst_webapi::historyRequestsBeyondTheLimitAreRefused()
{
    // With three places and three requests of 300 bars, the next request decides by its size
    // whether it is refused or takes a place.
    m_server->setMaxRequestsInHand(3);
    QList<RawHttpClient *> held;
    for (const char *instrument : {"A", "B", "C"})
        held.append(ask("/v1/candles?instrument=" + QByteArray(instrument) + "&count=300"));
    QTRY_COMPARE(m_feed->pendingRequestIds().size(), 3);
    QCOMPARE(m_server->requestsInHandCount(), 3);

    // A failed check inside the lambda returns from the lambda only: the test is marked as failed,
    // but the steps after the call still run.
    const auto checkRefused = [](RawHttpClient *c) {
        QVERIFY(c->waitForReplies(1));
        QCOMPARE(c->replies().at(0).status, 503);
        const QJsonObject error = object(c->replies().at(0).body);
        QCOMPARE(error.value("code").toInt(), 6);
        QCOMPARE(error.value("message").toString(),
                 QStringLiteral("Service Unavailable: 3 history requests are open, the most this server keeps"));
        QVERIFY(c->waitForDisconnected());
    };
    // Equal in size is not smaller, so the newcomer is the one refused, and the feed never hears
    // of it.
    RawHttpClient *sameSize = ask("/v1/candles?instrument=D&count=300");
    checkRefused(sameSize);
    QCOMPARE(m_feed->requests().size(), 3);
    QCOMPARE(fetch("/v1/instruments").status, 200);

    // Smaller: the last of the largest gives up its place and is taken back from the feed
    // (the two others are sent again behind the newcomer).
    RawHttpClient *small = ask("/v1/ticks?instrument=E&count=5");
    checkRefused(held.at(2));
    QTRY_VERIFY(!pendingIdOf("E").isEmpty());
    // The third entry in the log is the request for C, the last of three equals, and its client
    // has just been told 503.
    QVERIFY(m_feed->cancelledIds().contains(m_feed->requests().at(2).id));
    QVERIFY(!pendingIdOf("A").isEmpty() && !pendingIdOf("B").isEmpty() && pendingIdOf("C").isEmpty());
    QCOMPARE(m_server->requestsInHandCount(), 3);

    // A request whose answer has begun keeps its place; so does one no larger.
    m_feed->finishRequest(pendingIdOf("A"), bars({60}), QStringLiteral("A-more"));
    QVERIFY(held.at(0)->waitFor([&] { return held.at(0)->replies().value(0).chunks.size() == 1; }));
    // A has begun to answer and E is as small as F, which leaves B with its 300 bars to give way.
    RawHttpClient *second = ask("/v1/candles?instrument=F&count=5");
    checkRefused(held.at(1));
    QTRY_VERIFY(!pendingIdOf("F").isEmpty());
    // Now A is answering and E and F are no larger than G, so there is nobody to displace and G is
    // refused itself.
    checkRefused(ask("/v1/candles?instrument=G&count=5"));
    QVERIFY(!held.at(0)->isDisconnected());

    // An answer that ends makes room.
    m_feed->finishRequest(pendingIdOf("E"), bars({1}));
    QVERIFY(small->waitForReplies(1));
    QCOMPARE(small->replies().at(0).status, 200);
    QTRY_COMPARE(m_server->requestsInHandCount(), 2);
    ask("/v1/candles?instrument=H&count=300");
    QTRY_VERIFY(!pendingIdOf("H").isEmpty());
    QVERIFY(second->replies().isEmpty());
}

// At most a few requests are at the feed at once, the others wait smallest first, and a small
// request takes the place of a large one that has not begun to answer: the large one is taken
// back and started again later, and its client sees one whole answer.
void tst_webapi::gateLetsSmallRequestsPassLargeOnes()
{
    // Two places at the feed. The limit on requests in hand is left alone, so the others wait in
    // the gate and are not refused.
    m_server->historyGate()->setMaxAtFeed(2);
    QList<RawHttpClient *> large;
    for (const char *instrument : {"L1", "L2", "L3", "L4"}) {
        large.append(ask("/v1/candles?instrument=" + QByteArray(instrument) + "&count=5000"));
        // Each request travels on its own connection, so the test waits for one to be counted
        // before sending the next. Their order of arrival, which decides among equals, is then
        // certain.
        QTRY_COMPARE(m_server->requestsInHandCount(), large.size());
    }
    QCOMPARE(m_feed->pendingRequestIds().size(), 2);
    QVERIFY(!pendingIdOf("L1").isEmpty() && !pendingIdOf("L2").isEmpty());
    // With its first part out, L1 can no longer be displaced. L2 is the only one S can replace.
    m_feed->finishRequest(pendingIdOf("L1"), bars({60}), QStringLiteral("L1-more"));

    RawHttpClient *small = ask("/v1/candles?instrument=S&count=5");
    QTRY_VERIFY(!pendingIdOf("S").isEmpty());
    QCOMPARE(m_server->historyGate()->atFeedCount(), 2);
    QVERIFY(pendingIdOf("L2").isEmpty());
    QCOMPARE(m_feed->cancelledIds().size(), 1);
    m_feed->finishRequest(pendingIdOf("S"), bars({60, 120}));
    QVERIFY(small->waitForReplies(1));
    QCOMPARE(small->replies().at(0).chunks.size(), 2);

    // The place goes back to the one taken back, the first of the equals.
    QTRY_VERIFY(!pendingIdOf("L2").isEmpty());
    QVERIFY(pendingIdOf("L3").isEmpty());
    // Both places now belong to requests that are answering, L1 and L2. M is smaller than either,
    // but has to wait until one of them ends.
    m_feed->finishRequest(pendingIdOf("L2"), bars({60}), QStringLiteral("L2-more"));
    RawHttpClient *medium = ask("/v1/candles?instrument=M&count=1000");
    QTRY_COMPARE(m_server->requestsInHandCount(), 5);
    QVERIFY(pendingIdOf("M").isEmpty());
    m_feed->finishRequest(QStringLiteral("L2-more"), bars({120}));
    QVERIFY(large.at(1)->waitForReplies(1));
    // L2 was cancelled and started again, and its client still sees a single reply with one candle
    // from each of the two parts.
    QCOMPARE(large.at(1)->replies().size(), 1);
    QCOMPARE(large.at(1)->replies().at(0).status, 200);
    QCOMPARE(large.at(1)->replies().at(0).chunks.size(), 2);
    // Smaller first: M before L3 and L4, which came earlier.
    QTRY_VERIFY(!pendingIdOf("M").isEmpty());
    QVERIFY(pendingIdOf("L3").isEmpty() && pendingIdOf("L4").isEmpty());
    QVERIFY(!large.at(0)->isDisconnected() && medium->replies().isEmpty());
}

// Of requests of different sizes, the one that gives up its place to a smaller newcomer is
// the largest (not the newest, not the smallest), and among equals the one that came last;
// the same choice serves the limit in hand (it is refused) and the places at the feed (it is
// taken back and waits, unseen by its client).
void tst_webapi::gateDisplacesTheLargestUnstarted_data()
{
    // The last column is the index of the request that must give way. In {5000, 300, 5000, 1000}
    // it is 2: the first and third are equally large, and the third came later.
    QTest::addColumn<bool>("atFeed");
    QTest::addColumn<QVector<int>>("sizes");
    QTest::addColumn<int>("displaced");
    QTest::newRow("in hand, largest in the middle") << false << QVector<int>{300, 5000, 1000} << 1;
    QTest::newRow("in hand, largest first") << false << QVector<int>{5000, 300, 1000} << 0;
    QTest::newRow("in hand, the later of two largest") << false << QVector<int>{5000, 300, 5000, 1000} << 2;
    QTest::newRow("at the feed, largest in the middle") << true << QVector<int>{300, 5000, 1000} << 1;
    QTest::newRow("at the feed, the later of two largest") << true << QVector<int>{5000, 300, 5000, 1000} << 2;
}

void tst_webapi::gateDisplacesTheLargestUnstarted()
{
    QFETCH(bool, atFeed);
    QFETCH(QVector<int>, sizes);
    QFETCH(int, displaced);
    // The limit under test equals the number of requests held, so the newcomer finds no place free
    // and has to displace one.
    if (atFeed)
        m_server->historyGate()->setMaxAtFeed(sizes.size());
    else
        m_server->setMaxRequestsInHand(sizes.size());
    const auto name = [](int i) { return QStringLiteral("R%1").arg(i); };
    QList<RawHttpClient *> held;
    QStringList ids;
    for (int i = 0; i < sizes.size(); ++i) {
        held.append(ask("/v1/candles?instrument=" + name(i).toLatin1() + "&count=" + QByteArray::number(sizes.at(i))));
        // Waiting for each request to reach the feed fixes the order in which they came.
        QTRY_VERIFY(!pendingIdOf(name(i)).isEmpty());
    }
    // (A smaller one sends the larger ones before it again behind itself, with new ids.)
    for (int i = 0; i < sizes.size(); ++i)
        ids.append(pendingIdOf(name(i)));
    // Filling the places may already have cancelled some: with sizes 300, 5000 and 1000, the third
    // sends the second again. The count marks where the cancellations caused by the newcomer
    // begin.
    const int cancelledBefore = m_feed->cancelledIds().size();

    RawHttpClient *small = ask("/v1/candles?instrument=S&count=5");
    QTRY_VERIFY(!pendingIdOf(QStringLiteral("S")).isEmpty());
    // The displaced one is cancelled first; the others are sent again behind the newcomer.
    QCOMPARE(m_feed->cancelledIds().value(cancelledBefore), ids.at(displaced));
    // Exactly one request is missing from the feed, the displaced one; the others are there, if
    // under new ids.
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(pendingIdOf(name(i)).isEmpty(), i == displaced);
    RawHttpClient *out = held.at(displaced);
    // The outcome depends on which limit was reached: at the feed the client notices nothing and
    // its request waits, in hand it is told 503.
    if (atFeed) {
        QCOMPARE(m_server->historyGate()->waitingCount(), 1);
        QVERIFY(out->replies().isEmpty() && !out->isDisconnected());
    } else {
        QVERIFY(out->waitForReplies(1));
        QCOMPARE(out->replies().at(0).status, 503);
    }
    for (int i = 0; i < sizes.size(); ++i) {
        if (i != displaced)
            QVERIFY(held.at(i)->replies().isEmpty());
    }
    QVERIFY(small->replies().isEmpty());
}

// A feed serves its requests in the order they came, so a request that goes to the feed is
// sent ahead of the larger ones there that have not begun to answer: they are cancelled and
// sent again behind it, in their order; a smaller one, or one whose answer has begun, keeps
// its turn, and each client still sees one whole answer.
void tst_webapi::gateSendsSmallerRequestsAheadAtTheFeed()
{
    m_server->historyGate()->setMaxAtFeed(5);
    // Smallest first, so none is sent again on the way in.
    const QStringList names{"B", "C", "E", "D", "A"};
    // Matched to the names by position: B 50, C 1000, E 2000, D 3000, A 5000. A is the largest but
    // will be answering, which leaves D as the one to displace.
    const QList<int> sizes{50, 1000, 2000, 3000, 5000};
    QHash<QString, RawHttpClient *> held;
    QHash<QString, QString> firstId;
    for (int i = 0; i < names.size(); ++i) {
        held.insert(names.at(i), ask("/v1/candles?instrument=" + names.at(i).toLatin1() + "&count="
                                     + QByteArray::number(sizes.at(i))));
        QTRY_VERIFY(!pendingIdOf(names.at(i)).isEmpty());
        // Kept to tell a request that held its turn from one sent again: the first still has this
        // id, the second has a new one.
        firstId.insert(names.at(i), pendingIdOf(names.at(i)));
    }
    QVERIFY(m_feed->cancelledIds().isEmpty());
    m_feed->finishRequest(pendingIdOf("A"), bars({60}), QStringLiteral("A-more"));
    QVERIFY(held["A"]->waitFor([&] { return held["A"]->replies().value(0).chunks.size() == 1; }));

    // No place is free: D, the largest not answering, waits again; C and E, larger than S,
    // are sent again behind it in their order; B, smaller, and A, answering, keep theirs.
    RawHttpClient *small = ask("/v1/candles?instrument=S&count=100");
    QTRY_VERIFY(!pendingIdOf("S").isEmpty());
    // S asks for 100 bars, so it goes behind B with 50 and ahead of C and E. B keeps its first id.
    // A holds the fifth place, but its continuation is not among the ids the fake feed lists as
    // pending.
    QCOMPARE(m_feed->pendingRequestIds(), (QStringList{firstId["B"], pendingIdOf("S"), pendingIdOf("C"), pendingIdOf("E")}));
    QVERIFY(pendingIdOf("D").isEmpty());
    // D is cancelled first to free the place, then C and E so that they can follow S.
    QCOMPARE(m_feed->cancelledIds(), (QStringList{firstId["D"], firstId["C"], firstId["E"]}));

    // A place that frees goes to D, the smallest waiting, which passes nobody smaller.
    m_feed->finishRequest(pendingIdOf("S"), bars({60}));
    QVERIFY(small->waitForReplies(1));
    QTRY_VERIFY(!pendingIdOf("D").isEmpty());
    // D has 3000 bars and those still unstarted at the feed have fewer, so it joins at the end and
    // nothing more is cancelled.
    QCOMPARE(m_feed->cancelledIds().size(), 3);
    QCOMPARE(m_feed->pendingRequestIds().last(), pendingIdOf("D"));

    // Each client sees one whole answer.
    for (const QString &name : {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("D")}) {
        // The id is looked up afresh, because C, E and D were sent again and their first ids are
        // dead.
        m_feed->finishRequest(pendingIdOf(name), bars({60, 120}));
        QVERIFY(held[name]->waitForReplies(1));
        QCOMPARE(held[name]->replies().size(), 1);
        QCOMPARE(held[name]->replies().at(0).status, 200);
        QCOMPARE(held[name]->replies().at(0).chunks.size(), 2);
    }
    m_feed->finishRequest(QStringLiteral("A-more"), bars({120}));
    QVERIFY(held["A"]->waitForReplies(1));
    QCOMPARE(held["A"]->replies().at(0).chunks.size(), 2);
}

void tst_webapi::streamLimitUnderDescriptorLimit_data()
{
    QTest::addColumn<qint64>("descriptors");
    QTest::addColumn<int>("streams");
    // The rows fit a quarter of the descriptor limit, held between 1 and 256: 400 gives 100, 1024
    // gives 256, 1048576 would give far more and is cut, and 3 would give 0 and is lifted to 1. An
    // unknown limit, -1, gives the full 256.
    QTest::newRow("unknown") << qint64(-1) << 256;
    QTest::newRow("a common desktop default") << qint64(1024) << 256;
    QTest::newRow("raised") << qint64(1048576) << 256;
    QTest::newRow("low") << qint64(400) << 100;
    QTest::newRow("tiny") << qint64(3) << 1;
}

void tst_webapi::streamLimitUnderDescriptorLimit()
{
    QFETCH(qint64, descriptors);
    QFETCH(int, streams);
    QCOMPARE(cxapi::web::streamLimitFor(descriptors), streams);
    QCOMPARE(cxapi::web::requestsInHandLimitFor(descriptors), streams);
    // Not started: the defaults are in place after construction and follow the limit of the
    // running process.
    cxapi::web::PriceStreamServer server;
    QCOMPARE(server.maxStreams(), cxapi::web::streamLimitFor(cxdata::openFileLimit()));
    QCOMPARE(server.maxRequestsInHand(), cxapi::web::requestsInHandLimitFor(cxdata::openFileLimit()));
}

void tst_webapi::softDescriptorLimitIsRaised()
{
#ifdef Q_OS_UNIX
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    // A soft limit may not exceed the hard one, so setting 64 under a lower hard limit would fail.
    // Infinity is tested apart because it is a marker and not a size.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 64)
        QSKIP("the hard limit leaves no room to lower the soft one");
    rlimit lowered = before;
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so that one is left as it was.
    lowered.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QCOMPARE(cxdata::openFileLimit(), qint64(64));
    QVERIFY(cxdata::raiseOpenFileLimit());
    rlimit after{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &after), 0);
    // The soft limit ends at the hard one, which can be above where it stood before, and it stays
    // there for the rest of the run. The casts give both sides one type, as rlim_t differs between
    // systems.
    QCOMPARE(quint64(after.rlim_cur), quint64(before.rlim_max));
#else
    QSKIP("no descriptor limit on this system");
#endif
}

// Destroying the server with a stream open must close the connection, end the subscription at the
// feed and free the port.
void tst_webapi::destroyedServerStopsListening()
{
    m_clients.push_back(client());
    RawHttpClient *c = m_clients.back().get();
    c->get("/v1/stream/prices?instruments=BTC-USD&includeSnapshot=false");
    QTRY_COMPARE(m_feed->priceSubscriptions("BTC-USD"), 1);
    // Read before the server goes. After the reset m_server is null, so the client helper cannot
    // be used either and the late client is made by hand.
    const quint16 port = m_server->serverPort();
    m_server.reset();
    QVERIFY(c->waitForDisconnected());
    QTRY_COMPARE(m_feed->priceSubscriptions("BTC-USD"), 0);
    RawHttpClient late;
    QVERIFY(!late.connectTo(port, 500));
}

// Sockets, timers and posted events need an application object with an event loop, but no window
// system, so the test can run on a machine without a display.
QTEST_GUILESS_MAIN(tst_webapi)
#include "tst_webapi.moc"
