#pragma once

// The session client's listeners of the library. They run on the library's threads, touch
// only their own fields (and the session for the trading sub-session choice), and re-post
// everything else to the session client on the GUI thread.

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "platform/forexconnect/forexconnect.h"

Q_DECLARE_METATYPE(IO2GSessionStatus::O2GSessionStatus)
Q_DECLARE_METATYPE(O2GTableManagerStatus)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GTableManager>)

// The object a listener posts to (the session client, the response manager, the price history
// manager, the live-price distributor). The library calls its listeners on its own thread,
// possibly still after they were unsubscribed, while their owner is destroyed on its own
// thread; a QPointer read there races with that destruction. The owner clears the target
// before it goes, and a post runs under the same lock, so none reaches a destroyed object.
//
// A post is a typed call: queue() takes a function of the target, run on the target's thread
// from its event loop, so a renamed member fails to compile instead of never being called.
template <class Target>
class ListenerTarget
{
public:
    explicit ListenerTarget(Target *target) : m_target(target) {}
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
    }

    // Queues call(target) on the target's thread, unless the target was cleared. What the call
    // holds (a reference to a row or response) is released when it has run, or with the
    // target's pending events should the target go first.
    template <class Call>
    void queue(Call call)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_target)
            return;
        Target *target = m_target;
        QMetaObject::invokeMethod(
            target, [target, call] { call(target); }, Qt::QueuedConnection);
    }

private:
    QMutex m_mutex;
    Target *m_target;
};

// Registers the three types the listeners' queued calls carry. Safe to call again.
void registerSessionListenerMetaTypes();

// The session client hands in what each report becomes on its thread, so these listeners
// never need to know the client (whose source creates them).
class SessionStatusListener : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    using StatusHandler = std::function<void(O2GSessionStatus status, O2GSessionStatus previous)>;
    using LoginFailureHandler = std::function<void(const QString &error)>;

    SessionStatusListener(IO2GSession *session, QObject *target, StatusHandler onStatus,
                          LoginFailureHandler onLoginFailed);

    // The trading sub-session chosen when the library asks for one (status 2).
    void setSubSession(const QByteArray &id, const QByteArray &pin);

    bool isConnected() const { return m_connected; }
    bool hasLoginFailed() const { return m_loginFailed; }

    void onSessionStatusChanged(O2GSessionStatus status) override;
    void onLoginFailed(const char *error) override;
    // Nothing more reaches the target once this returns.
    void detach() { m_target.clear(); }

private:
    ~SessionStatusListener() override = default;
    void chooseTradingSession();

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loginFailed{false};
    mutable QMutex m_mutex;
    QByteArray m_subSessionId;
    QByteArray m_pin;
    O2G2Ptr<IO2GSession> m_session;
    ListenerTarget<QObject> m_target;
    const StatusHandler m_onStatus;
    const LoginFailureHandler m_onLoginFailed;
    std::atomic<int> m_lastStatus{Disconnected};
};

class TablesManagerStatusListener : public TO2GThreadSafeAddRef<IO2GTableManagerListener>
{
public:
    using StatusHandler = std::function<void(O2GTableManagerStatus status, O2G2Ptr<IO2GTableManager> manager)>;

    TablesManagerStatusListener(QObject *target, StatusHandler onStatus);
    void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager) override;
    void detach() { m_target.clear(); }

private:
    ~TablesManagerStatusListener() override = default;
    ListenerTarget<QObject> m_target;
    const StatusHandler m_onStatus;
};
