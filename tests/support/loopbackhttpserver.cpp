/*
 * Accepts loopback TCP connections, cuts their bytes into HTTP requests and writes back the
 * answers a test has set up. onReadyRead() appends to a connection's buffer, parseRequest() takes
 * whole requests off its front, responseFor() picks the answer, and pump() writes answers from the
 * connection's outbox. Since answers leave only from the front of that outbox, a delayed one holds
 * back those behind it. Connections are found by id on each callback, because one may have been
 * removed since the callback was set up. The multipart functions at the end are separate and keep
 * no state.
 */
#include "loopbackhttpserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Anything larger is a broken client or a broken test; answer 400 instead of buffering on.
constexpr int kMaxHeadSize = 64 * 1024;

// The first match wins when a name is repeated. An absent header and one with an empty value both
// come back empty; containsHeader() tells them apart.
QByteArray findHeader(const LoopbackHttpServer::HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool containsHeader(const LoopbackHttpServer::HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The phrase is only wording for the status line. A status not listed here still gets one, so
// tests may answer with any number.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Incomplete means the same bytes are parsed again once more have arrived; Bad leads to a 400 and
// the end of the connection. *consumed is set only for Complete.
enum class ParseResult { Incomplete, Complete, Bad };

// Reads one request from the front of buffer. Re-parses from the start on every call,
// which is quadratic only for huge chunked bodies trickling in: fine for tests.
ParseResult parseRequest(const QByteArray &buffer, LoopbackHttpServer::Request *request, int *consumed,
                         bool *expectsContinue)
{
    int start = 0;
    // Stray empty lines between pipelined requests are allowed and skipped.
    while (buffer.mid(start, 2) == "\r\n")
        start += 2;
    // Nothing is read from the head until its closing empty line is there. The size limit is
    // checked while that line is still missing, so an endless head is refused instead of buffered
    // forever.
    const int headEnd = buffer.indexOf("\r\n\r\n", start);
    if (headEnd < 0)
        return buffer.size() - start > kMaxHeadSize ? ParseResult::Bad : ParseResult::Incomplete;

    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes from the request line
    // and the loop below from each header.
    const QList<QByteArray> lines = buffer.mid(start, headEnd - start).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || requestLine.at(1).isEmpty()
        || !requestLine.at(2).startsWith("HTTP/1.")) {
        return ParseResult::Bad;
    }
    request->method = requestLine.at(0);
    request->target = requestLine.at(1);
    request->version = requestLine.at(2);
    request->headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const int colon = line.indexOf(':');
        // Refuses a line without a colon (-1) as well as one with an empty name (0).
        if (colon <= 0)
            return ParseResult::Bad;
        request->headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }

    QByteArray pathPart = request->target;
    QByteArray queryPart;
    if (!pathPart.startsWith('/')) {
        // Absolute form, as sent to proxies.
        const QUrl url = QUrl::fromEncoded(request->target);
        pathPart = url.path(QUrl::FullyEncoded).toLatin1();
        queryPart = url.query(QUrl::FullyEncoded).toLatin1();
    } else if (const int question = pathPart.indexOf('?'); question >= 0) {
        queryPart = pathPart.mid(question + 1);
        pathPart.truncate(question);
    }
    // Decoding comes after the query was split off, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives path "/a?b" and query x=1.
    request->path = QUrl::fromPercentEncoding(pathPart);
    request->query = QUrlQuery(QString::fromLatin1(queryPart));

    *expectsContinue = findHeader(request->headers, "Expect").toLower() == "100-continue";
    int pos = headEnd + 4;
    request->body.clear();
    // Chunked coding takes precedence: a Content-Length sent along with it is not looked at.
    request->chunked = findHeader(request->headers, "Transfer-Encoding").toLower().contains("chunked");
    if (request->chunked) {
        // Each turn reads a hexadecimal size line, that many bytes and a CRLF.
        // "5\r\nhello\r\n0\r\n\r\n" appends "hello", then the zero size leads to the trailer loop,
        // which ends at the empty line. Running out of bytes anywhere gives Incomplete, and the
        // next call starts over with an empty body.
        for (;;) {
            const int lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return ParseResult::Incomplete;
            QByteArray sizeField = buffer.mid(pos, lineEnd - pos);
            // A chunk extension after the semicolon is dropped: "5;x=y" counts as 5.
            if (const int semicolon = sizeField.indexOf(';'); semicolon >= 0)
                sizeField.truncate(semicolon);
            bool ok = false;
            const int size = sizeField.trimmed().toInt(&ok, 16);
            if (!ok || size < 0)
                return ParseResult::Bad;
            pos = lineEnd + 2;
            if (size == 0) {
                // Trailer fields up to the empty line; read and dropped.
                for (;;) {
                    const int trailerEnd = buffer.indexOf("\r\n", pos);
                    if (trailerEnd < 0)
                        return ParseResult::Incomplete;
                    const bool last = trailerEnd == pos;
                    pos = trailerEnd + 2;
                    if (last)
                        break;
                }
                break;
            }
            // The 2 is the CRLF after the data; waiting for it too keeps the check below from
            // seeing half of it.
            if (buffer.size() < pos + size + 2)
                return ParseResult::Incomplete;
            if (buffer.mid(pos + size, 2) != "\r\n")
                return ParseResult::Bad;
            request->body.append(buffer.constData() + pos, size);
            pos += size + 2;
        }
    } else {
        // Without a Content-Length the length stays 0, so the request is complete right after its
        // head.
        qint64 length = 0;
        bool seen = false;
        for (const auto &header : qAsConst(request->headers)) {
            if (header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const qint64 value = header.second.toLongLong(&ok);
            // Repeated Content-Length headers must agree: 5 and 5 pass, 5 and 6 are Bad, since the
            // end of the body would be ambiguous.
            if (!ok || value < 0 || (seen && value != length))
                return ParseResult::Bad;
            length = value;
            seen = true;
        }
        // Qt 5 byte arrays are indexed with int, so a length that would carry pos past the int
        // range is refused before the narrowing casts below.
        if (length > std::numeric_limits<int>::max() - pos)
            return ParseResult::Bad;
        if (buffer.size() < pos + length)
            return ParseResult::Incomplete;
        request->body = buffer.mid(pos, int(length));
        pos += int(length);
    }
    *consumed = pos;
    return ParseResult::Complete;
}

// HTTP/1.0 closes unless the client asks for keep-alive, while later versions stay open unless it
// asks for close. contains() also finds the word in a list such as "keep-alive, Upgrade".
bool wantsClose(const LoopbackHttpServer::Request &request)
{
    const QByteArray connection = findHeader(request.headers, "Connection").toLower();
    if (request.version == "HTTP/1.0")
        return !connection.contains("keep-alive");
    return connection.contains("close");
}

// Turns an answer into the bytes for the socket. `closing` adds the Connection header but does not
// close anything; pump() does that after the write.
QByteArray serialize(const LoopbackHttpServer::Response &response, bool headRequest, bool closing)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                     + "\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    // These statuses have no body in HTTP. Bytes written after them would be read by the client as
    // the start of the next answer.
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    // A length or transfer coding set by the test goes out as given. With Transfer-Encoding the
    // body is written as it is, so the test must supply it already chunked.
    if (!bodyless && !containsHeader(response.headers, "Content-Length")
        && !containsHeader(response.headers, "Transfer-Encoding")) {
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    if (closing && !containsHeader(response.headers, "Connection"))
        out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer keeps the Content-Length of the body it leaves out: a 12-byte body is
    // announced as 12 and not sent.
    if (!bodyless && !headRequest)
        out += response.body;
    return out;
}

} // namespace

// One answer waiting in a connection's outbox. `headRequest` and `close` are fixed when the
// request is parsed, because the request itself is not kept here. The two timer flags make sure a
// delay is started once and waited for once.
struct LoopbackHttpServer::Pending
{
    Response response;
    bool headRequest = false;
    bool close = false;
    bool timerStarted = false;
    bool delayElapsed = false;
};

// State of one accepted connection, held by pointer in m_connections and deleted in
// removeConnection(). `buffer` holds the bytes not yet cut into requests, `outbox` the answers not
// yet written, in request order.
struct LoopbackHttpServer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    QList<Pending> outbox;
    bool continueSent = false;
    bool closing = false; // a request asked to close; later pipelined bytes are ignored
};

// ---- Request / Response -------------------------------------------------------------------

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray &name) const
{
    return containsHeader(headers, name);
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::json(const QByteArray &body, int status)
{
    Response response = withStatus(status, body);
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::text(const QByteArray &body, int status)
{
    Response response = withStatus(status, body);
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus(int status, const QByteArray &body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::tooManyRequests(int retryAfterSeconds)
{
    Response response = json(R"({"message":"Too many requests"})", 429);
    if (retryAfterSeconds >= 0)
        response.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(retryAfterSeconds)));
    return response;
}

// pump() tests the drop flag before it serializes anything, so the default status 200 is never
// sent. A delay set on the response still applies before the drop.
LoopbackHttpServer::Response LoopbackHttpServer::Response::drop()
{
    Response response;
    response.dropConnection = true;
    return response;
}

// Returns the response itself, so settings can be chained, as in
// Response::text("x").withHeader("A", "b").delayedBy(50). A name that is already there is added
// again, not replaced.
LoopbackHttpServer::Response &LoopbackHttpServer::Response::withHeader(const QByteArray &name,
                                                                     const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

LoopbackHttpServer::Response &LoopbackHttpServer::Response::delayedBy(int ms)
{
    delayMs = ms;
    return *this;
}

LoopbackHttpServer::Response &LoopbackHttpServer::Response::closingConnection()
{
    closeAfter = true;
    return *this;
}

QByteArray LoopbackHttpServer::Response::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QByteArray LoopbackHttpServer::MultipartPart::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

// ---- Server -------------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_defaultResponse(Response::text("Not Found", 404))
{
    // Needed to carry a Request through a queued connection or to record it in a QSignalSpy.
    qRegisterMetaType<LoopbackHttpServer::Request>("LoopbackHttpServer::Request");
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system choose, and the chosen port is read back for url(). On failure m_port
    // stays 0.
    if (m_server->listen(QHostAddress::LocalHost, 0))
        m_port = m_server->serverPort();
    else
        qWarning("LoopbackHttpServer: cannot listen: %s", qPrintable(m_server->errorString()));
}

// The Connection records are plain structs without a QObject parent, so they have to be freed here
// by hand.
LoopbackHttpServer::~LoopbackHttpServer()
{
    const QList<int> ids = m_connections.keys();
    for (int id : ids)
        removeConnection(id, true);
}

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackHttpServer::port() const
{
    return m_port;
}

QUrl LoopbackHttpServer::url(const QString &pathAndQuery) const
{
    QString tail = pathAndQuery;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(tail));
}

// m_port keeps its value, which is what lets resumeListening() take the same port again.
void LoopbackHttpServer::stopListening()
{
    m_server->close();
}

bool LoopbackHttpServer::resumeListening()
{
    // QTcpServer refuses a second listen() while it is listening, so this case is answered first.
    if (m_server->isListening())
        return true;
    return m_server->listen(QHostAddress::LocalHost, m_port);
}

// The old listener is closed before the new port is tried. If that fails, the server is no longer
// listening but m_port still names the old port, so resumeListening() can go back to it.
bool LoopbackHttpServer::listenOn(quint16 port)
{
    m_server->close();
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void LoopbackHttpServer::closeConnections()
{
    // Works on a copy of the ids, because removeConnection() takes entries out of the hash.
    const QList<int> ids = m_connections.keys();
    for (int id : ids)
        removeConnection(id, true);
}

void LoopbackHttpServer::setRoute(const QString &path, const Response &response)
{
    // A fixed response is stored as a handler that returns a copy, so both kinds of route share
    // one table and the latest one set for a path replaces the earlier one.
    m_routes.insert(path, [response](const Request &) { return response; });
}

void LoopbackHttpServer::setRoute(const QString &path, const Handler &handler)
{
    m_routes.insert(path, handler);
}

void LoopbackHttpServer::removeRoute(const QString &path)
{
    m_routes.remove(path);
}

void LoopbackHttpServer::setPrefixRoute(const QString &prefix, const Handler &handler)
{
    m_prefixRoutes.insert(prefix, handler);
}

void LoopbackHttpServer::setDefaultResponse(const Response &response)
{
    m_defaultResponse = response;
}

// Adds behind whatever is already queued for the path; a `times` of 0 or less adds nothing.
void LoopbackHttpServer::enqueueResponse(const QString &path, const Response &response, int times)
{
    for (int i = 0; i < times; ++i)
        m_queued[path].append(response);
}

void LoopbackHttpServer::respondTooManyRequests(const QString &path, int times, int retryAfterSeconds)
{
    enqueueResponse(path, Response::tooManyRequests(retryAfterSeconds), times);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    return m_requests;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int LoopbackHttpServer::requestCount() const
{
    return m_requests.size();
}

int LoopbackHttpServer::requestCount(const QString &path) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&path](const Request &request) { return request.path == path; }));
}

LoopbackHttpServer::Request LoopbackHttpServer::lastRequest() const
{
    // With nothing recorded this is a default Request, recognisable by its connectionId of -1.
    return m_requests.isEmpty() ? Request() : m_requests.last();
}

// Forgets the recorded requests only; connection ids, routes and queued responses carry on.
void LoopbackHttpServer::clearRequests()
{
    m_requests.clear();
}

int LoopbackHttpServer::connectionCount() const
{
    // Ids start at 0 and go up by one per accepted connection, so the next id equals the number
    // accepted, closed ones included.
    return m_nextConnectionId;
}

int LoopbackHttpServer::openConnectionCount() const
{
    return m_connections.size();
}

void LoopbackHttpServer::onNewConnection()
{
    // Takes every connection that is waiting, not just one per signal.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const int id = m_nextConnectionId++;
        socket->setParent(this);
        auto *connection = new Connection;
        connection->socket = socket;
        m_connections.insert(id, connection);
        // The slots capture the id instead of the Connection pointer, which would dangle once the
        // connection is removed.
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { removeConnection(id, false); });
        // Bytes that came in before the connect() above may not raise readyRead again, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(id);
    }
}

// Takes in the new bytes and handles as many whole requests as the buffer holds. The loop is
// needed for pipelining: two requests can arrive in one read, and no further signal would come for
// the second.
void LoopbackHttpServer::onReadyRead(int connectionId)
{
    Connection *connection = m_connections.value(connectionId);
    if (!connection)
        return;
    connection->buffer += connection->socket->readAll();
    for (;;) {
        // Re-read each turn: a slot on requestReceived may have closed connections.
        connection = m_connections.value(connectionId);
        if (!connection || connection->closing || connection->buffer.isEmpty())
            return;
        Request request;
        int consumed = 0;
        bool expectsContinue = false;
        const ParseResult result = parseRequest(connection->buffer, &request, &consumed, &expectsContinue);
        if (result == ParseResult::Incomplete) {
            // The head has been read but the body has not. The interim answer is sent once per
            // request, although each new piece is parsed from the start, and not while earlier
            // answers wait, since it would overtake them.
            if (expectsContinue && !connection->continueSent && connection->outbox.isEmpty()) {
                connection->continueSent = true;
                connection->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        Pending pending;
        // After malformed bytes the start of the next request cannot be found, so the buffer is
        // discarded and the 400 is the last answer. Such a request is neither recorded nor
        // signalled.
        if (result == ParseResult::Bad) {
            pending.response = Response::text("Bad Request", 400);
            pending.close = true;
            connection->closing = true;
            connection->buffer.clear();
            connection->outbox.append(pending);
            pump(connectionId);
            return;
        }
        // Whatever follows in the buffer belongs to the next request, which may need a 100
        // Continue of its own.
        connection->buffer.remove(0, consumed);
        connection->continueSent = false;
        request.connectionId = connectionId;
        pending.headRequest = request.method == "HEAD";
        pending.response = responseFor(request);
        pending.close = wantsClose(request) || pending.response.closeAfter;
        // Stops the loop at its next turn, so requests pipelined behind this one get no answer and
        // are not recorded.
        if (pending.close)
            connection->closing = true;
        connection->outbox.append(pending);
        // Recorded before the signal, so a slot already finds it in requests(). The answer may not
        // have been written yet: a delayed or dropped one is recorded at this point as well.
        m_requests.append(request);
        emit requestReceived(request);
        pump(connectionId);
    }
}

// Looks in a fixed order: queued one-shot responses, the exact route, the longest matching prefix,
// then the default. After respondTooManyRequests("/a", 2) the first two requests for "/a" get 429
// and the third reaches the route.
LoopbackHttpServer::Response LoopbackHttpServer::responseFor(const Request &request)
{
    auto queued = m_queued.find(request.path);
    if (queued != m_queued.end() && !queued->isEmpty()) {
        const Response response = queued->takeFirst();
        // Erases the path's entry when its list runs empty, so used-up paths do not pile up in the
        // hash.
        if (queued->isEmpty())
            m_queued.erase(queued);
        return response;
    }
    const auto route = m_routes.constFind(request.path);
    if (route != m_routes.constEnd())
        return route.value()(request);
    const Handler *best = nullptr;
    // QHash iterates in no useful order, hence the comparison by length: for "/v2/candles/X", the
    // prefix "/v2/candles/" beats "/v2/". Starting at -1 lets even an empty prefix match.
    int bestLength = -1;
    for (auto it = m_prefixRoutes.constBegin(); it != m_prefixRoutes.constEnd(); ++it) {
        if (it.key().size() > bestLength && request.path.startsWith(it.key())) {
            best = &it.value();
            bestLength = it.key().size();
        }
    }
    if (best)
        return (*best)(request);
    return m_defaultResponse;
}

// Writes answers until the outbox is empty or its front has to wait. It is called after each
// request and again when a delay ends, and looks the connection up on every turn.
void LoopbackHttpServer::pump(int connectionId)
{
    for (;;) {
        Connection *connection = m_connections.value(connectionId);
        if (!connection || connection->outbox.isEmpty())
            return;
        Pending &front = connection->outbox.first();
        // A delay starts when the answer reaches the front, not when its request arrived. Two
        // pipelined answers of 100 ms each therefore go out after about 100 and 200 ms.
        if (front.response.delayMs > 0 && !front.delayElapsed) {
            if (!front.timerStarted) {
                front.timerStarted = true;
                QTimer::singleShot(front.response.delayMs, this, [this, connectionId] {
                    Connection *current = m_connections.value(connectionId);
                    if (!current || current->outbox.isEmpty())
                        return;
                    // The front is still the answer that started the timer, because nothing leaves
                    // the outbox while its front waits.
                    current->outbox.first().delayElapsed = true;
                    pump(connectionId);
                });
            }
            return;
        }
        const Pending pending = connection->outbox.takeFirst();
        if (pending.response.dropConnection) {
            removeConnection(connectionId, true);
            return;
        }
        connection->socket->write(serialize(pending.response, pending.headRequest, pending.close));
        if (pending.close) {
            // Anything queued behind a closing answer is dropped unsent.
            connection->outbox.clear();
            // Graceful: the answer is flushed first; cleanup follows on disconnected().
            connection->socket->disconnectFromHost();
            return;
        }
    }
}

// Takes the connection out of the hash first, so a callback arriving later with this id finds
// nothing. `abort` discards unsent bytes; it is false when the socket has already disconnected by
// itself.
void LoopbackHttpServer::removeConnection(int connectionId, bool abort)
{
    Connection *connection = m_connections.take(connectionId);
    if (!connection)
        return;
    // Must come before abort(), which can emit disconnected() and so call this method again.
    connection->socket->disconnect(this);
    if (abort)
        connection->socket->abort();
    // Deferred, because this can run inside a signal of that very socket.
    connection->socket->deleteLater();
    delete connection;
}

// ---- Multipart ----------------------------------------------------------------------------

namespace {

// Searches a lower-case copy but cuts from the original, since the boundary itself is
// case-sensitive. The 9 is the length of "boundary=". An unclosed quote gives an empty result,
// which parseMultipart() treats as failure.
QByteArray boundaryFrom(const QByteArray &contentType)
{
    const int at = contentType.toLower().indexOf("boundary=");
    if (at < 0)
        return contentType.trimmed();
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"')) {
        const int close = boundary.indexOf('"', 1);
        return close < 0 ? QByteArray() : boundary.mid(1, close - 1);
    }
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    return boundary.trimmed();
}

// A Content-Disposition parameter; quoted or bare, with backslash escapes in quotes.
bool dispositionParameter(const QByteArray &disposition, const QByteArray &key, QByteArray *value)
{
    // Starts at the first semicolon, which skips the leading type such as form-data. *value is
    // left untouched when the key is not found.
    int pos = 0;
    while ((pos = disposition.indexOf(';', pos)) >= 0) {
        ++pos;
        while (pos < disposition.size() && disposition.at(pos) == ' ')
            ++pos;
        const int equals = disposition.indexOf('=', pos);
        if (equals < 0)
            return false;
        const QByteArray name = disposition.mid(pos, equals - pos).trimmed();
        int valueStart = equals + 1;
        QByteArray parsed;
        if (valueStart < disposition.size() && disposition.at(valueStart) == '"') {
            int i = valueStart + 1;
            for (; i < disposition.size() && disposition.at(i) != '"'; ++i) {
                if (disposition.at(i) == '\\' && i + 1 < disposition.size())
                    ++i;
                parsed.append(disposition.at(i));
            }
            // Resumes at the closing quote, so a semicolon inside quotes does not split the value:
            // name="a;b" gives a;b.
            pos = i;
        } else {
            int end = disposition.indexOf(';', valueStart);
            if (end < 0)
                end = disposition.size();
            parsed = disposition.mid(valueStart, end - valueStart).trimmed();
            pos = end;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            *value = parsed;
            return true;
        }
    }
    return false;
}

} // namespace

// Walks from delimiter to delimiter. *ok turns true only at the closing "--"; a body that breaks
// off earlier returns the parts completed so far with *ok false.
QList<LoopbackHttpServer::MultipartPart> LoopbackHttpServer::parseMultipart(const QByteArray &body,
                                                                          const QByteArray &contentType,
                                                                          bool *ok)
{
    QList<MultipartPart> parts;
    if (ok)
        *ok = false;
    const QByteArray boundary = boundaryFrom(contentType);
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;

    // The first delimiter may be preceded by a preamble; every later one by CRLF.
    int pos = body.startsWith(delimiter) ? 0 : body.indexOf("\r\n" + delimiter);
    if (pos < 0)
        return parts;
    // Moves past the delimiter and, if there was a preamble, the CRLF before it. With boundary "b"
    // the delimiter "--b" has 3 bytes, so pos grows by 3 or 5.
    pos += body.startsWith(delimiter) ? delimiter.size() : delimiter.size() + 2;
    for (;;) {
        if (body.mid(pos, 2) == "--") {
            if (ok)
                *ok = true;
            return parts;
        }
        const int lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return parts;
        pos = lineEnd + 2;
        // Starting 2 bytes back lets the CRLF of the delimiter line count as the first half of the
        // empty line. A part without headers is then found with headEnd == pos - 2, and its body
        // starts at pos + 2.
        const int headEnd = body.indexOf("\r\n\r\n", pos - 2);
        if (headEnd < 0)
            return parts;
        MultipartPart part;
        if (headEnd > pos) {
            const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
            for (QByteArray line : lines) {
                if (line.endsWith('\r'))
                    line.chop(1);
                const int colon = line.indexOf(':');
                if (colon <= 0)
                    return parts;
                part.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
            }
        }
        const QByteArray disposition = part.header("Content-Disposition");
        dispositionParameter(disposition, "name", &part.name);
        // Tells an empty filename="" from a part that has no filename at all.
        part.hasFileName = dispositionParameter(disposition, "filename", &part.fileName);
        const int bodyStart = headEnd + 4;
        // The CRLF before the next delimiter belongs to the delimiter, so it is not part of the
        // body; line breaks within the body are kept.
        const int next = body.indexOf("\r\n" + delimiter, bodyStart);
        if (next < 0)
            return parts;
        part.body = body.mid(bodyStart, next - bodyStart);
        parts.append(part);
        pos = next + 2 + delimiter.size();
    }
}
