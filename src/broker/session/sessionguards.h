#pragma once

// The three guards that keep the broker session alive without the user: the heartbeat sender
// (the server clock moved on), the heartbeat monitor (no heartbeat for 40 s: log out, then log
// in again after a growing pause) and the connection watchdog (a lost session is logged in
// again every 25 s, 19 times at most). Their timers run on the process clock, so tests drive
// minutes of their time in milliseconds.

#include <QObject>

#include "platform/forexconnect/forexconnect.h"

class SessionClient;

namespace cxdata {
class ClockTimer;
}

namespace corvexa {
namespace forexconnect {

class SessionHeartbeatSender : public QObject
{
    Q_OBJECT

public:
    explicit SessionHeartbeatSender(SessionClient *client);

signals:
    void heartbeat();

private slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                IO2GSessionStatus::O2GSessionStatus oldStatus);
    void tick();

private:
    SessionClient *m_client;
    cxdata::ClockTimer *m_timer;
    int m_interval = 10000;
    double m_lastServerTime = 0.0;
};

class SessionHeartbeatMonitor : public QObject
{
    Q_OBJECT

public:
    explicit SessionHeartbeatMonitor(SessionClient *client);

    // Seconds the next login after a timed-out disconnection waits.
    quint64 backOffSeconds() const { return m_pause; }

public slots:
    void onHeartbeat();

private slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                IO2GSessionStatus::O2GSessionStatus oldStatus);
    void timedOut();

private:
    SessionClient *m_client;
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
    explicit SessionConnectionWatchdog(SessionClient *client);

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
    SessionClient *m_client;
    cxdata::ClockTimer *m_timer;
    int m_interval = 25000;
    int m_limit = 20;
    int m_attempts = 0;
};
