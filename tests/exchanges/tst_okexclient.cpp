// The OKEx client against a loopback websocket and HTTP server on a driven clock: channel
// messages, the deal times rebuilt from a time of day in UTC+08:00, the minute volumes, the
// kline request and the decoding of its rows.

#include <QNetworkReply>
#include <QTimeZone>
#include <QtTest>

#include <memory>

#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/okex/okexwebsocketfeedworker.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using okex::OkexQt;
using okex::OkexWebSocketFeedWorker;

namespace {

// A fixed offset of eight hours with no daylight saving, so a time of day maps to one instant on
// any date.
const QTimeZone kChina(8 * 3600);
const QString kDealsChannel = "ok_sub_spot_btc_usdt_deals";
const QString kTickerChannel = "ok_sub_spot_btc_usdt_ticker";

// Gives a moment on the Chinese wall clock. Without a date it falls on 2018-01-15, the day most
// rows use, and callers convert it with toUTC() before handing it to the clock.
QDateTime china(int hour, int minute, int second, const QDate &date = QDate(2018, 1, 15))
{
    return QDateTime(date, QTime(hour, minute, second), kChina);
}

// Builds one row as the exchange sends it: id, price, amount, time, side, all as text. The amount
// comes before the time in the row but after it in the parameters, hence the swapped order in
// arg(). Nothing is checked, so tests can pass broken stamps and amounts.
QString deal(const QString &time, const QString &amount)
{
    return QStringLiteral(R"(["232366","8550.01","%1","%2","bid"])").arg(amount, time);
}

// The rows are joined as raw JSON, which lets a test mix in rows that deal() could not build, such
// as one with a null price.
QByteArray dealsFrame(const QStringList &deals, const QString &channel = kDealsChannel)
{
    return QStringLiteral(R"([{"channel":"%1","data":[%2]}])").arg(channel, deals.join(',')).toUtf8();
}

QByteArray tickerFrame(const QString &channel = kTickerChannel)
{
    return QStringLiteral(R"([{"channel":"%1","data":{"buy":"8549.9","sell":"8550.01","last":"8550.01",)"
                          R"("change":"-12.3","timestamp":1516010400123}}])")
        .arg(channel)
        .toUtf8();
}

// A worker on this thread sharing a map the test fills; its timers run on the clock.
struct WorkerHarness
{
    // Members are built from top to bottom, so the clock exists before the worker starts its
    // timers and is destroyed after the worker.
    DrivenClock clock;
    okex::SubscriptionMapPtr map{new okex::SubscriptionMap};
    OkexWebSocketFeedWorker worker{map};
    QVector<okex::TradeEvent> trades;
    QVector<okex::TickerEvent> tickers;
    int heartbeats = 0;

    explicit WorkerHarness(const QDateTime &now = QDateTime()) : clock(now)
    {
        // Fills in what a subscription would otherwise provide: the worker finds the symbol and
        // the kind of a message by its channel name. Frames of any other channel must give no
        // records.
        map->insert(kDealsChannel, "BTC_USDT", okex::DealsChannel);
        map->insert(kTickerChannel, "BTC_USDT", okex::TickerChannel);
        // Events arrive in batches, and appending keeps the deals of several batches in one list
        // in the order they came.
        QObject::connect(&worker, &OkexWebSocketFeedWorker::tradeEvents,
                         [this](const QVector<okex::TradeEvent> &b) { trades += b; });
        QObject::connect(&worker, &OkexWebSocketFeedWorker::tickerEvents,
                         [this](const QVector<okex::TickerEvent> &b) { tickers += b; });
        QObject::connect(&worker, &OkexWebSocketFeedWorker::heartbeatEvent, [this] { ++heartbeats; });
        // Started only after the signals are connected, so nothing emitted from here on is missed.
        worker.start();
    }

    // Queues one frame and moves the clock by a flush interval, so the records are already in
    // trades and tickers when this returns. Callers can check them at once without running an
    // event loop.
    void parse(const QByteArray &frame)
    {
        worker.enqueueTextMessage(QString::fromUtf8(frame));
        clock.advance(cxfeed::family::FlushIntervalMs);
    }
};

} // namespace

// The subscription and request tests run a whole OkexQt against a loopback server. The deal date,
// volume, empty frame and ticker tests feed the worker directly through WorkerHarness, and
// klineRows calls the decoder alone. Qt Test runs a slot that has a _data partner once per row of
// it.
class tst_OkexClient : public QObject
{
    Q_OBJECT

private slots:
    void defaultAddressesAndChannelNames();
    void dealsSubscriptionAndRecords();
    void unsubscribeForgetsTheChannel();
    void dealDates_data();
    void dealDates();
    void minuteVolumes();
    void framesWithoutRecords_data();
    void framesWithoutRecords();
    void tickerRecords_data();
    void tickerRecords();
    void klineRequest_data();
    void klineRequest();
    void klineRows_data();
    void klineRows();
};

void tst_OkexClient::defaultAddressesAndChannelNames()
{
    OkexQt client;
    QCOMPARE(client.webSocketUrl(), QUrl("wss://real.okex.com:10441/websocket"));
    QCOMPARE(client.restBaseUrl(), QStringLiteral("https://www.okex.com"));
    // The symbol goes into the channel name in lower case, so BTC_USDT becomes btc_usdt.
    QCOMPARE(okex::OkexWebSocketFeed::channelName(okex::DealsChannel, "BTC_USDT"), kDealsChannel);
    QCOMPARE(okex::OkexWebSocketFeed::channelName(okex::TickerChannel, "BTC_USDT"), kTickerChannel);
    // An unknown channel kind gives a null or empty name, not a made-up one.
    QCOMPARE(okex::OkexWebSocketFeed::channelName(7, "BTC_USDT"), QString());
}

void tst_OkexClient::dealsSubscriptionAndRecords()
{
    // The clock stands at 10:00:30 in China, just after the deals sent below, so their times of
    // day belong to the same date.
    DrivenClock clock(china(10, 0, 30).toUTC());
    LoopbackWebSocketServer server;
    OkexQt client;
    // The loopback address has to be in place before the first subscription. The test never
    // connects explicitly, it only waits for the connection after subscribing.
    client.setWebSocketUrl(server.url("/websocket"));
    QList<okex::TradeEvent> trades;
    QList<okex::TickerEvent> tickers;
    connect(&client, &OkexQt::lastTradeEvent, [&](const okex::TradeEvent &t) { trades << t; });
    connect(&client, &OkexQt::tickerEvent, [&](const okex::TickerEvent &t) { tickers << t; });

    client.subscribeTrades("BTC_USDT");
    // The repeated subscription must not send a second addChannel; the exact list of frames below
    // would show it.
    client.subscribeTrades("BTC_USDT");
    client.subscribeTicker("BTC_USDT");
    QVERIFY(feedtest::waitConnected(server, client.feed(), 0));
    QVERIFY(feedtest::waitTextFrames(server, 0, 2));
    // Waits in real time so that a surplus third frame could still arrive before the exact
    // comparison.
    QTest::qWait(50);
    QCOMPARE(server.textFrames(0), (QStringList{R"({"event":"addChannel","channel":"ok_sub_spot_btc_usdt_deals"})",
                                                R"({"event":"addChannel","channel":"ok_sub_spot_btc_usdt_ticker"})"}));
    QCOMPARE(client.connectionState(), okex::ConnectionState::Active);

    QVERIFY(feedtest::deliver(server, client.feed(), dealsFrame({deal("10:00:01", "0.5"), deal("10:00:02", "0.25")})));
    QVERIFY(feedtest::deliver(server, client.feed(), tickerFrame()));
    // Both frames were delivered before this step, so a single flush interval brings out the deals
    // and the ticker together.
    clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(trades.size(), 2);
    QCOMPARE(trades.at(0).symbol, QStringLiteral("BTC_USDT"));
    QCOMPARE(trades.at(0).price, 8550.01);
    QCOMPARE(trades.at(1).time, china(10, 0, 2).toMSecsSinceEpoch());
    // Both deals fall into 10:00, so the second carries the sum so far: 0.5 + 0.25 = 0.75.
    QCOMPARE(trades.at(1).minuteVolume, 0.75);
    QCOMPARE(tickers.size(), 1);
    QCOMPARE(tickers.at(0).symbol, QStringLiteral("BTC_USDT"));
    QCOMPARE(tickers.at(0).last, 8550.01);
    QCOMPARE(tickers.at(0).time, qint64(1516010400123));

    // Keep-alive every 30 s while subscribed.
    clock.advanceSeconds(30);
    // The timer runs on the driven clock, but the ping still crosses a real socket and has to be
    // waited for.
    QVERIFY(feedtest::waitTextFrames(server, 0, 3));
    QCOMPARE(server.textFrames(0).at(2), QStringLiteral(R"({"event":"ping"})"));
}

void tst_OkexClient::unsubscribeForgetsTheChannel()
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    OkexQt client;
    client.setWebSocketUrl(server.url("/websocket"));
    int tickers = 0;
    connect(&client, &OkexQt::tickerEvent, [&] { ++tickers; });

    // Gone again before the socket connected: nothing is ever sent for it.
    client.subscribeTicker("LTC_USDT");
    // The only addChannel frame expected below is the one for BTC_USDT. The LTC ticker sent later
    // also checks that the channel was forgotten and not just left unsent.
    client.unsubscribeTicker("LTC_USDT");
    client.subscribeTicker("BTC_USDT");
    QVERIFY(feedtest::waitConnected(server, client.feed(), 0));
    QVERIFY(feedtest::waitTextFrames(server, 0, 1));
    QTest::qWait(50);
    QCOMPARE(server.textFrames(0), QStringList{R"({"event":"addChannel","channel":"ok_sub_spot_btc_usdt_ticker"})"});
    QVERIFY(feedtest::deliver(server, client.feed(), tickerFrame("ok_sub_spot_ltc_usdt_ticker")));

    client.unsubscribeTicker("BTC_USDT");
    QVERIFY(feedtest::waitTextFrames(server, 0, 2));
    QCOMPARE(server.textFrames(0).at(1), QStringLiteral(R"({"event":"removeChannel","channel":"ok_sub_spot_btc_usdt_ticker"})"));
    // A ticker that was already on its way is ignored.
    QVERIFY(feedtest::deliver(server, client.feed(), tickerFrame()));
    // Accepted tickers would come out with this flush. Without it a count of zero would prove
    // nothing about the two frames delivered above.
    clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(tickers, 0);
}

// A deal has a time of day but no date. The rows pin the choice of date: in the Chinese morning a
// stamp with an hour above 12 belongs to the day before, otherwise today's date is used even if
// that puts the deal ahead of the clock. So 13:00:00 seen at 11:59:59 is yesterday's, while
// 23:59:59 seen at 15:00 is today's.
void tst_OkexClient::dealDates_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QDateTime>("expected");

    const QDate today(2018, 1, 15);
    const QDate yesterday = today.addDays(-1);
    QTest::newRow("late deal just after midnight") << china(0, 0, 3) << "23:59:58" << china(23, 59, 58, yesterday);
    QTest::newRow("hour 12 is not above 12") << china(11, 0, 0) << "12:30:00" << china(12, 30, 0);
    QTest::newRow("13 o'clock in the morning") << china(11, 59, 59) << "13:00:00" << china(13, 0, 0, yesterday);
    QTest::newRow("afternoon") << china(15, 0, 0) << "14:59:59" << china(14, 59, 59);
    QTest::newRow("morning") << china(9, 30, 0) << "09:29:58" << china(9, 29, 58);
    QTest::newRow("last second of the day") << china(15, 0, 0) << "23:59:59" << china(23, 59, 59);
    // From here on the expected date is invalid, which means that the deal is dropped. A stamp
    // needs two digits for each part, hours up to 23, minutes up to 59 and nothing after the
    // seconds.
    QTest::newRow("no time") << china(9, 30, 0) << "9:29" << QDateTime();
    QTest::newRow("hour 24") << china(9, 30, 0) << "24:00:00" << QDateTime();
    QTest::newRow("minute 60") << china(9, 30, 0) << "10:60:00" << QDateTime();
    QTest::newRow("not digits") << china(9, 30, 0) << "1a:00:00" << QDateTime();
    QTest::newRow("with milliseconds") << china(9, 30, 0) << "09:29:58.5" << QDateTime();
}

void tst_OkexClient::dealDates()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, stamp);
    QFETCH(QDateTime, expected);

    // The clock gets UTC, so the worker has to work out the Chinese hour and date itself. For
    // 00:00:03 in China the UTC date is still the day before.
    WorkerHarness h(now.toUTC());
    h.parse(dealsFrame({deal(stamp, "1")}));
    if (!expected.isValid()) {
        QVERIFY(h.trades.isEmpty());
        return;
    }
    QCOMPARE(h.trades.size(), 1);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(h.trades.at(0).time, Qt::UTC), expected.toUTC());
}

void tst_OkexClient::minuteVolumes()
{
    WorkerHarness h(china(10, 5, 0).toUTC());
    // Traced deal by deal: 0.5 opens minute 10:01, 0.25 makes it 0.75, the first deal of 10:02
    // starts again at 2, and the late 10:01:59 raises that to 3. The last amount, 1e400, is beyond
    // the range of a double.
    h.parse(dealsFrame({deal("10:01:10", "0.5"), deal("10:01:50", "0.25"), deal("10:02:00", "2"),
                        deal("10:01:59", "1"), deal("10:02:01", "1e400")}));
    QList<double> volumes;
    for (const okex::TradeEvent &trade : qAsConst(h.trades))
        volumes << trade.minuteVolume;
    // A late deal of the earlier minute adds to the newer one; a deal whose amount is no
    // finite number is no deal.
    QCOMPARE(volumes, (QList<double>{0.5, 0.75, 2, 3}));
}

void tst_OkexClient::framesWithoutRecords_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("pong") << QByteArray(R"({"event":"pong"})");
    QTest::newRow("addChannel confirmation")
        << QByteArray(R"([{"binary":0,"channel":"addChannel","data":{"result":true,"channel":"ok_sub_spot_btc_usdt_deals"}}])");
    // The deal itself is well formed; it is dropped because its channel is not in the harness map.
    QTest::newRow("unknown channel") << dealsFrame({deal("10:00:00", "1")}, "ok_sub_spot_eth_usdt_deals");
    QTest::newRow("ticker without data") << QByteArray(R"([{"channel":"ok_sub_spot_btc_usdt_ticker"}])");
    QTest::newRow("deals without data") << QByteArray(R"([{"channel":"ok_sub_spot_btc_usdt_deals"}])");
    // Two ways to lack a price, an empty string and null. Neither may become a deal at price 0.
    QTest::newRow("deal without a price") << dealsFrame({R"(["1","","1","10:00:00","bid"])", R"(["2",null,"1","10:00:00","bid"])"});
    QTest::newRow("deal not a list") << QByteArray(R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":[{"price":1}]}])");
    QTest::newRow("not JSON") << QByteArray("[{\"channel\":");
    // Valid as a JSON value, but neither an object nor a list of messages.
    QTest::newRow("number") << QByteArray("42");
}

void tst_OkexClient::framesWithoutRecords()
{
    QFETCH(QByteArray, frame);
    WorkerHarness h;
    h.parse(frame);
    QVERIFY(h.trades.isEmpty());
    QVERIFY(h.tickers.isEmpty());
    // Still traffic.
    h.clock.advance(cxfeed::family::HeartbeatIntervalMs);
    // The clock has now moved by one flush interval in parse() and one heartbeat interval here,
    // and exactly one heartbeat is due, even after a frame that could not be parsed.
    QCOMPARE(h.heartbeats, 1);
}

void tst_OkexClient::tickerRecords_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("bid"); // NaN: none
    QTest::addColumn<double>("change");
    QTest::addColumn<qint64>("time");

    const double none = qQNaN();
    // OKEx writes the same field as text in one message and as a number in the next.
    QTest::newRow("text") << R"({"buy":"8549.9","sell":"8550.01","last":"8550.01","change":"-12.3","timestamp":"1516010400123"})"
                          << true << 8549.9 << -12.3 << qint64(1516010400123);
    QTest::newRow("numbers") << R"({"buy":8549.9,"sell":8550.01,"last":8550.01,"change":-12.3,"timestamp":1516010400123})"
                             << true << 8549.9 << -12.3 << qint64(1516010400123);
    // A timestamp that is not positive is reported as 0, and the missing change as NaN. The ticker
    // is still kept because it has a price.
    QTest::newRow("no time: a quote only") << R"({"buy":"8549.9","last":"8550.01","timestamp":-5})" << true << 8549.9
                                          << none << qint64(0);
    // Neither "n/a" nor null is a price and there is no last, so a valid change and timestamp do
    // not save the record. The test stops after the count, so the other expected values of this
    // row are not read.
    QTest::newRow("no price: dropped") << R"({"buy":"n/a","sell":null,"change":"1","timestamp":1516010400123})"
                                       << false << none << none << qint64(0);
}

void tst_OkexClient::tickerRecords()
{
    QFETCH(QString, data);
    QFETCH(bool, kept);
    QFETCH(double, bid);
    QFETCH(double, change);
    QFETCH(qint64, time);

    WorkerHarness h;
    // The data goes in without quotes, because each row supplies a complete JSON object.
    h.parse(QStringLiteral(R"([{"channel":"%1","data":%2}])").arg(kTickerChannel, data).toUtf8());
    QCOMPARE(h.tickers.size(), kept ? 1 : 0);
    if (!kept)
        return;
    const okex::TickerEvent &ticker = h.tickers.at(0);
    QCOMPARE(ticker.symbol, QStringLiteral("BTC_USDT"));
    // NaN is not equal to itself, so fields that may be absent are compared through sameOrNone().
    QVERIFY(feedtest::sameOrNone(ticker.bid, bid));
    QVERIFY(feedtest::sameOrNone(ticker.change, change));
    QCOMPARE(ticker.time, time);
}

// A size of zero or less and an invalid start are left out of the query. A valid start is sent in
// milliseconds: 10:00 UTC on 2018-01-15 gives 1516010400000.
void tst_OkexClient::klineRequest_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QString>("query");

    QTest::newRow("symbol and type only") << 0 << QDateTime() << "symbol=btc_usdt&type=1min";
    QTest::newRow("negative size") << -3 << QDateTime() << "symbol=btc_usdt&type=1min";
    QTest::newRow("everything") << 200 << QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC)
                                << "symbol=btc_usdt&type=1min&size=200&since=1516010400000";
}

void tst_OkexClient::klineRequest()
{
    QFETCH(int, size);
    QFETCH(QDateTime, since);
    QFETCH(QString, query);

    LoopbackHttpServer http;
    http.setRoute("/api/v1/kline.do", LoopbackHttpServer::Response::json("[]"));
    OkexQt client;
    // The base address ends in a slash here, and the path the server records must still start with
    // a single one.
    client.setRestBaseUrl(http.url("/").toString());
    // The fields are symbol, type, since and size; the query puts size before since.
    const auto request = client.createKlineRequest({"btc_usdt", "1min", since, size});
    QVERIFY(request);
    // The query is checked on the request and again as the server received it, so a change made
    // while sending would show too.
    QCOMPARE(request->url().query(QUrl::FullyEncoded), query);
    // The test owns the reply. It is declared after the client and is therefore deleted before it.
    std::unique_ptr<QNetworkReply> reply(client.get(*request));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(http.lastRequest().path, QStringLiteral("/api/v1/kline.do"));
    QCOMPARE(http.lastRequest().query.toString(QUrl::FullyEncoded), query);
}

void tst_OkexClient::klineRows_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("klines");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<bool>("error");

    QTest::newRow("strings") << QByteArray(R"([[1516010400000,"9600.5","9650","9590","9633.5","3.125"]])") << 1 << 0 << false;
    QTest::newRow("numbers") << QByteArray(R"([[1516010400000,9600.5,9650,9590,9633.5,3.125]])") << 1 << 0 << false;
    // A bad row is counted and skipped without losing the good one. The second row has text that
    // is no number for its open, and the third has three fields instead of six: one candle, two
    // dropped.
    QTest::newRow("mixed and a bad row")
        << QByteArray(R"([[1516010400000,9600.5,"9650",9590,"9633.5",3.125],[1516010460000,"x",1,1,1,1],[1,2,3]])") << 1
        << 2 << false;
    QTest::newRow("error object") << QByteArray(R"({"error_code":1003})") << 0 << 0 << true;
    QTest::newRow("not JSON") << QByteArray("[[1516010400000,") << 0 << 0 << true;
    // The body is over 5000 bytes long, to check that the error text is cut to a limit.
    QTest::newRow("long error page") << QByteArray(R"({"error":")" + QByteArray(5000, 'x') + R"("})") << 0 << 0 << true;
}

void tst_OkexClient::klineRows()
{
    QFETCH(QByteArray, body);
    QFETCH(int, klines);
    QFETCH(int, dropped);
    QFETCH(bool, error);

    const okex::KlineDecodeResult result = okex::decodeKlines(body);
    QCOMPARE(result.klines.size(), klines);
    QCOMPARE(result.droppedRows, dropped);
    // An error is reported only when the body as a whole is unusable; dropped rows alone leave the
    // text empty.
    QCOMPARE(!result.error.isEmpty(), error);
    QVERIFY(result.error.size() <= 512);
    if (klines == 0)
        return;
    // Strings and numbers give the same candle.
    const okex::Kline &k = result.klines.first();
    // The rows that get this far all start with the same candle, in the order time, open, high,
    // low, close, volume. A swapped column would show because the six values differ.
    QCOMPARE(k.time, Q_INT64_C(1516010400000));
    QCOMPARE(k.open, 9600.5);
    QCOMPARE(k.high, 9650.0);
    QCOMPARE(k.low, 9590.0);
    QCOMPARE(k.close, 9633.5);
    QCOMPARE(k.volume, 3.125);
}

QTEST_GUILESS_MAIN(tst_OkexClient)
#include "tst_okexclient.moc"
