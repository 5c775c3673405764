/*
 * Keeps one Pusher connection alive over a QWebSocket. open() starts the socket, messageFilter
 * answers the protocol's own events and passes the others on, and the state becomes connected with
 * the handshake event rather than with the socket. A one-second timer counts silence, pings, and
 * finally closes a silent socket. onClosed then chooses from the close code and m_explicitlyClosed
 * whether to fail, stay disconnected or reopen.
 */
#include "exchanges/clients/pusher/connection.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/common/jsontext.h"
#include "exchanges/clients/common/resturl.h"

namespace cxr {
namespace pusher {
namespace {

// The "code" of an error event: a number in real traffic, a string in older servers. A
// number no 64-bit integer holds is passed on as written.
QString errorCode(const QJsonValue &code)
{
    if (!code.isDouble())
        return code.toString();
    qint64 whole = 0;
    if (cxfeed::toWholeInt64(code.toDouble(), &whole))
        return QString::number(whole);
    // 17 significant digits are enough to tell any two doubles apart.
    return QString::number(code.toDouble(), 'g', 17);
}

// Seconds; a handshake without a usable positive time-out gets the protocol's default, since
// 0 would ping every second.
int activityTimeoutOf(const QJsonValue &value)
{
    const int seconds = value.toInt(0);
    return seconds > 0 ? seconds : Connection::kDefaultActivityTimeoutSeconds;
}

} // namespace

Connection::Connection(QObject *parent, cxdata::Clock *clock)
    : QObject(parent)
    , m_clock(clock ? clock : cxdata::Clock::instance())
    , m_activityTimer(this, m_clock)
{
    qRegisterMetaType<cxr::pusher::Connection::State>("cxr::pusher::Connection::State");
    renewSocket();
    connect(&m_activityTimer, &cxdata::ClockTimer::timeout, this, &Connection::onActivityTick);
}

Connection::~Connection()
{
    // The signals are cut before the close, so onClosed cannot run, and schedule a reopening, on
    // an object being destroyed.
    m_explicitlyClosed = true;
    m_socket->disconnect(this);
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    m_socket->flush();
}

void Connection::renewSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        // Deleted later, not at once: onClosed can get here through open() while the old socket is
        // still emitting its disconnected signal.
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::Version13);
    connect(m_socket.get(), &QWebSocket::connected, this, &Connection::onConnected);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &Connection::onClosed);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &Connection::messageFilter);
    connect(m_socket.get(), &QWebSocket::pong, this, &Connection::onPong);
}

void Connection::open(const QUrl &url)
{
    m_url = url;
    m_explicitlyClosed = false;
    // A socket that is connecting, open or closing is left as it is; the new address is then used
    // only by a later reopening.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        renewSocket();
        m_socket->open(url);
    }
    setState(State::connecting);
}

void Connection::close()
{
    m_explicitlyClosed = true;
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        // No disconnect will come to finish the close.
        setState(State::disconnected);
        return;
    }
    // onClosed finishes the close and sets the state; the flag set above keeps it from reopening.
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void Connection::send(const QString &event, const QString &data)
{
    if (data.isEmpty()) {
        sendEvent(event);
        return;
    }
    // QJsonDocument reads only arrays and objects: wrap the text to read any JSON value.
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + data.toUtf8() + QByteArray("]"));
    // {"a":1} is sent as an object and 5 as a number. The text 1,2 would give two elements and
    // hello does not parse, so both are sent as plain strings.
    if (wrapped.isArray() && wrapped.array().size() == 1)
        sendEvent(event, wrapped.array().at(0));
    else
        sendEvent(event, data);
}

void Connection::sendEvent(const QString &event, const QJsonValue &data)
{
    // An undefined value leaves the "data" member out altogether, unlike null, which would be
    // sent.
    const QString text = data.isUndefined()
        ? cxfeed::compactJsonText({{QStringLiteral("event"), event}})
        : cxfeed::compactJsonText({{QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
    m_socket->sendTextMessage(text);
}

void Connection::messageFilter(QString message)
{
    // Any frame, even an unreadable one, ends the silence. The timer first starts here, and
    // further frames within the same second do not restart it.
    if (m_silentSeconds > 0 || !m_activityTimer.isActive()) {
        m_activityTimer.start(1000);
        m_silentSeconds = 0;
    }

    const QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
    if (!frame.contains(QLatin1String("event")))
        return;
    const QString event = frame.value(QLatin1String("event")).toString();

    if (event == QLatin1String("pusher:connection_established")) {
        // The handshake's data is JSON text inside a string and needs a second parse; the error
        // event below is read as a plain object.
        const QJsonObject data =
            QJsonDocument::fromJson(frame.value(QLatin1String("data")).toString().toUtf8()).object();
        m_socketId = data.value(QLatin1String("socket_id")).toString();
        m_activityTimeout = activityTimeoutOf(data.value(QLatin1String("activity_timeout")));
        // Set before the signal, so that a slot of connected() can already subscribe channels,
        // which requires this state.
        setState(State::connected);
        emit connected();
    } else if (event == QLatin1String("pusher:error")) {
        const QJsonObject data = frame.value(QLatin1String("data")).toObject();
        const QString code = cxrest::cutRemoteText(errorCode(data.value(QLatin1String("code"))));
        const QString text = cxrest::cutRemoteText(data.value(QLatin1String("message")).toString());
        qWarning().noquote() << event << "code:" << code << "message:" << text;
        emit errorReceived(code, text);
    } else if (event == QLatin1String("pusher:ping")) {
        sendEvent(QStringLiteral("pusher:pong"));
    } else {
        setState(State::connected);
        emit messageReceived(message);
    }
}

void Connection::onConnected()
{
    m_retryCount = 0;
    // A ping left unanswered on the old connection says nothing about this one.
    m_pingOutstanding = false;
}

void Connection::onClosed()
{
    emit disconnected();
    m_activityTimer.stop();
    m_silentSeconds = 0;
    // Read before any reopening, since open() replaces the socket and its close code with it.
    const int code = m_socket->closeCode();

    State next = State::disconnected;
    // These codes end in failed without a reopening, whether or not close() was called.
    if (code >= 4000 && code <= 4099) {
        next = State::failed;
    } else if (m_explicitlyClosed) {
        next = State::disconnected;
    } else if (code >= 4100 && code <= 4199) {
        next = State::connecting;
        reopenAfter(1);
    } else if (code >= 4200 && code <= 4299) {
        open(m_url);
        // open() has set the state to connecting; going on would overwrite it with disconnected.
        return;
    } else {
        const int n = ++m_retryCount;
        const int delay = retryDelaySeconds(n, code);
        if (delay < 0) {
            // No retry follows, so this close is not counted as one.
            m_retryCount = n - 1;
        } else {
            next = State::connecting;
            reopenAfter(delay * 1000);
        }
    }
    setState(next);
}

int Connection::retryDelaySeconds(int n, int closeCode)
{
    // From the second close in a row the code no longer matters: n = 2 waits 4 s, 3 waits 8 s, 6
    // and above 64 s. Testing n >= 7 first keeps the shift from overflowing. A socket that
    // connects starts the count again.
    if (n >= 2)
        return n >= 7 ? 64 : qMin(1 << n, 64);
    switch (closeCode) {
    case QWebSocketProtocol::CloseCodeNormal:
    case QWebSocketProtocol::CloseCodeAbnormalDisconnection:
        return 0;
    case QWebSocketProtocol::CloseCodeGoingAway:
        return kGoingAwayDelaySeconds;
    default:
        return -1;
    }
}

void Connection::reopenAfter(int ms)
{
    cxdata::ClockTimer::singleShot(ms, this, [this] {
        // Checked when the timer fires, because close() may have been called during the wait.
        if (!m_explicitlyClosed)
            open(m_url);
    }, m_clock);
}

void Connection::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that asks for the state gets the new one.
    m_state = state;
    emit stateChanged(state);
}

void Connection::onActivityTick()
{
    ++m_silentSeconds;
    if (m_silentSeconds < m_activityTimeout + kPongWaitSeconds) {
        // One ping per silence: with a time-out of 30 it goes out at the 30th silent tick, and the
        // flag holds back the following ticks until a pong or a new connection clears it.
        if (m_silentSeconds >= m_activityTimeout && !m_pingOutstanding) {
            sendEvent(QStringLiteral("pusher:ping"));
            m_socket->ping(QByteArray());
            m_pingOutstanding = true;
        }
    } else if (m_socket->state() == QAbstractSocket::ConnectedState
               || m_socket->state() == QAbstractSocket::ConnectingState) {
        // Closes the socket directly instead of through close(), so m_explicitlyClosed stays unset
        // and onClosed may reconnect.
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}

void Connection::onPong()
{
    m_pingOutstanding = false;
    m_silentSeconds = 0;
}

} // namespace pusher
} // namespace cxr
