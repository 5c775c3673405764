#include "platform/httpserver/qhttpconnection.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTimer>

#include <algorithm>

#include <http_parser.h>

#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"

// A connection reads at most this much from the socket per turn; while a response is open
// Qt keeps no more than this of the client's further bytes either.
static constexpr qint64 kReadBufferBytes = 64 * 1024;
// The request line's method, spaces, version and line end, counted against the header limit.
static constexpr int kRequestLineOverhead = 16;
// Numbers the moments connections begin to wait for a request; all connections live on one
// thread.
static quint64 s_waitCounter = 0;

struct QHttpConnection::Parser
{
    http_parser parser;
    http_parser_settings settings;
    QByteArray url;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool lastWasValue = false;
};

namespace {

QHttpConnection *owner(http_parser *parser)
{
    return static_cast<QHttpConnection *>(parser->data);
}

} // namespace

QHttpConnection::QHttpConnection(QIODevice *device, const Limits &limits, QObject *parent)
    : QObject(parent), m_device(device), m_limits(limits), m_parser(new Parser),
      m_idleTimer(new QTimer(this))
{
    m_device->setParent(this);
    http_parser_init(&m_parser->parser, HTTP_REQUEST);
    m_parser->parser.data = this;
    http_parser_settings_init(&m_parser->settings);
    // Captureless lambdas convert to the parser's C callbacks and may call private members.
    m_parser->settings.on_message_begin = [](http_parser *p) {
        owner(p)->beginMessage();
        return 0;
    };
    m_parser->settings.on_url = [](http_parser *p, const char *at, size_t length) {
        return owner(p)->appendUrl(at, length) ? 0 : 1;
    };
    m_parser->settings.on_header_field = [](http_parser *p, const char *at, size_t length) {
        return owner(p)->appendHeaderField(at, length) ? 0 : 1;
    };
    m_parser->settings.on_header_value = [](http_parser *p, const char *at, size_t length) {
        return owner(p)->appendHeaderValue(at, length) ? 0 : 1;
    };
    m_parser->settings.on_headers_complete = [](http_parser *p) {
        owner(p)->completeHeaders();
        return 0;
    };
    m_parser->settings.on_message_complete = [](http_parser *p) {
        owner(p)->completeMessage();
        return 0;
    };

    startWaiting();
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_active)
            closeNow();
    });
    if (m_limits.idleTimeoutMs > 0)
        m_idleTimer->start(m_limits.idleTimeoutMs);

    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device)) {
        socket->setReadBufferSize(kReadBufferBytes);
        connect(socket, &QIODevice::readyRead, this, &QHttpConnection::readAvailable);
        connect(socket, &QAbstractSocket::disconnected, this, &QHttpConnection::connectionLost);
        if (socket->state() != QAbstractSocket::ConnectedState)
            QTimer::singleShot(0, this, &QHttpConnection::connectionLost);
        else if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &QHttpConnection::readAvailable);
    }
}

QHttpConnection::~QHttpConnection() = default;

void QHttpConnection::feed(const QByteArray &data)
{
    m_input.append(data);
    process();
}

bool QHttpConnection::waitingForResponse() const
{
    return m_active && m_messageComplete;
}

void QHttpConnection::readAvailable()
{
    if (m_closing || waitingForResponse())
        return;
    m_input.append(m_device->read(kReadBufferBytes));
    process();
}

void QHttpConnection::readArrived()
{
    auto *socket = qobject_cast<QAbstractSocket *>(m_device);
    if (m_closing || m_lost || waitingForResponse() || !socket)
        return;
    // Takes in what the system holds for this socket without waiting; readyRead, if it comes,
    // reads it as usual.
    if (socket->bytesAvailable() == 0 && socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForReadyRead(0);
    if (!m_closing && !m_lost && !waitingForResponse() && socket->bytesAvailable() > 0)
        readAvailable();
}

void QHttpConnection::process()
{
    while (!m_closing && !m_input.isEmpty() && !waitingForResponse()) {
        const size_t consumed = http_parser_execute(&m_parser->parser, &m_parser->settings,
                                                    m_input.constData(), size_t(m_input.size()));
        m_input.remove(0, int(consumed));
        const http_errno error = HTTP_PARSER_ERRNO(&m_parser->parser);
        if (error == HPE_PAUSED) {
            http_parser_pause(&m_parser->parser, 0);
        } else if (error != HPE_OK) {
            refuse(m_headerOverflow || error == HPE_HEADER_OVERFLOW ? 431 : 400);
            return;
        } else if (consumed == 0) {
            break;
        }
        if (m_headersReady) {
            m_headersReady = false;
            dispatch();
        }
    }
    if (!m_closing && !waitingForResponse() && m_device->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &QHttpConnection::readAvailable);
}

void QHttpConnection::beginMessage()
{
    m_parser->url.clear();
    m_parser->headers.clear();
    m_parser->lastWasValue = false;
    m_messageComplete = false;
    m_headerBytes = kRequestLineOverhead;
}

bool QHttpConnection::countHeaderBytes(size_t length)
{
    m_headerBytes += int(std::min<size_t>(length, size_t(m_limits.maxHeaderBytes) + 1));
    m_headerOverflow = m_headerBytes > m_limits.maxHeaderBytes;
    return !m_headerOverflow;
}

bool QHttpConnection::appendUrl(const char *at, size_t length)
{
    if (!countHeaderBytes(length))
        return false;
    m_parser->url.append(at, int(length));
    return true;
}

bool QHttpConnection::appendHeaderField(const char *at, size_t length)
{
    if (m_parser->headers.isEmpty() || m_parser->lastWasValue) {
        m_parser->headers.append(QPair<QByteArray, QByteArray>());
        m_headerBytes += 4; // ": " and the line end
    }
    m_parser->lastWasValue = false;
    if (!countHeaderBytes(length))
        return false;
    m_parser->headers.last().first.append(at, int(length));
    return true;
}

bool QHttpConnection::appendHeaderValue(const char *at, size_t length)
{
    if (m_parser->headers.isEmpty())
        m_parser->headers.append(QPair<QByteArray, QByteArray>());
    m_parser->lastWasValue = true;
    if (!countHeaderBytes(length))
        return false;
    m_parser->headers.last().second.append(at, int(length));
    return true;
}

void QHttpConnection::completeHeaders()
{
    m_keepAlive = http_should_keep_alive(&m_parser->parser) != 0;
    m_headersReady = true;
    // Hand the request over before the parser reads on, so that the next request of a
    // pipelining client is not begun under this one.
    http_parser_pause(&m_parser->parser, 1);
}

void QHttpConnection::completeMessage()
{
    m_messageComplete = true;
    http_parser_pause(&m_parser->parser, 1);
}

void QHttpConnection::dispatch()
{
    const QByteArray url = m_parser->url;
    http_parser_url parts;
    http_parser_url_init(&parts);
    const bool isConnect = m_parser->parser.method == HTTP_CONNECT;
    if (http_parser_parse_url(url.constData(), size_t(url.size()), isConnect ? 1 : 0, &parts) != 0) {
        refuse(400);
        return;
    }
    QHash<QByteArray, QByteArray> headers;
    for (const auto &header : qAsConst(m_parser->headers)) {
        const QByteArray name = header.first.toLower();
        const auto existing = headers.find(name);
        // Repeated fields are one field whose values are joined with commas.
        if (existing != headers.end())
            existing.value() += ", " + header.second;
        else
            headers.insert(name, header.second);
    }
    const QByteArray method(http_method_str(http_method(m_parser->parser.method)));

    m_idleTimer->stop();
    auto *response = new QHttpResponse(this);
    auto *request = new QHttpRequest(method, url, headers, response);
    m_active = response;
    emit newRequest(request, response);
}

void QHttpConnection::refuse(int status)
{
    m_input.clear();
    if (m_active) {
        // The status line of the open response is out already; nothing sound can follow.
        closeNow();
        return;
    }
    writeBytes("HTTP/1.1 " + QByteArray::number(status) + ' ' + QHttpResponse::reasonPhrase(status)
               + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    closeGracefully();
}

void QHttpConnection::writeBytes(const QByteArray &data)
{
    if (m_lost || !m_device->isOpen())
        return;
    m_device->write(data);
    auto *socket = qobject_cast<QAbstractSocket *>(m_device);
    if (!socket || socket->bytesToWrite() <= m_limits.maxPendingBytes)
        return;
    socket->flush();
    if (socket->bytesToWrite() > m_limits.maxPendingBytes) {
        // A client that does not read its answer must not make the program hold it.
        closeNow();
    }
}

void QHttpConnection::responseFinished(QHttpResponse *response)
{
    if (response != m_active)
        return;
    m_active = nullptr;
    if (response->closesConnection() || !m_keepAlive) {
        closeGracefully();
        return;
    }
    startWaiting();
    if (m_limits.idleTimeoutMs > 0)
        m_idleTimer->start(m_limits.idleTimeoutMs);
    // The next pipelined request is read on a later turn, outside the caller's stack.
    QTimer::singleShot(0, this, &QHttpConnection::process);
}

void QHttpConnection::startWaiting()
{
    m_waitingSince = ++s_waitCounter;
}

void QHttpConnection::closeGracefully()
{
    if (m_closing)
        return;
    m_closing = true;
    m_idleTimer->stop();
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device)) {
        // Out now, as far as the system takes it: a program that is quitting may not turn
        // its event loop again, and a stream's last words must still reach the client.
        socket->flush();
        socket->disconnectFromHost(); // sends the rest, then closes
    }
}

void QHttpConnection::closeNow()
{
    m_closing = true;
    m_idleTimer->stop();
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device))
        socket->abort();
    connectionLost();
}

void QHttpConnection::connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_closing = true;
    m_idleTimer->stop();
    if (QHttpResponse *response = m_active.data()) {
        m_active = nullptr;
        response->connectionClosed();
    }
    deleteLater();
}
