/*
 * Checks what the exchange feeds have in common, namely connection states, reconnects,
 * keep-alives, inflating of compressed frames and batching, under the policies of single
 * exchanges. Small subclasses of the shared bases record what they are asked to do. For the
 * connection tests a harness joins a feed to a loopback server: frames go from the server to the
 * feed's socket and on to a worker in a thread of its own, which has to be synced before results
 * are read. The worker tests call a worker directly on the test's thread. Timers run on a driven
 * clock, so their counts are exact, and real time passes only while sockets are awaited.
 */
#include <QAbstractEventDispatcher>
#include <QWebSocket>
#include <QtTest>

#include "exchanges/clients/common/parserworkerbase.h"
#include "exchanges/clients/common/tradetickerworker.h"
#include "exchanges/clients/common/websocketfeedbase.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"

using cxfeed::ConnectionState;
using cxfeed::ParserWorkerBase;
using StateChange = QPair<ConnectionState, ConnectionState>; // new, old

namespace {

// The least a member adds: it keeps the frames it was given.
class RecordingWorker : public ParserWorkerBase
{
public:
    explicit RecordingWorker(const cxfeed::FeedPolicy &policy) : ParserWorkerBase(policy) {}

    // Holds what reached the parser, so compressed frames appear here already inflated, and
    // dropped ones do not appear.
    QList<QByteArray> frames;
    // Counts the calls even when no frame came in between.
    int flushes = 0;

protected:
    void parseFrame(const QByteArray &utf8) override { frames.append(utf8); }
    void flushBatches() override { ++flushes; }
};

// A member with no protocol at all: what remains is the family's behaviour under a policy.
class TestFeed : public cxfeed::WebSocketFeedBase
{
public:
    explicit TestFeed(const cxfeed::FeedPolicy &policy) : WebSocketFeedBase(policy, nullptr, nullptr)
    {
        // The worker gets the same policy as the feed, so both halves behave as the same exchange.
        startWorkerThread(new RecordingWorker(policy));
    }

    using WebSocketFeedBase::closeExplicitly;

    // The answer to isSubscribed(), changed by the tests. With false, a shared socket that drops
    // ends in Disconnected and is not reopened.
    bool subscribed = true;
    int keepAlives = 0;
    // The announced changes in order, new state first.
    QList<StateChange> states;

    QWebSocket *webSocket() const { return findChild<QWebSocket *>(); }

    // Everything queued for the worker so far has run, and what it sent back is delivered.
    void syncWorker()
    {
        // The dispatcher object lives in the worker's thread, so an empty call queued to it runs
        // after what was posted there before, and the blocking connection holds the test until
        // then. Called from the worker's own thread it would deadlock.
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(findChild<QThread *>()), [] {},
                                  Qt::BlockingQueuedConnection);
        // Delivers the queued signals that the worker posted back to this thread, which would
        // otherwise wait for the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

protected:
    bool isSubscribed() const override { return subscribed; }
    void sendKeepAlive() override { ++keepAlives; }
    void announceConnectionState(ConnectionState newState, ConnectionState oldState) override
    {
        states.append({newState, oldState});
    }
};

namespace probe {
// Trades and tickers look alike but are separate types, since each has its own batch, signal and
// registered name.
struct TradeEvent
{
    int id = 0;
};
struct TickerEvent
{
    int id = 0;
};
} // namespace probe

// A trades-and-tickers member whose frames are "t<id>" or "k<id>".
class ProbeWorker : public cxfeed::TradeTickerWorker<ProbeWorker, probe::TradeEvent, probe::TickerEvent>
{
    Q_OBJECT

public:
    // The two strings must spell the types just as the signals below do, because queued
    // connections look types up by name.
    ProbeWorker() : TradeTickerWorker(cxfeed::policies::Gdax, nullptr, "probe::TradeEvent", "probe::TickerEvent") {}

    using TradeTickerWorker::flushBatches;

signals:
    // Nothing in ProbeWorker emits these two; the base does so when it flushes the batches that
    // parseFrame fills.
    void tradeEvents(QVector<probe::TradeEvent> trades);
    void tickerEvents(QVector<probe::TickerEvent> tickers);

protected:
    void parseFrame(const QByteArray &utf8) override
    {
        // "t2" becomes trade 2 and "k4" ticker 4. Whatever does not start with t counts as a
        // ticker, and an id that is no number becomes 0.
        const int id = utf8.mid(1).toInt();
        if (utf8.startsWith('t'))
            m_trades.append(probe::TradeEvent{id});
        else
            m_tickers.append(probe::TickerEvent{id});
    }
};

struct FeedHarness
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    TestFeed feed;

    // Only sets the address. The test calls open() itself, after any change to subscribed.
    explicit FeedHarness(const cxfeed::FeedPolicy &policy) : feed(policy) { feed.setUrl(server.url("/ws")); }

    bool waitActive(int connection)
    {
        // The state alone is not enough: just after a drop the feed may still say Active for the
        // old connection. Connection ids count from 0, so the first reconnect is 1.
        const bool ok = QTest::qWaitFor([&] { return server.currentConnectionId() == connection
                                                 && feed.state() == ConnectionState::Active; }, 5000);
        feed.syncWorker();
        return ok;
    }

    // One frame of traffic; the worker reports it at its next 5 s heartbeat, which starts
    // the watchdog.
    bool traffic()
    {
        // The spy must exist before the frame is sent. The sync afterwards makes sure the worker
        // has seen the frame before the test moves the clock to the next heartbeat.
        QSignalSpy received(feed.webSocket(), &QWebSocket::textMessageReceived);
        if (!server.sendText(QStringLiteral("{}")) || !QTest::qWaitFor([&] { return received.count() == 1; }, 5000))
            return false;
        feed.syncWorker();
        return true;
    }
};

} // namespace

class tst_FeedFamily : public QObject
{
    Q_OBJECT

private slots:
    void reconnectDelays();
    void compressedFrames_data();
    void compressedFrames();
    void workerWithoutHeartbeatTimer();
    void tradeTickerBatches();
    void socketPerSymbolReconnectsAtOnceAndClosesExplicitly();
    void firstRetryOpensTheSocketDirectly();
    void pongRestartsTheSilenceCount();
    void keepAlive_data();
    void keepAlive();
};

void tst_FeedFamily::reconnectDelays()
{
    QList<int> delays;
    // The first retry has no delay; from the second on it is 2 to the power of the retry, so 4, 8,
    // 16, 32, up to 64 at the sixth, where it stays.
    for (int retry = 1; retry <= 9; ++retry)
        delays << cxfeed::reconnectDelaySeconds(retry);
    QCOMPARE(delays, (QList<int>{0, 4, 8, 16, 32, 64, 64, 64, 64}));
    // A feed that retries for very long must stay at the cap, with no overflow in the power.
    QCOMPARE(cxfeed::reconnectDelaySeconds(std::numeric_limits<int>::max()), 64);
}

void tst_FeedFamily::compressedFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("parsed"); // empty: nothing reaches the parser
    QTest::addColumn<QString>("warning");   // what a dropped frame leaves in the log

    const QByteArray ping(R"({"ping":1516010410000})");
    const QByteArray gzipped = LoopbackWebSocketServer::gzipCompress(ping);
    const QString zlibFailure("^Exception during zlib decompression: \\(-?\\d+\\) .*");
    QTest::newRow("gzip") << gzipped << ping << QString();
    // A gzip stream ends in eight bytes of checksum and length. Cutting five leaves the compressed
    // data whole but the trailer short, and the frame must still be dropped.
    QTest::newRow("truncated") << gzipped.left(gzipped.size() - 5) << QByteArray() << zlibFailure;
    QTest::newRow("header only") << gzipped.left(10) << QByteArray() << zlibFailure;
    QTest::newRow("empty") << QByteArray() << QByteArray() << zlibFailure;
    QTest::newRow("plain text") << ping << QByteArray() << "^Exception during zlib decompression: \\(-3\\) incorrect header check$";
    QByteArray corrupted = gzipped;
    // Byte 12 lies behind the ten-byte header. XOR with a value other than zero changes the byte
    // whatever it was.
    corrupted[12] = char(corrupted.at(12) ^ 0x5a);
    QTest::newRow("corrupted") << corrupted << QByteArray() << zlibFailure;
    // Inflates far beyond what any frame may carry.
    QTest::newRow("bomb") << LoopbackWebSocketServer::gzipCompress(QByteArray(cxfeed::family::MaxInflatedFrameBytes + 1, ' '))
                          << QByteArray() << "^Dropped a compressed frame that inflates beyond 16777216 bytes\\.$";
}

void tst_FeedFamily::compressedFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, parsed);
    QFETCH(QString, warning);

    DrivenClock clock;
    RecordingWorker worker(cxfeed::policies::Huobi);
    QSignalSpy heartbeats(&worker, &ParserWorkerBase::heartbeatEvent);
    worker.start();
    // Set before the frame goes in. Qt Test also fails the row if the announced warning does not
    // come, so this checks the log as well as silencing it.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    worker.enqueueBinaryMessage(frame);
    QCOMPARE(worker.frames, parsed.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{parsed});
    // Only a frame that inflated is traffic: garbage must not keep a dead stream alive.
    clock.advance(cxfeed::family::HeartbeatIntervalMs);
    QCOMPARE(heartbeats.count(), parsed.isEmpty() ? 0 : 1);
    // The flush timer runs whether or not a frame got through: 5 s of 250 ms intervals make 20
    // flushes.
    QCOMPARE(worker.flushes, cxfeed::family::HeartbeatIntervalMs / cxfeed::family::FlushIntervalMs);
}

void tst_FeedFamily::workerWithoutHeartbeatTimer()
{
    // A member whose exchange sends its own heartbeats reports traffic from those.
    DrivenClock clock;
    RecordingWorker worker(cxfeed::policies::Gemini);
    QSignalSpy heartbeats(&worker, &ParserWorkerBase::heartbeatEvent);
    worker.start();
    QCOMPARE(clock.activeTimerCount(), 1); // the flush timer only
    worker.enqueueTextMessage(QStringLiteral("{}"));
    // Twelve times the usual 5 s heartbeat interval, so a timer that did run would have shown
    // itself.
    clock.advance(60000);
    QCOMPARE(heartbeats.count(), 0);
    QCOMPARE(worker.frames, QList<QByteArray>{"{}"});
}

void tst_FeedFamily::socketPerSymbolReconnectsAtOnceAndClosesExplicitly()
{
    FeedHarness h(cxfeed::policies::Binance);
    h.feed.subscribed = false; // asked of shared sockets only
    h.feed.open();
    QCOMPARE(h.feed.state(), ConnectionState::Connecting);
    QVERIFY(h.waitActive(0));

    // Dropped 1 s after the connect: reopened at once (the clock does not move), with no
    // distance to the last connect.
    h.clock.advanceSeconds(1);
    h.feed.states.clear();
    QVERIFY(h.server.abortConnection(0));
    QVERIFY(h.waitActive(1));
    QCOMPARE(h.feed.states, (QList<StateChange>{{ConnectionState::Reconnecting, ConnectionState::Active},
                                                {ConnectionState::Active, ConnectionState::Reconnecting}}));

    h.feed.states.clear();
    h.feed.closeExplicitly();
    QTRY_COMPARE(h.feed.state(), ConnectionState::Disconnected);
    QCOMPARE(h.feed.states, (QList<StateChange>{{ConnectionState::Disconnecting, ConnectionState::Active},
                                                {ConnectionState::Disconnected, ConnectionState::Disconnecting}}));
    // Far longer than the longest retry delay of 64 s, so a reconnect still pending would have
    // opened a third connection.
    h.clock.advanceSeconds(300);
    QCOMPARE(h.server.connectionCount(), 2);
    QCOMPARE(h.feed.webSocket()->state(), QAbstractSocket::UnconnectedState);

    // Closing what is not open ends at once.
    h.feed.closeExplicitly();
    QCOMPARE(h.feed.state(), ConnectionState::Disconnected);
}

void tst_FeedFamily::firstRetryOpensTheSocketDirectly()
{
    FeedHarness h(cxfeed::policies::Bitfinex);
    h.feed.open();
    QCOMPARE(h.feed.state(), ConnectionState::Disconnected); // never Connecting
    QVERIFY(h.waitActive(0));
    QCOMPARE(h.feed.states, (QList<StateChange>{{ConnectionState::Active, ConnectionState::Disconnected}}));

    QVERIFY(h.server.abortConnection(0));
    QVERIFY(h.waitActive(1));
    // The list was not cleared, so it also shows that the first open went straight from
    // Disconnected to Active, while the drop does pass through Reconnecting.
    QCOMPARE(h.feed.states, (QList<StateChange>{{ConnectionState::Active, ConnectionState::Disconnected},
                                                {ConnectionState::Reconnecting, ConnectionState::Active},
                                                {ConnectionState::Active, ConnectionState::Reconnecting}}));
}

void tst_FeedFamily::pongRestartsTheSilenceCount()
{
    // P = 6 below S = 12: an answered ping every 7 ticks keeps the silent feed Active.
    FeedHarness h(cxfeed::policies::Binance);
    h.feed.open();
    QVERIFY(h.waitActive(0));
    QVERIFY(h.traffic());
    h.clock.advance(cxfeed::family::HeartbeatIntervalMs);
    QSignalSpy pongs(h.feed.webSocket(), &QWebSocket::pong);
    for (int tick = 1; tick <= 30; ++tick) {
        h.clock.advance(cxfeed::family::WatchdogIntervalMs);
        // Integer division gives the expected pongs: 0 up to tick 6, 1 from tick 7, 4 at tick 30.
        // Waiting at each tick lets the pong arrive before the clock moves on; otherwise the
        // silence would go on counting.
        QTRY_COMPARE(pongs.count(), tick / 7);
    }
    QCOMPARE(h.feed.state(), ConnectionState::Active);
}

void tst_FeedFamily::keepAlive_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("subscribed");
    QTest::addColumn<int>("after30s");
    QTest::addColumn<int>("after60s");
    // One keep-alive for each 30 s.
    QTest::newRow("OKEX subscribed") << "OKEX" << true << 1 << 2;
    QTest::newRow("OKEX nothing subscribed") << "OKEX" << false << 0 << 0;
    // Only once the silence count is above 6 (the watchdog runs from 5 s: 5 ticks at 30 s, 11 at 60 s).
    QTest::newRow("POLONIEX silent") << "POLONIEX" << true << 0 << 1;
    QTest::newRow("GDAX") << "GDAX" << true << 0 << 0;
}

void tst_FeedFamily::keepAlive()
{
    QFETCH(QString, member);
    QFETCH(bool, subscribed);
    QFETCH(int, after30s);
    QFETCH(int, after60s);

    // Any member other than OKEX and POLONIEX gets the Gdax policy, so a new row for another
    // exchange needs a case here.
    const cxfeed::FeedPolicy &policy = member == QLatin1String("OKEX") ? cxfeed::policies::Okex
        : member == QLatin1String("POLONIEX")                         ? cxfeed::policies::Poloniex
                                                                       : cxfeed::policies::Gdax;
    FeedHarness h(policy);
    h.feed.subscribed = subscribed;
    h.feed.open();
    QVERIFY(h.waitActive(0));
    QVERIFY(h.traffic());
    h.clock.advanceSeconds(30);
    QCOMPARE(h.feed.keepAlives, after30s);
    h.clock.advanceSeconds(30);
    QCOMPARE(h.feed.keepAlives, after60s);

    // Stopped by the close.
    h.feed.subscribed = false;
    // With nothing subscribed the dropped socket is not reopened, so the feed ends in Disconnected
    // and the count must then hold for 120 s.
    QVERIFY(h.server.abortConnection(0));
    QTRY_COMPARE(h.feed.state(), ConnectionState::Disconnected);
    h.clock.advanceSeconds(120);
    QCOMPARE(h.feed.keepAlives, after60s);
}

void tst_FeedFamily::tradeTickerBatches()
{
    ProbeWorker worker;
    // Queued connections across the worker thread find the batch types by these names.
    for (const char *name : {"probe::TradeEvent", "probe::TickerEvent", "QVector<probe::TradeEvent>", "QVector<probe::TickerEvent>"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);

    // One line per signal with its ids, so a single comparison checks the order of the signals as
    // well as their content.
    QStringList emitted;
    QObject::connect(&worker, &ProbeWorker::tradeEvents, [&](const QVector<probe::TradeEvent> &trades) {
        QStringList ids;
        for (const probe::TradeEvent &trade : trades)
            ids << QString::number(trade.id);
        emitted << "trades " + ids.join(',');
    });
    QObject::connect(&worker, &ProbeWorker::tickerEvents, [&](const QVector<probe::TickerEvent> &tickers) {
        QStringList ids;
        for (const probe::TickerEvent &ticker : tickers)
            ids << QString::number(ticker.id);
        emitted << "tickers " + ids.join(',');
    });

    // The kinds arrive mixed but leave as one batch each, trades first, in order of arrival within
    // the batch. The worker was not started, so only the calls below flush it.
    for (const char *frame : {"k1", "t2", "t3", "k4"})
        worker.enqueueTextMessage(QString::fromLatin1(frame));
    worker.flushBatches();
    QCOMPARE(emitted, (QStringList{"trades 2,3", "tickers 1,4"}));

    // A flush starts the batches afresh, and an empty one says nothing.
    worker.enqueueTextMessage(QStringLiteral("k5"));
    worker.flushBatches();
    worker.flushBatches();
    QCOMPARE(emitted, (QStringList{"trades 2,3", "tickers 1,4", "tickers 5"}));
}

QTEST_GUILESS_MAIN(tst_FeedFamily)
#include "tst_feedfamily.moc"
