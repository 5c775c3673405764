// The OKEx candle downloader against a loopback kline service on a driven clock: the
// request window, the top-up chain, the rows cut at the last date, bars cut at 00:00
// UTC+08:00, failures and abort.

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "core/log.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/clients/okex/okexqt.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using cxdata::AbstractCandleDownloader;
using cxdata::PriceHistoryRequest;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

namespace {

// Runs a real downloader against a loopback HTTP server on which klines() plays the kline service.
// init() builds clock, server and client and installs that route; a test that needs a partial,
// failing or slow service replaces the route before it starts the download. runToFinish() carries
// a download to its end, after which the tests compare the recorded queries, the bars in the
// response and the error kind and text. All times are in milliseconds.
const QString kPath = QStringLiteral("/api/v1/kline.do");
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Monday 2018-01-15 00:00 UTC; the clock stands at 10:00:30 that day.
constexpr qint64 kMonday = 1515974400000;
constexpr qint64 kNow = kMonday + 10 * kHour + 30 * 1000;

qint64 typeLength(const QString &type)
{
    static const QHash<QString, qint64> lengths = {
        {"1min", kMinute}, {"5min", 5 * kMinute}, {"1hour", kHour}, {"1day", kDay}, {"1week", 7 * kDay}};
    return lengths.value(type, kMinute);
}

// Rows of the asked type from the first grid time at or after "since" (or `size` rows back
// from now) up to now, at most 2000: [ms, "open", "high", "low", "close", "volume"].
Response klines(const Request &request)
{
    const qint64 length = typeLength(request.query.queryItemValue("type"));
    // An absent query item reads as empty text, which selects the branch that counts back from
    // now.
    const QString since = request.query.queryItemValue("since");
    const int size = request.query.queryItemValue("size").toInt();
    // Without "since" the rows end with the candle still open: a size of 300 starts 299 steps
    // before it, and no size gives 100 rows. With "since" the start is rounded up to the grid, so
    // 09:59:59 gives 10:00:00 for minutes.
    qint64 first = since.isEmpty() ? (kNow / length - (size > 0 ? size - 1 : 99)) * length
                                   : (since.toLongLong() + length - 1) / length * length;
    QJsonArray rows;
    // The open candle is included because it began before now. The cap counts from the oldest row.
    for (qint64 t = first; t < kNow && rows.size() < 2000; t += length) {
        // Prices go out as text and the time as a number. An open of 104 gives high 106, low 103
        // and close 105.
        const QString open = QString::number(100 + (t / length) % 10);
        rows.append(QJsonArray{double(t), open, QString::number(open.toDouble() + 2), QString::number(open.toDouble() - 1),
                               QString::number(open.toDouble() + 1), "1"});
    }
    return Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// A date of -1 means that the request has none; by default there is no first date.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDateMs, int count, qint64 firstDateMs = -1)
{
    return candlerequests::lastSide(QStringLiteral("btc_usdt"), interval, count, candlerequests::utcFromMs(lastDateMs),
                                    candlerequests::utcFromMs(firstDateMs));
}

} // namespace

class tst_okexcandledownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void rowsAtOrAfterTheLastDateAreDropped();
    void resampledBarsReachBackMultiplierTimes();
    void dailyBarsBeginAtMidnightInTheExchangeZone();
    void refused_data();
    void refused();
    void networkErrorDeliversNoBars();
    void abortFinishesOnceWithEmptyResponse();

private:
    std::unique_ptr<okex::OkexCandleDownloader> downloader(const PriceHistoryRequest &request);

    // Declared first and so destroyed last, since the client and the downloaders work with its
    // address.
    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<okex::OkexQt> m_client;
};

void tst_okexcandledownloader::init()
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    // The standard route; a later setRoute() on the same path takes its place.
    m_server->setRoute(kPath, klines);
    m_client = std::make_unique<okex::OkexQt>(nullptr, m_clock.get());
    // The base address has no path: the client adds its own, and its requests arrive under kPath.
    m_client->setRestBaseUrl(m_server->url(QString()).toString());
}

void tst_okexcandledownloader::cleanup()
{
    // The client goes first because it uses both the server and the clock.
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

std::unique_ptr<okex::OkexCandleDownloader> tst_okexcandledownloader::downloader(const PriceHistoryRequest &request)
{
    return std::make_unique<okex::OkexCandleDownloader>(QSharedPointer<kestal::Log>::create(), m_client.get(), request,
                                                        nullptr, m_clock.get());
}

void tst_okexcandledownloader::requests_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate");  // -1: none
    QTest::addColumn<qint64>("firstDate"); // -1: none
    QTest::addColumn<int>("count");
    // type, since ("" when absent) and size ("" when absent) of each request, in order.
    QTest::addColumn<QStringList>("sent");

    const qint64 hourAgo = kNow - kHour;
    // A ten-minute bar is made of two 5-minute candles, and the window is doubled with it: 100 *
    // 10 * 2 = 2000 minutes.
    QTest::newRow("m10 with a last date") << "m10" << hourAgo << qint64(-1) << 100
        << QStringList{"5min", QString::number(hourAgo - 2000 * kMinute), ""};
    // Weekly bars send neither a start nor a size, even with a last date.
    QTest::newRow("W1 with a last date") << "W1" << hourAgo << qint64(-1) << 100 << QStringList{"1week", "", ""};
    QTest::newRow("count 0: 500 bars") << "H1" << hourAgo << qint64(-1) << 0
        << QStringList{"1hour", QString::number(hourAgo - 500 * kHour), ""};
    // A hundred bars would reach back 100 hours; the later first date, 10 hours back, shortens the
    // window.
    QTest::newRow("first date inside the window") << "H1" << hourAgo << hourAgo - 10 * kHour << 100
        << QStringList{"1hour", QString::number(hourAgo - 10 * kHour), ""};
    // The first date becomes the start whatever the count. As there is no last date, minutes
    // follow from 09:59:59, one second before the open hour began.
    QTest::newRow("first date only") << "H1" << qint64(-1) << kNow - 3 * kHour << 100
        << QStringList{"1hour", QString::number(kNow - 3 * kHour), "", "1min", QString::number(kMonday + 10 * kHour - 1000), ""};
    QTest::newRow("no dates, no count") << "m5" << qint64(-1) << qint64(-1) << 0 << QStringList{"5min", "", ""};
    // With a count but no dates, the count goes out as the size. Half-hour bars do get a minute
    // top-up here.
    QTest::newRow("no dates") << "m30" << qint64(-1) << qint64(-1) << 300
        << QStringList{"30min", "", "300", "1min", QString::number(kMonday + 10 * kHour - 1000), ""};
    // A last date this close to now still brings the whole top-up chain: hours from one second
    // before midnight, then minutes from 09:59:59.
    QTest::newRow("D1 up to 5 minutes ago") << "D1" << kNow - 5 * kMinute << qint64(-1) << 5
        << QStringList{"1day", QString::number(kNow - 5 * kMinute - 5 * kDay), "",
                       "1hour", QString::number(kMonday - 1000), "",
                       "1min", QString::number(kMonday + 10 * kHour - 1000), ""};
    // Twenty minutes back is too far for a top-up, so the limit lies somewhere between the two D1
    // rows.
    QTest::newRow("D1 up to 20 minutes ago") << "D1" << kNow - 20 * kMinute << qint64(-1) << 5
        << QStringList{"1day", QString::number(kNow - 20 * kMinute - 5 * kDay), ""};
}

void tst_okexcandledownloader::requests()
{
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(qint64, firstDate);
    QFETCH(int, count);
    QFETCH(QStringList, sent);

    auto d = downloader(historyRequest(interval, lastDate, count, firstDate));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));
    QCOMPARE(d->errorKind(), 0);

    QStringList actual;
    for (const Request &r : m_server->requests(kPath)) {
        QCOMPARE(r.query.queryItemValue("symbol"), QStringLiteral("btc_usdt"));
        actual << r.query.queryItemValue("type") << r.query.queryItemValue("since") << r.query.queryItemValue("size");
    }
    // Compares type, start and size of all requests at once, so an extra, missing or swapped
    // request fails too.
    QCOMPARE(actual, sent);
    QCOMPARE(d->response().delayStatus, cxdata::marketdata::QuoteDelayStatus::Delayed);
}

void tst_okexcandledownloader::rowsAtOrAfterTheLastDateAreDropped()
{
    const qint64 lastDate = kMonday + 8 * kHour; // rows at 08:00, 09:00 and 10:00 follow it
    auto d = downloader(historyRequest("H1", lastDate, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));

    const TACandles bars = d->response().samples;
    // The window starts ten hours before 08:00, at 22:00 on Sunday, and the server sends 13 rows
    // up to 10:00. Dropping the last three leaves exactly ten, so the count also catches a wrong
    // cut.
    QCOMPARE(bars.size(), 10);
    // The newest bar is that of 07:00: a row starting exactly at the last date is dropped as well.
    QCOMPARE(qint64(bars.timestamp.constLast()), lastDate - kHour);
    QCOMPARE(d->response().lastBarTime, 0.0); // no minute candles without a top-up
    QCOMPARE(d->response().lastBarVolume, 0.0);
}

void tst_okexcandledownloader::resampledBarsReachBackMultiplierTimes()
{
    const qint64 lastDate = kNow - kHour;
    auto d = downloader(historyRequest("m10", lastDate, 100));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));

    const TACandles bars = d->response().samples;
    // The 2000 minutes asked for hold about 200 ten-minute bars, of which the newest 100 are kept.
    QCOMPARE(bars.size(), 100);
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(qint64(bars.timestamp.at(i) - bars.timestamp.at(i - 1)), 10 * kMinute);
    // Two 5-minute candles per bar: two volumes of 1.
    QCOMPARE(bars.volume.at(0), 2.0);
    // The last date is 09:00:30, so this bar holds just the 5-minute candle of 09:00; the one of
    // 09:05 is already past the limit.
    QCOMPARE(qint64(bars.timestamp.constLast()), kMonday + 9 * kHour);
}

void tst_okexcandledownloader::dailyBarsBeginAtMidnightInTheExchangeZone()
{
    // Only hourly candles: one at 15:00 UTC (23:00 in UTC+08:00) and one at 16:00 UTC (the
    // next day there).
    const qint64 sunday = kMonday - kDay;
    m_server->setRoute(kPath, [sunday](const Request &r) {
        // The day and minute requests get an empty list, so the daily bars can only come from the
        // hourly rows.
        if (r.query.queryItemValue("type") != QLatin1String("1hour"))
            return Response::json("[]");
        return Response::json(QStringLiteral(R"([[%1,"10","12","9","11","1"],[%2,"11","14","10","13","2"]])")
                                  .arg(sunday + 15 * kHour).arg(sunday + 16 * kHour).toUtf8());
    });
    // No last date, because the hourly candles are asked for only as part of the top-up.
    auto d = downloader(historyRequest("D1", -1, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));

    const TACandles bars = d->response().samples;
    QCOMPARE(bars.size(), 2);
    // 16:00 UTC on Saturday is Sunday 00:00 in UTC+08:00, the start of the day that holds the
    // 15:00 candle. The 16:00 candle opens the next day, so two candles one hour apart make two
    // daily bars.
    QCOMPARE(qint64(bars.timestamp.at(0)), sunday - kDay + 16 * kHour);
    QCOMPARE(qint64(bars.timestamp.at(1)), sunday + 16 * kHour);
    QCOMPARE(bars.close.at(1), 13.0);
}

void tst_okexcandledownloader::refused_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("bid side") << "H1" << 0 << 1 << "OKEX has support for Last history only";
    QTest::newRow("mid side") << "H1" << 2 << 1 << "OKEX has support for Last history only";
    // These read as intervals but are not on offer. They share their kind with the unknown code
    // below and differ from it in the text. Side 3 passes the side check, so it is the interval
    // that gets refused.
    for (const char *code : {"m7", "H5", "t1", "s1", "Y1"})
        QTest::newRow(code) << code << 3 << 2 << "interval error, not available from OKEX";
    QTest::newRow("not a code") << "x1" << 3 << 2 << "unknown interval error";
}

void tst_okexcandledownloader::refused()
{
    QFETCH(QString, interval);
    QFETCH(int, side);
    QFETCH(int, kind);
    QFETCH(QString, text);

    PriceHistoryRequest request = historyRequest(interval, -1, 10);
    // The helper builds a request for the last side, so the side under test is put in afterwards.
    request.side = QuotationSide(side);
    auto d = downloader(request);
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));
    QCOMPARE(d->errorKind(), kind);
    QCOMPARE(d->errorText(), text);
    // The refusal comes before anything is sent.
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_okexcandledownloader::networkErrorDeliversNoBars()
{
    // The main answer comes, the minute top-up fails: nothing of the download is kept.
    m_server->setRoute(kPath, [](const Request &r) {
        // Only the minute request loses its connection, so the failure comes after the main rows
        // have arrived.
        return r.query.queryItemValue("type") == QLatin1String("1min") ? Response::drop() : klines(r);
    });
    auto d = downloader(historyRequest("m30", -1, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    QVERIFY(candlerequests::runToFinish(d.get(), finished, m_server.get()));
    QCOMPARE(d->errorKind(), 3);
    QVERIFY2(d->errorText().startsWith("OKEX: network error: "), qPrintable(d->errorText()));
    // The reason after the prefix is the network layer's own wording, so the test only asks that
    // there is one.
    QVERIFY(d->errorText().size() > QStringLiteral("OKEX: network error: ").size());
    QVERIFY(d->response().samples.isEmpty());
}

void tst_okexcandledownloader::abortFinishesOnceWithEmptyResponse()
{
    // The long delay keeps the answer outstanding while the test aborts.
    m_server->setRoute(kPath, [](const Request &r) { return klines(r).delayedBy(60000); });
    auto d = downloader(historyRequest("H1", -1, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    // Waits until the request has reached the server, so the abort hits a download under way.
    QVERIFY(QTest::qWaitFor([&] { return m_server->requestCount() == 1; }, 5000));
    d->abort();
    // Checked before any event is processed: abort() emits finished itself, with no error and no
    // bars.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), 0);
    QVERIFY(d->response().samples.isEmpty());
    // Gives a leftover reply signal the chance to finish the download again, which must not
    // happen.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(tst_okexcandledownloader)
#include "tst_okexcandledownloader.moc"
