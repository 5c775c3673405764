/*
 * Carries library callbacks over to the session client's thread. Each listener packs a handler and
 * its arguments into a call queued on its target, and nothing more is queued after detach. Only
 * the request for a trading sub-session is answered directly on the library's thread, from the id
 * and pin stored beforehand.
 */
#include "broker/session/sessionlisteners.h"

#include <QMutexLocker>
#include <QObject>

void registerSessionListenerMetaTypes()
{
    qRegisterMetaType<IO2GSessionStatus::O2GSessionStatus>("IO2GSessionStatus::O2GSessionStatus");
    qRegisterMetaType<O2GTableManagerStatus>("O2GTableManagerStatus");
    qRegisterMetaType<O2G2Ptr<IO2GTableManager>>("O2G2Ptr<IO2GTableManager>");
}

SessionStatusListener::SessionStatusListener(IO2GSession *session, QObject *target, StatusHandler onStatus,
                                             LoginFailureHandler onLoginFailed)
    : m_session(O2G2Ptr<IO2GSession>::shared(session)), m_target(target), m_onStatus(std::move(onStatus)),
      m_onLoginFailed(std::move(onLoginFailed))
{
}

void SessionStatusListener::setSubSession(const QByteArray &id, const QByteArray &pin)
{
    // One lock covers both, so the library's thread cannot pair a new id with an old pin.
    QMutexLocker lock(&m_mutex);
    m_subSessionId = id;
    m_pin = pin;
}

void SessionStatusListener::onSessionStatusChanged(O2GSessionStatus status)
{
    m_connected = status == Connected || status == ConnectedWithNeedToChangePassword;
    if (status == TradingSessionRequested)
        chooseTradingSession();

    // Stores the new status and fetches the one before it in a single step; the first report gives
    // Disconnected as previous.
    const auto previous = static_cast<O2GSessionStatus>(m_lastStatus.exchange(status));
    m_target.queue([handler = m_onStatus, status, previous](QObject *) { handler(status, previous); });
}

void SessionStatusListener::chooseTradingSession()
{
    QByteArray id;
    QByteArray pin;
    {
        QMutexLocker lock(&m_mutex);
        id = m_subSessionId;
        pin = m_pin;
    }
    bool found = false;
    const O2G2Ptr<IO2GSessionDescriptorCollection> descriptors(m_session->getTradingSessionDescriptors());
    for (int i = 0; descriptors && i < descriptors->size(); ++i) {
        const O2G2Ptr<IO2GSessionDescriptor> descriptor(descriptors->get(i));
        if (descriptor && QByteArray(descriptor->getID()) == id)
            found = true;
    }
    // Without a match the failure takes the same path as one from the library, and is queued ahead
    // of the status report itself.
    if (found)
        m_session->setTradingSession(id.constData(), pin.constData());
    else
        onLoginFailed("The specified sub session identifier is not found");
}

void SessionStatusListener::onLoginFailed(const char *error)
{
    m_loginFailed = true;
    // The text is copied now, since the handler runs after the caller's pointer may have expired.
    m_target.queue([handler = m_onLoginFailed, text = QString::fromLatin1(error)](QObject *) { handler(text); });
}

TablesManagerStatusListener::TablesManagerStatusListener(QObject *target, StatusHandler onStatus)
    : m_target(target), m_onStatus(std::move(onStatus))
{
}

void TablesManagerStatusListener::onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager)
{
    // The queued call holds its own reference, keeping the manager alive until the handler has
    // run.
    m_target.queue([handler = m_onStatus, status, held = O2G2Ptr<IO2GTableManager>::shared(manager)](QObject *) {
        handler(status, held);
    });
}
