/*
 * Keeps a websocket stream going through connect, silence, drop and reopen. Frames go from the
 * socket to a parser worker on a second thread, and the worker's traffic reports come back to
 * clear the silence count that the watchdog raises. The socket's disconnected signal arrives in
 * closed(), which either settles on Disconnected or arranges a reopen, with m_explicitlyClosed and
 * the subscription check deciding between them. startWorkerThread() has to run before open(),
 * since it makes the connections that carry frames to the worker.
 */
#include "exchanges/clients/common/websocketfeedbase.h"

#include "exchanges/clients/common/parserworkerbase.h"

namespace cxfeed {

// With a cap of 64, retry 2 yields 1 << 2 = 4 s, retry 5 yields 32, and retry 6 onwards 64.
// Testing the count before shifting keeps a long outage from shifting past the width of an int.
int reconnectDelaySeconds(int retry)
{
    if (retry <= 1)
        return 0;
    // 2^n while 2^(n-1) is below the cap, the cap from then on.
    if (retry <= 6)
        return qMin(1 << retry, family::MaxReconnectDelaySeconds);
    return family::MaxReconnectDelaySeconds;
}

QString connectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Disconnected:
        return QStringLiteral("Disconnected");
    case ConnectionState::Connecting:
        return QStringLiteral("Connecting");
    case ConnectionState::Disconnecting:
        return QStringLiteral("Disconnecting");
    case ConnectionState::Active:
        return QStringLiteral("Active");
    case ConnectionState::Reconnecting:
        return QStringLiteral("Reconnecting");
    }
    return QString();
}

WebSocketFeedBase::WebSocketFeedBase(const FeedPolicy &policy, QObject *parent, cxdata::Clock *clock)
    : QObject(parent)
    , m_policy(policy)
    , m_clock(clock ? clock : cxdata::Clock::instance())
    , m_workerThread(this)
    , m_socket(QString(), QWebSocketProtocol::Version13, this)
    , m_watchdog(this, m_clock)
    , m_keepAlive(this, m_clock)
    , m_url(QString::fromLatin1(policy.defaultAddress))
{
    connect(&m_socket, &QWebSocket::connected, this, &WebSocketFeedBase::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &WebSocketFeedBase::closed);
    connect(&m_socket, &QWebSocket::pong, this, &WebSocketFeedBase::onPong);
    connect(&m_watchdog, &cxdata::ClockTimer::timeout, this, &WebSocketFeedBase::onWatchdogTick);
    connect(&m_keepAlive, &cxdata::ClockTimer::timeout, this, &WebSocketFeedBase::onKeepAliveTick);
}

WebSocketFeedBase::~WebSocketFeedBase()
{
    // No reconnect may start from here on, and the close below must not run the close
    // handling on a half-destroyed member.
    m_explicitlyClosed = true;
    m_socket.disconnect();
    m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    // The socket goes with the feed: hand the close frame to the system before it does.
    m_socket.flush();
    m_workerThread.quit();
    // The worker's deleteLater hangs on the thread's finished signal, so this wait also covers the
    // worker's deletion.
    m_workerThread.wait();
}

void WebSocketFeedBase::startWorkerThread(ParserWorkerBase *worker)
{
    connect(&m_workerThread, &QThread::finished, worker, &QObject::deleteLater);
    // An exchange that compresses its frames sends nothing else; a text frame there is not
    // part of its protocol.
    if (m_policy.gzipBinaryFrames)
        connect(&m_socket, &QWebSocket::binaryMessageReceived, worker, &ParserWorkerBase::enqueueBinaryMessage);
    else
        connect(&m_socket, &QWebSocket::textMessageReceived, worker, &ParserWorkerBase::enqueueTextMessage);
    connect(this, &WebSocketFeedBase::internalStartWorker, worker, &ParserWorkerBase::startOrStop);
    connect(worker, &ParserWorkerBase::heartbeatEvent, this, &WebSocketFeedBase::onHeartbeatEventReceived);
    // The worker must have no parent, or Qt refuses the move. The connections above choose direct
    // or queued delivery at each emit, so they work across threads although they were made before
    // the move.
    worker->moveToThread(&m_workerThread);
    m_workerThread.start(QThread::InheritPriority);
}

void WebSocketFeedBase::setState(ConnectionState state)
{
    if (state == m_state)
        return;
    const ConnectionState old = m_state;
    m_state = state;
    announceConnectionState(state, old);
}

void WebSocketFeedBase::open()
{
    if (m_policy.entersConnecting && m_state != ConnectionState::Connecting
        && m_state != ConnectionState::Reconnecting)
        setState(ConnectionState::Connecting);
    openSocket();
}

void WebSocketFeedBase::openSocket()
{
    if (isSocketUnconnected())
        m_socket.open(socketUrl());
    // Cleared even when the socket was not ready to open. If an earlier close is still finishing,
    // closed() then treats it as a drop and may reconnect.
    m_explicitlyClosed = false;
}

void WebSocketFeedBase::closeExplicitly()
{
    // Set before anything else: closed() reads it to skip the reconnect, and a reopen already
    // waiting on its timer reads it when it fires.
    m_explicitlyClosed = true;
    if (isSocketUnconnected()) {
        // No disconnect will come to finish the close.
        emit internalStartWorker(false);
        setState(ConnectionState::Disconnected);
        return;
    }
    if (m_policy.entersDisconnecting)
        setState(ConnectionState::Disconnecting);
    m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSocketFeedBase::onConnected()
{
    emit internalStartWorker(true);
    m_lastConnectTime = m_clock->currentDateTimeUtc();
    m_watchdog.stop();
    m_retryCount = 0;
    m_pingTicks = 0;
    if (m_policy.keepAlive != KeepAlive::None)
        m_keepAlive.start(family::KeepAliveIntervalMs);
    connectStepBeforeActive();
    setState(ConnectionState::Active);
    connectStepAfterActive();
}

void WebSocketFeedBase::closed()
{
    m_watchdog.stop();
    m_pingTicks = 0;
    m_keepAlive.stop();

    if (m_explicitlyClosed || (!m_policy.socketPerSymbol && !isSubscribed())) {
        emit internalStartWorker(false);
        setState(ConnectionState::Disconnected);
        return;
    }

    // The first drop after a connect makes this 1 and takes the policy's way of retrying below; a
    // second failure in a row makes it 2 and waits reconnectDelaySeconds(2), which is 4 s.
    ++m_retryCount;
    setState(ConnectionState::Reconnecting);
    if (m_retryCount > 1) {
        openIfNotExplicitlyClosed(std::chrono::seconds(reconnectDelaySeconds(m_retryCount)));
        return;
    }
    // DelayedReopen goes through the timer even at 0 s and so honours minSecondsBetweenConnects;
    // the other two try at once, without that wait.
    switch (m_policy.firstRetry) {
    case FirstRetry::DelayedReopen:
        openIfNotExplicitlyClosed(std::chrono::seconds(0));
        break;
    case FirstRetry::Open:
        open();
        break;
    case FirstRetry::OpenSocket:
        openSocket();
        break;
    }
}

void WebSocketFeedBase::openIfNotExplicitlyClosed(std::chrono::seconds delay)
{
    qint64 seconds = qMax<qint64>(0, delay.count());
    // With a minimum of 10 and a connect 3.8 s ago, since is 3 and the wait at least 7 s: rounding
    // down errs towards waiting longer. With no connect so far, since stays 0 and the full minimum
    // applies.
    const int minimum = m_policy.minSecondsBetweenConnects;
    if (minimum > 0) {
        // Whole seconds since the last connect; a clock set back counts as "just now"
        // rather than stretching the wait by however far it went back.
        qint64 since = 0;
        if (m_lastConnectTime.isValid())
            since = qMax<qint64>(0, (m_clock->currentMSecsSinceEpoch() - m_lastConnectTime.toMSecsSinceEpoch()) / 1000);
        if (since < minimum)
            seconds = qMax<qint64>(seconds, minimum - since);
    }
    cxdata::ClockTimer::singleShot(int(seconds * 1000), this, [this] {
        // Asked when the timer fires, so a close made during the wait still cancels the reopen.
        if (!m_explicitlyClosed)
            open();
    }, m_clock);
}

void WebSocketFeedBase::onHeartbeatEventReceived()
{
    if (m_silentTicks > 0) {
        setState(ConnectionState::Active);
        m_silentTicks = 0;
        m_pingTicks = 0;
    }
    if (!m_watchdog.isActive())
        m_watchdog.start(family::WatchdogIntervalMs);
}

void WebSocketFeedBase::noteTraffic()
{
    if (m_silentTicks > 0) {
        setState(ConnectionState::Active);
        m_pingTicks = 0;
    }
    m_silentTicks = 0;
}

void WebSocketFeedBase::onWatchdogTick()
{
    ++m_silentTicks;

    if (m_silentTicks > m_policy.silentLimit) {
        // Silence is normal with nothing subscribed, so the watchdog rests until the next worker
        // report starts it again.
        if (m_policy.socketPerSymbol || isSubscribed())
            setState(ConnectionState::Reconnecting);
        else
            m_watchdog.stop();
    }

    if (m_silentTicks > m_policy.pingLimit) {
        // m_pingTicks is 0 with no ping outstanding, 1 once one is sent, then grows by one a tick.
        // With PingCloseTicks at 30, 29 ticks count it up and the 30th after the ping closes the
        // socket.
        if (m_pingTicks == 0) {
            if (isSocketConnected()) {
                m_socket.ping(QByteArray());
                m_pingTicks = 1;
            }
        } else if (m_pingTicks < family::PingCloseTicks) {
            ++m_pingTicks;
        } else if (isSocketConnected() || m_socket.state() == QAbstractSocket::ConnectingState) {
            // m_explicitlyClosed is left untouched, so closed() handles this as a drop.
            m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
        }
    }
}

void WebSocketFeedBase::onKeepAliveTick()
{
    switch (m_policy.keepAlive) {
    case KeepAlive::None:
        break;
    case KeepAlive::WhileSubscribed:
        if (isSubscribed())
            sendKeepAlive();
        break;
    case KeepAlive::WhenSilent:
        if (m_silentTicks > m_policy.keepAliveSilentTicks)
            sendKeepAlive();
        break;
    }
}

void WebSocketFeedBase::restartKeepAliveTimer()
{
    // Without the check this would start a timer that closed() stopped or that the policy never
    // asked for.
    if (m_keepAlive.isActive())
        m_keepAlive.start(family::KeepAliveIntervalMs);
}

void WebSocketFeedBase::onPong()
{
    m_pingTicks = 0;
    // Otherwise the silence count keeps growing, and the next tick over pingLimit sends a new
    // ping.
    if (m_policy.pongResetsSilence)
        m_silentTicks = 0;
}

} // namespace cxfeed
