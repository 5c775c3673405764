// The HitBTC candle downloader against a loopback candles service on a driven clock: the
// limits counted back from now, the top-up limits, the period codes, the candles cut at
// the last date, failures.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using cxdata::AbstractCandleDownloader;
using cxdata::PriceHistoryRequest;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

namespace {

// Must match the path the client builds for symbol ETHBTC. The tests set their routes on it and
// read the recorded requests back by it.
const QString kPath = QStringLiteral("/api/2/public/candles/ETHBTC");
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Midnight on a Monday, so hour and day bars start at round offsets from it. D7 bars do not:
// counted in whole weeks from the epoch, they begin on Thursdays.
constexpr qint64 kMonday = 1515974400000; // 2018-01-15 00:00 UTC

// A period missing from the table counts as one day. The month code "1M" takes that path, so the
// server answers it with daily candles; the month row needs just the request and a non-empty
// answer.
qint64 periodLength(const QString &period)
{
    static const QHash<QString, qint64> lengths = {{"M1", kMinute}, {"M5", 5 * kMinute}, {"H1", kHour},
                                                   {"H4", 4 * kHour}, {"D1", kDay},     {"D7", 7 * kDay}};
    return lengths.value(period, kDay);
}

// Milliseconds and the UTC suffix are part of the text, as in "2018-01-15T10:00:00.000Z".
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The `limit` newest candles of the period (100 without a limit) up to now, oldest first, as
// HitBTC writes them.
Response candles(const Request &request, qint64 now)
{
    const qint64 length = periodLength(request.query.queryItemValue("period"));
    const int limit = request.query.hasQueryItem("limit") ? request.query.queryItemValue("limit").toInt() : 100;
    QJsonArray rows;
    // The integer division rounds now down to its bar, so the bar still in progress is the last
    // one. At 10:00:30 with H1 and a limit of 7, the rows run from 04:00 to 10:00. A limit of 1
    // leaves just the current bar.
    for (qint64 t = (now / length - (limit - 1)) * length; t <= now; t += length) {
        // The open follows the bar's index, from 100 to 109, and the close is one higher.
        // Neighbouring candles therefore join up, except where the index wraps: a close of 110 is
        // followed by an open of 100.
        const QString open = QString::number(100 + (t / length) % 10);
        rows.append(QJsonObject{{"timestamp", iso(t)}, {"open", open}, {"close", QString::number(open.toInt() + 1)},
                                {"min", QString::number(open.toInt() - 1)}, {"max", QString::number(open.toInt() + 2)},
                                {"volume", "1"}, {"volumeQuote", "100"}});
    }
    return Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Callers pass -1 for a date the request is to go without. The last date comes before the count
// here, and the first date may be left out.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDateMs, int count, qint64 firstDateMs = -1)
{
    return candlerequests::lastSide(QStringLiteral("ETHBTC"), interval, count, candlerequests::utcFromMs(lastDateMs),
                                    candlerequests::utcFromMs(firstDateMs));
}

} // namespace

// A test that downloads calls start() for the clock, server and client, then download(), and then
// looks at two sides: the requests the server recorded and the result the downloader holds. The
// tests of barsBackFromNow() and readCandles() call static functions and need none of this set-up.
class tst_hitbtccandledownloader : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void limits_data();
    void limits();
    void barsBackFromNow_data();
    void barsBackFromNow();
    void emptyMainAnswerTopsUpTheWholeSpan_data();
    void emptyMainAnswerTopsUpTheWholeSpan();
    void candlesAtOrAfterTheLastDateAreDropped();
    void candlesWithoutATimeAreLeftOut();
    void networkErrorNamesTheFeed();

private:
    void start(qint64 now);
    bool download(const PriceHistoryRequest &request);

    // Declared in the order of creation, because the later objects get raw pointers to the earlier
    // ones. Destruction runs in reverse, so the clock and the client outlive what was given their
    // addresses.
    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<hitb::HitBtcQt> m_client;
    std::unique_ptr<hitb::HitBtcCandleDownloader> m_downloader;
};

// Call it before download(), which passes on the client and the clock made here. The time is fixed
// for the whole test: the route captures now by value, so the server's newest candle and the
// clock's starting time agree.
void tst_hitbtccandledownloader::start(qint64 now)
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    m_server->setRoute(kPath, [now](const Request &r) { return candles(r, now); });
    m_client = std::make_unique<hitb::HitBtcQt>(nullptr, m_clock.get());
    // Replaces the client's public REST address, so the requests stay on the loopback server.
    m_client->setRestBaseUrl(m_server->url(QString()).toString());
}

// Qt Test runs this after each data row too. Without it, the next start() would replace the clock
// while the previous row's client and downloader still held its address. The users go before the
// things they use.
void tst_hitbtccandledownloader::cleanup()
{
    m_downloader.reset();
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

// True means that the downloader finished, not that it got candles: a dropped connection also ends
// in true. Callers look at errorKind() and the samples for the outcome.
bool tst_hitbtccandledownloader::download(const PriceHistoryRequest &request)
{
    m_downloader = std::make_unique<hitb::HitBtcCandleDownloader>(QSharedPointer<kestal::Log>::create(), m_client.get(),
                                                                  request, nullptr, m_clock.get());
    // The spy is attached before the run starts, so an early finish is not missed.
    QSignalSpy finished(m_downloader.get(), &AbstractCandleDownloader::finished);
    return candlerequests::runToFinish(m_downloader.get(), finished);
}

void tst_hitbtccandledownloader::limits_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate");  // -1: none
    QTest::addColumn<qint64>("firstDate"); // -1: none
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("sent"); // period and limit ("" when absent) of each request

    // Thirty seconds past the hour, so now never falls exactly on a bar's start and the current H1
    // bar has just begun.
    const qint64 tenOClock = kMonday + 10 * kHour + 30 * 1000;
    // The limit counts back from now, not from the last date: 100 bars wanted plus the 48 hours in
    // between make 148. With a last date in the past, no finer top-up request follows.
    QTest::newRow("H1 up to two days ago") << tenOClock << "H1" << tenOClock - 2 * kDay << qint64(-1) << 100
                                           << QStringList{"H1", "148"};
    // H6 is fetched as H1. Ten bars take 60 hourly candles, and the two days back are 8 bars of 6
    // hours, 48 more, so the limit is 108.
    QTest::newRow("H6 up to two days ago counts hourly candles") << tenOClock << "H6" << tenOClock - 2 * kDay
        << qint64(-1) << 10 << QStringList{"H1", QString::number(60 + 8 * 6)};
    // The first date decides the limit here: ten days back give 10, although the count is 100. Now
    // is 00:00:30, so the day's bar is 30 seconds old, and both top-ups go out without a limit.
    QTest::newRow("D1 from ten days ago") << tenOClock - 10 * kHour << "D1" << qint64(-1)
        << kMonday - 10 * kDay << 100 << QStringList{"D1", "10", "H1", "", "M1", ""};
    // The same chain of D1, H1 and M1, but with a current bar that is hours old, so the top-ups
    // carry limits. No first date is given, and the count of 10 becomes the first limit.
    QTest::newRow("D1 whose bar began 5 hours ago") << kMonday + 5 * kHour + 30 * 1000 << "D1" << qint64(-1)
        << qint64(-1) << 10 << QStringList{"D1", "10", "H1", "120", "M1", "300"};
    // H1 goes straight to M1 for its top-up. The count of 2000 is above the client's cap, so 1000
    // is sent.
    QTest::newRow("H1 whose bar began 20 minutes ago") << kMonday + 10 * kHour + 20 * kMinute << "H1" << qint64(-1)
        << qint64(-1) << 2000 << QStringList{"H1", "1000", "M1", "1000"};
    // One day back is part of a week and still counts as a whole bar: 10 + 1 = 11. The month row
    // below rounds the same way.
    QTest::newRow("W1 is D7") << tenOClock << "W1" << tenOClock - kDay << qint64(-1) << 10
                              << QStringList{"D7", "11"};
    QTest::newRow("M1 is 1M") << tenOClock << "M1" << tenOClock - kDay << qint64(-1) << 10
                              << QStringList{"1M", "11"};
    // Two M5 candles make one m10 bar, so 50 bars need 100. The hour back is 6 bars, or 12 more
    // candles, for a limit of 112.
    QTest::newRow("m10 from 5-minute pairs") << tenOClock << "m10" << tenOClock - kHour << qint64(-1) << 50
                                             << QStringList{"M5", QString::number(100 + 6 * 2)};
}

void tst_hitbtccandledownloader::limits()
{
    QFETCH(qint64, now);
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(qint64, firstDate);
    QFETCH(int, count);
    QFETCH(QStringList, sent);

    start(now);
    QVERIFY(download(historyRequest(interval, lastDate, count, firstDate)));
    QCOMPARE(m_downloader->errorKind(), 0);
    // Period and limit alternate in one flat list, so a single comparison covers the number of
    // requests, their order and their limits. A missing limit reads as an empty string.
    QStringList actual;
    for (const Request &r : m_server->requests(kPath))
        actual << r.query.queryItemValue("period") << r.query.queryItemValue("limit");
    QCOMPARE(actual, sent);
    QVERIFY(!m_downloader->response().samples.isEmpty());
}

// The unit travels as an int and is cast back in the test, so the enum itself need not be known to
// Qt's meta-type system.
void tst_hitbtccandledownloader::barsBackFromNow_data()
{
    using U = cxdata::marketdata::DataIntervalType;
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("back"); // ms before now
    QTest::addColumn<qint64>("bars");

    // 59 / 5 is 11.8, and the unfinished part is cut off. Weeks go the other way: 8 / 7 gives 2.
    QTest::newRow("m5, 59 minutes") << int(U::Minute) << 5 << 59 * kMinute << qint64(11);
    QTest::newRow("H4, 2 days") << int(U::Hour) << 4 << 2 * kDay << qint64(12);
    QTest::newRow("D1, 10 days") << int(U::Day) << 1 << 10 * kDay << qint64(10);
    QTest::newRow("W1, 8 days rounds up") << int(U::Week) << 1 << 8 * kDay << qint64(2);
    QTest::newRow("M1, 30 days") << int(U::Month) << 1 << 30 * kDay << qint64(1);
    // A tick has no length in time, so there are no bars to count and the result is 0.
    QTest::newRow("tick") << int(U::Tick) << 1 << kDay << qint64(0);
}

void tst_hitbtccandledownloader::barsBackFromNow()
{
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(qint64, back);
    QFETCH(qint64, bars);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kMonday + 10 * kHour, Qt::UTC);
    QCOMPARE(hitb::HitBtcCandleDownloader::barsBackFromNow(now.addMSecs(-back),
                                                           cxdata::marketdata::DataIntervalType(unit), count, now),
             bars);
}

void tst_hitbtccandledownloader::emptyMainAnswerTopsUpTheWholeSpan_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("sent"); // period and limit of each request
    // Each top-up asks for as many finer candles as the previous request's bars hold; the
    // client caps a limit at 1000.
    QTest::newRow("H1, 30 bars: 1800 minutes") << "H1" << 30 << QStringList{"H1", "30", "M1", "1000"};
    QTest::newRow("H1, 10 bars: 600 minutes") << "H1" << 10 << QStringList{"H1", "10", "M1", "600"};
    QTest::newRow("D1, 5 bars: 120 hours, then minutes") << "D1" << 5
                                                         << QStringList{"D1", "5", "H1", "120", "M1", "120"};
}

void tst_hitbtccandledownloader::emptyMainAnswerTopsUpTheWholeSpan()
{
    QFETCH(QString, interval);
    QFETCH(int, count);
    QFETCH(QStringList, sent);

    // Twenty minutes into an hour, so the current H1 bar is well under way when the top-up is
    // worked out.
    const qint64 now = kMonday + 10 * kHour + 20 * kMinute;
    start(now);
    // The main period answers with nothing; the finer ones as usual.
    m_server->setRoute(kPath, [now, interval](const Request &r) {
        if (r.query.queryItemValue("period") == interval)
            return Response::json("[]");
        return candles(r, now);
    });
    // No last date: the request runs up to now, which is what brings in the top-ups.
    QVERIFY(download(historyRequest(interval, -1, count)));
    QStringList actual;
    for (const Request &r : m_server->requests(kPath))
        actual << r.query.queryItemValue("period") << r.query.queryItemValue("limit");
    QCOMPARE(actual, sent);
}

void tst_hitbtccandledownloader::candlesAtOrAfterTheLastDateAreDropped()
{
    const qint64 now = kMonday + 10 * kHour + 30 * 1000;
    start(now);
    // Five bars and two hours back from now: the seven newest candles, of which those at
    // 09:00 and 10:00 are after the last date.
    const qint64 lastDate = kMonday + 8 * kHour + 30 * 1000;
    QVERIFY(download(historyRequest("H1", lastDate, 5)));
    QCOMPARE(m_server->lastRequest().query.queryItemValue("limit"), QStringLiteral("7"));
    const TACandles bars = m_downloader->response().samples;
    // The limit of 7 covers 04:00 to 10:00, and cutting two leaves 04:00 to 08:00, exactly the
    // five bars asked for. The 08:00 candle stays because it begins 30 seconds before the last
    // date.
    QCOMPARE(bars.size(), 5);
    QCOMPARE(qint64(bars.timestamp.constLast()), kMonday + 8 * kHour);
    // Through the merge: every bar opens at the close before it.
    QCOMPARE(bars.open.at(1), bars.close.at(0));
}

// Two of the five rows survive. The second and third fail on the time; the fourth has a good time
// but a close of "x" and no min, so it goes as well.
void tst_hitbtccandledownloader::candlesWithoutATimeAreLeftOut()
{
    const QJsonArray rows = QJsonDocument::fromJson(R"([
        {"timestamp":"2018-01-15T10:00:00.000Z","open":"1","max":"3","min":"0.5","close":"2","volume":"7"},
        {"timestamp":"not a time","open":"1","max":"3","min":"0.5","close":"2","volume":"7"},
        {"open":"1"},
        {"timestamp":"2018-01-15T11:00:00.000Z","open":1,"max":"3","close":"x"},
        {"timestamp":"2018-01-15T12:00:00.000Z","open":1,"max":3,"min":"0.5","close":"2","volume":7}])").array();
    const QVector<ExchangeCandle> read = hitb::HitBtcCandleDownloader::readCandles(rows);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).time, kMonday + 10 * kHour);
    QCOMPARE(read.at(0).high, 3.0);
    QCOMPARE(read.at(0).low, 0.5);
    QCOMPARE(read.at(0).volume, 7.0);
    // A row with a cell that is no number is left out; numbers count in either form.
    QCOMPARE(read.at(1).time, kMonday + 12 * kHour);
    QCOMPARE(read.at(1).open, 1.0);
}

void tst_hitbtccandledownloader::networkErrorNamesTheFeed()
{
    start(kMonday + 10 * kHour);
    // Replaces the candle route with one that drops the connection, so the client sees a network
    // failure and not an HTTP status.
    m_server->setRoute(kPath, Response::drop());
    QVERIFY(download(historyRequest("H1", kMonday, 10)));
    QCOMPARE(m_downloader->errorKind(), 3);
    // Just the prefix is compared, so the wording after it may differ between systems.
    QVERIFY2(m_downloader->errorText().startsWith("HITBTC: network error: "), qPrintable(m_downloader->errorText()));
    QVERIFY(m_downloader->response().samples.isEmpty());
}

// Sockets and timers need an event loop but no display, hence the guiless main. The moc include
// after it is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_hitbtccandledownloader)
#include "tst_hitbtccandledownloader.moc"
