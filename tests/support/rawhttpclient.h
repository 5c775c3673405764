#pragma once

// A client for tests of HTTP servers that must see the bytes on the wire: it sends raw
// request text over a loopback socket, keeps everything the server writes, and splits it
// into replies (status, headers, body de-chunked, each chunk's payload). It runs on the
// test's event loop, so the server under test in the same thread keeps serving while a
// test waits.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QTcpSocket;

struct RawHttpReply
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray head;            // status line and headers as sent
    QByteArray body;            // de-chunked when chunked
    QList<QByteArray> chunks;   // payloads of the chunks, when chunked, the last one left out
    bool chunked = false;
    bool complete = false;      // the whole body arrived (length, last chunk, or close)
    int size = 0;               // bytes of the raw text this reply took

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

class RawHttpClient : public QObject
{
    Q_OBJECT

public:
    explicit RawHttpClient(QObject *parent = nullptr);
    ~RawHttpClient() override;

    // Connects to 127.0.0.1:port and waits until the socket is connected.
    bool connectTo(quint16 port, int timeoutMs = 5000);
    void send(const QByteArray &bytes);
    // "GET <target> HTTP/1.1" with a Host header naming 127.0.0.1 and the port, the extra header lines and the blank line.
    void get(const QByteArray &target, const QByteArray &extraHeaders = QByteArray());
    void disconnectFromServer();

    // Waits on the event loop until the condition holds or the time (stretched in a slower
    // build: testsupport::scaledMs) is up.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
    // Waits until the n-th reply (from 1) is complete.
    bool waitForReplies(int n, int timeoutMs = 5000);
    bool waitForDisconnected(int timeoutMs = 5000);

    QByteArray received() const { return m_received; }
    bool isDisconnected() const { return m_disconnected; }
    QTcpSocket *socket() const { return m_socket; }
    // Stops reading what arrives (bytes stay with the system, in a receive buffer pinned
    // small), as a client that never reads.
    void stopReading();

    // Every reply in what arrived so far; the last may be incomplete.
    QList<RawHttpReply> replies() const;
    static QList<RawHttpReply> parseReplies(const QByteArray &raw, bool closed);

private:
    QTcpSocket *m_socket;
    QByteArray m_received;
    bool m_disconnected = false;
    bool m_reading = true;
};
