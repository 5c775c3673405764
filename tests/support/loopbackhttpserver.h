#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of code that talks to REST endpoints,
// telemetry collectors and upload services. It listens on a port the OS picks; tests take
// the address from url() and hand it to the code under test as its endpoint setting.
//
// What it does:
// - answers routes (exact path, query ignored) with a fixed response or a callback;
//   unknown paths get the default response (404);
// - one-shot responses queued per path come first (429 bursts, a dropped connection);
// - a response can be delayed, can close the connection after it is written, or can be
//   replaced by closing the connection without any answer;
// - parses Content-Length and chunked request bodies, keep-alive and pipelined requests,
//   answering each connection's requests strictly in order;
// - records every request in arrival order.
//
// Note for network-error tests: QNetworkAccessManager silently re-sends a request when a
// kept-alive connection is closed before any answer byte arrived. To make the client see
// an error, let the route itself drop (setRoute(path, Response::drop())) rather than a
// single queued drop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        int connectionId = -1;       // 0-based, in order of acceptance
        QByteArray method;
        QByteArray target;           // the request target exactly as sent
        QString path;                // percent-decoded, without the query
        QUrlQuery query;
        QByteArray version;          // "HTTP/1.1"
        HeaderList headers;          // in the order sent, names as sent
        QByteArray body;             // de-chunked when sent chunked
        bool chunked = false;

        // First value of the header, name compared case-insensitively; empty when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    struct Response
    {
        int status = 200;
        HeaderList headers;          // Content-Length is added unless set here
        QByteArray body;
        int delayMs = 0;             // wait before writing (later pipelined answers wait too)
        bool closeAfter = false;     // close the connection once written
        bool dropConnection = false; // close the connection instead of answering

        static Response json(const QByteArray &body, int status = 200);
        static Response text(const QByteArray &body, int status = 200);
        static Response withStatus(int status, const QByteArray &body = QByteArray());
        // 429, with a Retry-After header when retryAfterSeconds >= 0.
        static Response tooManyRequests(int retryAfterSeconds = -1);
        static Response drop();

        Response &withHeader(const QByteArray &name, const QByteArray &value);
        Response &delayedBy(int ms);
        Response &closingConnection();

        QByteArray header(const QByteArray &name) const;
    };

    using Handler = std::function<Response(const Request &)>;

    // Starts listening on 127.0.0.1 at once; check isListening().
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // http://127.0.0.1:<port> followed by pathAndQuery ("/v2/candles?x=1").
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Closes the listening socket: new connections are refused. Open connections stay
    // (a client may keep using a kept-alive one); closeConnections() ends those too.
    void stopListening();
    // Listens again on the same port, so addresses handed out earlier stay valid.
    bool resumeListening();
    // Listens on that port instead (0: one the OS picks); false when it is taken.
    bool listenOn(quint16 port);
    // Closes every open connection at once, without answering what is pending.
    void closeConnections();

    void setRoute(const QString &path, const Response &response);
    void setRoute(const QString &path, const Handler &handler);
    void removeRoute(const QString &path);
    // For every path that starts with prefix and has no route of its own (the longest
    // prefix wins): services whose paths carry a symbol or interval.
    void setPrefixRoute(const QString &prefix, const Handler &handler);
    void setDefaultResponse(const Response &response);

    // The next `times` requests of path get this response before the route applies.
    void enqueueResponse(const QString &path, const Response &response, int times = 1);
    void respondTooManyRequests(const QString &path, int times = 1, int retryAfterSeconds = -1);

    QList<Request> requests() const;
    QList<Request> requests(const QString &path) const;
    int requestCount() const;
    int requestCount(const QString &path) const;
    Request lastRequest() const;
    void clearRequests();

    int connectionCount() const;      // accepted since construction
    int openConnectionCount() const;

    // Splits a multipart body into its parts, in order.
    struct MultipartPart
    {
        QByteArray name;             // Content-Disposition name
        QByteArray fileName;         // Content-Disposition filename, empty when none
        bool hasFileName = false;
        HeaderList headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
    };
    // contentType is the request's Content-Type header (the boundary is taken from it) or
    // the bare boundary. *ok is false when the body is not well-formed multipart.
    static QList<MultipartPart> parseMultipart(const QByteArray &body, const QByteArray &contentType,
                                               bool *ok = nullptr);

signals:
    void requestReceived(const LoopbackHttpServer::Request &request);

private:
    struct Connection;
    struct Pending;

    void onNewConnection();
    void onReadyRead(int connectionId);
    void pump(int connectionId);
    void removeConnection(int connectionId, bool abort);
    Response responseFor(const Request &request);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QHash<QString, Handler> m_routes;
    QHash<QString, Handler> m_prefixRoutes;
    QHash<QString, QList<Response>> m_queued;
    Response m_defaultResponse;
    QList<Request> m_requests;
    QHash<int, Connection *> m_connections;
    int m_nextConnectionId = 0;
};

Q_DECLARE_METATYPE(LoopbackHttpServer::Request)
