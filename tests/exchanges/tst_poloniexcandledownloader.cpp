// The Poloniex candle downloader against a loopback public REST service on a driven clock:
// chart-data windows and the 30-minute top-up, minute bars from trade history, the
// exchange's "no data" row, failures.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"

using cxdata::AbstractCandleDownloader;
using cxdata::PriceHistoryRequest;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

namespace {

// Chart data and trade history share this path; the command parameter tells them apart.
const QString kPath = QStringLiteral("/public");
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kMonday = 1515974400; // 2018-01-15 00:00 UTC, seconds
// 10:00:30 UTC on that Monday. The 30 seconds keep windows counted back from now off the candle
// grid.
constexpr qint64 kNow = kMonday + 10 * kHour + 30;

// Chart data of the asked period on its grid from "start" up to "end" (or now).
Response chartData(const Request &request)
{
    // The period is used as a divisor, so this must be called only for chart data requests, which
    // carry one.
    const qint64 period = request.query.queryItemValue("period").toLongLong();
    const qint64 start = request.query.queryItemValue("start").toLongLong();
    // A request without an end date sends 9999999999, which is cut to the current time here so
    // that no candles come from the future.
    const qint64 end = qMin(kNow, request.query.queryItemValue("end").toLongLong());
    QJsonArray rows;
    // Rounds the start up to the next multiple of the period: with a period of 1800, a start at
    // 13:00:30 gives 13:30:00 first, and a start already on the grid stays. The row limit bounds
    // the reply.
    for (qint64 t = (start + period - 1) / period * period; t <= end && rows.size() < 5000; t += period) {
        // Opens run from 100 to 109 and repeat, so neighbouring candles differ. Each volume is 1,
        // which makes the volume of a merged bar the number of candles in it.
        const double open = 100 + (t / period) % 10;
        rows.append(QJsonObject{{"date", double(t)}, {"open", open}, {"high", open + 2}, {"low", open - 1},
                                {"close", open + 1}, {"volume", 1.0}, {"quoteVolume", 2.0}, {"weightedAverage", open}});
    }
    return Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// The date, rate and amount are passed through as text, so a test can make any of them unreadable.
// The remaining fields are fixed fillers.
QJsonObject trade(const char *date, const char *rate, const char *amount)
{
    return QJsonObject{{"globalTradeID", 1}, {"tradeID", 1}, {"date", date}, {"type", "buy"},
                       {"rate", rate}, {"amount", amount}, {"total", "0"}};
}

// Dates are in seconds UTC, and -1 stands for no date. The count is in bars of the interval, not
// in the candles they are built from.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDate, int count, qint64 firstDate = -1)
{
    return candlerequests::lastSide(QStringLiteral("BTC_ETH"), interval, count, candlerequests::utcFromSecs(lastDate),
                                    candlerequests::utcFromSecs(firstDate));
}

} // namespace

// Each test gets a fresh clock, server and client from init(). It sets m_trades or a route of its
// own, calls download(), and then reads the result from m_downloader and the requests from
// m_server.
class tst_poloniexcandledownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void tradesBecomeMinuteCandlesMergedIntoBars();
    void tradesWithoutAUsableTimeAreSkipped();
    void hourlyBarsFromHalfHourPairs();
    void noDataRowGivesNoBar();
    void startRowOffTheGridJoinsItsBar();
    void failures_data();
    void failures();

private:
    bool download(const PriceHistoryRequest &request);

    // The client and the downloader hold plain pointers to the clock, and the downloader one to
    // the client. The members are declared in that order so that users are destroyed before what
    // they use.
    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<polo::PoloniexQt> m_client;
    std::unique_ptr<polo::PoloniexCandleDownloader> m_downloader;
    // The trades the default route answers with. They are read when a request arrives, so a test
    // can fill them in after init().
    QJsonArray m_trades;
};

void tst_poloniexcandledownloader::init()
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    m_trades = QJsonArray();
    // Answers by command. A test that needs another reply sets a route for the same path, which
    // replaces this one.
    m_server->setRoute(kPath, [this](const Request &r) {
        if (r.query.queryItemValue("command") == QLatin1String("returnTradeHistory"))
            return Response::json(QJsonDocument(m_trades).toJson(QJsonDocument::Compact));
        return chartData(r);
    });
    m_client = std::make_unique<polo::PoloniexQt>(nullptr, m_clock.get());
    m_client->setRestBaseUrl(m_server->url(QString()).toString());
}

void tst_poloniexcandledownloader::cleanup()
{
    // Taken down in the reverse order of init(), since the downloader points to the client and the
    // clock.
    m_downloader.reset();
    m_client.reset();
    m_server.reset();
    m_clock.reset();
}

// Returns whether the download finished, not whether it succeeded: a failed one also returns true
// and is told apart by errorKind(). The downloader stays in the member so that its response can be
// read afterwards.
bool tst_poloniexcandledownloader::download(const PriceHistoryRequest &request)
{
    m_downloader = std::make_unique<polo::PoloniexCandleDownloader>(QSharedPointer<kestal::Log>::create(),
                                                                    m_client.get(), request, nullptr, m_clock.get());
    // Connected before the run, so that a request rejected straight away is not missed.
    QSignalSpy finished(m_downloader.get(), &AbstractCandleDownloader::finished);
    return candlerequests::runToFinish(m_downloader.get(), finished);
}

// Without a first date, the start lies the number of source candles times the length of a whole
// bar before the end. Ten H1 bars need 20 half-hour candles and reach back 20 hours; 100 m3 bars
// need 300 minute candles and reach back 300 times 3, or 900 minutes.
void tst_poloniexcandledownloader::requests_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate");  // -1: none
    QTest::addColumn<qint64>("firstDate"); // -1: none
    QTest::addColumn<int>("count");
    // command, period ("" for trades), start and end of each request
    QTest::addColumn<QStringList>("sent");

    const qint64 hourAgo = kNow - kHour;
    // Sent as the end when there is no last date, and for trade history even when there is one.
    const QString open = QStringLiteral("9999999999");
    const auto n = [](qint64 v) { return QString::number(v); };
    QTest::newRow("m3 from trade history") << "m3" << hourAgo << qint64(-1) << 100
        << QStringList{"returnTradeHistory", "", n(hourAgo - 900 * kMinute), open};
    QTest::newRow("H1 from 30-minute pairs") << "H1" << hourAgo << qint64(-1) << 10
        << QStringList{"returnChartData", "1800", n(hourAgo - 20 * kHour), n(hourAgo)};
    QTest::newRow("H4 never tops up") << "H4" << qint64(-1) << qint64(-1) << 10
        << QStringList{"returnChartData", "14400", n(kNow - 40 * kHour), open};
    // 500 bars of two hours make the 1000 hours.
    QTest::newRow("count 0: 500 intervals") << "H2" << hourAgo << qint64(-1) << 0
        << QStringList{"returnChartData", "7200", n(hourAgo - 1000 * kHour), n(hourAgo)};
    // Ten bars would reach back 20 hours; the later first date moves the start to 4 hours back.
    QTest::newRow("first date inside the window") << "H2" << hourAgo << hourAgo - 4 * kHour << 10
        << QStringList{"returnChartData", "7200", n(hourAgo - 4 * kHour), n(hourAgo)};
    // The daily request is followed by one for 30-minute candles. Its start is one second before
    // midnight, when the current daily candle began.
    QTest::newRow("D1 up to now tops up from the last daily start") << "D1" << qint64(-1) << qint64(-1) << 5
        << QStringList{"returnChartData", "86400", n(kNow - 5 * kDay), open,
                       "returnChartData", "1800", n(kMonday - 1), open};
    // With a last date only 20 minutes back there is no second request.
    QTest::newRow("D1 up to 20 minutes ago") << "D1" << kNow - 20 * kMinute << qint64(-1) << 5
        << QStringList{"returnChartData", "86400", n(kNow - 20 * kMinute - 5 * kDay), n(kNow - 20 * kMinute)};
    // Ten weekly bars of seven daily candles: 70 windows of 7 days.
    QTest::newRow("W1 on the calendar") << "W1" << hourAgo << qint64(-1) << 10
        << QStringList{"returnChartData", "86400", n(hourAgo - 490 * kDay), n(hourAgo)};
    // One monthly bar is counted as 31 daily candles, so the start goes back 31 calendar months,
    // from January 2018 to June 2015.
    QTest::newRow("M1 on the calendar") << "M1" << hourAgo << qint64(-1) << 1
        << QStringList{"returnChartData", "86400",
                       n(QDateTime::fromSecsSinceEpoch(hourAgo, Qt::UTC).addMonths(-31).toSecsSinceEpoch()), n(hourAgo)};
}

void tst_poloniexcandledownloader::requests()
{
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(qint64, firstDate);
    QFETCH(int, count);
    QFETCH(QStringList, sent);

    QVERIFY(download(historyRequest(interval, lastDate, count, firstDate)));
    QCOMPARE(m_downloader->errorKind(), 0);
    QStringList actual;
    // Lays all requests out as one flat list of four texts each, so the comparison also covers
    // their number and order. A missing period reads as an empty string, as for trade history.
    for (const Request &r : m_server->requests(kPath)) {
        QCOMPARE(r.query.queryItemValue("currencyPair"), QStringLiteral("BTC_ETH"));
        actual << r.query.queryItemValue("command") << r.query.queryItemValue("period")
               << r.query.queryItemValue("start") << r.query.queryItemValue("end");
    }
    QCOMPARE(actual, sent);
    QCOMPARE(m_downloader->response().delayStatus, cxdata::marketdata::QuoteDelayStatus::Delayed);
}

void tst_poloniexcandledownloader::tradesBecomeMinuteCandlesMergedIntoBars()
{
    // Newest first, as the exchange answers; 10:17 falls into the 3-minute bar of 10:15.
    m_trades = QJsonArray{trade("2018-01-15 10:23:10", "12", "1"),   trade("2018-01-15 10:21:59", "13", "2"),
                          trade("2018-1-15 10:21:30", "99", "50"),    trade("2018-01-15 10:21:00", "11", "1"),
                          trade("2018-01-15 10:20:30", "10", "0.5"),  trade("2018-01-15 10:20:10", "9", "0.5"),
                          trade("2018-01-15 10:17:00", "8", "1"),     trade("2018-01-15 10:20:20", "x", "7")};
    // The trades are later than the requested last date of 09:00:30 and still count. They make
    // bars at 10:15, 10:18 and 10:21, of which a count of 2 keeps the newest two.
    QVERIFY(download(historyRequest("m3", kNow - kHour, 2)));
    QCOMPARE(m_downloader->errorKind(), 0);

    const cxdata::PriceHistoryResponse response = m_downloader->response();
    const TACandles bars = response.samples;
    QCOMPARE(bars.size(), 2); // the last two of three bars
    // Bar times are in milliseconds, while the request constants are in seconds.
    QCOMPARE(qint64(bars.timestamp.at(0)), (kMonday + 10 * kHour + 18 * kMinute) * 1000);
    QCOMPARE(qint64(bars.timestamp.at(1)), (kMonday + 10 * kHour + 21 * kMinute) * 1000);
    // 10:18 bar: minute 10:20 opens at the close of 10:17 (8), trades 9 and 10.
    QCOMPARE(bars.open.at(0), 8.0);
    // The open of 8 carried over from the earlier minute is not counted into the low, which comes
    // from the trades alone.
    QCOMPARE(bars.low.at(0), 9.0);
    QCOMPARE(bars.high.at(0), 10.0);
    QCOMPARE(bars.close.at(0), 10.0);
    // 0.5 + 0.5; the trade at 10:20:20 has an unreadable rate, and its amount of 7 is left out.
    QCOMPARE(bars.volume.at(0), 1.0);
    // 10:21 bar: trades 11 and 13 in 10:21, 12 in 10:23; the malformed date is skipped.
    QCOMPARE(bars.open.at(1), 10.0);
    QCOMPARE(bars.high.at(1), 13.0);
    QCOMPARE(bars.close.at(1), 12.0);
    // 1 + 2 from 10:21 and 1 from 10:23. The 50 of the malformed date would stand out here.
    QCOMPARE(bars.volume.at(1), 4.0);
    // The last bar time and volume describe the newest minute candle, 10:23, not the 3-minute bar
    // of 10:21 that contains it.
    QCOMPARE(response.lastBarTime, double((kMonday + 10 * kHour + 23 * kMinute) * 1000));
    QCOMPARE(response.lastBarVolume, 1.0);
}

// An impossible clock time used to read as midnight of its day, and dates before 1970 made
// bars before the epoch.
void tst_poloniexcandledownloader::tradesWithoutAUsableTimeAreSkipped()
{
    m_trades = QJsonArray{trade("2018-01-15 10:21:00", "11", "1"), trade("2018-01-15 10:20:70", "50", "1"),
                          trade("2018-01-15 24:00:00", "51", "1"), trade("1969-12-31 23:59:00", "52", "1"),
                          trade("0670-01-15 10:00:00", "53", "1")};
    // The count is far larger than the number of bars, so a bar made from a bad date could not be
    // hidden by trimming to the newest ones.
    QVERIFY(download(historyRequest("m1", kNow - kHour, 100000)));
    QCOMPARE(m_downloader->errorKind(), 0);
    const TACandles bars = m_downloader->response().samples;
    QCOMPARE(bars.size(), 1);
    QCOMPARE(qint64(bars.timestamp.at(0)), (kMonday + 10 * kHour + 21 * kMinute) * 1000);
    // If second 70 were carried over into the next minute, its rate of 50 would end up in this bar
    // and raise the high.
    QCOMPARE(bars.high.at(0), 11.0);
}

void tst_poloniexcandledownloader::hourlyBarsFromHalfHourPairs()
{
    QVERIFY(download(historyRequest("H1", kNow - kHour, 10)));
    const TACandles bars = m_downloader->response().samples;
    QCOMPARE(bars.size(), 10);
    // Every bar on the hour, of two candles, but the newest: the last date cuts it at 09:00:30.
    for (int i = 0; i < bars.size(); ++i) {
        QCOMPARE(qint64(bars.timestamp.at(i)) % (kHour * 1000), qint64(0));
        // Each candle has volume 1, so a full hour shows 2. The newest bar has only the 09:00
        // candle, as 09:30 lies after the requested end.
        QCOMPARE(bars.volume.at(i), i + 1 < bars.size() ? 2.0 : 1.0);
    }
    QCOMPARE(qint64(bars.timestamp.constLast()), (kMonday + 9 * kHour) * 1000);
    // Stays 0 for these chart data bars, unlike for bars built from trade history.
    QCOMPARE(m_downloader->response().lastBarTime, 0.0);
}

void tst_poloniexcandledownloader::noDataRowGivesNoBar()
{
    // The exchange answers an empty range with one row of zeros. It must become neither a candle
    // in 1970 nor an error.
    m_server->setRoute(kPath, Response::json(
        R"([{"date":0,"high":0,"low":0,"open":0,"close":0,"volume":0,"quoteVolume":0,"weightedAverage":0}])"));
    QVERIFY(download(historyRequest("H4", kNow - kDay, 10)));
    QCOMPARE(m_downloader->errorKind(), 0);
    QVERIFY(m_downloader->response().samples.isEmpty());
}

// The expected kinds are 1 for an unsupported side, 2 for an unsupported interval and 3 for a
// network error. The first two are rejected before anything is sent; the other two cover both
// request commands.
void tst_poloniexcandledownloader::failures_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("ask side") << "H1" << 1 << false << 1 << "POLONIEX has support for Last history only";
    QTest::newRow("m7") << "m7" << 3 << false << 2 << "interval error, not available from POLONIEX";
    QTest::newRow("chart data dropped") << "H4" << 3 << true << 3 << "POLONIEX: network error: ";
    QTest::newRow("trade history dropped") << "m1" << 3 << true << 3 << "POLONIEX: network error: ";
}

void tst_poloniexcandledownloader::failures()
{
    QFETCH(QString, interval);
    QFETCH(int, side);
    QFETCH(bool, drop);
    QFETCH(int, kind);
    QFETCH(QString, text);

    if (drop)
        m_server->setRoute(kPath, Response::drop());
    PriceHistoryRequest request = historyRequest(interval, kNow - kHour, 10);
    // historyRequest() asks for the Last side, so the side under test is set afterwards.
    request.side = QuotationSide(side);
    // A failure must still emit finished(), otherwise the caller would wait for ever.
    QVERIFY(download(request));
    QCOMPARE(m_downloader->errorKind(), kind);
    // Only the beginning is compared, because the end of a network error text comes from the
    // network stack.
    QVERIFY2(m_downloader->errorText().startsWith(text), qPrintable(m_downloader->errorText()));
    // The network stack may try a dropped request once more.
    QCOMPARE(m_server->requestCount() > 0, drop);
    QVERIFY(m_downloader->response().samples.isEmpty());
}

void tst_poloniexcandledownloader::startRowOffTheGridJoinsItsBar()
{
    // As the exchange answers: the requested start itself (volume 0) first, then the grid.
    const qint64 firstDate = kMonday + 9 * kHour + 50 * kMinute + 27;
    m_server->setRoute(kPath, [](const Request &r) {
        const qint64 start = r.query.queryItemValue("start").toLongLong();
        QJsonArray rows{QJsonObject{{"date", double(start)}, {"open", 99.0}, {"high", 99.0}, {"low", 99.0},
                                    {"close", 99.0}, {"volume", 0.0}}};
        // The grid begins strictly after the start: 09:50:27 is followed by 09:55:00 and 10:00:00,
        // and the next step would be past the current time.
        for (qint64 t = (start / 300 + 1) * 300; t <= kNow; t += 300)
            rows.append(QJsonObject{{"date", double(t)}, {"open", 100.0}, {"high", 102.0}, {"low", 98.0},
                                    {"close", 101.0}, {"volume", 1.0}});
        return Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    });
    // A count of 0 allows 500 bars, which would reach back more than 41 hours, so the first date
    // decides the start.
    QVERIFY(download(historyRequest(QStringLiteral("m5"), kNow, 0, firstDate)));
    const TACandles bars = m_downloader->response().samples;
    QCOMPARE(bars.size(), 3);
    // The row at 09:50:27 is moved down to the 09:50 bar it falls into, and does not make a bar at
    // its own odd time.
    QCOMPARE(qint64(bars.timestamp.at(0)), (kMonday + 9 * kHour + 50 * kMinute) * 1000);
    for (int i = 0; i < bars.size(); ++i)
        QCOMPARE(qint64(bars.timestamp.at(i)) % (300 * 1000), qint64(0));
    // The open of 99 shows that the first bar really comes from the start row; the grid rows open
    // at 100.
    QCOMPARE(bars.open.at(0), 99.0);
}

// Runs on a QCoreApplication, which gives the loopback server and the client their event loop
// without a GUI.
QTEST_GUILESS_MAIN(tst_poloniexcandledownloader)
#include "tst_poloniexcandledownloader.moc"
