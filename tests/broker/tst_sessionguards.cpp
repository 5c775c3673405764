// The heartbeat sender and monitor and the connection watchdog on the driven clock: a client
// whose library status, server clock, login and logout the test controls.

#include <QtTest>

#include "broker/session/sessionclient.h"
#include "broker/session/sessionguards.h"
#include "support/drivenclock.h"
#include "platform/forexconnect/scriptedbackend.h"

using Status = IO2GSessionStatus::O2GSessionStatus;

namespace {

// Stands in for the library side of a session: status and server time are plain fields the test
// sets, while login and logout merely note when they were called. The guards belong to the base
// class and react to sessionStatusChanged and to the driven clock.
class DrivenClient : public SessionClient
{
public:
    explicit DrivenClient(DrivenClock *clock) : SessionClient(nullptr), m_clock(clock), m_start(clock->currentMSecsSinceEpoch()) {}

    Status libraryStatus() const override { return status; }
    double serverTimeOle() const override { return serverTime; }
    // Times are whole seconds since construction, with the fraction dropped, so the tests can
    // compare them with plain lists such as {40}.
    void login() override { logins << (m_clock->currentMSecsSinceEpoch() - m_start) / 1000; }
    void logout() override { logouts << (m_clock->currentMSecsSinceEpoch() - m_start) / 1000; }

    void report(Status next)
    {
        // The status is stored before the signal goes out, so a slot that asks libraryStatus()
        // already sees the new value.
        const Status previous = status;
        status = next;
        emit sessionStatusChanged(next, previous);
    }

    Status status = IO2GSessionStatus::Disconnected;
    double serverTime = 45000.0;
    QList<qint64> logins;
    QList<qint64> logouts;

private:
    DrivenClock *m_clock;
    qint64 m_start;
};

// Every session made here gets the scripted backend (nothing in these tests logs in for real).
struct Rig
{
    // The client keeps a pointer to this clock. It is deleted in the destructor's body, before the
    // members go, so the clock outlives it.
    DrivenClock clock;
    DrivenClient *client = nullptr;
    Rig()
    {
        // The factory is a global setting. It is installed just for the client's construction and
        // then taken back, so sessions made later do not pick it up.
        o2gstandin::setBackendFactory([] { return std::make_unique<o2gstandin::ScriptedBackend>(); });
        client = new DrivenClient(&clock);
        o2gstandin::setBackendFactory(nullptr);
    }
    ~Rig() { delete client; }
    // Moves the clock second by second, the server clock moving with it when asked.
    void run(int seconds, bool serverMoves)
    {
        for (int i = 0; i < seconds; ++i) {
            // One second is 1/86400 of an OLE day. The server clock moves first, so a timer firing
            // in the same second already sees the new time.
            if (serverMoves)
                client->serverTime += 1.0 / 86400.0;
            clock.advanceSeconds(1);
        }
    }
};

} // namespace

class TestSessionGuards : public QObject
{
    Q_OBJECT

private slots:
    void movingServerClockKeepsSession_data();
    void movingServerClockKeepsSession();
    void stillServerClockLogsOutAt40s();
    void backOffDoublesUpTo600();
    void lostSessionRetries19Times();
    void lostThenDisconnectedLogsInAtOnce();
};

void TestSessionGuards::movingServerClockKeepsSession_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("connected") << int(IO2GSessionStatus::Connected);
    // A password change due is still a working session.
    QTest::newRow("password change due") << int(IO2GSessionStatus::ConnectedWithNeedToChangePassword);
}

void TestSessionGuards::movingServerClockKeepsSession()
{
    QFETCH(int, status);
    Rig rig;
    auto *sender = rig.client->findChild<corvexa::forexconnect::SessionHeartbeatSender *>();
    QSignalSpy heartbeats(sender, &corvexa::forexconnect::SessionHeartbeatSender::heartbeat);
    rig.client->report(static_cast<Status>(status));
    rig.run(120, true);
    // Twelve heartbeats in 120 seconds make one every 10 seconds. The run is also three times the
    // 40 seconds after which a still server clock leads to a logout.
    QCOMPARE(heartbeats.count(), 12);
    QVERIFY(rig.client->logouts.isEmpty());
}

void TestSessionGuards::stillServerClockLogsOutAt40s()
{
    Rig rig;
    rig.client->report(IO2GSessionStatus::Connected);
    rig.run(39, false);
    QVERIFY(rig.client->logouts.isEmpty());
    rig.run(1, false);
    QCOMPARE(rig.client->logouts, QList<qint64>{40});
    // The logout above was merely recorded, so the test reports the disconnection itself. The
    // login follows after the first pause of one second, at 41.
    rig.client->report(IO2GSessionStatus::Disconnected);
    rig.run(1, false);
    QCOMPARE(rig.client->logins, QList<qint64>{41});
    rig.run(100, false);
    QCOMPARE(rig.client->logouts.size(), 1);
}

void TestSessionGuards::backOffDoublesUpTo600()
{
    Rig rig;
    rig.client->report(IO2GSessionStatus::Connected);
    rig.run(40, false);
    QCOMPARE(rig.client->logouts.size(), 1);

    // Each login fails to a disconnection without a connection in between.
    QList<qint64> pauses;
    for (int attempt = 0; attempt < 12; ++attempt) {
        rig.client->report(IO2GSessionStatus::Disconnected);
        const qint64 before = rig.clock.currentMSecsSinceEpoch();
        const int loginsBefore = rig.client->logins.size();
        // Jumping to the next timer avoids stepping through pauses of up to ten minutes. The check
        // below confirms that each jump brought exactly one login.
        rig.clock.advance(rig.clock.msecsToNextTimer());
        QCOMPARE(rig.client->logins.size(), loginsBefore + 1);
        pauses << (rig.clock.currentMSecsSinceEpoch() - before) / 1000;
    }
    // The pause doubles from 1 to 512; the next doubling would give 1024 and is held at 600.
    QCOMPARE(pauses, (QList<qint64>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600}));

    // A connection resets the pause.
    rig.client->report(IO2GSessionStatus::Connected);
    QCOMPARE(rig.client->heartbeatMonitor()->backOffSeconds(), quint64(0));
}

void TestSessionGuards::lostSessionRetries19Times()
{
    Rig rig;
    rig.client->report(IO2GSessionStatus::SessionLost);
    rig.run(600, false);
    QList<qint64> expected;
    // From 25 to 475 in steps of 25 gives 19 times. The run goes on to 600, so a twentieth login
    // at 500 would show, and the watchdog still counts as active after its last attempt.
    for (int second = 25; second <= 475; second += 25)
        expected << second;
    QCOMPARE(rig.client->logins, expected);
    QVERIFY(rig.client->watchdog()->isActive());

    // A connection resets the count: a new loss retries again.
    rig.client->report(IO2GSessionStatus::Connected);
    QCOMPARE(rig.client->watchdog()->attempts(), 0);
    QVERIFY(!rig.client->watchdog()->isActive());
}

void TestSessionGuards::lostThenDisconnectedLogsInAtOnce()
{
    Rig rig;
    rig.client->report(IO2GSessionStatus::SessionLost);
    rig.run(10, false);
    rig.client->report(IO2GSessionStatus::Disconnected);
    // Runs what is already due without moving the clock. The login is therefore noted at 10, well
    // before the watchdog's first retry at 25.
    rig.clock.runDue();
    QCOMPARE(rig.client->logins, QList<qint64>{10});
    QVERIFY(!rig.client->watchdog()->isActive());
    // Passes the times at which the watchdog would have retried: a second login would mean that it
    // had not been stopped.
    rig.run(100, false);
    QCOMPARE(rig.client->logins.size(), 1);
}

QTEST_MAIN(TestSessionGuards)
#include "tst_sessionguards.moc"
