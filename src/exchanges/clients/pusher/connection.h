#pragma once

// One websocket to the Pusher service: the protocol's handshake, the activity time-out with
// its ping, the server's pings answered, and the reconnect policy by close code:
//
// - 4000-4099: the server refuses us for good (state failed);
// - 4100-4199: reopen after 1 ms; 4200-4299: reopen at once;
// - anything else, after a connection that was not closed by us: reopen at once after 1000
//   and after an unclean drop (1006, which Qt reports as 1000 with the remote host closed
//   error), after 30 s after 1001; other codes give up at the first failure. Further
//   failures wait 4, 8, 16, 32, 64, 64... s.
// - A close asked for by disconnectFromHost() stays final.
//
// Frames are written with QJsonDocument, so a name or a data text from outside can never
// break the frame apart.
//
// Every open uses a fresh socket: Qt keeps a socket's last close code across reopening, so a
// reused socket would read a later network drop as the close code of an earlier connection.

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <memory>

#include "core/clock.h"

namespace cxr {
namespace pusher {

class Connection : public QObject
{
    Q_OBJECT

public:
    // Scoped: the names of the values are also those of the connection's signals.
    enum class State {
        initialized = 0,
        connecting = 1,
        connected = 2,
        unavailable = 3,
        failed = 4,
        disconnected = 5,
    };
    Q_ENUM(State)

    // Seconds of silence after the activity time-out before an unanswered connection is
    // closed.
    static constexpr int kPongWaitSeconds = 30;
    // First delay after a "going away" close (1001).
    static constexpr int kGoingAwayDelaySeconds = 30;
    // The protocol's activity time-out when the handshake gives none.
    static constexpr int kDefaultActivityTimeoutSeconds = 120;

    explicit Connection(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~Connection() override;

    State state() const { return m_state; }
    QString socketId() const { return m_socketId; }
    int activityTimeout() const { return m_activityTimeout; }
    bool isSocketConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    QAbstractSocket::SocketState socketState() const { return m_socket->state(); }
    QUrl requestUrl() const { return m_url; }

    // Allows reconnects again, opens the socket when it is unconnected, reports connecting.
    void open(const QUrl &url);
    // Marks the connection closed by us and closes the socket (1000); no reconnect follows.
    void close();

    // One protocol event: data is JSON text placed as the frame's "data" value (left out when
    // empty); data that is not JSON travels as a JSON string.
    void send(const QString &event, const QString &data = QString());
    // The same with the data as a value; an undefined value leaves "data" out.
    void sendEvent(const QString &event, const QJsonValue &data = QJsonValue(QJsonValue::Undefined));

signals:
    void connected();
    void disconnected();
    void messageReceived(QString message);
    void errorReceived(QString code, QString message);
    void stateChanged(cxr::pusher::Connection::State state);

private slots:
    void messageFilter(QString message);
    void onConnected();
    void onClosed();
    void setState(cxr::pusher::Connection::State state);

private:
    void onActivityTick();
    void onPong();
    void reopenAfter(int ms);
    // A new socket for the next connection; the old one goes once its signal has returned.
    void renewSocket();
    // Seconds until the reopen after failure n (1-based) closed with code; -1: give up.
    static int retryDelaySeconds(int n, int closeCode);

    cxdata::Clock *m_clock;
    std::unique_ptr<QWebSocket> m_socket;
    QString m_socketId;
    int m_activityTimeout = 0;
    cxdata::ClockTimer m_activityTimer;
    int m_silentSeconds = 0;
    int m_retryCount = 0;
    State m_state = State::initialized;
    bool m_explicitlyClosed = false;
    bool m_pingOutstanding = false;
    QUrl m_url;
};

} // namespace pusher
} // namespace cxr

Q_DECLARE_METATYPE(cxr::pusher::Connection::State)
