/*
 * Runs the Pusher client against a loopback server that greets each connection with a handshake,
 * and checks what goes over the wire and which states and signals follow. Rig ties client, server
 * and driven clock together, and its helpers wait for connections and frames by connection id,
 * counted from 0 for the first socket. Network traffic takes real time while pings, time-outs and
 * reconnects follow the driven clock. A test therefore waits until the socket has reached the
 * expected state before it moves the clock, or the two would race.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/clients/pusher/channel.h"
#include "exchanges/clients/pusher/connection.h"
#include "exchanges/clients/pusher/pusher.h"
#include "support/drivenclock.h"
#include "support/loopbackwebsocketserver.h"

using cxr::pusher::Channel;
using cxr::pusher::Connection;
using cxr::pusher::Pusher;
using State = Connection::State;

namespace {

QString handshake(int activityTimeout = 120)
{
    // The data member is itself JSON written out as text, so it is serialised once on its own and
    // then again as a string inside the frame.
    const QJsonObject data{{"socket_id", "123.456"}, {"activity_timeout", activityTimeout}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{
        {"event", "pusher:connection_established"},
        {"data", QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}}).toJson(QJsonDocument::Compact));
}

// A Pusher pointed at a loopback server that greets every connection with the handshake,
// wired as its owners wire it: every handshake re-sends the subscriptions.
struct Rig
{
    // Clock and server come before the client, so they exist when it is built and are still there
    // when it is destroyed.
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<Pusher> pusher;
    QList<State> states;
    int connectedSignals = 0;

    explicit Rig(int activityTimeout = 120)
    {
        // The script has to be in place before anything connects, because the greeting goes out as
        // soon as a socket is accepted.
        server.setOnConnectScript({LoopbackWebSocketServer::Frame::textFrame(handshake(activityTimeout))});
        pusher = std::make_unique<Pusher>();
        pusher->setScheme(QStringLiteral("ws"));
        pusher->setHost(QStringLiteral("127.0.0.1"));
        pusher->setPort(server.port());
        QObject::connect(pusher.get(), &Pusher::connected, pusher.get(), &Pusher::resubscribeAll);
        // Counts handshakes, not sockets: a connection that is refused or never greeted adds
        // nothing.
        QObject::connect(pusher.get(), &Pusher::connected, [this] { ++connectedSignals; });
        QObject::connect(pusher->connection(), &Connection::stateChanged, [this](State state) { states.append(state); });
    }

    Connection *connection() const { return pusher->connection(); }
    // Both conditions are needed. The server may have accepted the new socket before the client
    // has read its handshake, and the client may still count as connected on the old socket.
    bool waitConnected(int connectionId)
    {
        return QTest::qWaitFor([&] { return server.currentConnectionId() == connectionId
                                            && connection()->state() == State::connected; }, 5000);
    }
    bool connect()
    {
        pusher->connectToHost(QStringLiteral("de504dc5763aeef9ff52"));
        return waitConnected(0);
    }
    QStringList frames(int connectionId) { return server.textFrames(connectionId); }
    // Returns as soon as enough frames are there and does not notice extra ones. Tests that need
    // an exact number wait a little longer and then compare the whole list.
    bool waitFrames(int connectionId, int count)
    {
        return QTest::qWaitFor([&] { return server.textFrames(connectionId).size() >= count; }, 5000);
    }
    // Works only in a test that connects messageReceived to receivedFrames, as channelEvents()
    // does. Without that the count stays put and the wait runs out after 5 s with false.
    bool deliver(const QString &frame)
    {
        const int before = receivedFrames;
        if (!server.sendText(frame))
            return false;
        return QTest::qWaitFor([&] { return receivedFrames > before; }, 5000);
    }
    // Milliseconds of driven time until the socket starts opening again; 0 when at once,
    // -1 when not within limitSeconds.
    int msUntilOpen(int limitSeconds = 100)
    {
        // Any state but unconnected counts, so an attempt is seen even if it is refused a moment
        // later.
        auto opening = [&] { return connection()->socketState() != QAbstractSocket::UnconnectedState; };
        if (opening())
            return 0;
        clock.runDue();
        if (opening())
            return 0;
        // The single millisecond is a step of its own so that a delay of 1 ms can be told from one
        // of a second.
        clock.advance(1);
        if (opening())
            return 1;
        // Rounds the first millisecond up to a full second, so the loop's counter equals the time
        // passed. For a 30 s delay, 29 more steps follow and the result is 30000. Delays between
        // these steps are reported rounded up to the second.
        clock.advance(999);
        for (int seconds = 1; seconds <= limitSeconds; ++seconds) {
            if (opening())
                return seconds * 1000;
            clock.advance(1000);
        }
        return -1;
    }

    // Raised by the test's own connection, not by Rig; see deliver().
    int receivedFrames = 0;
};

} // namespace

class tst_PusherClient : public QObject
{
    Q_OBJECT

private slots:
    void socketAddress_data();
    void socketAddress();
    void handshakeConnects();
    void activityTimeoutFromTheHandshake_data();
    void activityTimeoutFromTheHandshake();
    void serverPingIsAnsweredWithPong();
    void subscriptions();
    void channelEvents();
    void errorsCarryTheirCode_data();
    void errorsCarryTheirCode();
    void eventsAreWrittenAsJson_data();
    void eventsAreWrittenAsJson();
    void closeCodePolicy_data();
    void closeCodePolicy();
    void closeCodeIsTheCurrentConnections();
    void reconnectBackOff_data();
    void reconnectBackOff();
    void activityTimeoutPingsAndAPongKeepsTheConnection();
    void activityTimeoutClosesAnUnansweredConnection();
    void channelsAreSubscribedAgainAfterEveryReconnect();
};

void tst_PusherClient::socketAddress_data()
{
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default host") << "" << "de504dc5763aeef9ff52"
                                  << "wss://ws.pusherapp.com:443/app/de504dc5763aeef9ff52?client=js&version=2.1&protocol=7";
    // A cluster changes the host as a whole, both the name's prefix and its domain. Path and query
    // stay the same.
    QTest::newRow("cluster") << "eu" << "de504dc5763aeef9ff52"
                             << "wss://ws-eu.pusher.com:443/app/de504dc5763aeef9ff52?client=js&version=2.1&protocol=7";
    // Slash and question mark are escaped as %2F and %3F. Otherwise the key could climb to another
    // path or start the query early.
    QTest::newRow("key is one segment") << "" << "a/../b?c"
                                        << "wss://ws.pusherapp.com:443/app/a%2F..%2Fb%3Fc?client=js&version=2.1&protocol=7";
}

void tst_PusherClient::socketAddress()
{
    QFETCH(QString, cluster);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Pusher pusher;
    QCOMPARE(pusher.socketUrl(key, cluster).toString(QUrl::FullyEncoded), expected);
}

void tst_PusherClient::handshakeConnects()
{
    Rig rig;
    rig.pusher->connectToHost(QStringLiteral("de504dc5763aeef9ff52"));
    // No events have run yet, so the state must change within connectToHost() itself.
    QCOMPARE(rig.connection()->state(), State::connecting);
    QVERIFY(rig.waitConnected(0));
    const QUrl request = rig.server.connection(0).requestUrl;
    QCOMPARE(request.path(), QStringLiteral("/app/de504dc5763aeef9ff52"));
    QCOMPARE(request.query(), QStringLiteral("client=js&version=2.1&protocol=7"));
    // The full list is compared, so a repeated or an extra state would fail as well.
    QCOMPARE(rig.states, (QList<State>{State::connecting, State::connected}));
    QCOMPARE(rig.connectedSignals, 1);
    QCOMPARE(rig.connection()->socketId(), QStringLiteral("123.456"));
    QCOMPARE(rig.connection()->activityTimeout(), 120);
}

void tst_PusherClient::activityTimeoutFromTheHandshake_data()
{
    QTest::addColumn<QString>("data"); // the handshake's data text
    QTest::addColumn<int>("seconds");
    QTest::newRow("given") << R"({"socket_id":"1.2","activity_timeout":30})" << 30;
    // Without one the protocol's default holds; 0 would ping every second.
    QTest::newRow("missing") << R"({"socket_id":"1.2"})" << 120;
    // Zero counts as not given, and so does a number written as text in the next row; both fall
    // back to 120.
    QTest::newRow("zero") << R"({"socket_id":"1.2","activity_timeout":0})" << 120;
    QTest::newRow("text") << R"({"socket_id":"1.2","activity_timeout":"30"})" << 120;
    // Unreadable data must not keep the connection from being established, as the test first waits
    // for the connected state.
    QTest::newRow("data not JSON") << "socket 1.2" << 120;
}

void tst_PusherClient::activityTimeoutFromTheHandshake()
{
    QFETCH(QString, data);
    QFETCH(int, seconds);
    Rig rig;
    const QString frame = QString::fromUtf8(QJsonDocument(QJsonObject{
        {"event", "pusher:connection_established"}, {"data", data}}).toJson(QJsonDocument::Compact));
    // Replaces the greeting that Rig set up, which works because nothing has connected yet.
    // Building the frame through QJsonDocument escapes the row's text properly.
    rig.server.setOnConnectScript({LoopbackWebSocketServer::Frame::textFrame(frame)});
    QVERIFY(rig.connect());
    QCOMPARE(rig.connection()->activityTimeout(), seconds);

    // No ping before the time-out, one at it.
    rig.clock.advanceSeconds(seconds - 1);
    // A ping sent too early needs real time to reach the server, or the empty list would prove
    // nothing. With 30 s the check falls at second 29, and the next step brings the ping.
    QTest::qWait(20);
    QVERIFY(rig.frames(0).isEmpty());
    rig.clock.advanceSeconds(1);
    QVERIFY(rig.waitFrames(0, 1));
}

void tst_PusherClient::serverPingIsAnsweredWithPong()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.server.sendText(QString::fromLatin1(R"({"event":"pusher:ping","data":"{}"})")));
    QVERIFY(rig.waitFrames(0, 1));
    // Leaves time for a second answer, so the comparison shows one pong and no more. The pong has
    // no data member even though the ping had one.
    QTest::qWait(20);
    QCOMPARE(rig.frames(0), QStringList{R"({"event":"pusher:pong"})"});
}

void tst_PusherClient::subscriptions()
{
    Rig rig;
    // Asked for before the handshake: kept, sent once it is there.
    rig.pusher->connectToHost(QStringLiteral("key"));
    Channel *trades = rig.pusher->subscribe(QStringLiteral("live_trades"));
    QVERIFY(trades);
    // Checked before any event has run, so the handshake cannot have come in yet and the mark must
    // still be NotSent.
    QCOMPARE(trades->subscriptionMark(), Channel::NotSent);
    QVERIFY(rig.waitConnected(0));
    QVERIFY(rig.waitFrames(0, 1));
    QCOMPARE(rig.frames(0), QStringList{R"({"event":"pusher:subscribe","data":{"channel":"live_trades"}})"});
    QCOMPARE(trades->subscriptionMark(), Channel::SubscriptionSent);

    // The same name again: the same channel, sent again.
    QCOMPARE(rig.pusher->subscribe(QStringLiteral("live_trades")), trades);
    // Private and presence names give a null channel and send nothing, so callers have to check
    // the result.
    QVERIFY(!rig.pusher->subscribe(QStringLiteral("private-x")));
    QVERIFY(!rig.pusher->subscribe(QStringLiteral("presence-x")));
    // A name that was never subscribed is ignored: the count of three frames below leaves no room
    // for it.
    rig.pusher->unsubscribe(QStringLiteral("no-such-channel"));
    rig.pusher->unsubscribe(QStringLiteral("live_trades"));
    QVERIFY(rig.waitFrames(0, 3));
    QTest::qWait(20);
    QCOMPARE(rig.frames(0).mid(1), (QStringList{R"({"event":"pusher:subscribe","data":{"channel":"live_trades"}})",
                                                R"({"event":"pusher:unsubscribe","data":{"channel":"live_trades"}})"}));
    QCOMPARE(trades->subscriptionMark(), Channel::Unsubscribed);
    // The channel object outlives its unsubscription and was still readable above. Once it is
    // deleted, resubscribeAll() must neither touch it nor send its name again, so the count stays
    // at three.
    delete trades;
    rig.pusher->resubscribeAll();
    QTest::qWait(20);
    QCOMPARE(rig.frames(0).size(), 3);
}

void tst_PusherClient::channelEvents()
{
    Rig rig;
    QVERIFY(rig.connect());
    Channel *trades = rig.pusher->subscribe(QStringLiteral("live_trades"));
    QList<QPair<QString, QString>> events;
    connect(trades, &Channel::message, [&](const QString &event, const QString &data) { events.append({event, data}); });
    // Supplies the count that deliver() waits on. The events list is checked only after the last
    // frame has been counted.
    connect(rig.connection(), &Connection::messageReceived, [&] { ++rig.receivedFrames; });

    // The internal event reaches listeners under the public prefix, as
    // pusher:subscription_succeeded, and also moves the channel's mark to Subscribed.
    QVERIFY(rig.deliver(R"({"event":"pusher_internal:subscription_succeeded","channel":"live_trades","data":"{}"})"));
    // Other internal events are kept from the channel's listeners.
    QVERIFY(rig.deliver(R"({"event":"pusher_internal:member_added","channel":"live_trades","data":"{}"})"));
    // The data is a string holding JSON. It is unwrapped once, so the listener gets
    // {"price":13560.5} as text to parse itself.
    QVERIFY(rig.deliver("{\"event\":\"trade\",\"channel\":\"live_trades\",\"data\":\"{\\\"price\\\":13560.5}\"}"));
    QVERIFY(rig.deliver(R"({"event":"trade","channel":"other","data":"{}"})"));
    // Data that is an object and not a string still gives an event, but with empty text.
    QVERIFY(rig.deliver(R"({"event":"trade","channel":"live_trades","data":{"price":1}})"));
    // Five frames give three events: member_added and the frame for another channel are missing.
    QCOMPARE(events, (QList<QPair<QString, QString>>{{"pusher:subscription_succeeded", "{}"},
                                                     {"trade", R"({"price":13560.5})"},
                                                     {"trade", ""}}));
    QCOMPARE(trades->subscriptionMark(), Channel::Subscribed);
}

void tst_PusherClient::errorsCarryTheirCode_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("number") << R"({"event":"pusher:error","data":{"code":4001,"message":"App key x not in this cluster."}})"
                            << "4001" << "App key x not in this cluster.";
    QTest::newRow("string") << R"({"event":"pusher:error","data":{"code":"4200","message":"Please reconnect"}})"
                            << "4200" << "Please reconnect";
    // A null code becomes an empty text and the message is still passed on.
    QTest::newRow("null") << R"({"event":"pusher:error","data":{"code":null,"message":"x"}})" << "" << "x";
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so it is written as a
    // floating-point number and not forced into an integer.
    QTest::newRow("beyond 64 bits") << R"({"event":"pusher:error","data":{"code":1e19,"message":"x"}})" << "1e+19"
                                    << "x";
    // Far longer than what is kept: only the first 512 of these 5000 characters reach the signal.
    const QString longText(5000, QLatin1Char('e'));
    QTest::newRow("long message cut")
        << QString::fromLatin1(R"({"event":"pusher:error","data":{"code":4009,"message":"%1"}})").arg(longText)
        << "4009" << longText.left(512);
}

void tst_PusherClient::errorsCarryTheirCode()
{
    QFETCH(QString, frame);
    QFETCH(QString, code);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.connect());
    QSignalSpy errors(rig.connection(), &Connection::errorReceived);
    // Must be set before the frame is sent. It also makes the warning a requirement, since Qt Test
    // fails a test whose expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^pusher:error code:")));
    QVERIFY(rig.server.sendText(frame));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), code);
    QCOMPARE(errors.at(0).at(1).toString(), message);
    // An error frame only reports. Whether the connection ends is decided by a close, not by this
    // code.
    QCOMPARE(rig.connection()->state(), State::connected);
}

void tst_PusherClient::eventsAreWrittenAsJson_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("frame");
    // Empty data leaves the member out altogether; it is not sent as an empty string.
    QTest::newRow("no data") << "pusher:ping" << "" << R"({"event":"pusher:ping"})";
    QTest::newRow("object") << "client-x" << R"({"a":1})" << R"({"event":"client-x","data":{"a":1}})";
    // Data that is already a JSON string goes in as that string and is not quoted a second time.
    QTest::newRow("string") << "client-x" << R"("hi")" << R"({"event":"client-x","data":"hi"})";
    // Neither a name nor a data text can break the frame apart.
    QTest::newRow("quotes in the name") << R"(x","data":1,"y)" << ""
                                        << R"({"event":"x\",\"data\":1,\"y"})";
    // Text that does not parse as JSON is sent as one string with its quotes escaped, so the frame
    // still has a single event member.
    QTest::newRow("data not JSON") << "client-x" << R"(1},"event":"evil)"
                                   << R"({"event":"client-x","data":"1},\"event\":\"evil"})";
}

void tst_PusherClient::eventsAreWrittenAsJson()
{
    QFETCH(QString, event);
    QFETCH(QString, data);
    QFETCH(QString, frame);
    Rig rig;
    QVERIFY(rig.connect());
    rig.pusher->send(event, data);
    QVERIFY(rig.waitFrames(0, 1));
    QCOMPARE(rig.frames(0), QStringList{frame});
}

void tst_PusherClient::closeCodePolicy_data()
{
    QTest::addColumn<int>("closeCode"); // -1: an unclean drop; 0: disconnectFromHost()
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("reopenMs");  // -1: none
    // The rows take both ends of each range: 4000 to 4099 is final, 4100 to 4199 waits briefly and
    // 4200 to 4299 reopens at once.
    QTest::newRow("4099 failed") << 4099 << State::failed << -1;
    QTest::newRow("4000 failed") << 4000 << State::failed << -1;
    QTest::newRow("4100 after 1 ms") << 4100 << State::connecting << 1;
    QTest::newRow("4199 after 1 ms") << 4199 << State::connecting << 1;
    QTest::newRow("4200 at once") << 4200 << State::connecting << 0;
    QTest::newRow("4299 at once") << 4299 << State::connecting << 0;
    // Just above the last range, this also stays closed, but ends as disconnected and not as
    // failed.
    QTest::newRow("4300 gives up") << 4300 << State::disconnected << -1;
    QTest::newRow("1000 at once") << 1000 << State::connecting << 0;
    QTest::newRow("unclean drop at once") << -1 << State::connecting << 0;
    QTest::newRow("1001 after 30 s") << 1001 << State::connecting << 30000;
    QTest::newRow("explicit close is final") << 0 << State::disconnected << -1;
}

void tst_PusherClient::closeCodePolicy()
{
    QFETCH(int, closeCode);
    QFETCH(State, state);
    QFETCH(int, reopenMs);
    Rig rig;
    QVERIFY(rig.connect());
    QSignalSpy closed(rig.connection(), &Connection::disconnected);
    // Drops the states of the first connect, so that value(0) below is the first one after the
    // close.
    rig.states.clear();
    if (closeCode > 0)
        QVERIFY(rig.server.closeConnection(closeCode));
    else if (closeCode < 0)
        QVERIFY(rig.server.abortConnection());
    else
        rig.pusher->disconnectFromHost();
    // The close has to be handled before the clock is moved, otherwise no reopen would be
    // scheduled yet.
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(rig.states.value(0), state); // the first state after the close
    // For the rows with -1 this steps through 100 s of driven time without seeing the socket open.
    QCOMPARE(rig.msUntilOpen(), reopenMs);
    if (reopenMs >= 0)
        QVERIFY(rig.waitConnected(1));
}

void tst_PusherClient::closeCodeIsTheCurrentConnections()
{
    // A "going away" close waits 30 s; a later drop of the next connection, which sends no
    // close code at all, must not be read as that earlier 1001.
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.server.closeConnection(1001));
    QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);
    QCOMPARE(rig.msUntilOpen(), 30000);
    QVERIFY(rig.waitConnected(1));
    // Two drops in a row, each after a full connect: both must reopen at once, so neither the 30 s
    // nor a back-off carries over.
    for (int connection = 2; connection <= 3; ++connection) {
        QVERIFY(rig.server.abortConnection());
        QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(rig.msUntilOpen(), 0);
        QVERIFY(rig.waitConnected(connection));
    }
}

void tst_PusherClient::reconnectBackOff_data()
{
    QTest::addColumn<bool>("unclean");
    QTest::newRow("after 1000") << false;
    QTest::newRow("after an unclean drop") << true;
}

void tst_PusherClient::reconnectBackOff()
{
    QFETCH(bool, unclean);
    Rig rig;
    QVERIFY(rig.connect());
    // Stops new connections before the present one is cut, so that every retry is refused.
    rig.server.stopListening();
    QVERIFY(unclean ? rig.server.abortConnection() : rig.server.closeConnection(1000));
    QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);

    QList<int> delays;
    for (int attempt = 0; attempt < 7; ++attempt) {
        delays << rig.msUntilOpen() / 1000;
        // Refused: the close comes back and schedules the next attempt.
        QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);
        // Refused attempts leave the state at connecting; the client does not report a failure in
        // between.
        QCOMPARE(rig.connection()->state(), State::connecting);
    }
    // In seconds: the first retry comes at once, the next after 4, and then the delay doubles
    // until it stays at 64.
    QCOMPARE(delays, (QList<int>{0, 4, 8, 16, 32, 64, 64}));

    // A successful connect starts the count again.
    QVERIFY(rig.server.resumeListening());
    // The eighth attempt was already scheduled when the server came back, so its full 64 s still
    // have to pass. The search limit of 100 s covers that.
    QCOMPARE(rig.msUntilOpen(), 64000);
    QVERIFY(rig.waitConnected(1));
    QVERIFY(rig.server.closeConnection(1000));
    QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);
    // Had the count not started again, this would be another 64 s.
    QCOMPARE(rig.msUntilOpen(), 0);
}

void tst_PusherClient::activityTimeoutPingsAndAPongKeepsTheConnection()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.clock.advanceSeconds(119);
    QTest::qWait(20);
    QVERIFY(rig.frames(0).isEmpty());
    rig.clock.advanceSeconds(1);
    QVERIFY(rig.waitFrames(0, 1));
    QCOMPARE(rig.frames(0), QStringList{R"({"event":"pusher:ping"})"});

    // The server's websocket answers the ping frame: the count starts again, no close.
    QTest::qWait(20);
    // Watches from after the first ping, so a close for want of an answer would be seen.
    QSignalSpy closed(rig.connection(), &Connection::disconnected);
    // Single steps with events handled in between let each answer come back before much driven
    // time has passed. One jump of 150 s would overrun the answer and look like a dead connection.
    // The loop runs well past the 30 s after a ping at which an unanswered connection is closed.
    for (int second = 0; second < 150; ++second) {
        rig.clock.advanceSeconds(1);
        QCoreApplication::processEvents();
    }
    QTest::qWait(20);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(rig.connection()->state(), State::connected);
}

void tst_PusherClient::activityTimeoutClosesAnUnansweredConnection()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.server.setSilent(true);
    // The ping is due at 120 s and the close 30 s later, so at 149 s the socket must still be open
    // and no second one made.
    rig.clock.advanceSeconds(149);
    QCOMPARE(rig.connection()->socketState(), QAbstractSocket::ConnectedState);
    QCOMPARE(rig.server.connectionCount(), 1);
    // The 150th second closes; being its own close with 1000, the reopen follows at once,
    // without the clock moving any further.
    rig.clock.advanceSeconds(1);
    // The server has to respond again before the waits below, which need it to take the close and
    // greet the next connection.
    rig.server.setSilent(false);
    QTRY_VERIFY(!rig.server.connection(0).open);
    QCOMPARE(rig.server.connection(0).closeCode, 1000);
    // No clock step comes before this, so only a reopen without delay can satisfy it.
    QVERIFY(rig.waitConnected(1));
    // The text ping went out at the time-out, before the close.
    QCOMPARE(rig.frames(0).value(0), QString::fromLatin1(R"({"event":"pusher:ping"})"));
}

void tst_PusherClient::channelsAreSubscribedAgainAfterEveryReconnect()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.pusher->subscribe(QStringLiteral("live_trades"));
    rig.pusher->subscribe(QStringLiteral("diff_order_book"));
    QVERIFY(rig.waitFrames(0, 2));
    for (int connection = 1; connection <= 3; ++connection) {
        // Rounds 1 and 3 close cleanly and round 2 drops the socket, so both ways of losing a
        // connection are followed by a renewed subscription.
        if (connection % 2)
            QVERIFY(rig.server.closeConnection(1000));
        else
            QVERIFY(rig.server.abortConnection());
        // Without this wait the old socket could still be open, and msUntilOpen() would return 0
        // for the wrong reason.
        QTRY_COMPARE(rig.connection()->socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(rig.msUntilOpen(), 0);
        QVERIFY(rig.waitConnected(connection));
        QVERIFY(rig.waitFrames(connection, 2));
        QStringList sent = rig.frames(connection);
        // The order in which channels are sent again is not part of what is tested, so both sides
        // are compared sorted.
        sent.sort();
        QCOMPARE(sent, (QStringList{R"({"event":"pusher:subscribe","data":{"channel":"diff_order_book"}})",
                                    R"({"event":"pusher:subscribe","data":{"channel":"live_trades"}})"}));
    }
    // One signal for the first connect and one for each of the three reconnects.
    QCOMPARE(rig.connectedSignals, 4);
}

QTEST_GUILESS_MAIN(tst_PusherClient)
#include "tst_pusherclient.moc"
