/*
 * Runs the listening side of the web API and steers each request from the socket to its handler.
 * start opens the listener; from then on handleRequest checks the host, asks the factory for a
 * handler, counts streams against their limit and ties the handler's life to the response before
 * processRequest runs. The stream count lives here, while history requests are counted by the gate
 * that handlers are given. shutdown reaches the handlers through a signal connected per request.
 */
#include "webapi/pricestreamserver.h"

#include <QDebug>

#include "app/telemetry/googleanalytics.h"
#include "core/clock.h"
#include "core/descriptorlimit.h"
#include "platform/httpserver/hostcheck.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "platform/httpserver/qhttpserver.h"
#include "webapi/historygate.h"
#include "webapi/requesthandler.h"
#include "webapi/requesthandlerfactory.h"
#include "webapi/webqueryformat.h"

namespace cxapi {
namespace web {

namespace {

const QString kRequestCategory = QStringLiteral("WebQuery_Request");
const QString kUnknownPath = QStringLiteral("UnknownPath");

} // namespace

quint16 portFromEnvironmentText(const QByteArray &text)
{
    bool ok = false;
    // Only the low 16 bits survive, so 70000 becomes 4464; 0, also the result for text that is no
    // number, lets the system pick the port.
    const qlonglong value = text.trimmed().toLongLong(&ok, 0);
    return ok ? quint16(value & 0xffff) : 0;
}

QHostAddress listenAddressFromSetting(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::Any);
    // Only a literal address parses, so a host name such as "localhost" gives a null address and
    // falls back to loopback.
    const QHostAddress address(trimmed);
    return address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
}

namespace {

// A quarter of the descriptor limit, at least one, at most `most`.
int quarterOfDescriptors(qint64 openFileLimit, int most)
{
    if (openFileLimit < 0)
        return most;
    // A limit of 1024 gives 256, 400 gives 100, and 3 gives 1 because the division yields 0.
    return int(std::max<qint64>(1, std::min<qint64>(most, openFileLimit / 4)));
}

} // namespace

int streamLimitFor(qint64 openFileLimit)
{
    return quarterOfDescriptors(openFileLimit, kMaxStreams);
}

int requestsInHandLimitFor(qint64 openFileLimit)
{
    return quarterOfDescriptors(openFileLimit, kMaxRequestsInHand);
}

PriceStreamServer::PriceStreamServer(QObject *parent)
    : QObject(parent), m_historyGate(new HistoryGate(this)), m_maxStreams(streamLimitFor(cxdata::openFileLimit()))
{
    m_historyGate->setMaxInHand(requestsInHandLimitFor(cxdata::openFileLimit()));
}

PriceStreamServer::~PriceStreamServer()
{
    // Deleted at once rather than later: the controller goes when the event loop has ended,
    // and a deferred delete would then never run.
    delete m_server;
}

void PriceStreamServer::setRequestHandlerFactory(RequestHandlerFactory *factory)
{
    m_factory = factory;
}

void PriceStreamServer::setPort(quint16 port)
{
    m_port = port;
}

void PriceStreamServer::setMaxRequestsInHand(int count)
{
    m_historyGate->setMaxInHand(count);
}

int PriceStreamServer::maxRequestsInHand() const
{
    return m_historyGate->maxInHand();
}

int PriceStreamServer::requestsInHandCount() const
{
    return m_historyGate->inHandCount();
}

void PriceStreamServer::setMaxStreams(int count)
{
    // Streams already open stay open when the limit drops below their number; only new ones are
    // refused.
    m_maxStreams = std::max(count, 1);
}

bool PriceStreamServer::start()
{
    m_startRequested = true;
    if (m_started)
        return true;
    tlm::GoogleAnalytics::instance()->sendEvent(QStringLiteral("WebQuery"), QStringLiteral("Initialized"), QString(), -1);
    // Created and connected once, so that a start repeated after a failed listen does not handle
    // each request twice.
    if (!m_server) {
        m_server = new QHttpServer;
        connect(m_server, &QHttpServer::newRequest, this, &PriceStreamServer::handleRequest);
    }
    const QByteArray environmentPort = qgetenv("ORVANE_WEBQUERY_PORT");
    // Replaces whatever setPort stored, so port() reports the new value too; an empty variable
    // counts as unset.
    if (!environmentPort.isEmpty())
        m_port = portFromEnvironmentText(environmentPort);
    qWarning() << "Running Streaming API on port" << m_port;
    m_started = m_server->listen(m_address, m_port);
    if (!m_started)
        qWarning() << "-----> Failed";
    return m_started;
}

quint16 PriceStreamServer::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

void PriceStreamServer::shutdown()
{
    emit shutdownSignal(cxdata::Clock::instance()->currentMSecsSinceEpoch());
}

void PriceStreamServer::handleRequest(QHttpRequest *req, QHttpResponse *resp)
{
    // Checked against the port really bound, which differs from m_port when that is 0.
    if (!httpserver::isForThisServer(*req, serverPort())) {
        resp->setHeader("Content-Length", "0");
        resp->setHeader("Connection", "close");
        resp->writeHead(403);
        resp->end();
        return;
    }
    tlm::GoogleAnalytics *telemetry = tlm::GoogleAnalytics::instance();
    RequestHandler *handler = m_factory ? m_factory->createRequestHandler(req) : nullptr;
    if (!handler) {
        telemetry->sendEvent(kRequestCategory, kUnknownPath, req->path(), -1);
        resp->writeHead(404);
        resp->end();
        return;
    }
    if (qobject_cast<NoHandlerRequestHandler *>(handler))
        telemetry->sendEvent(kRequestCategory, kUnknownPath, req->path(), -1);
    else
        telemetry->sendEvent(kRequestCategory, req->path(), QString(), -1);
    if (handler->isStream()) {
        // Streams never end by themselves: without a limit one client could hold every
        // descriptor of the process, and then nobody, the program included, opens a socket.
        if (m_openStreams >= m_maxStreams) {
            // Nothing is connected to free the handler yet, so it goes here.
            delete handler;
            resp->setHeader("Connection", "close");
            writeErrorReply(resp, errors::kServiceUnavailable, 503,
                            QStringLiteral("Service Unavailable: %1 streams are open, the most this server keeps")
                                .arg(m_openStreams));
            return;
        }
        // Counted before processRequest, with the decrement connected at once, so that an answer
        // ending inside that call still gives its place back.
        ++m_openStreams;
        connect(resp, &QHttpResponse::done, this, [this] { --m_openStreams; });
    }
    // deleteLater leaves the handler alive until control is back in the event loop, since its
    // response may end while processRequest is still running.
    connect(resp, &QHttpResponse::done, handler, &QObject::deleteLater);
    connect(this, &PriceStreamServer::shutdownSignal, handler, &RequestHandler::shutdownSignal);
    handler->setHistoryGate(m_historyGate);
    handler->processRequest(req, resp);
}

} // namespace web
} // namespace cxapi
