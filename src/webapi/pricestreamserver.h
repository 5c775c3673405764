#pragma once

// The local web API server: owns the embedded HTTP server, asks the routing factory for a
// handler per request and keeps each handler exactly as long as its response. It listens
// only once started, on the loopback interface unless given another address.

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include "platform/httpserver/hostcheck.h"
#include "webapi/requesthandlerfactory.h"

class QHttpRequest;
class QHttpResponse;
class QHttpServer;

namespace cxapi {
namespace web {

class HistoryGate;

class PriceStreamServer : public QObject
{
    Q_OBJECT

public:
    explicit PriceStreamServer(QObject *parent = nullptr);
    ~PriceStreamServer() override;

    void setRequestHandlerFactory(RequestHandlerFactory *factory);
    RequestHandlerFactory *requestHandlerFactory() const { return m_factory.data(); }
    void setPort(quint16 port);
    quint16 port() const { return m_port; }
    // The most streams open at once; the next one is refused with 503 until one ends. Each
    // holds a socket for as long as its client likes, so the default stays well below the
    // process's descriptor limit (streamLimitFor). Values below 1 are taken as 1.
    void setMaxStreams(int count);
    int maxStreams() const { return m_maxStreams; }
    int openStreamCount() const { return m_openStreams; }
    // The most candles and ticks requests in hand at once (waiting for the feed or being
    // answered); beyond it a request is refused with 503 unless it is smaller than one not yet
    // answering, which is refused in its place (HistoryGate). Requests answered at once
    // (instruments, prices, errors) hold nothing beyond their connection and are always
    // served. The default follows the descriptor limit as the stream limit does. Values below
    // 1 are taken as 1.
    void setMaxRequestsInHand(int count);
    int maxRequestsInHand() const;
    int requestsInHandCount() const;
    HistoryGate *historyGate() const { return m_historyGate; }
    // The interface to listen on; loopback unless set (QHostAddress::Any for every one).
    void setListenAddress(const QHostAddress &address) { m_address = address; }
    QHostAddress listenAddress() const { return m_address; }

    // Starts listening once; true while the server listens. ORVANE_WEBQUERY_PORT, when set,
    // replaces the port.
    bool start();
    bool isStarted() const { return m_started; }
    // Whether start() was ever called, listening or not.
    bool startRequested() const { return m_startRequested; }
    // The port the server really listens on (the system's choice when asked for port 0).
    quint16 serverPort() const;
    // Null until the first start.
    QHttpServer *httpServer() const { return m_server; }
    // Emits shutdownSignal with the current time in milliseconds since the epoch; open price
    // streams end with a disconnect message, the server keeps listening.
    void shutdown();

signals:
    void shutdownSignal(qlonglong msecs);

private slots:
    void handleRequest(QHttpRequest *req, QHttpResponse *resp);

private:
    QHttpServer *m_server = nullptr;
    QPointer<RequestHandlerFactory> m_factory;
    HistoryGate *m_historyGate;
    QHostAddress m_address = QHostAddress::LocalHost;
    quint16 m_port = 8080;
    int m_maxStreams;
    int m_openStreams = 0;
    bool m_started = false;
    bool m_startRequested = false;
};

// The stream limit under a descriptor limit (-1: none known): a quarter of it, so that the
// waiting connections, the streams, the requests in hand and the program's own files and
// sockets all fit, and at most kMaxStreams. The limit of requests in hand follows the same
// rule, at most kMaxRequestsInHand.
constexpr int kMaxStreams = 256;
constexpr int kMaxRequestsInHand = 256;
int streamLimitFor(qint64 openFileLimit);
int requestsInHandLimitFor(qint64 openFileLimit);

// The "Address" setting of the server: empty or not an address means loopback, "any" every
// interface, anything else that address.
QHostAddress listenAddressFromSetting(const QString &text);

// Whether a request's Host header names this server (the check every loopback server here
// shares): a web page whose name was made to resolve to this machine sends its own name and
// is refused, so it cannot read the API from the user's browser.
using httpserver::isAcceptedHost;

// The port ORVANE_WEBQUERY_PORT names: 0x for hexadecimal, a leading 0 for octal, else
// decimal; 0 for text that is no number; the low 16 bits only.
quint16 portFromEnvironmentText(const QByteArray &text);

} // namespace web
} // namespace cxapi
