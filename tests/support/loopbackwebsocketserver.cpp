/*
 * Runs a websocket endpoint inside the test process and keeps its books. A TCP listener accepts
 * connections and hands them to a QWebSocketServer for the upgrade; onNewConnection() then numbers
 * the connection, finds its transport and wires its signals to recordFrame() and onDisconnected().
 * The hashes of sockets and transports cover open connections, while the connection list keeps its
 * entries after they close. The sending helpers funnel into send(), which resolves the id and
 * checks for silence. Everything is driven by signals, so the thread's event loop must run for
 * connections and frames to arrive.
 */
#include "loopbackwebsocketserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <zlib.h>

LoopbackWebSocketServer::Frame LoopbackWebSocketServer::Frame::textFrame(const QString &text)
{
    Frame frame;
    frame.payload = text.toUtf8();
    return frame;
}

LoopbackWebSocketServer::Frame LoopbackWebSocketServer::Frame::binaryFrame(const QByteArray &data)
{
    Frame frame;
    frame.binary = true;
    frame.payload = data;
    return frame;
}

// Compression happens here, so the payload already holds the gzip bytes. If compression fails, the
// frame is binary with an empty payload.
LoopbackWebSocketServer::Frame LoopbackWebSocketServer::Frame::gzipFrame(const QByteArray &data)
{
    return binaryFrame(gzipCompress(data));
}

LoopbackWebSocketServer::LoopbackWebSocketServer(QObject *parent)
    : QObject(parent)
    , m_listener(new QTcpServer(this))
    , m_server(new QWebSocketServer(QStringLiteral("LoopbackWebSocketServer"), QWebSocketServer::NonSecureMode, this))
{
    // Accepting the TCP connections ourselves and handing them over keeps a pointer to each
    // transport socket, which silent mode needs and QWebSocket does not expose.
    connect(m_listener, &QTcpServer::newConnection, this, [this] {
        // Drains the queue, because one newConnection signal may stand for several waiting
        // connections.
        while (QTcpSocket *transport = m_listener->nextPendingConnection())
            m_server->handleConnection(transport);
    });
    connect(m_server, &QWebSocketServer::newConnection, this, &LoopbackWebSocketServer::onNewConnection);
    // Emitted for every handshake, whatever the origin; answering "not allowed" makes the
    // server reply 403 instead of upgrading.
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator *authenticator) { authenticator->setAllowed(!m_rejectHandshakes); });
    // Port 0 lets the OS choose. The number is copied because the listener reports 0 once closed,
    // while url() and resumeListening() still need it after stopListening().
    if (m_listener->listen(QHostAddress::LocalHost, 0))
        m_port = m_listener->serverPort();
    else
        qWarning("LoopbackWebSocketServer: cannot listen: %s", qPrintable(m_listener->errorString()));
}

LoopbackWebSocketServer::~LoopbackWebSocketServer()
{
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it) {
        QWebSocket *socket = it.value();
        // Cut off first: a disconnect reported during abort() would otherwise run
        // onDisconnected(), which takes entries out of the hash this loop is walking.
        socket->disconnect(this);
        // A transport silenced earlier is given its signals back so that the websocket can follow
        // the abort.
        if (QTcpSocket *transport = m_transports.value(it.key()))
            transport->blockSignals(false);
        socket->abort();
        delete socket;
    }
    m_sockets.clear();
}

bool LoopbackWebSocketServer::isListening() const
{
    return m_listener->isListening();
}

quint16 LoopbackWebSocketServer::port() const
{
    return m_port;
}

QUrl LoopbackWebSocketServer::url(const QString &pathAndQuery) const
{
    QString tail = pathAndQuery;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_port).arg(tail));
}

void LoopbackWebSocketServer::stopListening()
{
    m_listener->close();
}

bool LoopbackWebSocketServer::resumeListening()
{
    if (m_listener->isListening())
        return true;
    // Uses the remembered port so that clients holding an earlier url() can reconnect. Fails if
    // something else has taken the port meanwhile.
    return m_listener->listen(QHostAddress::LocalHost, m_port);
}

// The old port is given up before the new one is tried. On failure the server is left not
// listening and m_port keeps its former value, so resumeListening() goes back to the old port.
bool LoopbackWebSocketServer::listenOn(quint16 port)
{
    m_listener->close();
    if (!m_listener->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_listener->serverPort();
    return true;
}

// The flag is read at each handshake, so it affects later clients and leaves established
// connections alone. Refused clients get no id and do not count in connectionCount().
void LoopbackWebSocketServer::setRejectHandshakes(bool reject)
{
    m_rejectHandshakes = reject;
}

int LoopbackWebSocketServer::connectionCount() const
{
    return m_connectionInfo.size();
}

// Entries leave the hash in onDisconnected(). A peer that hangs up while the server is silent
// therefore still counts as open until silence ends.
int LoopbackWebSocketServer::openConnectionCount() const
{
    return m_sockets.size();
}

// Ids grow with acceptance, so the highest key is the newest. If 0, 1 and 2 were accepted and 2
// has closed, the result is 1.
int LoopbackWebSocketServer::currentConnectionId() const
{
    int newest = -1;
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        newest = qMax(newest, it.key());
    return newest;
}

// A closed connection can still be looked up by its id, which is how its close code is read. An
// unknown id, or a negative one with nothing open, gives a default Connection whose id is -1.
LoopbackWebSocketServer::Connection LoopbackWebSocketServer::connection(int connectionId) const
{
    if (connectionId < 0)
        connectionId = currentConnectionId();
    return connectionId >= 0 && connectionId < m_connectionInfo.size() ? m_connectionInfo.at(connectionId)
                                                                        : Connection();
}

// Holds received frames; those sent by the server are not recorded. The id is matched literally in
// the overload below, so -1 does not mean the newest connection there.
QList<LoopbackWebSocketServer::Frame> LoopbackWebSocketServer::frames() const
{
    return m_frames;
}

QList<LoopbackWebSocketServer::Frame> LoopbackWebSocketServer::frames(int connectionId) const
{
    QList<Frame> matching;
    for (const Frame &frame : m_frames) {
        if (frame.connectionId == connectionId)
            matching.append(frame);
    }
    return matching;
}

QStringList LoopbackWebSocketServer::textFrames(int connectionId) const
{
    QStringList texts;
    for (const Frame &frame : m_frames) {
        if (frame.connectionId == connectionId && !frame.binary)
            texts.append(frame.text());
    }
    return texts;
}

void LoopbackWebSocketServer::clearFrames()
{
    m_frames.clear();
}

void LoopbackWebSocketServer::setOnConnectScript(const QList<Frame> &frames)
{
    m_onConnect = frames;
}

// A non-negative id passes through unchecked; callers find out that it is unknown or closed when
// the lookup in m_sockets yields null.
int LoopbackWebSocketServer::resolve(int connectionId) const
{
    return connectionId < 0 ? currentConnectionId() : connectionId;
}

// True means the frame was handed to the socket, not that the peer has received it. The resolved
// id, never -1, goes out with frameAboutToBeSent.
bool LoopbackWebSocketServer::send(const Frame &frame, int connectionId)
{
    const int id = resolve(connectionId);
    QWebSocket *socket = m_sockets.value(id);
    if (!socket || m_silent)
        return false;
    if (!socket->isValid())
        return false;
    emit frameAboutToBeSent(id, frame);
    if (frame.binary)
        socket->sendBinaryMessage(frame.payload);
    else
        socket->sendTextMessage(frame.text());
    return true;
}

bool LoopbackWebSocketServer::sendText(const QString &text, int connectionId)
{
    return send(Frame::textFrame(text), connectionId);
}

bool LoopbackWebSocketServer::sendBinary(const QByteArray &data, int connectionId)
{
    return send(Frame::binaryFrame(data), connectionId);
}

bool LoopbackWebSocketServer::sendGzipBinary(const QByteArray &data, int connectionId)
{
    return send(Frame::gzipFrame(data), connectionId);
}

// Starts the close and returns; the entry stays open until the socket reports its disconnect and
// onDisconnected() stores the code and reason.
bool LoopbackWebSocketServer::closeConnection(int closeCode, const QString &reason, int connectionId)
{
    QWebSocket *socket = m_sockets.value(resolve(connectionId));
    if (!socket)
        return false;
    // Application codes (4000-4999) are valid on the wire though the enumeration lacks them.
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    return true;
}

bool LoopbackWebSocketServer::abortConnection(int connectionId)
{
    const int id = resolve(connectionId);
    QWebSocket *socket = m_sockets.value(id);
    if (!socket)
        return false;
    // With its signals still blocked, the transport could not tell the websocket about the abort.
    if (QTcpSocket *transport = m_transports.value(id))
        transport->blockSignals(false);
    socket->abort();
    // A silenced transport may have missed its own state changes; settle the books here.
    onDisconnected(id);
    return true;
}

void LoopbackWebSocketServer::abortAllConnections()
{
    // Works on a copy of the keys, since each abort removes its entry from m_sockets.
    const QList<int> ids = m_sockets.keys();
    for (int id : ids)
        abortConnection(id);
}

void LoopbackWebSocketServer::setSilent(bool silent)
{
    if (m_silent == silent)
        return;
    // Set before the loop because applySilence() reads the flag to decide between blocking and
    // releasing.
    m_silent = silent;
    const QList<int> ids = m_sockets.keys();
    for (int id : ids)
        applySilence(id);
}

bool LoopbackWebSocketServer::isSilent() const
{
    return m_silent;
}

void LoopbackWebSocketServer::applySilence(int connectionId)
{
    QTcpSocket *transport = m_transports.value(connectionId);
    if (!transport) {
        qWarning("LoopbackWebSocketServer: transport of connection %d unknown; silence only stops sending",
                 connectionId);
        return;
    }
    transport->blockSignals(m_silent);
    if (m_silent)
        return;
    // Replay what the blocked signals withheld, once control is back in the event loop.
    // QWebSocket reads on a queued connection, so the end of the transport is replayed one
    // posted event later: the buffered frames are delivered before the disconnect.
    QMetaObject::invokeMethod(transport, [transport] {
        // Silence may have been switched on again before this posted call runs; the data then
        // waits for the next release. The transport is also the context object, so the call is
        // dropped if it is destroyed first.
        if (transport->signalsBlocked())
            return;
        if (transport->bytesAvailable() > 0)
            emit transport->readyRead();
        QMetaObject::invokeMethod(transport, [transport] {
            if (!transport->signalsBlocked() && transport->state() == QAbstractSocket::UnconnectedState)
                emit transport->stateChanged(QAbstractSocket::UnconnectedState);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void LoopbackWebSocketServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // The list does not shrink, so its size is the next free id and also the index of the
        // entry appended below: the third connection gets id 2.
        const int id = m_connectionInfo.size();
        // Ownership moves to this object; the destructor or onDisconnected() deletes the socket.
        socket->setParent(this);
        Connection info;
        info.id = id;
        info.requestUrl = socket->requestUrl();
        info.request = socket->request();
        info.open = true;
        m_connectionInfo.append(info);
        m_sockets.insert(id, socket);
        // The transport is still the child of the listener that accepted it; both ends are
        // on 127.0.0.1, so the client's port tells the connections apart.
        const QList<QTcpSocket *> transports = m_listener->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
        for (QTcpSocket *transport : transports) {
            if (transport->state() == QAbstractSocket::ConnectedState && transport->peerPort() == socket->peerPort()
                && transport->peerAddress() == socket->peerAddress()) {
                // Stored through a QPointer, so a transport destroyed elsewhere reads back as null
                // instead of dangling.
                m_transports.insert(id, transport);
                break;
            }
        }
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString &message) { recordFrame(id, message.toUtf8(), false); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, id](const QByteArray &message) { recordFrame(id, message, true); });
        connect(socket, &QWebSocket::disconnected, this, [this, id] { onDisconnected(id); });
        if (m_silent) {
            // The handshake is complete by now, so blocking the transport here silences what
            // follows it. The script is skipped and is not sent later.
            applySilence(id);
        } else {
            // Needs the m_sockets entry made above, since send() looks the id up. Scripted frames
            // go out before newConnection is emitted, hence ahead of what a slot on that signal
            // sends.
            for (const Frame &frame : qAsConst(m_onConnect))
                send(frame, id);
        }
        emit newConnection(id);
    }
}

void LoopbackWebSocketServer::recordFrame(int connectionId, const QByteArray &payload, bool binary)
{
    Frame frame;
    frame.connectionId = connectionId;
    frame.binary = binary;
    frame.payload = payload;
    // Appended before the signal, so a directly connected slot already finds the frame in
    // frames().
    m_frames.append(frame);
    emit frameReceived(connectionId, payload, binary);
}

// May run twice for one connection, from the socket's signal and from abortConnection(). Taking
// the socket out first makes the second call return early, so disconnected is emitted once.
void LoopbackWebSocketServer::onDisconnected(int connectionId)
{
    QWebSocket *socket = m_sockets.take(connectionId);
    m_transports.remove(connectionId);
    if (!socket)
        return;
    Connection &info = m_connectionInfo[connectionId];
    info.open = false;
    info.closeCode = socket->closeCode();
    info.closeReason = socket->closeReason();
    socket->disconnect(this);
    // Deletion is deferred because this can run inside a signal of that same socket, or while
    // abortConnection() is still using it.
    socket->deleteLater();
    emit disconnected(connectionId);
}

// Compresses in one pass and returns an empty array on failure. Empty input still gives a
// non-empty result, the gzip header and trailer.
QByteArray LoopbackWebSocketServer::gzipCompress(const QByteArray &data)
{
    // Zeroed so that zlib finds null allocator fields and uses its default allocation.
    z_stream stream{};
    // 15 window bits + 16 selects the gzip wrapper rather than the zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out;
    // Sized for the worst case, so a single deflate() with Z_FINISH can reach Z_STREAM_END without
    // an output loop.
    out.resize(int(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return QByteArray();
    out.resize(int(produced));
    return out;
}
