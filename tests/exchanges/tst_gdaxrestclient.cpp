// The GDAX REST client against a loopback HTTP server, with the request queue's time on a
// driven clock: request ids, the candle request's address and query, the rate limit and the
// 429 re-queue, the decoding of answers, failures and cancelling.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include <memory>
#include <vector>

#include "core/log.h"
#include "exchanges/clients/gdax/avreply.h"
#include "exchanges/clients/gdax/candledownloader.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/pricehistoryreply.h"
#include "exchanges/clients/gdax/requestqueue.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using Response = LoopbackHttpServer::Response;
// Lets a Response be stored in a QVariant, which the table column of networkErrorTextIsCut needs.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)
using ReplyPtr = QSharedPointer<gdax::PriceHistoryReply>;

namespace {

const QString kCandlesPath = QStringLiteral("/products/BTC-USD/candles");

// Collects what the client writes to the application log.
class RecordingLogHandler : public kestal::ILogHandler
{
public:
    void log(kestal::LogLevel level, const QString &message) override { records.append({level, message}); }
    void log(kestal::LogLevel level, const QString &, const QString &message) override
    {
        records.append({level, message});
    }
    void log(kestal::LogLevel level, kestal::RequestStatus, const QString &, const QString &message) override
    {
        records.append({level, message});
    }

    QList<QPair<kestal::LogLevel, QString>> records;
};

gdax::CandleRequest candleRequest(const QString &productId = QStringLiteral("BTC-USD"), qint64 granularity = 60)
{
    gdax::CandleRequest request;
    request.productId = productId;
    request.granularity = granularity;
    return request;
}

QDateTime utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

// init() and cleanup() run around every test and every table row, so each starts with a new
// client, server and clock. Two kinds of time are at work: the queue waits on the driven clock,
// which stands still until a test moves it, while HTTP traffic runs in real time and is awaited
// with the QTRY macros.
class tst_gdaxrestclient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestIdsCountUp();
    void candleRequestAddress_data();
    void candleRequestAddress();
    void candleRequestReachesServer();

    void fiveRequestsKeepTheRateLimit();
    void tooManyRequestsIsRequeuedAtTheEnd();
    void replyDeletedWhileWaitingIsNeverSent();

    void answerIsDecoded_data();
    void answerIsDecoded();
    void malformedRowsAreSkippedAndLogged();
    void garbledAnswerFails_data();
    void garbledAnswerFails();
    void networkErrorCarriesTheBody();
    void networkErrorTextIsCut_data();
    void networkErrorTextIsCut();
    void repliesFinishOnlyForTheirOwnId();

    void cancelAbortsASentRequest();
    void cancelDropsAWaitingRequest();

private:
    // Fires the queue's zero-delay timer: sends what the rate limit allows now.
    void sendDue();
    ReplyPtr request(const gdax::CandleRequest &request);

    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QSharedPointer<RecordingLogHandler> m_logHandler;
    std::unique_ptr<gdax::Client> m_client;
};

// The clock has to exist before the client, whose request queue puts its timers on it. The server
// comes before the client too, as its address becomes the base of the client's requests. Its
// default answer is an empty list, enough for tests that only count or time requests.
void tst_gdaxrestclient::init()
{
    m_clock = std::make_unique<DrivenClock>();
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    m_server->setRoute(kCandlesPath, Response::json("[]"));

    auto log = QSharedPointer<kestal::Log>::create();
    m_logHandler = QSharedPointer<RecordingLogHandler>::create();
    log->setHandler(m_logHandler);
    m_client = std::make_unique<gdax::Client>(log);
    m_client->setRestBaseUrl(m_server->url(QString()).toString());
}

// The reverse of init(): the client goes first, while the server it may still be talking to and
// the clock that runs its timers exist.
void tst_gdaxrestclient::cleanup()
{
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

void tst_gdaxrestclient::sendDue()
{
    m_clock->runDue();
}

// Returns with the request sent but unanswered: the answer needs the event loop, which gets its
// turn in the caller's QTRY or qWait. A test can therefore still attach a QSignalSpy to the reply
// afterwards, as answerIsDecoded does.
ReplyPtr tst_gdaxrestclient::request(const gdax::CandleRequest &request)
{
    ReplyPtr reply = m_client->requestPriceHistory(request);
    sendDue();
    return reply;
}

void tst_gdaxrestclient::requestIdsCountUp()
{
    QCOMPARE(m_client->nextRequestId(), QStringLiteral("gdax_1"));
    QCOMPARE(m_client->nextRequestId(), QStringLiteral("gdax_2"));
    // The REST requests draw from the same counter.
    const ReplyPtr reply = m_client->requestPriceHistory(candleRequest());
    QCOMPARE(reply->requestId(), QStringLiteral("gdax_3"));
    QCOMPARE(m_client->nextRequestId(), QStringLiteral("gdax_4"));
    QVERIFY(!reply->isFinished());
}

void tst_gdaxrestclient::candleRequestAddress_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QByteArray>("expected");

    // An offset of 3600 seconds: 10:00 there is 09:00 UTC, and the address has to carry the UTC
    // time with a Z.
    const QTimeZone plusOne(3600);
    QTest::newRow("start one hour ahead of UTC")
        << "http://127.0.0.1:1" << "BTC-USD" << QDateTime(QDate(2018, 1, 15), QTime(10, 0), plusOne) << QDateTime()
        << QByteArray("http://127.0.0.1:1/products/BTC-USD/candles?start=2018-01-15T09:00:00Z&granularity=60");
    QTest::newRow("start and end")
        << "http://127.0.0.1:1" << "ETH-EUR" << utc(1516010400) << QDateTime(QDate(2018, 1, 15), QTime(12, 30, 15), Qt::UTC)
        << QByteArray("http://127.0.0.1:1/products/ETH-EUR/candles?start=2018-01-15T10:00:00Z"
                      "&end=2018-01-15T12:30:15Z&granularity=60");
    // Slashes at the end of the base are dropped, here one and in the next row two, so the path
    // does not begin with a double slash. Null times leave no empty start= or end= behind.
    QTest::newRow("only granularity")
        << "http://127.0.0.1:1/" << "BTC-USD" << QDateTime() << QDateTime()
        << QByteArray("http://127.0.0.1:1/products/BTC-USD/candles?granularity=60");
    QTest::newRow("base with a path")
        << "http://127.0.0.1:1/api/v1//" << "BTC-USD" << QDateTime() << QDateTime()
        << QByteArray("http://127.0.0.1:1/api/v1/products/BTC-USD/candles?granularity=60");
    // Unescaped, the slash would split the id into two path segments, and ? and # would begin a
    // query and a fragment. Percent encoding keeps the whole id, even its own % as %25, inside one
    // segment.
    QTest::newRow("id with delimiters is one segment")
        << "http://127.0.0.1:1" << "BTC/USD?x=1#y %" << QDateTime() << QDateTime()
        << QByteArray("http://127.0.0.1:1/products/BTC%2FUSD%3Fx%3D1%23y%20%25/candles?granularity=60");
    // As a path segment, ".." means the parent and would lead away from products. Percent encoding
    // does not help, as dots are unreserved characters, so the result is an empty address.
    QTest::newRow("dot-dot id gives no address")
        << "http://127.0.0.1:1" << ".." << QDateTime() << QDateTime() << QByteArray();
    QTest::newRow("empty id gives no address")
        << "http://127.0.0.1:1" << "" << QDateTime() << QDateTime() << QByteArray();
}

void tst_gdaxrestclient::candleRequestAddress()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, productId);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QByteArray, expected);

    gdax::CandleRequest request = candleRequest(productId);
    request.start = start;
    request.end = end;
    const QNetworkRequest networkRequest = gdax::CandleDownloader::createCandlesRequest(baseUrl, request);
    // Compared in encoded form, since the readable form of a QUrl may show escapes decoded and so
    // hide a difference. An empty QUrl encodes to an empty byte array, which the last two rows
    // expect.
    QCOMPARE(networkRequest.url().toEncoded(), expected);
}

void tst_gdaxrestclient::candleRequestReachesServer()
{
    gdax::CandleRequest request = candleRequest(QStringLiteral("BTC-USD"), 3600);
    request.start = QDateTime(QDate(2018, 1, 15), QTime(10, 0), QTimeZone(3600));
    // this-> is needed: the local variable request hides the member function of the same name.
    const ReplyPtr reply = this->request(request);

    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(m_server->requestCount(), 1);
    const LoopbackHttpServer::Request sent = m_server->lastRequest();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.target, QByteArray("/products/BTC-USD/candles?start=2018-01-15T09:00:00Z&granularity=3600"));
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("start")), QStringLiteral("2018-01-15T09:00:00Z"));
    QVERIFY(reply->errorText().isEmpty());
}

// Three requests fit into one rate window. Of five, 3 go out at once and 2 wait until the clock
// has moved on by 1500 ms.
void tst_gdaxrestclient::fiveRequestsKeepTheRateLimit()
{
    QList<ReplyPtr> replies;
    for (int i = 0; i < 5; ++i)
        replies.append(m_client->requestPriceHistory(candleRequest()));
    // Nothing goes out inside the callers' own calls.
    QCOMPARE(m_client->requestQueue()->pendingCount(), 5);

    sendDue();
    QCOMPARE(m_client->requestQueue()->pendingCount(), 2);
    QTRY_COMPARE(m_server->requestCount(), 3);
    QTRY_VERIFY(replies.at(0)->isFinished() && replies.at(1)->isFinished() && replies.at(2)->isFinished());
    QVERIFY(!replies.at(3)->isFinished());

    // One second of window plus the margin.
    QCOMPARE(m_clock->msecsToNextTimer(), qint64(1500));
    // 1499 ms are not enough and 1500 are. The real time spent waiting for the answers above does
    // not count, as the queue's clock moves only when the test advances it.
    m_clock->advance(1499);
    QCOMPARE(m_client->requestQueue()->pendingCount(), 2);
    m_clock->advance(1);
    QCOMPARE(m_client->requestQueue()->pendingCount(), 0);
    QTRY_COMPARE(m_server->requestCount(), 5);
    for (const ReplyPtr &reply : qAsConst(replies))
        QTRY_VERIFY(reply->isFinished());
    QCOMPARE(m_clock->activeTimerCount(), 0);
}

// With A, B and C sent and D waiting, the 429 for A must put it behind D and not straight back in
// front. Five requests reach the server in total: three in the first window, then D and A again,
// and this time A gets its candles.
void tst_gdaxrestclient::tooManyRequestsIsRequeuedAtTheEnd()
{
    const QStringList products = {QStringLiteral("A-USD"), QStringLiteral("B-USD"), QStringLiteral("C-USD"),
                                  QStringLiteral("D-USD")};
    for (const QString &product : products)
        m_server->setRoute(QStringLiteral("/products/%1/candles").arg(product), Response::json("[[60,1,2,1,2,3]]"));
    m_server->respondTooManyRequests(QStringLiteral("/products/A-USD/candles"), 1);

    // The test owns what get() returns. It is used here in place of requestPriceHistory() because
    // these pointers can be compared with pendingReplies().
    std::vector<std::unique_ptr<gdax::AVReply>> replies;
    for (const QString &product : products)
        replies.emplace_back(m_client->get(
            gdax::CandleDownloader::createCandlesRequest(m_client->restBaseUrl(), candleRequest(product))));
    gdax::AVReply *a = replies.at(0).get();
    gdax::AVReply *d = replies.at(3).get();
    QSignalSpy aFinished(a, &gdax::AVReply::finished);

    sendDue();
    QTRY_COMPARE(m_server->requestCount(), 3);
    // The 429 puts A behind D, which was already waiting; A does not finish meanwhile.
    QTRY_COMPARE(m_client->requestQueue()->pendingReplies(), QVector<gdax::AVReply *>({d, a}));
    QCOMPARE(aFinished.count(), 0);
    QVERIFY(!a->isFinished());
    QVERIFY(!a->networkReply());

    m_clock->advance(1500);
    QTRY_COMPARE(m_server->requestCount(), 5);
    QTRY_COMPARE(aFinished.count(), 1);
    QCOMPARE(a->networkReply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(a->readAll(), QByteArray("[[60,1,2,1,2,3]]"));

    // Requests sent at the same instant travel on parallel connections: compare as sets.
    QStringList firstRound;
    QStringList secondRound;
    const QList<LoopbackHttpServer::Request> sent = m_server->requests();
    // The first three received belong to the first window, as D and A go out only after the clock
    // was advanced. Section 2 of /products/A-USD/candles, counted from 0 with the empty part
    // before the first slash, is A-USD.
    for (int i = 0; i < sent.size(); ++i)
        (i < 3 ? firstRound : secondRound).append(sent.at(i).path.section(QLatin1Char('/'), 2, 2));
    firstRound.sort();
    secondRound.sort();
    QCOMPARE(firstRound, QStringList({"A-USD", "B-USD", "C-USD"}));
    QCOMPARE(secondRound, QStringList({"A-USD", "D-USD"}));
    for (const auto &reply : replies)
        QTRY_VERIFY(reply->isFinished());
}

// Deleting a reply is another way to give up a request: the queue must forget the pointer, or it
// would later use a destroyed object. Two of four are deleted and one is added, which leaves
// three, just the number one window lets through.
void tst_gdaxrestclient::replyDeletedWhileWaitingIsNeverSent()
{
    QList<gdax::AVReply *> replies;
    for (int i = 0; i < 4; ++i)
        replies.append(m_client->get(
            gdax::CandleDownloader::createCandlesRequest(m_client->restBaseUrl(), candleRequest())));
    // From the middle and from the end: the rest keep their order.
    delete replies.takeAt(1);
    delete replies.takeLast();
    replies.append(m_client->get(
        gdax::CandleDownloader::createCandlesRequest(m_client->restBaseUrl(), candleRequest())));
    QCOMPARE(m_client->requestQueue()->pendingReplies().toList(), replies);

    sendDue();
    QTRY_COMPARE(m_server->requestCount(), 3);
    QCOMPARE(m_clock->activeTimerCount(), 0);
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(), 3);
    qDeleteAll(replies);
}

// The rows cover order and range: candles come out oldest first, whatever order the server used,
// and are kept when start <= time < end. A null limit does not restrict. With a start of 3601, the
// candle at 3600 goes and 7200 stays.
void tst_gdaxrestclient::answerIsDecoded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<qint64>>("times");

    const QByteArray twoCandles = "[[7200,1,3,2,2.5,10],[3600,1,2,1.5,1.8,5]]";
    QTest::newRow("newest first is turned around") << twoCandles << QDateTime() << QDateTime()
                                                    << QList<qint64>{3600, 7200};
    QTest::newRow("end equal to the newest is left out")
        << QByteArray("[[10800,1,3,2,2.5,10],[7200,1,3,2,2.5,10],[3600,1,2,1.5,1.8,5]]") << QDateTime() << utc(10800)
        << QList<qint64>{3600, 7200};
    QTest::newRow("before the start is left out") << twoCandles << utc(3601) << QDateTime() << QList<qint64>{7200};
    QTest::newRow("start is inclusive") << twoCandles << utc(3600) << QDateTime() << QList<qint64>{3600, 7200};
    QTest::newRow("already oldest first") << QByteArray("[[60,1,2,1,2,3],[120,1,2,1,2,3],[180,1,2,1,2,3]]")
                                          << QDateTime() << QDateTime() << QList<qint64>{60, 120, 180};
    QTest::newRow("out of order ends oldest first")
        << QByteArray("[[120,1,2,1,2,3],[60,1,2,1,2,3],[180,1,2,1,2,3]]") << QDateTime() << QDateTime()
        << QList<qint64>{60, 120, 180};
    QTest::newRow("empty list") << QByteArray("[]") << QDateTime() << QDateTime() << QList<qint64>{};
}

void tst_gdaxrestclient::answerIsDecoded()
{
    QFETCH(QByteArray, body);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<qint64>, times);

    m_server->setRoute(kCandlesPath, Response::json(body));
    gdax::CandleRequest request = candleRequest();
    request.start = start;
    request.end = end;
    const ReplyPtr reply = this->request(request);
    QSignalSpy finished(reply.data(), &gdax::PriceHistoryReply::finished);
    QTRY_COMPARE(finished.count(), 1);

    QCOMPARE(reply->errorText(), QString());
    QCOMPARE(reply->response().requestId, reply->requestId());
    QList<qint64> got;
    for (const gdax::Candle &candle : reply->response().candles)
        got.append(candle.time);
    QCOMPARE(got, times);

    // One row is enough to pin down the column order time, low, high, open, close, volume:
    // [3600,1,2,1.5,1.8,5] has its high before its open. first() has an element to return because
    // a failed QCOMPARE above would already have left the function.
    if (QTest::currentDataTag() == QByteArray("newest first is turned around")) {
        const gdax::Candle first = reply->response().candles.first();
        QCOMPARE(first.low, 1.0);
        QCOMPARE(first.high, 2.0);
        QCOMPARE(first.open, 1.5);
        QCOMPARE(first.close, 1.8);
        QCOMPARE(first.volume, 5.0);
    }
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
}

// Only the first of four rows is usable: the second has its time as text, the third holds a null,
// and the last is not a row at all. They cost neither the good candle nor the request, and are
// reported together in one log message that counts them.
void tst_gdaxrestclient::malformedRowsAreSkippedAndLogged()
{
    m_server->setRoute(kCandlesPath,
                       Response::json(R"([[7200,1,3,2,2.5,10],["3600",1,2,1.5,1.8,5],[3000,1,null,1,1,1],7])"));
    const ReplyPtr reply = request(candleRequest());
    QTRY_VERIFY(reply->isFinished());

    QCOMPARE(reply->errorText(), QString());
    QCOMPARE(reply->response().candles.size(), 1);
    QCOMPARE(reply->response().candles.first().time, qint64(7200));
    QCOMPARE(m_logHandler->records.size(), 1);
    QCOMPARE(m_logHandler->records.first().first, kestal::LogLevel::Error);
    QVERIFY(m_logHandler->records.first().second.contains(QLatin1String("3 malformed candle rows")));
}

// A garbled answer differs from an empty one: [] is a valid list without candles, while an empty
// body is not JSON and fails. Only the start of the error text is compared, as the details after
// "Invalid answer: " are not fixed by the first three rows.
void tst_gdaxrestclient::garbledAnswerFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("truncated") << QByteArray("[[7200,1,3,2,2.5,10],[3600,1,2,1.5") << "Invalid answer: ";
    QTest::newRow("empty body") << QByteArray() << "Invalid answer: ";
    QTest::newRow("html") << QByteArray("<html><body>maintenance</body></html>") << "Invalid answer: ";
    QTest::newRow("object") << QByteArray(R"({"message":"NotFound"})")
                            << R"(Invalid answer: an object instead of a list of candles; ERROR: {"message":"NotFound"})";
}

void tst_gdaxrestclient::garbledAnswerFails()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, errorStart);

    m_server->setRoute(kCandlesPath, Response::json(body));
    const ReplyPtr reply = request(candleRequest());
    QTRY_VERIFY(reply->isFinished());
    QVERIFY2(reply->errorText().startsWith(errorStart), qPrintable(reply->errorText()));
    QVERIFY(reply->response().candles.isEmpty());
    QCOMPARE(reply->response().requestId, reply->requestId());
}

// The expected text contains Qt's own error string, whose wording belongs to Qt. It is therefore
// taken from a second, direct request to the same address and not written out here.
void tst_gdaxrestclient::networkErrorCarriesTheBody()
{
    const QByteArray body = R"({"message":"NotFound"})";
    m_server->setRoute(kCandlesPath, Response::json(body, 404));
    const ReplyPtr reply = request(candleRequest());
    QTRY_VERIFY(reply->isFinished());

    // The same failure seen by a plain network access manager gives the error string.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> direct(manager.get(
        gdax::CandleDownloader::createCandlesRequest(m_client->restBaseUrl(), candleRequest())));
    QTRY_VERIFY(direct->isFinished());
    QVERIFY(direct->error() != QNetworkReply::NoError);

    QCOMPARE(reply->errorText(), QStringLiteral("Network: ") + direct->errorString() + QStringLiteral("; ERROR: ")
                                     + QString::fromUtf8(body));
    QVERIFY(reply->response().candles.isEmpty());
    QCOMPARE(reply->response().requestId, reply->requestId());
}

// The error text is limited to 512 characters, and the "Network: " at its start must survive the
// cut. The error page has 6 + 20000 bytes; the dropped connection has no body to add at all.
void tst_gdaxrestclient::networkErrorTextIsCut_data()
{
    QTest::addColumn<Response>("response");

    QTest::newRow("long html error page") << Response::text(QByteArray("<html>") + QByteArray(20000, 'x'), 503);
    QTest::newRow("connection closed without answer") << Response::drop();
    QTest::newRow("unknown product") << Response::withStatus(404);
}

void tst_gdaxrestclient::networkErrorTextIsCut()
{
    QFETCH(Response, response);

    m_server->setRoute(kCandlesPath, response);
    const ReplyPtr reply = request(candleRequest());
    QTRY_VERIFY(reply->isFinished());
    QVERIFY2(reply->errorText().startsWith(QLatin1String("Network: ")), qPrintable(reply->errorText()));
    QVERIFY(reply->errorText().size() <= 512);
    QVERIFY(reply->response().candles.isEmpty());
}

// The two requests overlap, one failing and one succeeding, so a result delivered to the wrong
// reply, or to both, would show.
void tst_gdaxrestclient::repliesFinishOnlyForTheirOwnId()
{
    m_server->setRoute(QStringLiteral("/products/ETH-USD/candles"), Response::json("[[60,1,2,1,2,3]]"));
    m_server->setRoute(kCandlesPath, Response::withStatus(500, "down"));

    const ReplyPtr failing = m_client->requestPriceHistory(candleRequest(QStringLiteral("BTC-USD")));
    const ReplyPtr working = m_client->requestPriceHistory(candleRequest(QStringLiteral("ETH-USD")));
    QSignalSpy failingFinished(failing.data(), &gdax::PriceHistoryReply::finished);
    QSignalSpy workingFinished(working.data(), &gdax::PriceHistoryReply::finished);
    sendDue();

    QTRY_VERIFY(failing->isFinished() && working->isFinished());
    QTest::qWait(20);
    QCOMPARE(failingFinished.count(), 1);
    QCOMPARE(workingFinished.count(), 1);
    QVERIFY(failing->errorText().startsWith(QLatin1String("Network: ")));
    QVERIFY(failing->response().candles.isEmpty());
    QCOMPARE(working->errorText(), QString());
    QCOMPARE(working->response().candles.size(), 1);
    QCOMPARE(working->response().requestId, working->requestId());
}

void tst_gdaxrestclient::cancelAbortsASentRequest()
{
    // The 3000 ms delay keeps the request open while it is cancelled. It is also shorter than the
    // 5 s a QTRY macro waits by default, so a cancel without effect would end in a normal answer
    // and fail on the error text.
    m_server->setRoute(kCandlesPath, Response::json("[[60,1,2,1,2,3]]").delayedBy(3000));
    const ReplyPtr reply = request(candleRequest());
    QTRY_COMPARE(m_server->requestCount(), 1);

    m_client->cancelRequest(reply->requestId());
    QTRY_VERIFY(reply->isFinished());
    QVERIFY2(reply->errorText().startsWith(QLatin1String("Network: ")), qPrintable(reply->errorText()));
    QVERIFY(reply->response().candles.isEmpty());
    QVERIFY(!m_client->candleDownloader()->isPending(reply->requestId()));

    // Unknown and finished ids do nothing.
    m_client->cancelRequest(reply->requestId());
    m_client->cancelRequest(QStringLiteral("gdax_999"));
}

void tst_gdaxrestclient::cancelDropsAWaitingRequest()
{
    // A client that left had three requests waiting; they must not hold the rate limit.
    QList<ReplyPtr> replies;
    for (int i = 0; i < 4; ++i)
        replies.append(m_client->requestPriceHistory(candleRequest()));
    // No sendDue() has run yet, so all four are still in the queue and cancelling takes three of
    // them out before anything is sent.
    for (int i = 0; i < 3; ++i)
        m_client->cancelRequest(replies.at(i)->requestId());
    QCOMPARE(m_client->requestQueue()->pendingCount(), 1);
    sendDue();

    QTRY_VERIFY(replies.at(3)->isFinished());
    QCOMPARE(replies.at(3)->errorText(), QString());
    QCOMPARE(m_server->requestCount(), 1);
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(replies.at(i)->isFinished());
        QVERIFY2(replies.at(i)->errorText().contains(QLatin1String("cancelled")), qPrintable(replies.at(i)->errorText()));
        QVERIFY(!m_client->candleDownloader()->isPending(replies.at(i)->requestId()));
    }
    // The next request goes out at once: the window holds one send, not four.
    const ReplyPtr next = request(candleRequest());
    // The clock has not moved, so the window still counts the first send and holds 2 of 3 with
    // this one. Had the cancelled requests counted, this one would have to wait for the clock, and
    // the check would time out.
    QTRY_VERIFY(next->isFinished());
    QCOMPARE(m_server->requestCount(), 2);
}

// The main made here has no GUI but provides the core application whose event loop the network
// classes need.
QTEST_GUILESS_MAIN(tst_gdaxrestclient)
#include "tst_gdaxrestclient.moc"
