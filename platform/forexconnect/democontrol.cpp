#include "platform/forexconnect/democontrol.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <algorithm>

#include "platform/httpserver/hostcheck.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "platform/httpserver/qhttpserver.h"

namespace o2gstandin {

namespace {

DemoControlRequest refused(int status, const QByteArray &error)
{
    DemoControlRequest request;
    request.status = status;
    request.error = error;
    return request;
}

// A text that goes into the broker's answers and its log lines: short, and one line.
bool isShortLine(const QByteArray &text)
{
    return text.size() <= kDemoControlMaxText
        && std::none_of(text.cbegin(), text.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Whether a browser marks the request as sent by a web page: the page's origin, the page it
// came from, or a fetch from another site. An address typed into the browser sends none of
// them ("Sec-Fetch-Site: none"), nor does a tool at a terminal.
bool isFromWebPage(const QHttpRequest &request)
{
    const QByteArray site = request.header("sec-fetch-site").trimmed().toLower();
    return request.headers().contains("origin") || request.headers().contains("referer")
        || (request.headers().contains("sec-fetch-site") && site != "none");
}

} // namespace

DemoControlRequest parseDemoControl(const QByteArray &method, const QByteArray &target)
{
    const int mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    const auto value = [&](const char *name) {
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded).toUtf8();
    };
    static const QByteArray prefix("/control/");
    if (!path.startsWith(prefix))
        return refused(404, "No such control");
    const QByteArray what = path.mid(prefix.size());
    DemoControlRequest request;
    if (what == "drop") {
        request.kind = DemoControlRequest::Drop;
    } else if (what == "refuse" || what == "rejectstop" || what == "rejectlimit") {
        request.kind = what == "refuse"           ? DemoControlRequest::Refuse
            : what == "rejectstop"                ? DemoControlRequest::RejectStop
                                                  : DemoControlRequest::RejectLimit;
        request.text = value("text");
        if (!isShortLine(request.text))
            return refused(400, "The text is not one line of at most 200 bytes");
    } else if (what == "tradefirst") {
        request.kind = DemoControlRequest::TradeFirst;
    } else if (what == "margincall") {
        request.kind = DemoControlRequest::MarginCall;
        request.account = value("account");
        if (request.account.isEmpty() || !isShortLine(request.account))
            return refused(400, "An account is required");
    } else if (what == "silent") {
        request.kind = DemoControlRequest::Silent;
    } else if (what == "state") {
        request.kind = DemoControlRequest::State;
    } else {
        return refused(404, "No such control");
    }
    if (query.hasQueryItem(QStringLiteral("ms")) || request.kind == DemoControlRequest::Silent) {
        bool ok = false;
        request.ms = value("ms").toLongLong(&ok);
        if (!ok || request.ms < 0 || request.ms > kDemoControlMaxMs)
            return refused(400, "ms is not a number of milliseconds up to an hour");
    }
    // Checked last, so that a wrong method on a known control says so rather than 404.
    if (method != "GET")
        return refused(405, "The control is used with GET");
    return request;
}

DemoControlServer::DemoControlServer(Handler handler) : m_handler(std::move(handler)) {}

DemoControlServer::~DemoControlServer()
{
    delete m_server;
}

QByteArray DemoControlServer::open(quint16 port)
{
    delete m_server;
    m_server = new QHttpServer();
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        delete m_server;
        m_server = nullptr;
        return QByteArray();
    }
    QObject::connect(m_server, &QHttpServer::newRequest, m_server,
                     [this](QHttpRequest *request, QHttpResponse *response) { answer(request, response); });
    return "http://127.0.0.1:" + QByteArray::number(m_server->serverPort()) + "/control/";
}

void DemoControlServer::answer(QHttpRequest *request, QHttpResponse *response)
{
    // A control that drops the session on a plain GET must not be reachable from a web page
    // the user happens to have open: not through a name made to resolve to this machine (the
    // Host check the web API has) and not through an image or a form pointed at the port.
    DemoControlRequest asked;
    if (!httpserver::isForThisServer(*request, m_server->serverPort()) || isFromWebPage(*request)) {
        asked.status = 403;
        asked.error = "The control answers only programs on this machine, not web pages";
    } else {
        asked = parseDemoControl(request->method(), request->target());
    }
    QByteArray body;
    int status = asked.status;
    if (asked.kind == DemoControlRequest::Invalid) {
        body = asked.error + '\n';
        if (status == 405)
            response->setHeader("Allow", "GET");
    } else {
        status = m_handler ? m_handler(asked, &body) : 503;
    }
    response->setHeader("Content-Type", body.startsWith('{') ? "application/json" : "text/plain; charset=utf-8");
    response->setHeader("Content-Length", QByteArray::number(body.size()));
    response->setHeader("Cache-Control", "no-store");
    response->writeHead(status);
    response->end(body);
}

} // namespace o2gstandin
