/*
 * A bare TCP client that sends bytes as given and keeps the raw answer, so tests can examine HTTP
 * framing itself. Socket signals append to one receive buffer, and replies() parses that buffer
 * from its start on each call, without consuming it. The wait methods poll such conditions while
 * the event loop runs; connect before sending.
 */
#include "support/rawhttpclient.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include "support/testtime.h"

// Returns the first match, ignoring case. A missing header and an empty one both come back empty;
// hasHeader() tells them apart.
QByteArray RawHttpReply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool RawHttpReply::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

RawHttpClient::RawHttpClient(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_reading)
            m_received += m_socket->readAll();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // Collects the last bytes before the flag is set, so a reply that ends with the connection
        // is whole once it counts as closed.
        if (m_reading && m_socket->isOpen())
            m_received += m_socket->readAll();
        m_disconnected = true;
    });
}

RawHttpClient::~RawHttpClient() = default;

bool RawHttpClient::connectTo(quint16 port, int timeoutMs)
{
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    return waitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

void RawHttpClient::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

// Needs a connected socket for the port in Host. Extra headers must each end in CRLF, as in
// "Accept: text/plain\r\n", because the blank line is added right after them.
void RawHttpClient::get(const QByteArray &target, const QByteArray &extraHeaders)
{
    send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_socket->peerPort()) + "\r\n"
         + extraHeaders + "\r\n");
}

void RawHttpClient::disconnectFromServer()
{
    m_socket->abort();
}

bool RawHttpClient::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, testsupport::scaledMs(timeoutMs));
}

// n counts from 1. Parsing stops at the first incomplete reply, so a complete n-th reply implies
// that those before it are complete.
bool RawHttpClient::waitForReplies(int n, int timeoutMs)
{
    return waitFor(
        [this, n] {
            const QList<RawHttpReply> all = replies();
            return all.size() >= n && all.at(n - 1).complete;
        },
        timeoutMs);
}

bool RawHttpClient::waitForDisconnected(int timeoutMs)
{
    return waitFor([this] { return m_disconnected; }, timeoutMs);
}

void RawHttpClient::stopReading()
{
    m_reading = false;
    // Limits Qt's own buffer as well; otherwise the socket would go on draining the system's
    // buffer and the server would not feel the stall.
    m_socket->setReadBufferSize(1);
    // The system's receive buffer grows with the traffic up to tens of megabytes
    // (net.ipv4.tcp_rmem); pinned small, the server's side fills after a few hundred
    // kilobytes whatever the machine's settings, so a test of a server that lets such a
    // client go does not depend on them (nor take minutes in a slow build).
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

QList<RawHttpReply> RawHttpClient::replies() const
{
    return parseReplies(m_received, m_disconnected);
}

// Splits the bytes into consecutive replies. One whose head has not fully arrived is left out; one
// with an unfinished body is returned last with complete unset.
QList<RawHttpReply> RawHttpClient::parseReplies(const QByteArray &raw, bool closed)
{
    QList<RawHttpReply> out;
    int pos = 0;
    while (pos < raw.size()) {
        RawHttpReply reply;
        const int headEnd = raw.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        reply.head = raw.mid(pos, headEnd - pos);
        const QList<QByteArray> lines = reply.head.split('\n');
        const QList<QByteArray> statusParts = lines.value(0).trimmed().split(' ');
        // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0 rather than an
        // out-of-range access.
        reply.status = statusParts.value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        int body = headEnd + 4;
        if (reply.header("Transfer-Encoding").toLower().contains("chunked")) {
            reply.chunked = true;
            int at = body;
            while (true) {
                const int lineEnd = raw.indexOf("\r\n", at);
                if (lineEnd < 0)
                    break;
                bool ok = false;
                const int size = raw.mid(at, lineEnd - at).trimmed().toInt(&ok, 16);
                if (!ok)
                    break;
                if (size == 0) {
                    if (raw.size() >= lineEnd + 4 && raw.mid(lineEnd + 2, 2) == "\r\n") {
                        reply.complete = true;
                        at = lineEnd + 4;
                    }
                    break;
                }
                // Waits for the payload and its closing CRLF, so a partly received chunk is not
                // added. For "5\r\nhello\r\n0\r\n\r\n" the position goes from 0 to 10, then to 15
                // after the last chunk.
                if (raw.size() < lineEnd + 2 + size + 2)
                    break;
                const QByteArray payload = raw.mid(lineEnd + 2, size);
                reply.chunks.append(payload);
                reply.body += payload;
                at = lineEnd + 2 + size + 2;
            }
            reply.size = at - pos;
        } else if (reply.hasHeader("Content-Length")) {
            const int length = reply.header("Content-Length").toInt();
            reply.body = raw.mid(body, length);
            // mid() returns just what has arrived, so the body may still be short here.
            reply.complete = raw.size() >= body + length;
            reply.size = headEnd + 4 - pos + reply.body.size();
        } else {
            // Without a stated length the body runs until the server closes, so it takes all
            // remaining bytes and is complete once the connection has ended.
            reply.body = raw.mid(body);
            reply.complete = closed;
            reply.size = raw.size() - pos;
        }
        out.append(reply);
        if (!reply.complete)
            break;
        // The size covers head and body, framing included, so this lands on the next reply's
        // status line.
        pos += reply.size;
    }
    return out;
}
