#pragma once

// The session client's listeners of the library. They run on the library's threads, touch
// only their own fields (and the session for the trading sub-session choice), and re-post
// everything else to the session client on the GUI thread.

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <atomic>

#include "platform/forexconnect/forexconnect.h"

Q_DECLARE_METATYPE(IO2GSessionStatus::O2GSessionStatus)
Q_DECLARE_METATYPE(O2GTableManagerStatus)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GTableManager>)

// The object a listener posts to (the session client, the response manager, the price history
// manager, the live-price distributor). The library calls its listeners on its own thread,
// possibly still after they were unsubscribed, while their owner is destroyed on its own
// thread; a QPointer read there races with that destruction. The owner clears the target
// before it goes, and a post runs under the same lock, so none reaches a destroyed object.
class ListenerTarget
{
public:
    explicit ListenerTarget(QObject *target) : m_target(target) {}
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
    }
    template <class Post>
    void post(Post &&post)
    {
        QMutexLocker lock(&m_mutex);
        if (m_target)
            post(m_target);
    }

    // A queued call of one of the target's invokable members.
    template <class... Arguments>
    void invoke(const char *member, Arguments... arguments)
    {
        QMutexLocker lock(&m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, member, Qt::QueuedConnection, arguments...);
    }

private:
    QMutex m_mutex;
    QObject *m_target;
};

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
    ListenerTarget m_target;
    std::atomic<int> m_lastStatus{Disconnected};
};

class TablesManagerStatusListener : public TO2GThreadSafeAddRef<IO2GTableManagerListener>
{
public:
    explicit TablesManagerStatusListener(QObject *target);
    void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager) override;
    void detach() { m_target.clear(); }

private:
    ~TablesManagerStatusListener() override = default;
    ListenerTarget m_target;
};
