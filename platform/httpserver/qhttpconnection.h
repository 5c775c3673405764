#pragma once

// One client connection of the HTTP server: feeds the bytes it receives to the request
// parser, hands each request whose headers are complete to the server, and writes the
// responses in order. While a response is open the next request of a pipelining client
// waits, unread, so a client cannot make the connection buffer more than one read.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QHttpRequest;
class QHttpResponse;
class QIODevice;
class QTimer;

class QHttpConnection : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxHeaderBytes = 16 * 1024;
        int idleTimeoutMs = 30000;
        qint64 maxPendingBytes = 1024 * 1024;
    };

    // Takes the device over (it becomes a child). A socket is served as it signals; any other
    // device only through feed().
    QHttpConnection(QIODevice *device, const Limits &limits, QObject *parent = nullptr);
    ~QHttpConnection() override;

    // Parses received bytes, as a socket's readyRead does.
    void feed(const QByteArray &data);
    // Ends the connection at once, as a client that leaves does: an open response is done.
    void abort() { closeNow(); }
    bool isClosing() const { return m_closing; }
    // Reads a request that has arrived but not yet been read, at once (the server asks before
    // it closes connections that hold a place without a request).
    void readArrived();
    // Open and without a request in hand: nothing arrived yet, a request still coming in, or
    // an answered keep-alive connection idle before its next request.
    bool isWaitingForRequest() const { return m_active.isNull() && !m_closing; }
    // Orders waiting connections: smaller means it began to wait earlier.
    quint64 waitingSince() const { return m_waitingSince; }
    // Whether the current request allows the connection to stay open after its response.
    bool keepAlive() const { return m_keepAlive; }

signals:
    void newRequest(QHttpRequest *request, QHttpResponse *response);

private:
    friend class QHttpResponse;
    struct Parser;

    // Parser callbacks.
    void beginMessage();
    // Adds to the size of the request line and headers; false once it is beyond the limit.
    bool countHeaderBytes(size_t length);
    bool appendUrl(const char *at, size_t length);
    bool appendHeaderField(const char *at, size_t length);
    bool appendHeaderValue(const char *at, size_t length);
    void completeHeaders();
    void completeMessage();

    void readAvailable();
    void process();
    void dispatch();
    void refuse(int status);
    bool waitingForResponse() const;

    // From the response.
    void writeBytes(const QByteArray &data);
    void responseFinished(QHttpResponse *response);

    void startWaiting();
    void closeGracefully();
    void closeNow();
    void connectionLost();

    QIODevice *m_device;
    Limits m_limits;
    std::unique_ptr<Parser> m_parser;
    QTimer *m_idleTimer;
    QByteArray m_input;
    QPointer<QHttpResponse> m_active;
    bool m_keepAlive = true;
    bool m_headersReady = false;
    bool m_messageComplete = false;
    bool m_headerOverflow = false;
    bool m_closing = false;
    bool m_lost = false;
    int m_headerBytes = 0;
    quint64 m_waitingSince = 0;
};
