#pragma once

// The three guards that keep the broker session alive without the user: the heartbeat sender
// (the server clock moved on), the heartbeat monitor (no heartbeat for 40 s: log out, then log
// in again after a growing pause) and the connection watchdog (a lost session is logged in
// again every 25 s, 19 times at most). Their timers run on the process clock, so tests drive
// minutes of their time in milliseconds.

#include <QObject>

#include "platform/forexconnect/forexconnect.h"

// What the guards use of the session client: the library status and server clock, login and
// logout. The session client implements it, creates the guards and hands itself in, so the
// guards' source needs nothing of the client's header (which includes this one).
class GuardedSession
{
public:
    virtual IO2GSessionStatus::O2GSessionStatus libraryStatus() const = 0;
    virtual double serverTimeOle() const = 0;
    virtual void login() = 0;
    virtual void logout() = 0;

protected:
    ~GuardedSession() = default;
};

namespace cxdata {
class ClockTimer;
}

namespace corvexa {
namespace forexconnect {

class SessionHeartbeatSender : public QObject
{
    Q_OBJECT

public:
    // client: the session client, which becomes the parent; its sessionStatusChanged reaches
    // onSessionStatusChanged.
    template <class Client>
    explicit SessionHeartbeatSender(Client *client) : SessionHeartbeatSender(client, client)
    {
        connect(client, &Client::sessionStatusChanged, this, &SessionHeartbeatSender::onSessionStatusChanged);
    }

signals:
    void heartbeat();

private slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                IO2GSessionStatus::O2GSessionStatus oldStatus);
    void tick();

private:
    SessionHeartbeatSender(QObject *parent, GuardedSession *session);

    GuardedSession *m_session;
    cxdata::ClockTimer *m_timer;
    int m_interval = 10000;
    double m_lastServerTime = 0.0;
};

class SessionHeartbeatMonitor : public QObject
{
    Q_OBJECT

public:
    // client: the session client, which becomes the parent; its sessionStatusChanged reaches
    // onSessionStatusChanged.
    template <class Client>
    explicit SessionHeartbeatMonitor(Client *client) : SessionHeartbeatMonitor(client, client)
    {
        connect(client, &Client::sessionStatusChanged, this, &SessionHeartbeatMonitor::onSessionStatusChanged);
    }

    // Seconds the next login after a timed-out disconnection waits.
    quint64 backOffSeconds() const { return m_pause; }

public slots:
    void onHeartbeat();

private slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                IO2GSessionStatus::O2GSessionStatus oldStatus);
    void timedOut();

private:
    SessionHeartbeatMonitor(QObject *parent, GuardedSession *session);

    GuardedSession *m_session;
    cxdata::ClockTimer *m_timer;
    quint64 m_pause = 0;
    int m_timeout = 40000;
    bool m_timedOut = false;
};

} // namespace forexconnect
} // namespace corvexa

class SessionConnectionWatchdog : public QObject
{
    Q_OBJECT

public:
    // client: the session client, which becomes the parent; its sessionStatusChanged reaches
    // onSessionStatusChanged.
    template <class Client>
    explicit SessionConnectionWatchdog(Client *client) : SessionConnectionWatchdog(client, client)
    {
        connect(client, &Client::sessionStatusChanged, this, &SessionConnectionWatchdog::onSessionStatusChanged);
    }

    bool isActive() const;
    int attempts() const { return m_attempts; }

public slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                IO2GSessionStatus::O2GSessionStatus oldStatus);
    void start();
    void stop();

private slots:
    void reconnect();

private:
    SessionConnectionWatchdog(QObject *parent, GuardedSession *session);

    GuardedSession *m_session;
    cxdata::ClockTimer *m_timer;
    int m_interval = 25000;
    int m_limit = 20;
    int m_attempts = 0;
};
