// The Huobi candle downloader against a loopback Huobi socket that answers kline requests
// in gzip frames, on a driven clock: the request window and the top-up chain, failed and
// lost replies, abort.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/huobi/huobicandledownloader.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "support/candlerequests.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackwebsocketserver.h"
#include "support/testtime.h"

using cxdata::AbstractCandleDownloader;
using cxdata::PriceHistoryRequest;

namespace {

// Runs a real downloader from request to response: init() builds a clock standing at kNow, a
// loopback server and a client whose socket is already open. The downloader sends its kline
// requests over that socket, and the server's frame handler passes each one to m_answer. A test
// replaces m_answer before run() to make replies fail or stay away. Results are read from the
// finished signal, errorKind() and response(), and the requests from the frames the server
// recorded. Times here are in seconds unless a line multiplies by 1000.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kMonday = 1515974400; // 2018-01-15 00:00 UTC, seconds
// Half a minute past a full hour, so the current minute and the current hour both began at
// 10:00:00 and rounding kNow down always changes it.
constexpr qint64 kNow = kMonday + 10 * kHour + 30;

// Used on both sides: the fake server builds its candles with it and requests() works out the
// expected start of each top-up. A period not in the table counts as one day.
qint64 periodSeconds(const QString &period)
{
    static const QHash<QString, qint64> lengths = {
        {"1min", kMinute}, {"5min", 5 * kMinute}, {"30min", 30 * kMinute}, {"60min", kHour}, {"1day", kDay}, {"1week", 7 * kDay}};
    return lengths.value(period, kDay);
}

// Huobi's answer to a kline request: the candles of its period from "from" up to "to" (or
// now), at most 2000.
QJsonObject klineReply(const QJsonObject &request)
{
    const QString topic = request.value("req").toString();
    // The period is the fourth part of the topic: "market.btcusdt.kline.60min" gives "60min".
    const qint64 period = periodSeconds(topic.section('.', 3));
    const qint64 from = qint64(request.value("from").toDouble());
    const qint64 to = request.contains("to") ? qint64(request.value("to").toDouble()) : kNow;
    QJsonArray rows;
    // The start is rounded up to the period's grid: from 119 with a period of 60 gives (119 + 59)
    // / 60 * 60 = 120. A candle starting exactly at "to" is included, and the cap keeps the oldest
    // 2000 rows of a longer window.
    for (qint64 t = (from + period - 1) / period * period; t <= qMin(to, kNow) && rows.size() < 2000; t += period) {
        // Opens run from 100 to 109 with the candle's number, so neighbouring candles differ, and
        // low and high enclose both open and close.
        const double open = 100 + (t / period) % 10;
        rows.append(QJsonObject{{"id", double(t)}, {"open", open}, {"close", open + 1}, {"low", open - 1},
                                {"high", open + 2}, {"amount", 1.0}, {"vol", 100.0}, {"count", 3}});
    }
    // The id is echoed because the client pairs a reply with its request by id.
    return QJsonObject{{"id", request.value("id")}, {"rep", topic}, {"status", "ok"}, {"data", rows}};
}

// lastDate is in seconds; the rows use -1 for no last date.
PriceHistoryRequest historyRequest(const QString &interval, qint64 lastDate, int count)
{
    return candlerequests::lastSide(QStringLiteral("btcusdt"), interval, count, candlerequests::utcFromSecs(lastDate));
}

} // namespace

class tst_huobicandledownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void failedReplies_data();
    void failedReplies();
    void abortLeavesNothingPending();

private:
    std::unique_ptr<huobi::HuobiCandleDownloader> downloader(const PriceHistoryRequest &request);
    // The kline requests the server received, in order.
    QList<QJsonObject> klineRequests() const;

    // Members are destroyed in reverse order, so the clock outlives the client that was given its
    // address; cleanup() keeps to the same order.
    std::unique_ptr<DrivenClock> m_clock;
    std::unique_ptr<LoopbackWebSocketServer> m_server;
    std::unique_ptr<huobi::HuobiQt> m_client;
    // How the server answers a kline request; no answer when it gives an empty object.
    std::function<QJsonObject(const QJsonObject &)> m_answer;
};

void tst_huobicandledownloader::init()
{
    m_clock = std::make_unique<DrivenClock>(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    m_server = std::make_unique<LoopbackWebSocketServer>();
    QVERIFY(m_server->isListening());
    m_answer = klineReply;
    connect(m_server.get(), &LoopbackWebSocketServer::frameReceived, this,
            [this](int connection, const QByteArray &payload, bool) {
                const QJsonObject request = QJsonDocument::fromJson(payload).object();
                // The trade subscription from init() also arrives here and carries no "req", so it
                // gets no answer.
                if (!request.contains("req"))
                    return;
                // m_answer is looked up for each frame, so a test can replace it after init() has
                // made this connection.
                const QJsonObject answer = m_answer(request);
                if (!answer.isEmpty())
                    m_server->sendGzipBinary(QJsonDocument(answer).toJson(QJsonDocument::Compact), connection);
            });
    m_client = std::make_unique<huobi::HuobiQt>(nullptr, m_clock.get());
    // The address has to be set before the subscription below, which opens the socket.
    m_client->setWebSocketUrl(m_server->url("/ws"));
    // Kline requests travel on the stream's socket; a subscription opens it.
    m_client->subscribeTrades("btcusdt");
    QVERIFY(feedtest::waitConnected(*m_server, m_client->feed(), 0));
    // Once the subscription frame is in, the kline requests a test causes come after it on
    // connection 0.
    QVERIFY(feedtest::waitTextFrames(*m_server, 0, 1));
}

void tst_huobicandledownloader::cleanup()
{
    // The client goes before the server, so it does not see the server's end as a drop to
    // reconnect from.
    m_client.reset();
    m_server.reset();
    // A request still waiting (a failed row) leaves its response to deleteLater; it and its
    // reply timer go before the clock the timer was armed on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_clock.reset();
}

// The downloader gets plain pointers to the client and the clock, so the result must be gone
// before cleanup() runs.
std::unique_ptr<huobi::HuobiCandleDownloader> tst_huobicandledownloader::downloader(const PriceHistoryRequest &request)
{
    return std::make_unique<huobi::HuobiCandleDownloader>(QSharedPointer<kestal::Log>::create(), m_client.get(),
                                                          request, nullptr, m_clock.get());
}

// Reads connection 0 alone and parses its frames afresh on each call, which lets the tests poll it
// while they wait.
QList<QJsonObject> tst_huobicandledownloader::klineRequests() const
{
    QList<QJsonObject> requests;
    for (const QString &frame : m_server->textFrames(0)) {
        const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
        if (object.contains("req"))
            requests << object;
    }
    return requests;
}

void tst_huobicandledownloader::requests_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("lastDate"); // -1: none
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<qint64>("from"); // of the main request
    QTest::addColumn<qint64>("to");   // of the main request; -1: not sent

    const qint64 hourAgo = kNow - kHour;
    // A hundred four-hour bars span 400 hours; the expected window is four times that, 1600 hours.
    // With a last date an hour back there is no top-up.
    QTest::newRow("H4 from hourly candles") << "H4" << hourAgo << 100 << QStringList{"60min"}
                                            << hourAgo - 1600 * kHour << hourAgo;
    // Without a last date the chain runs from days to hours to minutes, and "to" is left out of
    // the main request.
    QTest::newRow("D1 up to now") << "D1" << qint64(-1) << 5 << QStringList{"1day", "60min", "1min"}
                                  << kNow - 5 * kDay << qint64(-1);
    QTest::newRow("H1 tops up with minutes only") << "H1" << qint64(-1) << 10 << QStringList{"60min", "1min"}
                                                  << kNow - 10 * kHour << qint64(-1);
    QTest::newRow("m30 never tops up") << "m30" << qint64(-1) << 10 << QStringList{"30min"}
                                       << kNow - 300 * kMinute << qint64(-1);
    // The 5000 bars asked for are cut to 2000, so the window is 2000 * 300 = 600000 seconds.
    QTest::newRow("at most 2000 candles") << "m5" << hourAgo << 5000 << QStringList{"5min"}
                                          << hourAgo - 2000 * 5 * kMinute << hourAgo;
}

void tst_huobicandledownloader::requests()
{
    QFETCH(QString, interval);
    QFETCH(qint64, lastDate);
    QFETCH(int, count);
    QFETCH(QStringList, periods);
    QFETCH(qint64, from);
    QFETCH(qint64, to);

    auto d = downloader(historyRequest(interval, lastDate, count));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    // The wait runs in real time while the driven clock stands still, so the reply time-out cannot
    // end the download here.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() >= 1; }, testsupport::scaledMs(5000)));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), 0);

    const QList<QJsonObject> sent = klineRequests();
    QStringList actual;
    for (const QJsonObject &request : sent)
        actual << request.value("req").toString().section('.', 3);
    // This also guards sent.first() below: every row expects at least one request, so an empty
    // list fails here.
    QCOMPARE(actual, periods);
    QCOMPARE(sent.first().value("req").toString(), "market.btcusdt.kline." + periods.first());
    QCOMPARE(qint64(sent.first().value("from").toDouble()), from);
    QCOMPARE(sent.first().contains("to"), to >= 0);
    if (to >= 0)
        QCOMPARE(qint64(sent.first().value("to").toDouble()), to);
    // Each top-up asks from one second before the newest candle of the stage before it.
    for (int i = 1; i < sent.size(); ++i) {
        const qint64 previous = periodSeconds(periods.at(i - 1));
        // After the day stage this is Monday 00:00:00 less one second, 1515974399; after the hour
        // stage it is 09:59:59, 1516010399.
        QCOMPARE(qint64(sent.at(i).value("from").toDouble()), kNow / previous * previous - 1);
    }
    const cxdata::PriceHistoryResponse response = d->response();
    QVERIFY(!response.samples.isEmpty());
    QVERIFY(response.samples.size() <= count);
    // The last bar time is in milliseconds, 1516010400000 here, and is set only when the chain
    // ended with minute candles.
    QCOMPARE(response.lastBarTime, periods.constLast() == "1min" ? double(kNow / kMinute * kMinute * 1000) : 0.0);
}

void tst_huobicandledownloader::failedReplies_data()
{
    QTest::addColumn<QJsonObject>("answer"); // empty: none
    QTest::addColumn<QString>("text");

    QTest::newRow("error status") << QJsonObject{{"status", "error"}, {"err-code", "bad-request"},
                                                 {"err-msg", "invalid period"}}
                                  << "HUOBI: network error: bad-request: invalid period";
    QTest::newRow("no reply") << QJsonObject() << "HUOBI: network error: timeout";
}

void tst_huobicandledownloader::failedReplies()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, text);

    // The row's answer is copied into the lambda, and the id is filled in per request because the
    // row cannot know it.
    m_answer = [answer](const QJsonObject &request) {
        if (answer.isEmpty())
            return QJsonObject();
        QJsonObject reply = answer;
        reply.insert("id", request.value("id"));
        return reply;
    };
    auto d = downloader(historyRequest("H1", kNow - kDay, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    // Waiting for the frame makes sure that the time-out below hits a request that was sent, not
    // one still queued.
    QVERIFY(QTest::qWaitFor([&] { return klineRequests().size() == 1; }, 5000));
    // The whole reply time-out passes in one step of the driven clock, without a real wait.
    if (answer.isEmpty())
        m_clock->advance(huobi::WebSocketResponse::ReplyTimeoutMs);
    QVERIFY(QTest::qWaitFor([&] { return finished.count() >= 1; }, 5000));
    QCOMPARE(finished.count(), 1);
    // A refused request and a missing reply share the same kind; only the text tells them apart.
    QCOMPARE(d->errorKind(), 3);
    QCOMPARE(d->errorText(), text);
    QVERIFY(d->response().samples.isEmpty());
}

void tst_huobicandledownloader::abortLeavesNothingPending()
{
    // A silent server keeps the request open until the abort.
    m_answer = [](const QJsonObject &) { return QJsonObject(); };
    // Taken once the client is connected, so timers it already runs are part of the baseline.
    const int timersBefore = m_clock->activeTimerCount();
    auto d = downloader(historyRequest("H1", kNow - kDay, 10));
    QSignalSpy finished(d.get(), &AbstractCandleDownloader::finished);
    d->run();
    QVERIFY(QTest::qWaitFor([&] { return klineRequests().size() == 1; }, 5000));
    QCOMPARE(m_clock->activeTimerCount(), timersBefore + 1); // the reply's time-out
    d->abort();
    // No event loop runs between the abort and this check, so abort() itself has to emit finished.
    // An abort counts as no error and delivers no bars.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(d->errorKind(), 0);
    QVERIFY(d->response().samples.isEmpty());
    // The response is released through deleteLater, so its timer leaves the count only after the
    // deferred deletes have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_clock->activeTimerCount(), timersBefore);
    // Going past the old time-out shows that it cannot finish the aborted download a second time.
    m_clock->advance(huobi::WebSocketResponse::ReplyTimeoutMs);
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(tst_huobicandledownloader)
#include "tst_huobicandledownloader.moc"
