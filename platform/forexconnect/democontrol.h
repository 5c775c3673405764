#pragma once

// The demo broker's control: how a test (or a person at a terminal) makes the demo misbehave
// the way a real broker does now and then, so that what the program does then can be seen.
// A tiny HTTP server on 127.0.0.1 answers "GET /control/<what>?<arguments>":
//
//   drop[?ms=N]            the session is lost (status 6) and given up N ms later (status 0)
//   refuse[?text=T]        the next order (any CreateOrder) is refused with T
//   rejectstop[?text=T]    the next stop is rejected with T
//   rejectlimit[?text=T]   the next limit is rejected with T
//   tradefirst             the next entry order to fill reports its trade's row first, then a
//                          rejection of its stop or limit naming the order, then its delete
//   margincall?account=A   the account is called: its positions close at market
//   silent?ms=N            prices stand still for N ms of the broker's time (0 ends it)
//   state                  what the broker has done so far, as JSON
//
// It listens only when the description asks for it ("controlPort"), and answers only programs
// on this machine: a request whose Host header names another host, or that a browser marks as
// sent by a web page (Origin, Referer, a Sec-Fetch-Site other than "none"), is refused with 403
// and changes nothing. The request parser is kept apart from the server so that it can be
// fuzzed alone.

#include <QByteArray>

#include <functional>

class QHttpRequest;
class QHttpResponse;
class QHttpServer;

namespace o2gstandin {

struct DemoControlRequest
{
    enum Kind { Invalid, Drop, Refuse, RejectStop, RejectLimit, TradeFirst, MarginCall, Silent, State };
    Kind kind = Invalid;
    QByteArray text;    // refuse, rejectstop, rejectlimit: what the broker answers
    QByteArray account; // margincall
    qint64 ms = 0;      // drop, silent
    int status = 200;   // Invalid: the HTTP status and the reason
    QByteArray error;
};

// The longest text and pause the control takes.
constexpr int kDemoControlMaxText = 200;
constexpr qint64 kDemoControlMaxMs = 3600 * 1000;

// Reads one request's method and target ("/control/refuse?text=..."), as sent.
DemoControlRequest parseDemoControl(const QByteArray &method, const QByteArray &target);

class DemoControlServer
{
public:
    // Acts on a request; the HTTP status and the body of the answer.
    using Handler = std::function<int(const DemoControlRequest &request, QByteArray *body)>;

    explicit DemoControlServer(Handler handler);
    ~DemoControlServer();
    DemoControlServer(const DemoControlServer &) = delete;
    DemoControlServer &operator=(const DemoControlServer &) = delete;

    // Listens on 127.0.0.1 at port (0: a free one); the base address ("http://127.0.0.1:<port>
    // /control/"), or empty when it cannot listen.
    QByteArray open(quint16 port);
    QHttpServer *httpServer() const { return m_server; }

private:
    void answer(QHttpRequest *request, QHttpResponse *response);

    Handler m_handler;
    QHttpServer *m_server = nullptr;
};

} // namespace o2gstandin
