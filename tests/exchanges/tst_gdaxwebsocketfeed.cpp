/*
 * Drives a WebSocketFeed through its life against a loopback server, on a clock that moves only
 * when a test advances it. Socket traffic still takes real time, so the tests wait on an event
 * loop for frames and state changes, then step the clock to fire the feed's timers. A test
 * typically connects, lets the server confirm a subscription, provokes silence, a drop or an odd
 * reply, and checks the states signalled and the frames the server received. What the feed
 * recorded is judged mostly from outside, by dropping the connection and reading what the next one
 * sends.
 */
#include <QAbstractEventDispatcher>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/clients/gdax/websocketfeed.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"

using gdax::WebSocketFeed;
using State = gdax::WebSocketFeed::ConnectionState;

namespace cxfeed {
// A failed comparison of states names both.
char *toString(const ConnectionState &state)
{
    // QtTest finds this overload through the namespace of the enum. The returned copy is on the
    // heap and QtTest frees it, so a plain pointer to the name must not be returned here.
    return QTest::toString(connectionStateName(state));
}
} // namespace cxfeed
using StateChange = QPair<State, State>; // new, old

namespace {

// One watchdog tick on the driven clock. The tests count silence in these: 4 silent ticks (20 s)
// bring the Reconnecting report, 25 (125 s) the first ping, and 30 more without an answer (150 s)
// the close.
constexpr int kTickMs = 5000;

// Aborts the whole run when the file can't be opened, so callers never have to check for an empty
// text.
QString fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/gdax/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    // Trimming drops the newline at the end of the file, so the frame sent is just the JSON text.
    return QString::fromUtf8(file.readAll().trimmed());
}

// QJsonObject keeps its keys sorted, so the text starts with "channels" even if "type" was given
// first. Use it to build frames for the feed to read, not to predict the exact text the feed
// sends.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString subscriptionsReply(const QJsonArray &channels)
{
    return compact(QJsonObject{{"type", "subscriptions"}, {"channels", channels}});
}

// Text that is not JSON, or is not an object, gives an empty object. A comparison with a filled
// object then fails by itself, with no separate parse check. Comparing parsed objects also leaves
// key order out of the test.
QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A GDAX feed on a driven clock, pointed at a loopback server.
struct Harness
{
    // Declared first, so that the clock is in place before the feed is made in the constructor
    // body and outlives it at the end. The server outlives the feed in the same way.
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<WebSocketFeed> feed;
    // Every state change in the order signalled. Tests clear it after setup when they only care
    // about what follows.
    QList<StateChange> states;
    QList<gdax::TickerEvent> tickers;
    int connectedSignals = 0;
    // The state read inside the connected() handler, which shows whether that signal comes before
    // or after the change to Active.
    State stateAtConnectedSignal = State::Disconnected;

    // The handlers capture this, so a harness has to stay where it was built. They are attached
    // before any subscribe, which is why the lists hold the very first change too.
    Harness()
    {
        feed = std::make_unique<WebSocketFeed>();
        feed->setUrl(server.url(QStringLiteral("/")));
        QObject::connect(feed.get(), &WebSocketFeed::connectionStateChanged,
                         [this](State newState, State oldState) { states.append({newState, oldState}); });
        QObject::connect(feed.get(), &WebSocketFeed::tickerEvent,
                         [this](const gdax::TickerEvent &ticker) { tickers.append(ticker); });
        QObject::connect(feed.get(), &WebSocketFeed::connected, [this] {
            ++connectedSignals;
            stateAtConnectedSignal = feed->connectionState();
        });
    }

    // Finds the socket among the feed's children, since the tests look below the feed's own
    // interface. The feed must still exist: after feed.reset() neither this nor socketState() may
    // be called.
    QWebSocket *socket() const { return feed->findChild<QWebSocket *>(); }
    QAbstractSocket::SocketState socketState() const { return socket()->state(); }

    // Waits until everything queued for the worker so far has run, and delivers what the
    // worker sent back.
    void syncWorker()
    {
        // The worker's thread object is looked up as a child of the feed. A failed check leaves
        // only this helper, and the calling test goes on with the failure recorded.
        QThread *thread = feed->findChild<QThread *>();
        QVERIFY(thread);
        // The empty call is queued behind whatever the worker's thread already has and blocks
        // until it has run, so the earlier work is done by then. The thread's event dispatcher
        // serves as the target because it lives in that thread.
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(thread), [] {}, Qt::BlockingQueuedConnection);
        // The worker's answers are queued calls to this thread. Delivering them here lets the
        // caller check the result on the next line without spinning the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // Sends one frame to the feed and waits until the worker has parsed it and the feed has
    // seen the result. The clock does not move.
    bool deliver(const QString &frame)
    {
        // The spy is set up before the send, so the frame can't slip past it. It sees the frame
        // reach the socket in this thread; the parsing comes later in the worker, hence the sync
        // at the end.
        QSignalSpy received(socket(), &QWebSocket::textMessageReceived);
        if (!server.sendText(frame))
            return false;
        if (!QTest::qWaitFor([&] { return received.count() == 1; }, 5000))
            return false;
        syncWorker();
        return true;
    }

    // Waits for the feed to be Active on a new server connection with the worker's timers
    // armed; returns the connection id.
    int waitConnected(int connection)
    {
        // The server can see the connection before the client side has finished its handshake, so
        // both ends are checked. The 5 s limit is real time, and the -1 on timeout shows up in the
        // caller's comparison with the expected id.
        if (!QTest::qWaitFor([&] { return server.currentConnectionId() == connection
                                          && feed->connectionState() == State::Active; }, 5000))
            return -1;
        syncWorker(); // the worker's flush and heartbeat timers run from here
        return connection;
    }

    // Returns as soon as at least count frames are there. A test that must rule out extra frames
    // compares the list or its size afterwards.
    bool waitFrames(int connection, int count)
    {
        return QTest::qWaitFor([&] { return server.textFrames(connection).size() >= count; }, 5000);
    }

    // Connects with one confirmed subscription: the connect happens at the clock's "now".
    void connectSubscribed()
    {
        // Needs a harness that has not connected yet, since the subscribe opens connection 0. The
        // confirmation matters as much as the connect: without it a drop ends in Disconnected and
        // nothing is reopened.
        feed->subscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
        QCOMPARE(waitConnected(0), 0);
        QVERIFY(waitFrames(0, 1));
        QVERIFY(deliver(fixture(QStringLiteral("subscriptions.json"))));
    }

    // The worker's first traffic report (5 s after the connect) starts the watchdog; from
    // then on each further 5 s is one silent tick.
    void startWatchdog() { clock.advance(kTickMs); }
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            clock.advance(kTickMs);
    }

    // Advances second by second until the socket starts an open; returns the seconds waited.
    int secondsUntilOpen(int limit = 200)
    {
        // The first pass only runs what is already due, so a reopen without delay counts as 0
        // seconds. The socket must be unconnected on entry, or the result is 0 whatever the feed
        // has planned. The default limit lies well above the longest expected delay of 64 s.
        for (int seconds = 0; seconds <= limit; ++seconds) {
            if (seconds == 0)
                clock.runDue();
            else
                clock.advance(1000);
            if (socketState() != QAbstractSocket::UnconnectedState)
                return seconds;
        }
        // Nothing opened within the limit; no expected delay is negative, so the comparison in the
        // caller fails.
        return -1;
    }
};

} // namespace

// QtTest runs each private slot as a test, with initTestCase() first and a slot ending in _data
// supplying the rows for the slot of the same name. Each test builds its own feed, so no
// connection or recorded subscription carries over and the tests can run alone or in another
// order.
class tst_GdaxWebSocketFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultAddress();
    void subscribeWhileUnconnectedOpensAndSendsOnConnect();
    void unsubscribeWhileUnconnectedIsQueuedWithoutOpening();
    void reconnectSendsRememberedSubscriptionsFirst();
    void silentStreamReportsReconnectingUntilTraffic_data();
    void silentStreamReportsReconnectingUntilTraffic();
    void answeredPingsGoOutEverySilentTick();
    void unansweredPingClosesTheSocket();
    void reconnectBackOff();
    void reopenWaitsFourSecondsAfterTheLastConnect_data();
    void reopenWaitsFourSecondsAfterTheLastConnect();
    void nothingSubscribedMeansNoReopenAndNoWatchdog();
    void dropBeforeAnyConfirmationKeepsPendingMessages();
    void destructionClosesNormally();
    void destructionCancelsAPendingReopen();
    void tickersReachTheGuiThreadInOrder();
    void refusedSubscribeKeepsWhatWasAccepted_data();
    void refusedSubscribeKeepsWhatWasAccepted();
    void refusalTextIsLoggedCut();
    void malformedSubscriptionsReplyIsNotRecorded_data();
    void malformedSubscriptionsReplyIsNotRecorded();
    void bareChannelNamesRestoreWhatWasConfirmed_data();
    void bareChannelNamesRestoreWhatWasConfirmed();
};

void tst_GdaxWebSocketFeed::initTestCase()
{
    // Registers the state type with Qt's meta type system, which needs to know a type by name
    // before it can copy it through a queued signal.
    qRegisterMetaType<State>();
}

void tst_GdaxWebSocketFeed::defaultAddress()
{
    WebSocketFeed feed;
    // Uses a bare feed, because the harness replaces the address with that of its server.
    // Constructing the feed must not open anything, hence Disconnected.
    QCOMPARE(feed.url(), QUrl(QStringLiteral("wss://ws-feed.gdax.com")));
    QCOMPARE(feed.connectionState(), State::Disconnected);
}

void tst_GdaxWebSocketFeed::subscribeWhileUnconnectedOpensAndSendsOnConnect()
{
    Harness h;
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
    // The state and the socket change inside the subscribe call itself; no event loop has run yet.
    QCOMPARE(h.feed->connectionState(), State::Connecting);
    QCOMPARE(h.socketState(), QAbstractSocket::ConnectingState);

    QCOMPARE(h.waitConnected(0), 0);
    QVERIFY(h.waitFrames(0, 1));
    // Compares the exact text, so the order of the keys is checked along with their values.
    QCOMPARE(h.server.textFrames(0),
             QStringList({R"({"type":"subscribe","product_ids":["ETH-USD"],"channels":["ticker"]})"}));
    QCOMPARE(h.server.connection(0).requestUrl.path(), QStringLiteral("/"));
    QCOMPARE(h.states, (QList<StateChange>{{State::Connecting, State::Disconnected},
                                           {State::Active, State::Connecting}}));
    // connected() comes before the state becomes Active.
    QCOMPARE(h.connectedSignals, 1);
    QCOMPARE(h.stateAtConnectedSignal, State::Connecting);

    // Connected: sent at once.
    h.feed->unsubscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
    QVERIFY(h.waitFrames(0, 2));
    QCOMPARE(h.server.textFrames(0).at(1),
             QStringLiteral(R"({"type":"unsubscribe","product_ids":["ETH-USD"],"channels":["ticker"]})"));
    // The unsubscribe went out on the connection already open.
    QCOMPARE(h.server.connectionCount(), 1);
}

void tst_GdaxWebSocketFeed::unsubscribeWhileUnconnectedIsQueuedWithoutOpening()
{
    Harness h;
    h.feed->unsubscribe(QStringLiteral("heartbeat"), QJsonArray{"BTC-USD"});
    // Dropping a subscription is no reason to connect, so the message waits until a subscribe
    // opens the socket.
    QCOMPARE(h.feed->connectionState(), State::Disconnected);
    QCOMPARE(h.socketState(), QAbstractSocket::UnconnectedState);

    // The next subscribe opens; the queued unsubscribe goes first, in order.
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"BTC-USD", "ETH-USD"});
    QCOMPARE(h.waitConnected(0), 0);
    QVERIFY(h.waitFrames(0, 2));
    QCOMPARE(h.server.textFrames(0),
             QStringList({R"({"type":"unsubscribe","product_ids":["BTC-USD"],"channels":["heartbeat"]})",
                          R"({"type":"subscribe","product_ids":["BTC-USD","ETH-USD"],"channels":["ticker"]})"}));
}

void tst_GdaxWebSocketFeed::reconnectSendsRememberedSubscriptionsFirst()
{
    Harness h;
    h.connectSubscribed();
    // The confirmed reply is the model for the frame a reconnect sends.
    const QJsonObject first = parsed(fixture(QStringLiteral("subscriptions.json")));

    // A drop well after the connect reopens at once; what is subscribed meanwhile queues.
    h.clock.advanceSeconds(10);
    // Ten seconds is past the 4 s that must lie between a connect and the next open, so the reopen
    // is not held back.
    QVERIFY(h.server.abortConnection(0));
    QTRY_COMPARE(h.feed->connectionState(), State::Reconnecting);
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"BTC-USD"});    // opens
    h.feed->subscribe(QStringLiteral("heartbeat"), QJsonArray{"BTC-USD"}); // socket connecting: queued
    QCOMPARE(h.feed->connectionState(), State::Reconnecting); // a reopen keeps Reconnecting
    // Runs the reopen timer set by the drop, if it is still pending. The subscribe above has
    // opened the socket already, and connection 1 must be the only result.
    h.clock.runDue();
    QCOMPARE(h.waitConnected(1), 1);
    QVERIFY(h.waitFrames(1, 3));
    const QStringList frames = h.server.textFrames(1);
    QCOMPARE(frames.size(), 3);
    QJsonObject resubscription = first;
    // The insert replaces the reply's type, so the expected frame is the confirmation with
    // "subscribe" in place of "subscriptions" and all else unchanged.
    resubscription.insert(QStringLiteral("type"), QStringLiteral("subscribe"));
    QCOMPARE(parsed(frames.at(0)), resubscription);
    // The parsed comparison ignores key order, so this checks that the type comes first and the
    // channels follow directly.
    QVERIFY(frames.at(0).startsWith(QLatin1String(R"({"type":"subscribe","channels":[)")));
    // The two queued messages keep the order of the calls and come after the restored
    // subscriptions.
    QCOMPARE(frames.at(1), QStringLiteral(R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["ticker"]})"));
    QCOMPARE(frames.at(2), QStringLiteral(R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["heartbeat"]})"));
    QCOMPARE(h.connectedSignals, 2);

    // Three acknowledgements are expected: the third reply is what a reconnect restores,
    // and a reply beyond them is not recorded.
    const QJsonArray both{QJsonObject{{"name", "ticker"}, {"product_ids", QJsonArray{"ETH-USD", "BTC-USD"}}}};
    const QJsonArray third{QJsonObject{{"name", "ticker"}, {"product_ids", QJsonArray{"ETH-USD", "BTC-USD"}}},
                           QJsonObject{{"name", "heartbeat"}, {"product_ids", QJsonArray{"BTC-USD"}}}};
    const QJsonArray unsolicited{QJsonObject{{"name", "full"}, {"product_ids", QJsonArray{"LTC-USD"}}}};
    // One reply for each of the three subscribe frames sent on connection 1. Each recorded reply
    // replaces the one before, so ETH-USD alone becomes both products, then both products plus
    // heartbeat. The fourth answers no request.
    QVERIFY(h.deliver(subscriptionsReply(first.value("channels").toArray())));
    QVERIFY(h.deliver(subscriptionsReply(both)));
    QVERIFY(h.deliver(subscriptionsReply(third)));
    QVERIFY(h.deliver(subscriptionsReply(unsolicited)));

    h.clock.advanceSeconds(10);
    QVERIFY(h.server.abortConnection(1));
    QTRY_COMPARE(h.feed->connectionState(), State::Reconnecting);
    h.clock.runDue();
    QCOMPARE(h.waitConnected(2), 2);
    QVERIFY(h.waitFrames(2, 1));
    // A single frame shows that the queued messages went out once on connection 1 and are not
    // repeated.
    QCOMPARE(h.server.textFrames(2).size(), 1);
    // The restored channels are those of the third reply; the "full" channel from the fourth is
    // absent.
    QCOMPARE(parsed(h.server.textFrames(2).at(0)),
             (QJsonObject{{"type", "subscribe"}, {"channels", third}}));
}

void tst_GdaxWebSocketFeed::silentStreamReportsReconnectingUntilTraffic_data()
{
    // The frame is what breaks the silence. The second column says whether the feed turns Active
    // on receiving it or only with the worker's report at the next tick.
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("activeAtOnce");
    // An answer to the feed's own requests counts at once; any other frame (a heartbeat too:
    // the worker keeps it) through the worker's next report.
    QTest::newRow("heartbeat message") << fixture(QStringLiteral("heartbeat.json")) << false;
    QTest::newRow("error message") << fixture(QStringLiteral("error.json")) << true;
    QTest::newRow("not an object") << QStringLiteral("[1,2,3]") << false;
    QTest::newRow("not json") << QStringLiteral("hello") << false;
}

void tst_GdaxWebSocketFeed::silentStreamReportsReconnectingUntilTraffic()
{
    QFETCH(QString, frame);
    QFETCH(bool, activeAtOnce);

    Harness h;
    h.connectSubscribed();
    h.startWatchdog();
    // Setting up the connection recorded its own changes; from here on the list holds only what
    // the silence causes.
    h.states.clear();

    // Three silent ticks (15 s) are tolerated; the fourth, at 20 s, is reported.
    h.tick(3);
    QCOMPARE(h.feed->connectionState(), State::Active);
    h.tick();
    QCOMPARE(h.feed->connectionState(), State::Reconnecting);
    // The socket is still open: no reconnect, just the report.
    QCOMPARE(h.socketState(), QAbstractSocket::ConnectedState);
    QCOMPARE(h.server.openConnectionCount(), 1);
    QCOMPARE(h.states, (QList<StateChange>{{State::Reconnecting, State::Active}}));

    h.tick(); // still silent: no second report
    QCOMPARE(h.states.size(), 1);

    QVERIFY(h.deliver(frame));
    if (!activeAtOnce) {
        QCOMPARE(h.feed->connectionState(), State::Reconnecting);
        h.clock.advance(kTickMs); // the worker's report comes first at the next tick
    }
    QCOMPARE(h.feed->connectionState(), State::Active);
    QCOMPARE(h.states, (QList<StateChange>{{State::Reconnecting, State::Active}, {State::Active, State::Reconnecting}}));
    QCOMPARE(h.server.connectionCount(), 1);

    // The silence count starts again from the traffic (the tick that brought the worker's
    // report counted one already).
    h.tick(activeAtOnce ? 3 : 2);
    QCOMPARE(h.feed->connectionState(), State::Active);
    h.tick();
    QCOMPARE(h.feed->connectionState(), State::Reconnecting);
}

void tst_GdaxWebSocketFeed::answeredPingsGoOutEverySilentTick()
{
    Harness h;
    h.connectSubscribed();
    h.startWatchdog();
    QSignalSpy pongs(h.socket(), &QWebSocket::pong);

    // 24 ticks are 120 s of silence, one tick short of the first ping.
    h.tick(24);
    QTest::qWait(100); // a ping sent too early would have its pong back by now
    QCOMPARE(pongs.count(), 0);
    h.tick(); // 25th silent tick
    QTRY_COMPARE(pongs.count(), 1);
    // The peer answers but the stream stays silent: one ping per tick, never a close.
    for (int i = 2; i <= 5; ++i) {
        h.tick();
        // The pong needs a real round trip while the clock stands still. Waiting for it before the
        // next tick keeps every ping answered, and the exact count shows one ping for each tick.
        QTRY_COMPARE(pongs.count(), i);
    }
    // The last pass is 44 ticks after the first ping, beyond the 30 ticks after which an
    // unanswered ping closes the socket. Staying connected shows that the pongs hold off the
    // close.
    for (int i = 6; i <= 45; ++i) {
        h.tick();
        QTRY_COMPARE(pongs.count(), i);
    }
    QCOMPARE(h.socketState(), QAbstractSocket::ConnectedState);
    // Pongs prove the peer is alive but do not count as stream traffic, so the state does not
    // return to Active.
    QCOMPARE(h.feed->connectionState(), State::Reconnecting);
    QCOMPARE(h.server.connectionCount(), 1);
}

void tst_GdaxWebSocketFeed::unansweredPingClosesTheSocket()
{
    Harness h;
    h.connectSubscribed();
    h.startWatchdog();
    h.server.setSilent(true);
    QSignalSpy closing(h.socket(), &QWebSocket::aboutToClose);

    h.tick(25); // the ping goes out on this tick and is never answered
    // 25 + 29 = 54 silent ticks leave the socket open; the 55th closes it.
    h.tick(29);
    QCOMPARE(closing.count(), 0);
    QCOMPARE(h.socketState(), QAbstractSocket::ConnectedState);
    h.tick(); // the 30th tick after the ping
    // Only the start of the close is checked here, and the signal may come more than once.
    QVERIFY(closing.count() > 0);

    // Normal closure, and a reopen at once since the last connect is long past; the new
    // connection restores the subscription.
    h.server.setSilent(false);
    QTRY_VERIFY(!h.server.connection(0).open);
    QCOMPARE(h.server.connection(0).closeCode, 1000);
    // The reopen is scheduled only when the socket reports its close, at a moment in real time the
    // test can't know. The comma expression therefore runs due timers on every poll; a single call
    // beforehand could come too early.
    QTRY_VERIFY((h.clock.runDue(), h.server.currentConnectionId() == 1));
    QCOMPARE(h.waitConnected(1), 1);
    QVERIFY(h.waitFrames(1, 1));
    QCOMPARE(parsed(h.server.textFrames(1).at(0)).value("type").toString(), QStringLiteral("subscribe"));
}

void tst_GdaxWebSocketFeed::reconnectBackOff()
{
    Harness h;
    h.connectSubscribed();
    h.clock.advanceSeconds(10);

    // With nobody listening each open is refused, while the drop itself starts the reconnecting.
    h.server.stopListening();
    QVERIFY(h.server.abortConnection(0));
    QTRY_COMPARE(h.feed->connectionState(), State::Reconnecting);

    QList<int> delays;
    for (int attempt = 0; attempt < 7; ++attempt) {
        delays << h.secondsUntilOpen();
        // Refused: the socket reports the close, which schedules the next attempt.
        QTRY_COMPARE(h.socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(h.feed->connectionState(), State::Reconnecting);
    }
    // The first reopen is immediate because the last connect was 10 s ago. After that the delay
    // starts at 4 s and doubles, and the seventh value shows it held at 64 instead of going to
    // 128.
    QCOMPARE(delays, (QList<int>{0, 4, 8, 16, 32, 64, 64}));

    // A successful connect starts the sequence again.
    QVERIFY(h.server.resumeListening());
    // The eighth attempt still waits the full 64 s, as listening again does not shorten a delay
    // already running.
    QCOMPARE(h.secondsUntilOpen(), 64);
    QCOMPARE(h.waitConnected(1), 1);
    h.clock.advanceSeconds(10);
    QVERIFY(h.server.abortConnection(1));
    QTRY_COMPARE(h.feed->connectionState(), State::Reconnecting);
    // Had the earlier failures still counted, this would be 64.
    QCOMPARE(h.secondsUntilOpen(), 0);
    QCOMPARE(h.waitConnected(2), 2);
}

void tst_GdaxWebSocketFeed::reopenWaitsFourSecondsAfterTheLastConnect_data()
{
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<int>("reopenAfter");
    // The two columns add up to 4 until the connect is 4 s old, and from there on the wait is 0: a
    // drop after 3 s reopens 1 s later, one after 10 s at once.
    QTest::newRow("drop 0 s after connect") << 0 << 4;
    QTest::newRow("drop 2 s after connect") << 2 << 2;
    QTest::newRow("drop 3 s after connect") << 3 << 1;
    QTest::newRow("drop 4 s after connect") << 4 << 0;
    QTest::newRow("drop 10 s after connect") << 10 << 0;
}

void tst_GdaxWebSocketFeed::reopenWaitsFourSecondsAfterTheLastConnect()
{
    QFETCH(int, dropAfter);
    QFETCH(int, reopenAfter);

    Harness h;
    h.connectSubscribed();
    h.clock.advanceSeconds(dropAfter);
    QVERIFY(h.server.abortConnection(0));
    QTRY_COMPARE(h.feed->connectionState(), State::Reconnecting);
    QCOMPARE(h.secondsUntilOpen(), reopenAfter);
    QCOMPARE(h.waitConnected(1), 1);
}

void tst_GdaxWebSocketFeed::nothingSubscribedMeansNoReopenAndNoWatchdog()
{
    Harness h;
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
    QCOMPARE(h.waitConnected(0), 0);
    QVERIFY(h.waitFrames(0, 1));
    QVERIFY(h.deliver(subscriptionsReply(QJsonArray{QJsonObject{{"name", "ticker"}, {"product_ids", QJsonArray{"ETH-USD"}}}})));
    h.feed->unsubscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
    QVERIFY(h.waitFrames(0, 2));
    // An empty channel list is a valid confirmation that nothing is subscribed any more. This is
    // what turns off the watchdog and the reopening below.
    QVERIFY(h.deliver(subscriptionsReply(QJsonArray())));

    // Silent with nothing subscribed: the watchdog stops instead of reporting or pinging.
    QSignalSpy pongs(h.socket(), &QWebSocket::pong);
    h.startWatchdog();
    // 40 ticks are well past both the 4 for a report and the 25 for a ping. The short real wait
    // afterwards gives a pong time to arrive if a ping had gone out.
    h.tick(40);
    QTest::qWait(100);
    QCOMPARE(pongs.count(), 0);
    QCOMPARE(h.feed->connectionState(), State::Active);

    h.states.clear();
    QVERIFY(h.server.abortConnection(0));
    // The same drop with a subscription on record would give Reconnecting.
    QTRY_COMPARE(h.feed->connectionState(), State::Disconnected);
    QCOMPARE(h.states, (QList<StateChange>{{State::Disconnected, State::Active}}));
    // Far longer than the 64 s limit of the back-off, so a scheduled reopen would have shown by
    // now.
    h.clock.advanceSeconds(300);
    QCOMPARE(h.socketState(), QAbstractSocket::UnconnectedState);
    QCOMPARE(h.server.connectionCount(), 1);
}

void tst_GdaxWebSocketFeed::dropBeforeAnyConfirmationKeepsPendingMessages()
{
    Harness h;
    h.server.stopListening();
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"});
    // Refused before the server confirmed anything: Disconnected, no reopen.
    QTRY_COMPARE(h.feed->connectionState(), State::Disconnected);
    QCOMPARE(h.states, (QList<StateChange>{{State::Connecting, State::Disconnected},
                                           {State::Disconnected, State::Connecting}}));
    h.clock.advanceSeconds(300);
    QCOMPARE(h.socketState(), QAbstractSocket::UnconnectedState);

    QVERIFY(h.server.resumeListening());
    h.feed->subscribe(QStringLiteral("heartbeat"), QJsonArray{"ETH-USD"});
    // The refused attempt never became a connection on the server, so the first one accepted has
    // id 0.
    QCOMPARE(h.waitConnected(0), 0);
    QVERIFY(h.waitFrames(0, 2));
    // The ticker message from the refused attempt was kept and goes out ahead of the new one.
    QCOMPARE(h.server.textFrames(0),
             QStringList({R"({"type":"subscribe","product_ids":["ETH-USD"],"channels":["ticker"]})",
                          R"({"type":"subscribe","product_ids":["ETH-USD"],"channels":["heartbeat"]})"}));
}

void tst_GdaxWebSocketFeed::destructionClosesNormally()
{
    Harness h;
    h.connectSubscribed();
    h.feed.reset();
    // The harness and its server outlive the feed, so the server can still report how the
    // connection ended.
    QTRY_VERIFY(!h.server.connection(0).open);
    QCOMPARE(h.server.connection(0).closeCode, 1000);
    // No timer of the feed or its worker may stay registered with the clock once the feed is gone.
    QCOMPARE(h.clock.activeTimerCount(), 0);
}

void tst_GdaxWebSocketFeed::destructionCancelsAPendingReopen()
{
    Harness g;
    g.connectSubscribed();
    // A drop 1 s after the connect leaves 3 s to wait, so the reopen is still pending when the
    // feed is destroyed.
    g.clock.advanceSeconds(1);
    QVERIFY(g.server.abortConnection(0));
    QTRY_COMPARE(g.feed->connectionState(), State::Reconnecting);
    QVERIFY(g.clock.activeTimerCount() > 0);
    g.feed.reset();
    QCOMPARE(g.clock.activeTimerCount(), 0); // the worker's timers went with its thread
    // Moves far past the time the reopen was due; the real wait after it would let a stray
    // connection reach the server.
    g.clock.advanceSeconds(300);
    QTest::qWait(100);
    QCOMPARE(g.server.connectionCount(), 1);
}

void tst_GdaxWebSocketFeed::tickersReachTheGuiThreadInOrder()
{
    Harness h;
    h.connectSubscribed();
    QJsonObject ticker = parsed(fixture(QStringLiteral("ticker.json")));
    // Sizes that binary fractions hold exactly, so the sums below can be compared without rounding
    // trouble.
    const QStringList sizes{"0.5", "0.25", "1"};
    for (const QString &size : sizes) {
        ticker.insert(QStringLiteral("last_size"), size);
        QVERIFY(h.deliver(compact(ticker)));
    }
    QVERIFY(h.tickers.isEmpty()); // batched
    // The worker hands tickers over in batches; 250 ms on the clock brings the flush that delivers
    // all three.
    h.clock.advance(250);
    QCOMPARE(h.tickers.size(), 3);
    // The volume runs on from ticker to ticker: 0.5, then 0.5 + 0.25 = 0.75, then 0.75 + 1 = 1.75.
    // The clock stood still between the frames, so they all fall in the same minute.
    QCOMPARE(h.tickers.at(0).minuteVolume, 0.5);
    QCOMPARE(h.tickers.at(1).minuteVolume, 0.75);
    QCOMPARE(h.tickers.at(2).minuteVolume, 1.75);
    QCOMPARE(h.tickers.at(2).ticker.value("last_size").toString(), QStringLiteral("1"));
}

// After a reconnect the feed sends back what it has recorded; the frame shows it.
static QJsonObject resubscriptionAfterReconnect(Harness &h)
{
    // Expects connection 0 to be open and something to be on record; with nothing recorded the
    // feed goes to Disconnected and the wait below times out. Any failure gives an empty object,
    // which fails the caller's comparison. Only the first frame is returned.
    h.clock.advanceSeconds(10);
    if (!h.server.abortConnection(0))
        return {};
    if (!QTest::qWaitFor([&] { return h.feed->connectionState() == State::Reconnecting; }, 5000))
        return {};
    h.clock.runDue();
    if (h.waitConnected(1) != 1 || !h.waitFrames(1, 1))
        return {};
    return parsed(h.server.textFrames(1).at(0));
}

void tst_GdaxWebSocketFeed::refusedSubscribeKeepsWhatWasAccepted_data()
{
    // A subscribe of BTC-USD and FOO-BAR, answered by the frames; then a drop. The reconnect
    // sends back what the exchange had accepted.
    QTest::addColumn<bool>("earlierSubscription"); // ETH-USD confirmed before
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QJsonArray>("restored");

    const QString error = fixture(QStringLiteral("error.json"));
    const QJsonObject eth{{"name", "ticker"}, {"product_ids", QJsonArray{"ETH-USD"}}};
    const QJsonObject btc{{"name", "ticker"}, {"product_ids", QJsonArray{"BTC-USD"}}};
    const QJsonObject both{{"name", "ticker"}, {"product_ids", QJsonArray{"ETH-USD", "BTC-USD"}}};
    // The error does not use up the expected answer: the partial reply after it is still recorded.
    QTest::newRow("first subscribe: error, then the partial reply")
        << false << QStringList{error, subscriptionsReply({btc})} << QJsonArray{btc};
    QTest::newRow("earlier subscriptions: error, then the partial reply")
        << true << QStringList{error, subscriptionsReply({both})} << QJsonArray{both};
    // Only the channels are compared here, so the bare name is enough; the products that go with
    // bare names are covered by bareChannelNamesRestoreWhatWasConfirmed().
    QTest::newRow("partial reply naming its channel")
        << false
        << QStringList{error, R"({"type":"subscriptions","product_ids":["BTC-USD"],"channels":["ticker"]})"}
        << QJsonArray{"ticker"};
    // The recorded reply takes the place of the earlier one as a whole, so the ETH-USD ticker is
    // not restored beside "status".
    QTest::newRow("a channel that takes no products")
        << true << QStringList{error, R"({"type":"subscriptions","channels":["status"]})"} << QJsonArray{"status"};
    QTest::newRow("refused whole: the earlier confirmation stays")
        << true << QStringList{error} << QJsonArray{eth};
}

void tst_GdaxWebSocketFeed::refusedSubscribeKeepsWhatWasAccepted()
{
    QFETCH(bool, earlierSubscription);
    QFETCH(QStringList, answers);
    QFETCH(QJsonArray, restored);

    Harness h;
    if (earlierSubscription)
        h.connectSubscribed();
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"BTC-USD", "FOO-BAR"});
    // Holds in both cases: with an earlier subscription connection 0 is already open, otherwise
    // the subscribe above opens it.
    QCOMPARE(h.waitConnected(0), 0);
    QVERIFY(h.waitFrames(0, earlierSubscription ? 2 : 1));
    // Must be set before the error is delivered. QtTest fails the test if an announced message
    // never comes, so this also checks that the refusal is logged.
    QTest::ignoreMessage(QtWarningMsg, "GDAX feed: the exchange refused a request: Failed to subscribe "
                                       "(FOO-BAR is not a valid product)");
    for (const QString &answer : answers)
        QVERIFY(h.deliver(answer));

    const QJsonObject resubscription = resubscriptionAfterReconnect(h);
    // Checked first, because an empty object from a failed reconnect has no type and fails here.
    QCOMPARE(resubscription.value(QStringLiteral("type")).toString(), QStringLiteral("subscribe"));
    QCOMPARE(resubscription.value(QStringLiteral("channels")).toArray(), restored);
}

void tst_GdaxWebSocketFeed::refusalTextIsLoggedCut()
{
    Harness h;
    h.connectSubscribed();
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"FOO-BAR"});
    QVERIFY(h.waitFrames(0, 2));

    const QString reason(2000, QLatin1Char('x'));
    // The pattern is anchored at both ends, so the 2000 characters must be cut to exactly 512 with
    // the closing bracket still in place.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^GDAX feed: the exchange refused a request: "
                                                           "Failed to subscribe \\(x{512}\\)$")));
    QVERIFY(h.deliver(compact(QJsonObject{{"type", "error"}, {"message", "Failed to subscribe"}, {"reason", reason}})));
}

void tst_GdaxWebSocketFeed::malformedSubscriptionsReplyIsNotRecorded_data()
{
    QTest::addColumn<QString>("reply");
    // True when the reply is valid and replaces the earlier confirmation; false when it is dropped
    // with a warning.
    QTest::addColumn<bool>("recorded");
    QTest::newRow("channels missing") << R"({"type":"subscriptions"})" << false;
    QTest::newRow("channels a string") << R"({"type":"subscriptions","channels":"ticker"})" << false;
    QTest::newRow("channels an object") << R"({"type":"subscriptions","channels":{"name":"ticker"}})" << false;
    QTest::newRow("entry a number") << R"({"type":"subscriptions","channels":[5]})" << false;
    QTest::newRow("entry an empty name") << R"({"type":"subscriptions","channels":[""]})" << false;
    QTest::newRow("entry without name")
        << R"({"type":"subscriptions","channels":[{"product_ids":["BTC-USD"]}]})" << false;
    QTest::newRow("entry without products") << R"({"type":"subscriptions","channels":[{"name":"ticker"}]})" << false;
    QTest::newRow("products not an array")
        << R"({"type":"subscriptions","channels":[{"name":"ticker","product_ids":"BTC-USD"}]})" << false;
    QTest::newRow("product a number")
        << R"({"type":"subscriptions","channels":[{"name":"ticker","product_ids":["BTC-USD",7]}]})" << false;
    // One bad entry spoils the whole reply; the good BTC-USD entry is not kept on its own.
    QTest::newRow("one good entry, one bad")
        << R"({"type":"subscriptions","channels":[{"name":"ticker","product_ids":["BTC-USD"]},null]})" << false;
    QTest::newRow("names and objects")
        << R"({"type":"subscriptions","product_ids":["BTC-USD"],"channels":["heartbeat",{"name":"ticker","product_ids":["BTC-USD"]}]})"
        << true;
    // An empty array is valid and means nothing is subscribed, unlike a reply without any channels
    // key.
    QTest::newRow("nothing subscribed") << R"({"type":"subscriptions","channels":[]})" << true;
}

void tst_GdaxWebSocketFeed::malformedSubscriptionsReplyIsNotRecorded()
{
    QFETCH(QString, reply);
    QFETCH(bool, recorded);

    Harness h;
    h.connectSubscribed();
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"BTC-USD"});
    QVERIFY(h.waitFrames(0, 2));
    if (!recorded)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^GDAX feed: ignoring a malformed subscriptions reply")));
    QVERIFY(h.deliver(reply));
    // The reply still answered the subscribe: the next one is not recorded either way.
    QVERIFY(h.deliver(subscriptionsReply(QJsonArray{QJsonObject{{"name", "full"}, {"product_ids", QJsonArray{"LTC-USD"}}}})));

    // The feed must restore the reply if it was recorded, and otherwise the confirmation from
    // connectSubscribed().
    QJsonObject expected = recorded ? parsed(reply) : parsed(fixture(QStringLiteral("subscriptions.json")));
    // Needs its own path, because resubscriptionAfterReconnect() waits for Reconnecting and here
    // that state never comes.
    if (expected.value(QStringLiteral("channels")).toArray().isEmpty()) {
        // Everything unsubscribed: a drop ends in Disconnected with nothing to restore.
        h.clock.advanceSeconds(10);
        QVERIFY(h.server.abortConnection(0));
        QTRY_COMPARE(h.feed->connectionState(), State::Disconnected);
        return;
    }
    expected.insert(QStringLiteral("type"), QStringLiteral("subscribe"));
    // Compares the whole object, so a product_ids list beside bare channel names has to come back
    // too.
    QCOMPARE(resubscriptionAfterReconnect(h), expected);
}

void tst_GdaxWebSocketFeed::bareChannelNamesRestoreWhatWasConfirmed_data()
{
    // A reply to a subscribe of BTC-USD, after ETH-USD was confirmed (subscriptions.json), and
    // the frames a reconnect sends.
    QTest::addColumn<QString>("reply");
    // One entry for each frame expected after the reconnect, in order.
    QTest::addColumn<QStringList>("restoring");

    // The fixture's confirmation as a reconnect sends it. It has to follow subscriptions.json if
    // that changes.
    const QString earlier = R"({"type":"subscribe","channels":[{"name":"ticker","product_ids":["ETH-USD"]}]})";
    QTest::newRow("names with the reply's products")
        << R"({"type":"subscriptions","product_ids":["BTC-USD"],"channels":["ticker","heartbeat"]})"
        << QStringList{R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["ticker","heartbeat"]})"};
    QTest::newRow("names with their products beside an object with its own")
        << R"({"type":"subscriptions","product_ids":["BTC-USD"],"channels":["heartbeat",{"name":"ticker","product_ids":["ETH-USD"]}]})"
        << QStringList{R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["heartbeat",{"name":"ticker","product_ids":["ETH-USD"]}]})"};
    // A name with no products beside channels with products: the exchange would refuse the
    // whole subscribe for the name, and the confirmed products with it.
    QTest::newRow("a name without products beside an object")
        << R"({"type":"subscriptions","channels":["heartbeat",{"name":"ticker","product_ids":["BTC-USD"]}]})"
        << QStringList{R"({"type":"subscribe","channels":[{"name":"ticker","product_ids":["BTC-USD"]}]})",
                       R"({"type":"subscribe","channels":["heartbeat"]})"};
    // An empty list counts as no products, so the frame is split here too: the object first, then
    // the bare names in their own order. The empty list stays in the first frame and is left out
    // of the second.
    QTest::newRow("names with an empty product list beside an object")
        << R"({"type":"subscriptions","product_ids":[],"channels":["ticker",{"name":"heartbeat","product_ids":["BTC-USD"]},"status"]})"
        << QStringList{R"({"type":"subscribe","product_ids":[],"channels":[{"name":"heartbeat","product_ids":["BTC-USD"]}]})",
                       R"({"type":"subscribe","channels":["ticker","status"]})"};
    // The names' products garbled: sent back they would be refused; the earlier confirmation stays.
    QTest::newRow("the names' products a text")
        << R"({"type":"subscriptions","product_ids":"BTC-USD","channels":["ticker"]})" << QStringList{earlier};
    QTest::newRow("the names' products hold a number")
        << R"({"type":"subscriptions","product_ids":["BTC-USD",7],"channels":["ticker"]})" << QStringList{earlier};
    QTest::newRow("the names' products hold an empty name")
        << R"({"type":"subscriptions","product_ids":["BTC-USD",""],"channels":["ticker"]})" << QStringList{earlier};
    // A null list is treated as garbled, unlike an absent one, and the well-formed heartbeat entry
    // is dropped along with the rest of the reply.
    QTest::newRow("the names' products null")
        << R"({"type":"subscriptions","product_ids":null,"channels":["ticker",{"name":"heartbeat","product_ids":["BTC-USD"]}]})"
        << QStringList{earlier};
    QTest::newRow("the names' products an object")
        << R"({"type":"subscriptions","product_ids":{"BTC-USD":1},"channels":["ticker"]})" << QStringList{earlier};
}

void tst_GdaxWebSocketFeed::bareChannelNamesRestoreWhatWasConfirmed()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, restoring);

    Harness h;
    h.connectSubscribed();
    h.feed->subscribe(QStringLiteral("ticker"), QJsonArray{"BTC-USD"});
    QVERIFY(h.waitFrames(0, 2));
    // A row expects a warning when it restores ETH-USD although its reply never mentions it, which
    // means the reply was rejected. New rows must fit this rule: a valid reply that names ETH-USD
    // is told apart by the second condition.
    if (restoring.size() == 1 && restoring.first().contains(QLatin1String("ETH-USD"))
        && !reply.contains(QLatin1String("ETH-USD")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^GDAX feed: ignoring a malformed subscriptions reply")));
    QVERIFY(h.deliver(reply));

    // The reconnect is written out because resubscriptionAfterReconnect() gives back only the
    // first frame, and some rows expect two.
    h.clock.advanceSeconds(10);
    QVERIFY(h.server.abortConnection(0));
    QVERIFY(QTest::qWaitFor([&] { return h.feed->connectionState() == State::Reconnecting; }, 5000));
    h.clock.runDue();
    QCOMPARE(h.waitConnected(1), 1);
    QVERIFY(h.waitFrames(1, restoring.size()));
    // The wait above ends once enough frames are there. The pause lets a surplus frame arrive, so
    // the size check can catch it.
    QTest::qWait(50);
    const QStringList sent = h.server.textFrames(1);
    QCOMPARE(sent.size(), restoring.size());
    // The sizes are known to be equal here, so one index serves both lists. Parsed objects are
    // compared, which leaves the order of the keys open.
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(parsed(sent.at(i)), parsed(restoring.at(i)));
}

// Runs the tests on a QCoreApplication, which supplies the event loop the sockets need without a
// display. The moc include below is required because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(tst_GdaxWebSocketFeed)
#include "tst_gdaxwebsocketfeed.moc"
