// The GDAX candle downloader against a loopback GDAX REST service and a driven clock:
// granularity choice, the request window, the top-up chain, failures and abort.

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "core/log.h"
#include "exchanges/adapters/gdax/gdaxcandledownloader.h"
#include "exchanges/clients/gdax/client.h"
#include "support/candleanswers.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using cxdata::AbstractCandleDownloader;
using cxdata::PriceHistoryRequest;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

namespace {

const QString kPath = QStringLiteral("/products/BTC-USD/candles");
// Monday 2018-01-15 00:00 UTC, seconds; the clock stands at 10:00:30 that day.
constexpr qint64 kDay = 1515974400;
// The extra 30 seconds keep "now" off every candle boundary, so a start rounded down to a minute,
// hour or day differs from the request's end: 1516010430 / 60 * 60 gives 1516010400.
constexpr qint64 kNow = kDay + 10 * 3600 + 30;

// Callers pass -1 as lastDateSecs for a request without a last date; requestChain() then expects
// the window to end at the clock's now.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDateSecs, int count)
{
    return candlerequests::lastSide(QStringLiteral("BTC-USD"), interval, count, candlerequests::utcFromSecs(lastDateSecs));
}

// Qt reads an ISO date without an offset as local time, so the comparisons against UTC seconds
// hold on every machine only while the query carries its zone. A missing key gives an invalid date
// and no usable number.
qint64 querySeconds(const Request &request, const char *key)
{
    return QDateTime::fromString(request.query.queryItemValue(QLatin1String(key)), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not just every function, so no row
// sees the requests counted, or the route replaced, by another.
class tst_gdaxcandledownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestChain_data();
    void requestChain();
    void refused_data();
    void refused();
    void failedAnswerDeliversNoBars();
    void abortFinishesOnceWithEmptyResponse_data();
    void abortFinishesOnceWithEmptyResponse();

private:
    // Sends what the client's queue holds and lets the answers in until the condition holds.
    bool pumpUntil(const std::function<bool()> &condition, int rounds = 500);
    std::unique_ptr<gdax::GdaxCandleDownloader> downloader(const PriceHistoryRequest &request);

    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<gdax::Client> m_client;
};

void tst_gdaxcandledownloader::init()
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    // A failure here makes Qt Test skip the test function, so no row runs against a server without
    // a port. The base URL below also needs the listening port.
    QVERIFY(m_server->isListening());
    m_server->setRoute(kPath, candleanswers::gdaxCandles);
    m_client = std::make_unique<gdax::Client>(QSharedPointer<kestal::Log>::create());
    m_client->setRestBaseUrl(m_server->url(QString()).toString());
}

// Teardown runs against the order of creation: the client goes while its server and the clock
// still exist. A downloader borrows the client, but it is a local of the test function and is
// already gone by now.
void tst_gdaxcandledownloader::cleanup()
{
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

// Each round runs what is due on the driven clock, tests the condition, then spins the real event
// loop for 5 ms so that sockets can work. The default 500 rounds allow at least 2.5 s of real
// time. Driven time does not move here, so "now" stays at kNow for the whole chain.
bool tst_gdaxcandledownloader::pumpUntil(const std::function<bool()> &condition, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        m_clock->runDue();
        if (condition())
            return true;
        QTest::qWait(5);
    }
    // The last wait may have been the one that met the condition, so it is tested once more before
    // giving up.
    return condition();
}

// The downloader gets a plain pointer to the client, so it must not outlive the m_client of the
// current row.
std::unique_ptr<gdax::GdaxCandleDownloader> tst_gdaxcandledownloader::downloader(const PriceHistoryRequest &request)
{
    return std::make_unique<gdax::GdaxCandleDownloader>(m_client.get(), request);
}

void tst_gdaxcandledownloader::requestChain_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate"); // -1: none
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("granularities");
    QTest::addColumn<qint64>("barSeconds");
    // The candles whose newest one closes the last bar: the finest ones that start where the
    // bar starts (finer candles that begin later inside a resampled bar are left out).
    QTest::addColumn<qint64>("closingSeconds");

    // A last date one hour back gets no finer requests, while the "10 minutes ago" row below gets
    // two. closingSeconds is 0 in rows with a single granularity, where nothing reads it.
    QTest::newRow("m30 from 15-minute pairs") << "m30" << kNow - 3600 << 10 << QList<int>{900} << qint64(1800) << qint64(0);
    // 150 two-hour bars would take 300 hourly candles, more than the 200 one request covers, so
    // this row and the 500-bar one expect fewer bars than they ask for.
    QTest::newRow("H2, 150 bars") << "H2" << qint64(-1) << 150 << QList<int>{3600, 60} << qint64(7200) << qint64(60);
    QTest::newRow("H1, 500 bars") << "H1" << qint64(-1) << 500 << QList<int>{3600, 60} << qint64(3600) << qint64(60);
    // The last date is 09:50:30. The hourly candles start at 00:00 with the day's bar, the minute
    // candles only at 09:00, so the 09:00 hourly candle closes the bar and closingSeconds is 3600.
    QTest::newRow("D1, 10 minutes ago") << "D1" << kNow - 600 << 5 << QList<int>{86400, 3600, 60} << qint64(86400) << qint64(3600);
    QTest::newRow("D1, an hour ago") << "D1" << kNow - 3600 << 5 << QList<int>{86400} << qint64(86400) << qint64(0);
    QTest::newRow("H12 from 6-hour pairs") << "H12" << qint64(-1) << 4 << QList<int>{21600, 3600, 60} << qint64(43200) << qint64(21600);
}

void tst_gdaxcandledownloader::requestChain()
{
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(int, count);
    QFETCH(QList<int>, granularities);
    QFETCH(qint64, barSeconds);
    QFETCH(qint64, closingSeconds);

    auto d = downloader(historyRequest(interval, lastDate, count));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    QCOMPARE(m_server->requestCount(), 0); // the work starts from the event loop
    QVERIFY(pumpUntil([&] { return finished.count() == 1; }));
    QCOMPARE(d->errorKind(), 0);

    const QList<Request> sent = m_server->requests(kPath);
    // The sizes are compared first because a mismatch leaves the function here, before at(i) could
    // run past the shorter list or first() could meet an empty one.
    QCOMPARE(sent.size(), granularities.size());
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i).query.queryItemValue(QStringLiteral("granularity")).toInt(), granularities.at(i));

    // One request covers at most 200 main candles, ending at the last date (or now).
    const Request &main = sent.first();
    const qint64 end = lastDate < 0 ? kNow : lastDate;
    QCOMPARE(querySeconds(main, "end"), end);
    QVERIFY(querySeconds(main, "end") - querySeconds(main, "start") <= 200 * qint64(granularities.first()));
    // The window counts back from 11:00, the end of the running hour, not from 10:00:30: 200 hours
    // earlier is 7 January 03:00, which leaves 716430 s up to the end, inside the limit of 720000
    // s.
    if (interval == QLatin1String("H1") && lastDate < 0) // back from the end of the current hour
        QCOMPARE(querySeconds(main, "start"), kDay + 11 * 3600 - 200 * 3600);

    const cxdata::PriceHistoryResponse response = d->response();
    QCOMPARE(response.delayStatus, cxdata::marketdata::QuoteDelayStatus::RealTime);
    const TACandles bars = response.samples;
    // With a single bar the spacing loop below would pass without comparing anything.
    QVERIFY(bars.size() > 1);
    QVERIFY(bars.size() <= count);
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(qint64(bars.timestamp.at(i) - bars.timestamp.at(i - 1)), barSeconds * 1000);

    for (int i = 1; i < sent.size(); ++i) {
        // A finer request starts at the newest candle of the answer before it, exactly.
        const qint64 previous = sent.at(i - 1).query.queryItemValue(QStringLiteral("granularity")).toLongLong();
        // Integer division rounds down to a candle start. For D1 ending at 09:50:30 the hourly
        // request starts at 00:00 (1515974400) and the minute request at 09:00 (1516006800).
        QCOMPARE(querySeconds(sent.at(i), "start"), (end / previous) * previous);
        QCOMPARE(querySeconds(sent.at(i), "end"), end);
    }
    if (sent.size() > 1) {
        // Bar times are in milliseconds: an end at 10:00:30 gives the minute starting at 10:00:00,
        // 1516010400000. This holds even where the minute candles do not close the bar, as in the
        // D1 and H12 rows.
        QCOMPARE(response.lastBarTime, double((end / 60) * 60 * 1000));
        QCOMPARE(response.lastBarVolume, 1.0);
        // The branch on the request count also protects this division, since rows with one
        // granularity carry closingSeconds 0. For H12 the newest 6-hour candle starts at 06:00,
        // 1515996000.
        const qint64 newest = end / closingSeconds * closingSeconds;
        QCOMPARE(bars.close.constLast(), candleanswers::openOf(newest, closingSeconds) + 0.5);
    } else {
        // Without finer requests both last-bar fields stay at zero.
        QCOMPARE(response.lastBarTime, 0.0);
        QCOMPARE(response.lastBarVolume, 0.0);
    }
}

void tst_gdaxcandledownloader::refused_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // Side 0 is refused with kind 1 and the interval cases with kind 2. Side 3 is the Last side,
    // so in those rows only the interval can be at fault.
    QTest::newRow("bid side") << "H1" << 0 << 1 << "GDAX has support for Last history only";
    // These codes are told apart from "x1" by the text alone: they are understood as intervals but
    // match no granularity.
    for (const char *code : {"m7", "H5", "D2", "t1", "s1", "Q1", "Y1"})
        QTest::newRow(code) << code << 3 << 2 << "could not determine granularity from interval";
    QTest::newRow("not a code") << "x1" << 3 << 2 << "unknown interval error";
}

void tst_gdaxcandledownloader::refused()
{
    QFETCH(QString, interval);
    QFETCH(int, side);
    QFETCH(int, kind);
    QFETCH(QString, text);

    PriceHistoryRequest request = historyRequest(interval, -1, 10);
    request.side = QuotationSide(side);
    auto d = downloader(request);
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    // A refusal is not signalled from inside run() either, so a caller may still connect to
    // finished after calling it.
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), kind);
    QCOMPARE(d->errorText(), text);
    m_clock->runDue();
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_gdaxcandledownloader::failedAnswerDeliversNoBars()
{
    // The main answer is fine; the hourly one fails, which ends the whole download.
    m_server->setRoute(kPath, [](const Request &request) {
        // Only the second step of the chain fails: D1 without a last date asks for 86400 first,
        // then 3600, then 60.
        if (request.query.queryItemValue(QStringLiteral("granularity")) == QLatin1String("3600"))
            return Response::json(R"({"message":"slow down"})", 500);
        return candleanswers::gdaxCandles(request);
    });
    auto d = downloader(historyRequest(QStringLiteral("D1"), -1, 5));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    QVERIFY(pumpUntil([&] { return finished.count() == 1; }));
    QCOMPARE(d->errorKind(), 3);
    QVERIFY(!d->errorText().isEmpty());
    // The daily bars had already arrived, yet a failed top-up discards them. The count of 2 below
    // shows that the minute request was never sent.
    QCOMPARE(d->response().samples.size(), 0);
    QCOMPARE(m_server->requestCount(kPath), 2);
}

void tst_gdaxcandledownloader::abortFinishesOnceWithEmptyResponse_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("before the posted start") << false;
    QTest::newRow("main request pending") << true;
}

void tst_gdaxcandledownloader::abortFinishesOnceWithEmptyResponse()
{
    QFETCH(bool, started);

    // The 100 ms delay keeps the answer outstanding while pumpUntil(), which looks about every 5
    // ms, sees the request arrive and the test aborts.
    m_server->setRoute(kPath, [](const Request &request) { return candleanswers::gdaxCandles(request).delayedBy(100); });
    auto d = downloader(historyRequest(QStringLiteral("D1"), -1, 5));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    if (started)
        QVERIFY(pumpUntil([&] { return m_server->requestCount(kPath) == 1; }));
    d->abort();
    // No event loop runs between abort() and this line, so finished has to be emitted inside the
    // call, with error kind 0 and not as a failure.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), 0);
    QCOMPARE(d->response().samples.size(), 0);
    QCOMPARE(d->response().delayStatus, cxdata::marketdata::QuoteDelayStatus::None);

    // Nothing follows: no second finished, no further request.
    pumpUntil([] { return false; }, 50);
    // The 50 rounds took at least 250 ms, longer than the delayed answer needs, so a late answer
    // would have shown up as a second signal or a further request.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->requestCount(kPath), started ? 1 : 0);
}

// The guiless main creates a QCoreApplication, enough for sockets and timers without a display.
// The moc include must follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_gdaxcandledownloader)
#include "tst_gdaxcandledownloader.moc"
