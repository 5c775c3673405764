#pragma once

// The feed object of an exchange stream: lives on the GUI thread, owns the websocket and the
// worker thread, and keeps the stream alive.
//
// - States: Disconnected, Connecting, Disconnecting, Active, Reconnecting (see
//   ConnectionState). Each member names this one enumeration in its own namespace (an alias)
//   and re-emits every change under that name.
// - Watchdog: a 5 s tick, started by the worker's first traffic report after a connect.
//   Above S silent ticks the feed reports Reconnecting while the socket stays open; above P
//   it sends a websocket ping; 30 ticks after an unanswered ping it closes the socket
//   (code 1000), which leads to a reconnect.
// - Reconnect: after a drop with something subscribed (or always, for members with one
//   socket per symbol) the socket is reopened after 0, 4, 8, 16, 32, 64, 64... s; a
//   successful connect starts the sequence again.
// - Time: the watchdog, the keep-alive and the reopen delays run on the clock the feed was
//   created with (the process clock by default).
//
// A member supplies its worker, its protocol hooks and its figures (FeedPolicy).

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include <chrono>

#include "exchanges/clients/common/feedpolicy.h"
#include "core/clock.h"

namespace cxfeed {

class ParserWorkerBase;

// The one connection state of the whole family. Each member's own name for it
// (`okex::ConnectionState`, `gdax::WebSocketFeed::ConnectionState`, ...) is this type, so a
// state is never converted between members' enumerations.
enum ConnectionState {
    Disconnected = 0, // unconnected, no reopen scheduled
    Connecting = 1,   // an open was asked for, not connected yet
    Disconnecting = 2,// an explicit close is in progress
    Active = 3,       // connected, traffic flowing
    Reconnecting = 4, // closed with a reopen scheduled, or connected but silent for more than S ticks
};

// "Disconnected", "Connecting", "Disconnecting", "Active", "Reconnecting".
QString connectionStateName(ConnectionState state);

class WebSocketFeedBase : public QObject
{
    Q_OBJECT

public:
    ~WebSocketFeedBase() override;

    const FeedPolicy &policy() const { return m_policy; }

    // The websocket address setting; the policy's default address until set.
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    ConnectionState state() const { return m_state; }

public slots:
    // Asks for the connection: reports Connecting (members that have that state) unless a
    // connect or reconnect is already under way, opens the socket when it is unconnected,
    // and allows reconnects again.
    void open();

signals:
    void connected();
    void internalStartWorker(bool start);

protected:
    WebSocketFeedBase(const FeedPolicy &policy, QObject *parent, cxdata::Clock *clock);

    // Called once by the member's constructor, after it wired its own worker signals: moves
    // the worker to the worker thread, wires frames, start/stop and traffic reports, and
    // starts the thread. The worker is deleted by its own thread when the feed goes.
    void startWorkerThread(ParserWorkerBase *worker);

    QWebSocket &socket() { return m_socket; }
    const QWebSocket &socket() const { return m_socket; }
    cxdata::Clock *clock() const { return m_clock; }
    bool isSocketConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool isSocketUnconnected() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

    // Changes the state and announces it once, only when it differs.
    void setState(ConnectionState state);

    // A frame the member recognised on the GUI thread: makes a silent feed Active again
    // and restarts the silence count.
    void noteTraffic();

    // Opens the socket when unconnected and allows reconnects, leaving the state alone.
    void openSocket();
    // Members with an explicit close: reports Disconnecting and closes; no reconnect follows.
    void closeExplicitly();

    // A member that answers the exchange's own pings: the answer already shows the peer we
    // are alive, so the next keep-alive is due a full interval later. Only while it runs.
    void restartKeepAliveTimer();

    int silentTickCount() const { return m_silentTicks; }
    bool isExplicitlyClosed() const { return m_explicitlyClosed; }

    // --- Member hooks ---------------------------------------------------------------
    // Whether a silent or dropped stream is worth keeping: something is subscribed.
    // Not asked for members with one socket per symbol.
    virtual bool isSubscribed() const = 0;
    // The address each open uses; a member with one socket per symbol extends url().
    virtual QUrl socketUrl() const { return m_url; }
    // The connect step, after the family's bookkeeping: before and after the state becomes
    // Active.
    virtual void connectStepBeforeActive() {}
    virtual void connectStepAfterActive() {}
    // The member's keep-alive message (policy().keepAlive).
    virtual void sendKeepAlive() {}
    // Re-emits a state change as the member's own signal.
    virtual void announceConnectionState(ConnectionState newState, ConnectionState oldState) = 0;

protected slots:
    void onConnected();
    void closed();
    void onHeartbeatEventReceived();
    void openIfNotExplicitlyClosed(std::chrono::seconds delay);

private:
    void onWatchdogTick();
    void onKeepAliveTick();
    void onPong();

    const FeedPolicy &m_policy;
    cxdata::Clock *m_clock;
    QThread m_workerThread;
    QWebSocket m_socket;
    cxdata::ClockTimer m_watchdog;
    cxdata::ClockTimer m_keepAlive;
    QUrl m_url;
    QDateTime m_lastConnectTime;
    ConnectionState m_state = ConnectionState::Disconnected;
    int m_silentTicks = 0;
    int m_retryCount = 0;
    int m_pingTicks = 0;
    bool m_explicitlyClosed = true;
};

} // namespace cxfeed

Q_DECLARE_METATYPE(cxfeed::ConnectionState)
