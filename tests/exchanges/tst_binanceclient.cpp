/*
 * Checks the Binance trade client at three levels: its pure helpers, the message worker on its
 * own, and the whole client against a loopback server. Worker tests queue JSON text, advance a
 * driven clock so that batches and heartbeats come out, and read what the signals collected.
 * Socket tests mix two kinds of time: network traffic runs in real time and is waited for, while
 * flushes, heartbeats and watchdog ticks follow the driven clock. A frame therefore has to reach
 * the worker before the clock is advanced, or the interval passes without it.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include "exchanges/clients/binance/binancemarketdatafeed.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/binance/binancetradeswebsocket.h"
#include "exchanges/clients/binance/binancetradeswebsocketworker.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"
#include "support/workersync.h"

using bncq::BinanceTradesWebSocketWorker;

namespace {

constexpr qint64 kTenOClock = 1516010400000; // 2018-01-15 10:00:00 UTC

// T is set 3 ms before E so that a reader taking the wrong field shows up: with E at 10:00:40.000,
// T is 10:00:39.997. Millisecond times survive the conversion to double unchanged, since they lie
// far below 2^53.
QString aggTrade(qint64 eventTimeMs, const char *quantity, const char *symbol = "BTCUSDT")
{
    const QJsonObject message{{"e", "aggTrade"}, {"E", double(eventTimeMs)}, {"s", symbol}, {"a", 26129},
                              {"p", "0.01633102"}, {"q", quantity}, {"f", 27781}, {"l", 27781},
                              {"T", double(eventTimeMs - 3)}, {"m", true}, {"M", true}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Holds a worker without a socket: frames go straight into its queue and the signals fill the
// lists. The lambdas capture this, so the rig has to stay where it was built.
struct WorkerRig
{
    // Declared ahead of the worker, so it is built first and destroyed after it; the worker's
    // intervals run on this clock.
    DrivenClock clock;
    BinanceTradesWebSocketWorker worker;
    QList<bncq::TradeEvent> trades;
    int heartbeats = 0;

    WorkerRig()
    {
        // Connected before start(), so that nothing the worker emits once running is missed.
        QObject::connect(&worker, &BinanceTradesWebSocketWorker::tradeEvents,
                         [this](const QVector<bncq::TradeEvent> &batch) { trades += batch.toList(); });
        QObject::connect(&worker, &BinanceTradesWebSocketWorker::heartbeatEvent, [this] { ++heartbeats; });
        worker.start();
    }
};

} // namespace

class tst_BinanceClient : public QObject
{
    Q_OBJECT

private slots:
    void streamAddress_data();
    void streamAddress();
    void tradesCarryTheMinuteVolume();
    void framesThatAreNoTradeAreTrafficOnly_data();
    void framesThatAreNoTradeAreTrafficOnly();
    void aggregateState_data();
    void aggregateState();
    void oneStreamPerSymbolUnderTheSymbolAsGiven();
    void nothingReportedAfterUnsubscribe();
    void answeredPingsKeepAQuietSymbolActive();
};

void tst_BinanceClient::streamAddress_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper case") << "BTCUSDT" << "wss://stream.binance.com:9443/ws/btcusdt@aggTrade";
    QTest::newRow("lower case") << "ethbtc" << "wss://stream.binance.com:9443/ws/ethbtc@aggTrade";
    // One segment whatever it holds: no other stream and no query can be reached.
    QTest::newRow("hostile") << "X/Y?Z" << "wss://stream.binance.com:9443/ws/x%2Fy%3Fz@aggTrade";
}

void tst_BinanceClient::streamAddress()
{
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    // Compared fully encoded, so that an escaped slash or question mark in the symbol can be told
    // from a real separator.
    QCOMPARE(bncq::BinanceTradesWebSocket::streamUrl(QUrl(QString::fromLatin1(cxfeed::policies::Binance.defaultAddress)), symbol)
                 .toString(QUrl::FullyEncoded),
             expected);
}

// Each trade carries the volume of its minute up to and including itself: 0.5, then 0.5 + 0.25 =
// 0.75. The third, at 10:01:01, opens a new minute with 0.1. The fourth is stamped 10:00:59, yet
// the count does not go back: it is added to the open minute, giving 0.1 + 0.2 = 0.3.
void tst_BinanceClient::tradesCarryTheMinuteVolume()
{
    WorkerRig rig;
    rig.worker.enqueueTextMessage(aggTrade(kTenOClock + 10000, "0.5"));
    rig.worker.enqueueTextMessage(aggTrade(kTenOClock + 40000, "0.25"));
    rig.worker.enqueueTextMessage(aggTrade(kTenOClock + 61000, "0.1"));
    rig.worker.enqueueTextMessage(aggTrade(kTenOClock + 59000, "0.2")); // late: into the newer minute
    // Trades are handed over in batches, so the results are read once a flush interval has passed.
    rig.clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(rig.trades.size(), 4);
    QCOMPARE(rig.trades.at(0).minuteVolume, 0.5);
    QCOMPARE(rig.trades.at(1).minuteVolume, 0.75);
    QCOMPARE(rig.trades.at(2).minuteVolume, 0.1);
    // A relative comparison, because 0.1 + 0.2 in binary floating point is not exactly 0.3.
    QVERIFY(qFuzzyCompare(rig.trades.at(3).minuteVolume, 0.3));
    // The trade's time is E, the event time, not the slightly earlier T.
    QCOMPARE(rig.trades.at(1).time, kTenOClock + 40000);
    QCOMPARE(rig.trades.at(1).price, 0.01633102);
    QCOMPARE(rig.trades.at(1).amount, 0.25);
}

// Where a row spoils one field, the rest of the frame stays valid, so that the check on this field
// alone has to reject it.
void tst_BinanceClient::framesThatAreNoTradeAreTrafficOnly_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("subscription reply") << R"({"result":null,"id":1})";
    QTest::newRow("other event") << R"({"e":"trade","E":1516010400000,"q":"1","p":"1"})";
    QTest::newRow("not JSON") << R"({"e":"aggTrade","E":15160)";
    QTest::newRow("array") << "[1,2,3]";
    QTest::newRow("E a string") << R"({"e":"aggTrade","E":"1516010400000","q":"1","p":"1"})";
    QTest::newRow("q not finite") << R"({"e":"aggTrade","E":1516010400000,"q":"nan","p":"1"})";
    QTest::newRow("q negative") << R"({"e":"aggTrade","E":1516010400000,"q":"-1","p":"1"})";
    QTest::newRow("no price") << R"({"e":"aggTrade","E":1516010400000,"q":"1"})";
    QTest::newRow("price zero") << R"({"e":"aggTrade","E":1516010400000,"q":"1","p":"0"})";
    QTest::newRow("price negative") << R"({"e":"aggTrade","E":1516010400000,"q":"1","p":"-5"})";
    QTest::newRow("E out of range") << R"({"e":"aggTrade","E":1e300,"q":"1","p":"1"})";
    QTest::newRow("E negative") << R"({"e":"aggTrade","E":-1516010400000,"q":"1","p":"1"})";
    QTest::newRow("E zero") << R"({"e":"aggTrade","E":0,"q":"1","p":"1"})";
    // A double of this size still holds the half exactly, so the worker can see that the time is
    // not whole.
    QTest::newRow("E fractional") << R"({"e":"aggTrade","E":1516010400000.5,"q":"1","p":"1"})";
}

// A rejected frame still proves that the connection is alive, hence one heartbeat and no trade.
// The valid trade that follows falls into the same minute, 10:00, as the rows with a usable time:
// had a quantity of "1" been counted, its volume would be 1.5 instead of 0.5.
void tst_BinanceClient::framesThatAreNoTradeAreTrafficOnly()
{
    QFETCH(QString, frame);
    WorkerRig rig;
    rig.worker.enqueueTextMessage(frame);
    rig.clock.advance(cxfeed::family::HeartbeatIntervalMs);
    QVERIFY(rig.trades.isEmpty());
    QCOMPARE(rig.heartbeats, 1);
    // Nothing of it went into the minute volume.
    rig.worker.enqueueTextMessage(aggTrade(kTenOClock + 1000, "0.5"));
    rig.clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(rig.trades.size(), 1);
    QCOMPARE(rig.trades.at(0).minuteVolume, 0.5);
}

// The least settled stream decides the state of the whole client: a single one that is connecting
// or reconnecting hides the active ones, and Disconnecting outranks Reconnecting. Without streams
// the result is Disconnected.
void tst_BinanceClient::aggregateState_data()
{
    using S = bncq::ConnectionState;
    QTest::addColumn<QList<S>>("states");
    QTest::addColumn<S>("folded");
    QTest::newRow("none") << QList<S>{} << S::Disconnected;
    QTest::newRow("Active + Reconnecting") << QList<S>{S::Active, S::Reconnecting} << S::Reconnecting;
    QTest::newRow("Connecting + Active") << QList<S>{S::Active, S::Connecting} << S::Connecting;
    QTest::newRow("Disconnecting over Reconnecting") << QList<S>{S::Reconnecting, S::Disconnecting} << S::Disconnecting;
    QTest::newRow("all Active") << QList<S>{S::Active} << S::Active;
}

void tst_BinanceClient::aggregateState()
{
    QFETCH(QList<bncq::ConnectionState>, states);
    QFETCH(bncq::ConnectionState, folded);
    QCOMPARE(bncq::foldConnectionStates(states), folded);
}

// The symbol is lower-cased for the request path only; the signal and the record give it back as
// the caller wrote it. The second subscribeTrades() for the same symbol must open no further
// connection and must not double the trades.
void tst_BinanceClient::oneStreamPerSymbolUnderTheSymbolAsGiven()
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    bncq::BinanceQt client;
    client.setUrl(server.url(QStringLiteral("/")));
    QStringList symbols;
    connect(&client, &bncq::BinanceQt::lastTradeEvent,
            [&](const QString &symbol, const bncq::TradeEvent &trade) {
                symbols.append(symbol);
                // The record carries the stream's symbol as well.
                QCOMPARE(trade.symbol, symbol);
            });

    client.subscribeTrades(QStringLiteral("BTCUSDT"));
    client.subscribeTrades(QStringLiteral("BTCUSDT"));
    // Read before the event loop runs again, so the state has to change within subscribeTrades()
    // itself.
    QCOMPARE(client.connectionState(), bncq::Connecting);
    QTRY_COMPARE(client.connectionState(), bncq::Active);
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.connection(0).requestUrl.path(), QStringLiteral("/ws/btcusdt@aggTrade"));

    auto *socket = client.findChild<bncq::BinanceTradesWebSocket *>();
    QVERIFY(socket);
    // The spy has to exist before the server sends. Its count shows that the text arrived at the
    // socket; the worker sync after it covers the step from there to the worker, so that the flush
    // finds the trade.
    QSignalSpy received(socket->findChild<QWebSocket *>(), &QWebSocket::textMessageReceived);
    QVERIFY(server.sendText(aggTrade(kTenOClock, "1")));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(syncWorkerOf(socket));
    clock.advance(cxfeed::family::FlushIntervalMs);
    QCOMPARE(symbols, QStringList{"BTCUSDT"}); // once: one connection to the facade
    QVERIFY(server.frames().isEmpty());        // nothing is ever sent
}

// Unsubscribing ends the stream silently: the socket object goes away, the server sees a normal
// close, and not even a Disconnected is signalled for the symbol. The client's own state still
// falls back to Disconnected, as no stream is left.
void tst_BinanceClient::nothingReportedAfterUnsubscribe()
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    bncq::BinanceQt client;
    client.setUrl(server.url(QStringLiteral("/")));
    QList<QPair<QString, bncq::ConnectionState>> states;
    connect(&client, &bncq::BinanceQt::connectionStateChanged,
            [&](const QString &symbol, bncq::ConnectionState state) { states.append({symbol, state}); });
    client.subscribeTrades(QStringLiteral("BTCUSDT"));
    QTRY_COMPARE(client.connectionState(), bncq::Active);

    states.clear();
    // A QPointer turns null when the object is deleted, which makes the deletion something the
    // test can wait for.
    QPointer<bncq::BinanceTradesWebSocket> socket = client.findChild<bncq::BinanceTradesWebSocket *>();
    client.unsubscribeTrades(QStringLiteral("BTCUSDT"));
    QTRY_VERIFY(socket.isNull());
    QTRY_COMPARE(server.openConnectionCount(), 0);
    QCOMPARE(server.connection(0).closeCode, 1000);
    // Leaves five minutes on the driven clock in which a leftover reconnect timer would show
    // itself as a second connection.
    clock.advanceSeconds(300);
    QCOMPARE(server.connectionCount(), 1); // no reconnect
    QVERIFY(states.isEmpty());
    QCOMPARE(client.connectionState(), bncq::Disconnected);
}

// A symbol without trades must not look like a dead connection: pongs count as a sign of life, and
// when they stop the state changes although the socket is still connected.
void tst_BinanceClient::answeredPingsKeepAQuietSymbolActive()
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    bncq::BinanceTradesWebSocket socket(QStringLiteral("BTCUSDT"), nullptr, server.url(QStringLiteral("/")));
    socket.open();
    QTRY_COMPARE(socket.connectionState(), bncq::Active);
    QWebSocket *webSocket = socket.findChild<QWebSocket *>();
    QSignalSpy received(webSocket, &QWebSocket::textMessageReceived);
    QVERIFY(server.sendText(aggTrade(kTenOClock, "1")));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(syncWorkerOf(&socket));
    clock.advance(cxfeed::family::HeartbeatIntervalMs); // the watchdog starts

    // S = 12, P = 6: a ping after the 7th silent tick; its pong starts the count again.
    QSignalSpy pongs(webSocket, &QWebSocket::pong);
    // The expected count is an integer division: 0 pongs up to tick 6, 1 from tick 7, 5 from tick
    // 35 to tick 40. Each pong is awaited before the next advance; otherwise the clock would run
    // on while the answer is still on its way, and silence would build up.
    for (int tick = 1; tick <= 40; ++tick) {
        clock.advance(cxfeed::family::WatchdogIntervalMs);
        QTRY_COMPARE(pongs.count(), tick / 7);
    }
    QCOMPARE(socket.connectionState(), bncq::Active);

    // Unanswered, the silence reaches S: Reconnecting while the socket stays open.
    server.setSilent(true);
    // Ticks 36 to 40 were already silent, so these 13 take the count well past S.
    for (int tick = 1; tick <= 13; ++tick)
        clock.advance(cxfeed::family::WatchdogIntervalMs);
    QCOMPARE(socket.connectionState(), bncq::Reconnecting);
    QCOMPARE(webSocket->state(), QAbstractSocket::ConnectedState);
    server.setSilent(false);
}

// A QCoreApplication is enough here: sockets need an event loop but no display. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_BinanceClient)
#include "tst_binanceclient.moc"
