#pragma once

// The embedded HTTP/1.1 server: accepts connections on the event loop and signals each
// request once its headers are complete. Request and response stay valid until the response
// emits done().
//
// It guards itself against clients that would make it hold resources: headers beyond a size
// limit are refused with 431, a connection that sends no complete request in time is closed,
// and a client that reads its answer too slowly for the bytes waiting in the program to stay
// under a limit is disconnected. Only connections without a request in hand count against the
// connection limit: when a newcomer finds it reached, the one that has waited longest is
// closed to make room, so clients that open connections and send nothing cannot lock others
// out, and open streams and requests being answered are never cut for a newcomer.
//
// When the process has no descriptor left for a newcomer, the system refuses to accept it;
// the toolkit then stops listening for good. The server listens again a moment later
// (kAcceptRetryMs), so it serves newcomers again as soon as descriptors are free, without
// spinning on a connection it cannot yet take; the newcomer waits in the system's queue.

#include <QHostAddress>
#include <QObject>

class QHttpConnection;
class QHttpRequest;
class QHttpResponse;
class QIODevice;
class QTcpServer;
class QTimer;

class QHttpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaxHeaderBytes = 16 * 1024;
    static constexpr int kDefaultMaxConnections = 256;
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    static constexpr qint64 kDefaultMaxPendingBytes = 1024 * 1024;
    static constexpr int kAcceptRetryMs = 100;

    explicit QHttpServer(QObject *parent = nullptr);
    ~QHttpServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    // Serves a connection that did not come through listen() (a test's or fuzzer's device);
    // the connection takes the device over.
    QHttpConnection *addConnection(QIODevice *device);
    int connectionCount() const { return m_connectionCount; }
    // Connections open without a request in hand (those the connection limit counts).
    int waitingConnectionCount() const;

    // Limits; each applies to connections made afterwards.
    void setMaxHeaderBytes(int bytes) { m_maxHeaderBytes = bytes; }
    int maxHeaderBytes() const { return m_maxHeaderBytes; }
    // The most connections waiting for a request at once.
    void setMaxConnections(int count) { m_maxConnections = count; }
    int maxConnections() const { return m_maxConnections; }
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int idleTimeout() const { return m_idleTimeoutMs; }
    void setMaxPendingBytes(qint64 bytes) { m_maxPendingBytes = bytes; }
    qint64 maxPendingBytes() const { return m_maxPendingBytes; }

signals:
    void newRequest(QHttpRequest *request, QHttpResponse *response);

private:
    void acceptConnections();
    void acceptFailed();
    QList<QHttpConnection *> waitingConnections() const;
    // Closes the longest-waiting connections until a newcomer fits under the limit.
    void makeRoom();

    QTcpServer *m_tcpServer = nullptr;
    QTimer *m_acceptRetry = nullptr;
    int m_connectionCount = 0;
    int m_maxHeaderBytes = kDefaultMaxHeaderBytes;
    int m_maxConnections = kDefaultMaxConnections;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    qint64 m_maxPendingBytes = kDefaultMaxPendingBytes;
};
