#pragma once

// A websocket server on 127.0.0.1 for tests of streaming clients. It listens on a port the
// OS picks; tests take the address from url() (any path and query are accepted and kept
// per connection).
//
// It records every frame it receives, per connection and in order, sends text, binary and
// gzip-compressed binary frames, closes a connection with any close code or aborts it
// (the client sees an abnormal 1006), refuses connections either at the TCP level or at the
// handshake, can send a scripted sequence of frames to every new connection, and can go
// silent.
//
// Silent mode: QWebSocket answers pings and close frames by itself, so merely sending
// nothing would still keep a client's keep-alive happy. While silent, the server stops
// reading the connections altogether (the TCP socket underneath each QWebSocket has its
// signals blocked): no pong, no close reply, no frame recorded, nothing sent. What arrives
// meanwhile stays in the socket buffer and is processed in order when silence ends.
// A connection opened while silent still completes its handshake, then goes quiet.
//
// Connection ids are 0-based in order of acceptance; -1 as an argument means the newest
// connection that is still open.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class LoopbackWebSocketServer : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        int connectionId = -1;
        bool binary = false;
        QByteArray payload;          // UTF-8 for text frames

        QString text() const { return QString::fromUtf8(payload); }

        static Frame textFrame(const QString &text);
        static Frame binaryFrame(const QByteArray &data);
        static Frame gzipFrame(const QByteArray &data); // binary, gzip-compressed
    };

    struct Connection
    {
        int id = -1;
        QUrl requestUrl;             // as the client asked, with path and query
        QNetworkRequest request;     // handshake request, with its headers
        bool open = false;
        int closeCode = -1;          // what the socket reported once disconnected
        QString closeReason;
    };

    // Starts listening on 127.0.0.1 at once; check isListening().
    explicit LoopbackWebSocketServer(QObject *parent = nullptr);
    ~LoopbackWebSocketServer() override;

    bool isListening() const;
    quint16 port() const;
    // ws://127.0.0.1:<port> followed by pathAndQuery ("/ws/2", "/v1/marketdata/BTCUSD?heartbeat=true").
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // TCP-level refusal: the listening socket is closed, clients get "connection refused".
    // Open connections stay.
    void stopListening();
    // Listens again on the same port.
    bool resumeListening();
    // Listens on that port instead (0: one the OS picks); false when it is taken.
    bool listenOn(quint16 port);
    // Handshake-level refusal: TCP connects, the upgrade is answered with 403.
    void setRejectHandshakes(bool reject);

    int connectionCount() const;     // accepted since construction
    int openConnectionCount() const;
    int currentConnectionId() const; // newest open connection, -1 when none
    Connection connection(int connectionId = -1) const;

    QList<Frame> frames() const;                  // every connection, in arrival order
    QList<Frame> frames(int connectionId) const;
    QStringList textFrames(int connectionId) const; // text frames only
    void clearFrames();

    // Sent, in order, to every connection as soon as it opens (unless silent).
    void setOnConnectScript(const QList<Frame> &frames);

    // Return false when there is no such open connection or the server is silent.
    bool sendText(const QString &text, int connectionId = -1);
    bool sendBinary(const QByteArray &data, int connectionId = -1);
    bool sendGzipBinary(const QByteArray &data, int connectionId = -1);
    bool send(const Frame &frame, int connectionId = -1);

    // Close handshake with this code (1000, 1001, 4099, 4100, 4299, ...).
    bool closeConnection(int closeCode = 1000, const QString &reason = QString(), int connectionId = -1);
    // Drops the TCP connection without a close frame: the client sees 1006.
    bool abortConnection(int connectionId = -1);
    void abortAllConnections();

    void setSilent(bool silent);
    bool isSilent() const;

    static QByteArray gzipCompress(const QByteArray &data);

signals:
    void newConnection(int connectionId);
    void frameReceived(int connectionId, const QByteArray &payload, bool binary);
    void disconnected(int connectionId);
    // Emitted on the server's thread just before a frame goes to the socket, so that a
    // listener connected directly can note the moment of writing before the peer could read it.
    void frameAboutToBeSent(int connectionId, const LoopbackWebSocketServer::Frame &frame);

private:
    void onNewConnection();
    void recordFrame(int connectionId, const QByteArray &payload, bool binary);
    void onDisconnected(int connectionId);
    void applySilence(int connectionId);
    int resolve(int connectionId) const;

    QTcpServer *m_listener = nullptr;
    QWebSocketServer *m_server = nullptr;
    quint16 m_port = 0;
    bool m_rejectHandshakes = false;
    bool m_silent = false;
    QList<Frame> m_onConnect;
    QList<Frame> m_frames;
    QList<Connection> m_connectionInfo;    // index = id
    QHash<int, QWebSocket *> m_sockets;    // open connections
    QHash<int, QPointer<QTcpSocket>> m_transports;
};
