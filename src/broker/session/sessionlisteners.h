#pragma once

// The session client's listeners of the library. They run on the library's threads, touch
// only their own fields (and the session for the trading sub-session choice), and re-post
// everything else to the session client on the GUI thread.

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QPointer>

#include <atomic>

#include "platform/forexconnect/forexconnect.h"

Q_DECLARE_METATYPE(IO2GSessionStatus::O2GSessionStatus)
Q_DECLARE_METATYPE(O2GTableManagerStatus)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GTableManager>)

class QObject;

// Registers the three types the listeners' queued calls carry. Safe to call again.
void registerSessionListenerMetaTypes();

class SessionStatusListener : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    SessionStatusListener(IO2GSession *session, QObject *target);

    // The trading sub-session chosen when the library asks for one (status 2).
    void setSubSession(const QByteArray &id, const QByteArray &pin);

    bool isConnected() const { return m_connected; }
    bool hasLoginFailed() const { return m_loginFailed; }

    void onSessionStatusChanged(O2GSessionStatus status) override;
    void onLoginFailed(const char *error) override;

private:
    ~SessionStatusListener() override = default;
    void chooseTradingSession();

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loginFailed{false};
    mutable QMutex m_mutex;
    QByteArray m_subSessionId;
    QByteArray m_pin;
    O2G2Ptr<IO2GSession> m_session;
    QPointer<QObject> m_target;
    std::atomic<int> m_lastStatus{Disconnected};
};

class TablesManagerStatusListener : public TO2GThreadSafeAddRef<IO2GTableManagerListener>
{
public:
    explicit TablesManagerStatusListener(QObject *target);
    void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager) override;

private:
    ~TablesManagerStatusListener() override = default;
    QPointer<QObject> m_target;
};
