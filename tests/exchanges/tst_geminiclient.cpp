/*
 * Checks how Gemini market-data text becomes a sorted book, trades, best bid/ask reports and
 * connection states. Most tests hand JSON frames straight to a worker on the test's own thread:
 * the book can be read right after a frame, while trades and best prices come out as signals once
 * the driven clock passes a flush interval. The last two tests use real sockets against a loopback
 * server, where frames arrive in real time but flushes and watchdog ticks still wait for the
 * driven clock. They therefore wait for a frame before advancing the clock, or advance it again on
 * every poll.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/clients/gemini/geminiqt.h"
#include "exchanges/clients/gemini/gemwebsocket.h"
#include "exchanges/clients/gemini/gemwebsocketworker.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"
#include "support/workersync.h"

using cxdata::marketdata::BidAskUpdate;
using gemq::GemWebSocketWorker;
using Level = GemWebSocketWorker::Level;
using Book = QVector<Level>;

// Data columns travel as QVariant, so the vector of levels has to be a metatype before addColumn
// and QFETCH can use it. The macro specializes a Qt template and must stay at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(Book)

namespace {

constexpr qint64 kTenOClock = 1516010400000; // 2018-01-15 10:00:00 UTC

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Prices and sizes go in as JSON strings, the form the worker reads; a number in their place is
// refused. A null side leaves the key out altogether, which is how a change without a side is
// made.
QJsonObject change(const char *side, const char *price, const char *remaining)
{
    QJsonObject event{{"type", "change"}, {"price", price}, {"remaining", remaining}};
    if (side)
        event.insert(QStringLiteral("side"), side);
    return event;
}

QJsonObject trade(const char *price, const char *amount)
{
    return QJsonObject{{"type", "trade"}, {"price", price}, {"amount", amount}};
}

QString update(qint64 timestampMs, const QJsonArray &events)
{
    // The cast to double loses nothing: millisecond times of this size are far below 2^53, up to
    // which a double holds each integer exactly.
    return compact(QJsonObject{{"type", "update"}, {"timestampms", double(timestampMs)}, {"events", events}});
}

// The worker on the test's thread: its flush timer runs on the driven clock.
struct WorkerRig
{
    // Declared before the worker, so that it is in place when the worker is built and is destroyed
    // after it.
    DrivenClock clock;
    GemWebSocketWorker worker;
    QList<gemq::TradeEvent> trades;
    QList<BidAskUpdate> quotes;
    QList<gemq::UpdateBatch> batches;

    // The slots are connected before start(), so no signal can be missed. Worker and test share a
    // thread, so the lists are filled by the time flush() returns and need no waiting.
    WorkerRig()
    {
        QObject::connect(&worker, &GemWebSocketWorker::updateBatch,
                         [this](const gemq::UpdateBatch &batch) { batches.append(batch); });
        // Trades arrive as a vector and are flattened here, so trades.size() counts trades and not
        // signals; batches keeps the grouping.
        QObject::connect(&worker, &GemWebSocketWorker::tradeEvents,
                         [this](const QVector<gemq::TradeEvent> &batch) { trades += batch.toList(); });
        QObject::connect(&worker, &GemWebSocketWorker::bidAskUpdate,
                         [this](const BidAskUpdate &quote) { quotes.append(quote); });
        worker.start();
    }

    // Book changes are visible through bids() and asks() when this returns, but signals wait for
    // flush().
    void feed(const QString &frame) { worker.enqueueTextMessage(frame); }
    // Moves the clock by exactly one flush interval, so each call gives the worker one chance to
    // report.
    void flush() { clock.advance(cxfeed::family::FlushIntervalMs); }
};

} // namespace

// Each test builds its own rig or client, so no book, volume or connection carries over from one
// data row to the next.
class tst_GeminiClient : public QObject
{
    Q_OBJECT

private slots:
    void streamAddress_data();
    void streamAddress();
    void bookChanges_data();
    void bookChanges();
    void bestBidAskReportedOnlyWhenItMoves();
    void tradesCarryTheMinuteVolume();
    void tradeAndChangeInOneUpdate();
    void badEventsGiveNothing_data();
    void badEventsGiveNothing();
    void foldedState_data();
    void foldedState();
    void oneSocketPerSymbolAndNothingAfterUnsubscribe();
    void onlyHeartbeatsAreTraffic();
};

void tst_GeminiClient::streamAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << "wss://api.gemini.com" << "BTCUSD"
                             << "wss://api.gemini.com/v1/marketdata/BTCUSD?heartbeat=true";
    // The base ends in a slash here and not in the row above, yet both give a single slash before
    // v1.
    QTest::newRow("case kept") << "wss://api.gemini.com/" << "ethusd"
                               << "wss://api.gemini.com/v1/marketdata/ethusd?heartbeat=true";
    // A symbol is one path segment: it cannot climb up, add segments or bring a query.
    QTest::newRow("slash and query") << "wss://api.gemini.com" << "../x?heartbeat=false#y"
                                     << "wss://api.gemini.com/v1/marketdata/..%2Fx%3Fheartbeat%3Dfalse%23y?heartbeat=true";
    // Percent-encoding leaves dots as they are, so ".." could not be made harmless the way the
    // slashes above are. The expected result is an empty URL instead of an address one level up.
    QTest::newRow("dot segment") << "wss://api.gemini.com" << ".." << "";
}

void tst_GeminiClient::streamAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    // FullyEncoded keeps %2F, %3F and %23 visible in the text; a decoded form could hide whether
    // the symbol stayed one segment.
    QCOMPARE(gemq::GemWebSocket::streamUrl(QUrl(base), symbol).toString(QUrl::FullyEncoded), expected);
}

// Expected levels are {price, size} pairs, best price first. A row that fills one side also
// expects the other to stay empty.
void tst_GeminiClient::bookChanges_data()
{
    QTest::addColumn<QJsonArray>("events");
    QTest::addColumn<Book>("bids");
    QTest::addColumn<Book>("asks");

    // Fed out of order on purpose: 100, 101, 100.5 must come back as 101, 100.5, 100.
    const QJsonArray threeBids{change("bid", "100", "1"), change("bid", "101", "2"), change("bid", "100.5", "3")};
    QTest::newRow("bids highest first") << threeBids << Book{{101, 2}, {100.5, 3}, {100, 1}} << Book{};
    QJsonArray removed = threeBids;
    removed.append(change("bid", "101", "0"));
    QTest::newRow("remaining 0 removes") << removed << Book{{100.5, 3}, {100, 1}} << Book{};
    QJsonArray resized = threeBids;
    // "100.50000000" has to find the level stored from "100.5", so levels match by numeric value
    // and not by text. The new size replaces the old 3 instead of adding to it, and its sign is
    // dropped: -7 gives 7.
    resized.append(change("bid", "100.50000000", "-7"));
    QTest::newRow("same level resized, size absolute") << resized << Book{{101, 2}, {100.5, 7}, {100, 1}} << Book{};
    // Removing 99 from a book that holds 100 alone must neither fail nor leave an empty level
    // behind.
    QTest::newRow("removing an absent level") << QJsonArray{change("bid", "100", "1"), change("bid", "99", "0")}
                                              << Book{{100, 1}} << Book{};
    QTest::newRow("asks lowest first") << QJsonArray{change("ask", "102", "1"), change("ask", "101.5", "2")}
                                       << Book{} << Book{{101.5, 2}, {102, 1}};
    // A change of no known side belongs to neither side.
    QTest::newRow("side missing or unknown changes nothing")
        << QJsonArray{change("ask", "102", "1"), change(nullptr, "101.5", "2"), change("offer", "103", "3"),
                      change("Bid", "104", "1")}
        << Book{} << Book{{102, 1}};
    // With the field gone the change counts as remaining 0, so 102 leaves the book and 103 stays.
    QJsonObject noRemaining = change("ask", "102", "1");
    noRemaining.remove(QStringLiteral("remaining"));
    QTest::newRow("missing remaining removes")
        << QJsonArray{change("ask", "102", "1"), change("ask", "103", "1"), noRemaining} << Book{} << Book{{103, 1}};
    // The last event would delete the bid at 100 if a numeric price were accepted, so the
    // surviving level shows that it was skipped. The empty and "nan" prices must not create a
    // level of size 5.
    QTest::newRow("unreadable price changes nothing")
        << QJsonArray{change("bid", "100", "1"), change("bid", "", "5"), change("bid", "nan", "5"),
                      QJsonObject{{"type", "change"}, {"side", "bid"}, {"price", 100}, {"remaining", "0"}}}
        << Book{{100, 1}} << Book{};
}

// No flush is needed: the book is read straight after the frame, on the same thread.
void tst_GeminiClient::bookChanges()
{
    QFETCH(QJsonArray, events);
    QFETCH(Book, bids);
    QFETCH(Book, asks);
    WorkerRig rig;
    rig.feed(update(kTenOClock, events));
    QCOMPARE(rig.worker.bids(), bids);
    QCOMPARE(rig.worker.asks(), asks);
}

// A report needs both sides filled and a best price that differs from the last one reported. The
// steps share one rig, so each depends on the book and the last report left by those before it.
void tst_GeminiClient::bestBidAskReportedOnlyWhenItMoves()
{
    WorkerRig rig;
    rig.feed(update(kTenOClock + 1000, {change("bid", "100", "1")}));
    rig.flush();
    QVERIFY(rig.quotes.isEmpty()); // one side only

    rig.feed(update(kTenOClock + 2000, {change("ask", "101", "1")}));
    // 102 lies behind the best ask of 101 and moves no best price, yet this update's time is the
    // one the report carries.
    rig.feed(update(kTenOClock + 3000, {change("ask", "102", "1")}));
    rig.flush();
    QCOMPARE(rig.quotes.size(), 1);
    QCOMPARE(rig.quotes.at(0).bid, 100.0);
    QCOMPARE(rig.quotes.at(0).ask, 101.0);
    QCOMPARE(rig.quotes.at(0).time, kTenOClock + 3000); // the last update before the report

    // Deeper levels move, the best prices do not.
    rig.feed(update(kTenOClock + 4000, {change("bid", "99", "4"), change("ask", "102", "0"), change("bid", "100", "9")}));
    // The bid at 100 was resized from 1 to 9 as well: a new size at the best price is not a move.
    rig.flush();
    QCOMPARE(rig.quotes.size(), 1);

    // Many changes between two flushes give one report.
    rig.feed(update(kTenOClock + 5000, {change("bid", "100.5", "1")}));
    // 100.5 was the best bid for a moment but is overtaken before the flush, so it is not reported
    // at all.
    rig.feed(update(kTenOClock + 6000, {change("bid", "100.75", "1")}));
    rig.flush();
    QCOMPARE(rig.quotes.size(), 2);
    QCOMPARE(rig.quotes.at(1).bid, 100.75);

    // The best ask goes: one side empty, nothing reported.
    rig.feed(update(kTenOClock + 7000, {change("ask", "101", "0")}));
    // 102 was removed earlier, so taking 101 away leaves no asks. The bid of 100.75 alone is not
    // enough for a report.
    rig.flush();
    QCOMPARE(rig.quotes.size(), 2);
}

// minuteVolume is the running sum of amounts within one clock minute, taken from the trade's own
// time. At 10:00:10 it is 0.5 and at 10:00:40 it is 0.5 + 0.25 = 0.75. The trade at 10:01:00
// starts again at 0.1 although it comes just 50 seconds after the first, so the minute is not
// counted from the first trade. Each trade keeps the sum as of its arrival, even when all three
// leave in one flush.
void tst_GeminiClient::tradesCarryTheMinuteVolume()
{
    WorkerRig rig;
    rig.feed(update(kTenOClock + 10000, {trade("100", "0.5")}));
    rig.feed(update(kTenOClock + 40000, {trade("100", "0.25")}));
    rig.feed(update(kTenOClock + 60000, {trade("100", "0.1")}));
    QVERIFY(rig.trades.isEmpty()); // until the flush
    rig.flush();
    QCOMPARE(rig.trades.size(), 3);
    QCOMPARE(rig.trades.at(0).minuteVolume, 0.5);
    QCOMPARE(rig.trades.at(1).minuteVolume, 0.75);
    QCOMPARE(rig.trades.at(2).minuteVolume, 0.1);
    QCOMPARE(rig.trades.at(1).time, kTenOClock + 40000);
    QCOMPARE(rig.trades.at(1).amount, 0.25);
    QCOMPARE(rig.trades.at(1).price, 100.0);
}

void tst_GeminiClient::tradeAndChangeInOneUpdate()
{
    WorkerRig rig;
    // This bid is stamped 10:00:00, while the expected report bears the file's 10:00:40.123, which
    // ties the report to the second update.
    rig.feed(update(kTenOClock, {change("bid", "13560.00", "2")}));
    // QFINDTESTDATA looks the file up by its path relative to the test, and the open check makes a
    // missing file fail here rather than as a wrong count further down.
    QFile file(QFINDTESTDATA("data/gemini/update-trade-and-change.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    rig.feed(QString::fromUtf8(file.readAll()));
    rig.flush();
    QCOMPARE(rig.trades.size(), 1);
    QCOMPARE(rig.trades.at(0).price, 13560.01);
    // The cast is needed because QCOMPARE wants both sides of the same type, and a plain literal
    // of this size may be long instead of qint64.
    QCOMPARE(rig.trades.at(0).time, qint64(1516010440123));
    QCOMPARE(rig.quotes.size(), 1);
    QCOMPARE(rig.quotes.at(0).ask, 13560.02);
    QCOMPARE(rig.quotes.at(0).time, qint64(1516010440123));
    // The flush hands both over in one batch as well: the trade, then the bid/ask.
    QCOMPARE(rig.batches.size(), 1);
    QCOMPARE(rig.batches.at(0).trades.size(), 1);
    QCOMPARE(rig.batches.at(0).trades.at(0).price, 13560.01);
    QVERIFY(rig.batches.at(0).hasBidAsk);
    QCOMPARE(rig.batches.at(0).bidAsk.bid, rig.quotes.at(0).bid);
    QCOMPARE(rig.batches.at(0).bidAsk.ask, 13560.02);
    QCOMPARE(rig.batches.at(0).bidAsk.time, qint64(1516010440123));

    // A flush with nothing new sends no batch; one with trades alone a batch without bid/ask.
    rig.flush();
    QCOMPARE(rig.batches.size(), 1);
    // The book has not changed since the last report, so this batch has a trade and hasBidAsk
    // stays false.
    rig.feed(update(1516010441000, {trade("13560.5", "1")}));
    rig.flush();
    QCOMPARE(rig.batches.size(), 2);
    QCOMPARE(rig.batches.at(1).trades.size(), 1);
    QVERIFY(!rig.batches.at(1).hasBidAsk);
}

// Each row is a frame that must be dropped without a trade and without adding to the minute's
// volume.
void tst_GeminiClient::badEventsGiveNothing_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("not JSON") << "{\"type\":\"update\",";
    QTest::newRow("array") << "[1,2,3]";
    QTest::newRow("events not an array") << R"({"type":"update","timestampms":1516010400000,"events":{"type":"trade"}})";
    // The amount would be a fine 0.5 as a string; as a JSON number it is refused.
    QTest::newRow("amount a number") << update(kTenOClock, {QJsonObject{{"type", "trade"}, {"price", "1"}, {"amount", 0.5}}});
    QTest::newRow("amount not finite") << update(kTenOClock, {trade("100", "inf")});
    // Unlike the size of a book level, a negative amount does not lose its sign; the trade is
    // refused.
    QTest::newRow("amount negative") << update(kTenOClock, {trade("100", "-0.5")});
    QTest::newRow("no price") << update(kTenOClock, {QJsonObject{{"type", "trade"}, {"amount", "0.5"}}});
    QTest::newRow("price zero") << update(kTenOClock, {trade("0", "0.5")});
    QTest::newRow("price negative") << update(kTenOClock, {trade("-100", "0.5")});
    QTest::newRow("trade without a time")
        << compact({{"type", "update"}, {"events", QJsonArray{trade("100", "0.5")}}});
    QTest::newRow("trade at a negative time") << update(-kTenOClock, {trade("100", "0.5")});
    QTest::newRow("other type") << compact({{"type", "auction_open"}, {"events", QJsonArray{trade("1", "1")}}});
}

// The good trade falls in the same minute as the bad ones stamped 10:00:00. Had such an amount of
// 0.5 been added, minuteVolume would read 1.0 here, even if the bad trade itself was not sent.
void tst_GeminiClient::badEventsGiveNothing()
{
    QFETCH(QString, frame);
    WorkerRig rig;
    rig.feed(frame);
    // A good trade afterwards is counted from zero: nothing bad went into the volume.
    rig.feed(update(kTenOClock + 1000, {trade("100", "0.5")}));
    rig.flush();
    QCOMPARE(rig.trades.size(), 1);
    QCOMPARE(rig.trades.at(0).minuteVolume, 0.5);
}

// Several sockets are shown as one state, and the least connected one decides: Active results only
// when all are Active. With no sockets the result is Disconnected.
void tst_GeminiClient::foldedState_data()
{
    using S = gemq::ConnectionState;
    QTest::addColumn<QList<S>>("states");
    QTest::addColumn<S>("folded");
    QTest::newRow("none") << QList<S>{} << S::Disconnected;
    QTest::newRow("Active + Reconnecting") << QList<S>{S::Active, S::Reconnecting} << S::Reconnecting;
    QTest::newRow("Connecting + Active") << QList<S>{S::Connecting, S::Active} << S::Connecting;
    QTest::newRow("Disconnected wins") << QList<S>{S::Reconnecting, S::Disconnected, S::Disconnecting} << S::Disconnected;
    QTest::newRow("Disconnecting over Reconnecting") << QList<S>{S::Reconnecting, S::Disconnecting} << S::Disconnecting;
    QTest::newRow("all Active") << QList<S>{S::Active, S::Active} << S::Active;
}

void tst_GeminiClient::foldedState()
{
    QFETCH(QList<gemq::ConnectionState>, states);
    QFETCH(gemq::ConnectionState, folded);
    QCOMPARE(gemq::foldConnectionStates(states), folded);
}

void tst_GeminiClient::oneSocketPerSymbolAndNothingAfterUnsubscribe()
{
    // Declared before the server and the client, so it outlives both and the timers that run on
    // it.
    DrivenClock clock;
    LoopbackWebSocketServer server;
    gemq::GeminiQt client;
    client.setUrl(server.url(QStringLiteral("/")));
    QCOMPARE(client.connectionState(), gemq::Disconnected);

    QList<QPair<QString, gemq::ConnectionState>> states;
    QStringList trades;
    connect(&client, &gemq::GeminiQt::connectionStateChanged,
            [&](const QString &symbol, gemq::ConnectionState state) { states.append({symbol, state}); });
    connect(&client, &gemq::GeminiQt::lastTradeEvent,
            [&](const QString &symbol, const gemq::TradeEvent &trade) {
                trades.append(symbol);
                // The record carries the socket's symbol as well.
                QCOMPARE(trade.symbol, symbol);
            });

    client.subscribe(QStringLiteral("BTCUSD"));
    // The repeated call opens no second connection and adds no second Connecting to the list. The
    // client does not count subscriptions either: the single unsubscribe below is enough to close
    // this socket.
    client.subscribe(QStringLiteral("BTCUSD"));
    QCOMPARE(client.connectionState(), gemq::Connecting);
    QTRY_COMPARE(client.connectionState(), gemq::Active);
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.connection(0).requestUrl.path(), QStringLiteral("/v1/marketdata/BTCUSD"));
    QCOMPARE(server.connection(0).requestUrl.query(), QStringLiteral("heartbeat=true"));
    QCOMPARE(states, (QList<QPair<QString, gemq::ConnectionState>>{{"BTCUSD", gemq::Connecting},
                                                                   {"BTCUSD", gemq::Active}}));

    client.subscribe(QStringLiteral("ETHUSD"));
    QTRY_COMPARE(server.openConnectionCount(), 2);
    QTRY_COMPARE(client.connectionState(), gemq::Active);

    // A trade on the BTCUSD socket reaches the GUI thread under its symbol at the flush.
    QVERIFY(server.sendText(update(kTenOClock, {trade("100", "1")}), 0));
    // The comma expression is evaluated again on each poll, so every try advances the clock by one
    // flush interval. A single advance could pass before the frame has crossed the loopback, and
    // the trade would then wait for a flush that does not come.
    QTRY_COMPARE((clock.advance(cxfeed::family::FlushIntervalMs), trades), QStringList{"BTCUSD"});

    // Once unsubscribed, neither its queued trades nor its close are reported.
    states.clear();
    QVERIFY(server.sendText(update(kTenOClock + 1000, {trade("100", "1")}), 0));
    // Real time for the frame to reach the worker. The clock stands still meanwhile, so the trade
    // is queued but not yet sent when unsubscribe is called.
    QTest::qWait(50);
    client.unsubscribe(QStringLiteral("BTCUSD"));
    // This would flush the queued trade if the worker's output were still connected to the client.
    clock.advance(cxfeed::family::FlushIntervalMs);
    QTRY_COMPARE(server.openConnectionCount(), 1);
    // The server has seen the close by now; the extra wait gives a late state change or trade time
    // to show up before the lists are checked.
    QTest::qWait(50);
    QCOMPARE(trades, QStringList{"BTCUSD"});
    QVERIFY(states.isEmpty());
    QCOMPARE(client.connectionState(), gemq::Active); // ETHUSD alone
    // 1000 is the WebSocket code for a normal closure, so the socket ended with a close handshake
    // and was not just dropped.
    QCOMPARE(server.connection(0).closeCode, 1000);
}

void tst_GeminiClient::onlyHeartbeatsAreTraffic()
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    gemq::GemWebSocket socket(QStringLiteral("BTCUSD"), nullptr, server.url(QStringLiteral("/")));
    socket.open();
    QTRY_COMPARE(socket.connectionState(), gemq::Active);
    QWebSocket *webSocket = socket.findChild<QWebSocket *>();
    // Waits in two steps: until the QWebSocket has emitted the text, then until the worker has
    // dealt with it. Without the second, the clock could advance before the worker knew of the
    // frame. The spy is made before sending so that a quick arrival is not missed.
    auto deliver = [&](const QString &frame) {
        QSignalSpy received(webSocket, &QWebSocket::textMessageReceived);
        QVERIFY(server.sendText(frame));
        QTRY_COMPARE(received.count(), 1);
        QVERIFY(syncWorkerOf(&socket));
    };

    // The first heartbeat starts the watchdog; trades alone do not stop it counting.
    deliver(QStringLiteral(R"({"type":"heartbeat","socket_sequence":1})"));
    // A trade goes in before each watchdog interval. If trades counted as traffic, the state would
    // still be Active after the fourth.
    for (int tick = 1; tick <= 4; ++tick) {
        deliver(update(kTenOClock + tick * 5000, {trade("100", "1")}));
        clock.advance(cxfeed::family::WatchdogIntervalMs);
    }
    QCOMPARE(socket.connectionState(), gemq::Reconnecting);
    QCOMPARE(webSocket->state(), QAbstractSocket::ConnectedState); // still open
    // A late heartbeat restores Active on the same connection: the server has still seen one
    // connection in all.
    deliver(QStringLiteral(R"({"type":"heartbeat","socket_sequence":2})"));
    QCOMPARE(socket.connectionState(), gemq::Active);
    QCOMPARE(server.connectionCount(), 1);
}

QTEST_GUILESS_MAIN(tst_GeminiClient)
#include "tst_geminiclient.moc"
