// The Cryptowatch candle downloader against a loopback Cryptowatch and a driven clock: the
// chain of main, hourly and minute requests, the failures with their texts, and abort.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "support/candleanswers.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using cxdata::PriceHistoryRequest;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// Lets Response be a test data column in failedAnswers_data(). The macro has to stand at global
// scope, ahead of the first use of the type in a QVariant.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

const QString kPath = QStringLiteral("/markets/gdax/btcusd/ohlc");
// Monday 2018-01-15 00:00 UTC, seconds; the driven clock starts at 10:00 that day.
constexpr qint64 kDay = 1515974400;
// 1515974400 + 36000 = 1516010400, a full hour and so also a full minute.
constexpr qint64 kNow = kDay + 10 * 3600;

Response cryptowatch(const Request &request)
{
    return candleanswers::cryptowatchOhlc(request);
}

// The default of -1 stands for no last date, in which case the tests expect history up to the
// driven clock's present.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDateSecs = -1, int count = 10)
{
    return candlerequests::lastSide(QStringLiteral("BTC-USD"), interval, count, candlerequests::utcFromSecs(lastDateSecs));
}

} // namespace

// init() gives each test row a fresh clock, server and client, so request counts start at zero. A
// test then builds a downloader on that client, starts it with run(), waits for finished, and
// compares both the requests the server recorded and the response or error. Answers are computed
// from the request unless a test replaces the route.
class tst_cryptowatchdownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void topUpChain_data();
    void topUpChain();
    void resampledIntervalMergesPeriods();
    void refusedWithoutRequest_data();
    void refusedWithoutRequest();
    void failedAnswers_data();
    void failedAnswers();
    void abortFinishesOnceWithEmptyResponse_data();
    void abortFinishesOnceWithEmptyResponse();

private:
    std::unique_ptr<gemq::GemCandleDownloader> downloader(const PriceHistoryRequest &request);

    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<cwch::CryptowatchQt> m_client;
};

void tst_cryptowatchdownloader::init()
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    // A failed check in init() makes the framework skip the test function, so no test waits for a
    // server that is not there.
    QVERIFY(m_server->isListening());
    m_server->setRoute(kPath, cryptowatch);
    m_client = std::make_unique<cwch::CryptowatchQt>();
    m_client->setBaseUrl(m_server->url(QString()).toString());
}

// Torn down in reverse order of init(). The downloaders are local to the tests and already gone,
// so none is left holding the client.
void tst_cryptowatchdownloader::cleanup()
{
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

std::unique_ptr<gemq::GemCandleDownloader> tst_cryptowatchdownloader::downloader(const PriceHistoryRequest &request)
{
    // The downloader gets a plain pointer and does not own the client, so it must not outlive the
    // test function. The market names have to match kPath.
    return std::make_unique<gemq::GemCandleDownloader>(m_client.get(), QStringLiteral("gdax"), QStringLiteral("btcusd"),
                                                       request);
}

void tst_cryptowatchdownloader::topUpChain_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate"); // -1: none
    QTest::addColumn<QList<int>>("periods");

    // 09:50 on the driven day is close enough to the present for top-up: the day is refined by
    // hours and then by minutes.
    QTest::newRow("D1, 10 minutes ago") << "D1" << kNow - 600 << QList<int>{86400, 3600, 60};
    QTest::newRow("H1, up to now") << "H1" << qint64(-1) << QList<int>{3600, 60};
    // The main request asks for 4-hour candles to be merged in pairs, and the chain then goes
    // straight to minutes with no hourly step.
    QTest::newRow("H8 as H4 x 2: minutes only") << "H8" << qint64(-1) << QList<int>{14400, 60};
    QTest::newRow("m15") << "m15" << qint64(-1) << QList<int>{900};
    // An hour back counts as past history, so the main request stands alone; compare the first row
    // with its 10 minutes.
    QTest::newRow("D1, an hour ago") << "D1" << kNow - 3600 << QList<int>{86400};
}

void tst_cryptowatchdownloader::topUpChain()
{
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(QList<int>, periods);

    auto d = downloader(historyRequest(interval, lastDate));
    QSignalSpy finished(d.get(), &cxdata::AbstractCandleDownloader::finished);
    d->run();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), 0);

    const QList<Request> sent = m_server->requests(kPath);
    // The sizes have to agree before the loop, which indexes both lists with the same i.
    QCOMPARE(sent.size(), periods.size());
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i).query.queryItemValue(QStringLiteral("periods")).toInt(), periods.at(i));

    const cxdata::PriceHistoryResponse response = d->response();
    QCOMPARE(response.delayStatus, cxdata::marketdata::QuoteDelayStatus::Delayed);
    QVERIFY(response.samples.size() > 0);
    QVERIFY(response.samples.size() <= 10);

    if (periods.size() > 1) {
        // Each finer request starts one second before the newest candle just received.
        const qint64 mainStart = qint64(response.samples.timestamp.constLast() / 1000);
        QCOMPARE(sent.at(1).query.queryItemValue(QStringLiteral("after")).toLongLong(), mainStart - 1);
        // The newest minute candle starts in the minute of the last date (or now).
        const qint64 end = lastDate < 0 ? kNow : lastDate;
        // Integer division drops the seconds within the minute, then the value goes to
        // milliseconds: for kNow it is 1516010400000.
        QCOMPARE(response.lastBarTime, double((end / 60 * 60) * 1000));
        QVERIFY(response.lastBarVolume > 0);
    } else {
        // Without top-up there is no minute candle to report, and both fields stay at zero.
        QCOMPARE(response.lastBarTime, 0.0);
        QCOMPARE(response.lastBarVolume, 0.0);
    }
    // Repeats the check with fixed numbers that do not depend on the response: the hourly request
    // starts at 1515974399, one second before midnight, and the main and minute requests both end
    // at the last date.
    if (interval == QLatin1String("D1") && lastDate >= 0 && periods.size() == 3) {
        QCOMPARE(sent.at(1).query.queryItemValue(QStringLiteral("after")).toLongLong(), kDay - 1);
        QCOMPARE(sent.at(0).query.queryItemValue(QStringLiteral("before")).toLongLong(), lastDate);
        QCOMPARE(sent.at(2).query.queryItemValue(QStringLiteral("before")).toLongLong(), lastDate);
    }
}

void tst_cryptowatchdownloader::resampledIntervalMergesPeriods()
{
    // An hour back: no top-up, one request for minute candles merged in pairs.
    auto d = downloader(historyRequest(QStringLiteral("m2"), kNow - 3600, 5));
    QSignalSpy finished(d.get(), &cxdata::AbstractCandleDownloader::finished);
    d->run();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_server->requestCount(kPath), 1);
    QCOMPARE(m_server->lastRequest().query.queryItemValue(QStringLiteral("periods")), QStringLiteral("60"));

    const TACandles bars = d->response().samples;
    QCOMPARE(bars.size(), 5);
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(bars.timestamp.at(i) - bars.timestamp.at(i - 1), 120000.0);
    // Bars must start on even minutes, not just lie two minutes apart. The last date is itself
    // such a boundary, 1516006800000 ms, and no bar may start there, so the latest possible start
    // is 1516006680000.
    QCOMPARE(qint64(bars.timestamp.constLast()) % 120000, qint64(0));
    QVERIFY(bars.timestamp.constLast() < double((kNow - 3600) * 1000));
}

void tst_cryptowatchdownloader::refusedWithoutRequest_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // The interval rows share side 3, so only the interval can be the cause. The bid row does the
    // opposite, with a valid H1 and side 0, and gets its own error kind.
    for (const char *code : {"m7", "H5", "D2", "t1", "s1", "Q1", "Y1", "x"})
        QTest::newRow(code) << code << 3 << 2 << QStringLiteral("CRYPTOWATCH: Unsuported interval: ") + code;
    QTest::newRow("bid side") << "H1" << 0 << 1 << "CRYPTOWATCH has support for Last history only";
}

void tst_cryptowatchdownloader::refusedWithoutRequest()
{
    QFETCH(QString, interval);
    QFETCH(int, side);
    QFETCH(int, kind);
    QFETCH(QString, text);

    PriceHistoryRequest request = historyRequest(interval);
    // Replaces the side chosen by historyRequest(); the table holds it as a plain int.
    request.side = QuotationSide(side);
    auto d = downloader(request);
    QSignalSpy finished(d.get(), &cxdata::AbstractCandleDownloader::finished);
    d->run();
    // The handler hands out the request id first: the failure comes from the event loop.
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), kind);
    QCOMPARE(d->errorText(), text);
    // Counted without a path, so a request to any address would show.
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_cryptowatchdownloader::failedAnswers_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("not JSON") << "H1" << Response::text("<html>busy</html>") << 2
                              << "CRYPTOWATCH: Unsuported interval [2]: H1, period 3600";
    // The JSON is well formed and has a result, but under key 60, while H1 needs 3600. A missing
    // period ends in the same error as an unreadable body.
    QTest::newRow("period missing") << "H1" << Response::json(R"({"result":{"60":[]}})") << 2
                                    << "CRYPTOWATCH: Unsuported interval [2]: H1, period 3600";
    QTest::newRow("server error") << "H1" << Response::withStatus(500, "oops") << 3 << "CRYPTOWATCH ERROR: Net: ";
}

void tst_cryptowatchdownloader::failedAnswers()
{
    QFETCH(QString, interval);
    QFETCH(Response, answer);
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Takes the place of the computed answers set up in init().
    m_server->setRoute(kPath, answer);
    auto d = downloader(historyRequest(interval));
    QSignalSpy finished(d.get(), &cxdata::AbstractCandleDownloader::finished);
    d->run();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), kind);
    // Only the beginning is compared, because the server error row gives just a prefix and the
    // rest of its text is left open.
    QVERIFY2(d->errorText().startsWith(text), qPrintable(d->errorText()));
    QCOMPARE(d->response().samples.size(), 0);
    // H1 up to now would normally go on to a minute request; a single request shows that the chain
    // stops at the failed main answer.
    QCOMPARE(m_server->requestCount(kPath), 1);
}

void tst_cryptowatchdownloader::abortFinishesOnceWithEmptyResponse_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("before run") << "before";
    QTest::newRow("main pending") << "pending";
    // The unsupported m7 is refused in run(), but its error is still waiting in the event loop
    // when abort() comes, and must not be delivered afterwards.
    QTest::newRow("failure queued") << "queued";
}

void tst_cryptowatchdownloader::abortFinishesOnceWithEmptyResponse()
{
    QFETCH(QString, when);

    // The 100 ms delay keeps the answer outstanding, so that abort() falls between request and
    // answer.
    m_server->setRoute(kPath, [](const Request &request) { return cryptowatch(request).delayedBy(100); });
    auto d = downloader(historyRequest(when == QLatin1String("queued") ? QStringLiteral("m7") : QStringLiteral("D1")));
    QSignalSpy finished(d.get(), &cxdata::AbstractCandleDownloader::finished);
    if (when != QLatin1String("before"))
        d->run();
    // The request leaves only while the event loop runs. Without this wait, abort() would come
    // before the server had seen anything.
    if (when == QLatin1String("pending"))
        QTRY_COMPARE(m_server->requestCount(kPath), 1);
    d->abort();
    // Checked without returning to the event loop: abort() emits finished before it returns.
    QCOMPARE(finished.count(), 1);
    // An abort is not an error, even for m7, which would otherwise end with kind 2.
    QCOMPARE(d->errorKind(), 0);
    QCOMPARE(d->response().samples.size(), 0);
    QCOMPARE(d->response().delayStatus, cxdata::marketdata::QuoteDelayStatus::None);

    // A downloader that has been aborted cannot be started again. The 300 ms wait outlasts the
    // delayed answer, so a late reply or a second finish would be noticed.
    d->run();
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
    QVERIFY(m_server->requestCount(kPath) <= 1);
}

QTEST_GUILESS_MAIN(tst_cryptowatchdownloader)
#include "tst_cryptowatchdownloader.moc"
