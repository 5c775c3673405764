/*
 * Turns one answer into bytes and passes them to the connection, which does the writing. Headers
 * collect until writeHead() joins them to the status line and decides whether the connection must
 * close afterwards; write() and end() send a 200 head themselves if none went out. Both end() and
 * connectionClosed() lead to finish(), which reports back to the connection if there still is one,
 * emits done() and schedules deletion.
 */
#include "platform/httpserver/qhttpresponse.h"

#include "platform/httpserver/qhttpconnection.h"

QHttpResponse::QHttpResponse(QHttpConnection *connection) : QObject(connection), m_connection(connection) {}

QHttpResponse::~QHttpResponse() = default;

void QHttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    if (m_headWritten)
        return;
    // A replaced header keeps its place and the spelling of its first name.
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append(qMakePair(name, value));
}

void QHttpResponse::writeHead(int status)
{
    if (m_headWritten || m_finished)
        return;
    bool delimited = false;
    bool hasConnection = false;
    for (const auto &header : qAsConst(m_headers)) {
        const QByteArray name = header.first.toLower();
        if (name == "content-length")
            delimited = true;
        else if (name == "transfer-encoding" && header.second.toLower().contains("chunked"))
            delimited = true;
        else if (name == "connection") {
            hasConnection = true;
            if (header.second.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                m_closeConnection = true;
        }
    }
    const bool requestCloses = m_connection && !m_connection->keepAlive();
    // Even with a known length, a request that rules out keep-alive closes the connection.
    if (!delimited || requestCloses) {
        // Without a length the end of the body is the end of the connection.
        m_closeConnection = true;
        if (!hasConnection)
            m_headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &header : qAsConst(m_headers))
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    // Set before writing, since writeBytes() may close the connection and so run done() handlers
    // that ask headWritten().
    m_headWritten = true;
    if (m_connection)
        m_connection->writeBytes(head);
}

void QHttpResponse::write(const QByteArray &data)
{
    if (m_finished || data.isEmpty())
        return;
    if (!m_headWritten)
        writeHead(200);
    // Checked again because writing the head may have lost the connection.
    if (m_connection)
        m_connection->writeBytes(data);
}

void QHttpResponse::end(const QByteArray &data)
{
    if (m_finished)
        return;
    if (!m_headWritten)
        writeHead(200);
    if (!data.isEmpty() && m_connection)
        m_connection->writeBytes(data);
    finish();
}

void QHttpResponse::connectionClosed()
{
    if (m_finished)
        return;
    m_connection = nullptr;
    finish();
}

void QHttpResponse::finish()
{
    // Set first, so that write() or end() called from a done() handler returns at once.
    m_finished = true;
    if (m_connection)
        m_connection->responseFinished(this);
    emit done();
    deleteLater();
}

QByteArray QHttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // For example, 206 gives "OK" and 302 gives "Status".
    default: return status >= 200 && status < 300 ? "OK" : "Status";
    }
}
