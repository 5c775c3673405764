#include "broker/session/sessionguards.h"

#include <algorithm>

#include "core/clock.h"

namespace {

// Status 8 is a working session too (the facade reports it as connected); the guards treat it
// like 3, or the monitor would log a password-change-due session out every 40 s.
bool isConnectedStatus(IO2GSessionStatus::O2GSessionStatus status)
{
    return status == IO2GSessionStatus::Connected || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword;
}

// Calls the session's login from the event loop, unless the session (the guard's parent) is
// gone by then.
void loginLater(QObject *owner, GuardedSession *session, int ms)
{
    cxdata::ClockTimer::singleShot(ms, owner, [session] { session->login(); });
}

} // namespace

namespace corvexa {
namespace forexconnect {

SessionHeartbeatSender::SessionHeartbeatSender(QObject *parent, GuardedSession *session)
    : QObject(parent), m_session(session), m_timer(new cxdata::ClockTimer(this))
{
    connect(m_timer, &cxdata::ClockTimer::timeout, this, &SessionHeartbeatSender::tick);
}

void SessionHeartbeatSender::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                                    IO2GSessionStatus::O2GSessionStatus)
{
    if (isConnectedStatus(status)) {
        m_lastServerTime = m_session->serverTimeOle();
        m_timer->start(m_interval);
    } else if (status == IO2GSessionStatus::Disconnected) {
        m_lastServerTime = 0.0;
        m_timer->stop();
    }
}

void SessionHeartbeatSender::tick()
{
    if (!isConnectedStatus(m_session->libraryStatus()))
        return;
    const double now = m_session->serverTimeOle();
    if (now > m_lastServerTime) {
        m_lastServerTime = now;
        emit heartbeat();
    }
}

SessionHeartbeatMonitor::SessionHeartbeatMonitor(QObject *parent, GuardedSession *session)
    : QObject(parent), m_session(session), m_timer(new cxdata::ClockTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &cxdata::ClockTimer::timeout, this, &SessionHeartbeatMonitor::timedOut);
}

void SessionHeartbeatMonitor::onHeartbeat()
{
    m_timer->start(m_timeout);
}

void SessionHeartbeatMonitor::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                                     IO2GSessionStatus::O2GSessionStatus)
{
    if (isConnectedStatus(status)) {
        m_timedOut = false;
        m_pause = 0;
        m_timer->start(m_timeout);
    } else if (status == IO2GSessionStatus::Disconnected) {
        m_timer->stop();
        if (m_timedOut) {
            // The flag stays until the next connection, so failed attempts back off further.
            m_pause = std::max<quint64>(1, std::min<quint64>(600, 2 * m_pause));
            loginLater(parent(), m_session, int(m_pause * 1000));
        }
    }
}

void SessionHeartbeatMonitor::timedOut()
{
    m_timedOut = true;
    m_timer->stop();
    m_session->logout();
}

} // namespace forexconnect
} // namespace corvexa

SessionConnectionWatchdog::SessionConnectionWatchdog(QObject *parent, GuardedSession *session)
    : QObject(parent), m_session(session), m_timer(new cxdata::ClockTimer(this))
{
    connect(m_timer, &cxdata::ClockTimer::timeout, this, &SessionConnectionWatchdog::reconnect);
}

bool SessionConnectionWatchdog::isActive() const
{
    return m_timer->isActive();
}

void SessionConnectionWatchdog::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                                       IO2GSessionStatus::O2GSessionStatus oldStatus)
{
    if (status == IO2GSessionStatus::SessionLost) {
        start();
    } else if (status == IO2GSessionStatus::Disconnected) {
        stop();
        if (oldStatus == IO2GSessionStatus::SessionLost)
            loginLater(parent(), m_session, 0);
    } else if (isConnectedStatus(status)) {
        m_attempts = 0;
        stop();
    }
}

void SessionConnectionWatchdog::start()
{
    m_timer->start(m_interval);
}

void SessionConnectionWatchdog::stop()
{
    m_timer->stop();
}

void SessionConnectionWatchdog::reconnect()
{
    // The timer keeps running past the limit and only counts, until a status stops it.
    if (++m_attempts < m_limit)
        loginLater(parent(), m_session, 0);
}
