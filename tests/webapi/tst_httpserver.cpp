// The embedded HTTP server on a loopback port, driven by raw socket clients: request parsing,
// keep-alive and pipelining, the end of responses and connections, and the limits that hold
// off a hostile client.

#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "platform/httpserver/qhttpserver.h"
#include "support/rawhttpclient.h"

// Each test function runs between init() and cleanup(), so it gets a server of its own with
// default limits, which it may lower first. The handler set up in init() picks the response by
// path alone. A test then checks what the client received, what the handler recorded, or the
// server's connection counts. The server makes progress while the test's event loop runs, which is
// why conditions are awaited rather than checked at once.
class tst_httpserver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parsesRequest();
    void keepsAliveAndAnswersPipelinedRequestsInOrder();
    void closesConnection_data();
    void closesConnection();
    void writesBytesUnchanged();
    void doneWhenClientLeaves();
    void refusesMalformedRequest();

    void refusesOversizedHeaders();
    void closesLongestWaitingBeyondLimit();
    void servesBurstWhoseRequestsArrived();
    void closesIdleConnection();
    void disconnectsReaderThatNeverReads();
    void acceptsAgainOnceDescriptorsAreFree();

private:
    // Gives null when the connection fails. QVERIFY cannot be used in a function that returns a
    // value, so the callers check the pointer themselves.
    std::unique_ptr<RawHttpClient> connectClient();

    std::unique_ptr<QHttpServer> m_server;
    QList<QHttpRequest *> m_requests; // valid until their responses are done
    // Responses to /open in order of arrival. Entries are not removed when a response ends, so
    // size() counts those opened during the test; the QPointer turns null once its response is
    // deleted.
    QList<QPointer<QHttpResponse>> m_open;
    // Copies taken from the latest request, because the request object lives no longer than its
    // response. A test must wait until its request has been handled before it compares them.
    QByteArray m_lastMethod;
    QByteArray m_lastTarget;
    QString m_lastPath;
    QByteArray m_lastAccept;
};

void tst_httpserver::init()
{
    m_server = std::make_unique<QHttpServer>();
    m_open.clear();
    connect(m_server.get(), &QHttpServer::newRequest, this, [this](QHttpRequest *request, QHttpResponse *response) {
        m_lastMethod = request->method();
        m_lastTarget = request->target();
        m_lastPath = request->path();
        // Asked for in another letter case than parsesRequest() sends it, so a match shows that
        // header lookup ignores case.
        m_lastAccept = request->header("x-accept-DATETIME-format");
        // Sends the head and leaves the response unfinished. The test writes the chunks and ends
        // it through m_open, or leaves it open to keep the connection busy.
        if (request->path() == QLatin1String("/open")) {
            response->setHeader("Transfer-Encoding", "chunked");
            response->writeHead(200);
            m_open.append(response);
            return;
        }
        if (request->path() == QLatin1String("/close")) {
            response->setHeader("Content-Length", "2");
            response->setHeader("Connection", "close");
            response->writeHead(200);
            response->end("ok");
            return;
        }
        // Sets neither a length nor chunked encoding, the case where only closing the connection
        // can mark the end of the body.
        if (request->path() == QLatin1String("/nolength")) {
            response->writeHead(404);
            response->end();
            return;
        }
        // Echoes the path, so a test can tell which request a reply belongs to. The length is
        // counted in UTF-8 bytes, not in characters.
        const QByteArray body = request->path().toUtf8();
        response->setHeader("Content-Length", QByteArray::number(body.size()));
        response->writeHead(200);
        response->end(body);
    });
    // Port 0 lets the system choose a free port; clients read it back through serverPort().
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void tst_httpserver::cleanup()
{
    m_server.reset();
}

std::unique_ptr<RawHttpClient> tst_httpserver::connectClient()
{
    auto client = std::make_unique<RawHttpClient>();
    if (!client->connectTo(m_server->serverPort()))
        return nullptr;
    return client;
}

void tst_httpserver::parsesRequest()
{
    auto client = connectClient();
    QVERIFY(client);
    // The escaped %2F and the query must stay as sent in the target, while the path ends before
    // the question mark.
    client->send("POST /v1/prices?instruments=EUR%2FUSD,GBP HTTP/1.1\r\nHost: x\r\n"
                 "X-Accept-Datetime-Format: unix\r\nContent-Length: 5\r\n\r\nhello");
    QVERIFY(client->waitForReplies(1));
    QCOMPARE(m_lastMethod, QByteArray("POST"));
    QCOMPARE(m_lastPath, QStringLiteral("/v1/prices"));
    QCOMPARE(m_lastTarget, QByteArray("/v1/prices?instruments=EUR%2FUSD,GBP"));
    QCOMPARE(m_lastAccept, QByteArray("unix"));
    QCOMPARE(client->replies().at(0).body, QByteArray("/v1/prices"));
    QVERIFY(!client->isDisconnected());
}

void tst_httpserver::keepsAliveAndAnswersPipelinedRequestsInOrder()
{
    auto client = connectClient();
    QVERIFY(client);
    // A body of the first request must not be read as the second one.
    client->send("PUT /first HTTP/1.1\r\nContent-Length: 20\r\n\r\nGET /not-a-request\r\n"
                 "GET /second HTTP/1.1\r\n\r\nGET /third HTTP/1.1\r\n\r\n");
    // The first body is "GET /not-a-request" (18 bytes) and its line end (2), exactly the declared
    // 20. Were it not consumed as a body, it would be parsed as a request and upset the three
    // replies.
    QVERIFY(client->waitForReplies(3));
    const QList<RawHttpReply> replies = client->replies();
    QCOMPARE(replies.size(), 3);
    QCOMPARE(replies.at(0).body, QByteArray("/first"));
    QCOMPARE(replies.at(1).body, QByteArray("/second"));
    QCOMPARE(replies.at(2).body, QByteArray("/third"));
    QVERIFY(!client->isDisconnected());

    // While a response stays open, the next request waits for it.
    client->get("/open");
    QTRY_COMPARE(m_open.size(), 1);
    client->get("/after");
    // That something does not happen can only be shown by giving it time: /after is already sent,
    // and the handler must still have /open as its last path.
    QTest::qWait(50);
    QCOMPARE(m_lastPath, QStringLiteral("/open"));
    // The zero-length chunk ends the chunked body, and ending the response releases the waiting
    // request.
    m_open.at(0)->end("0\r\n\r\n");
    // Three earlier replies, then /open and /after make five, so /after is at index 4.
    QVERIFY(client->waitForReplies(5));
    QCOMPARE(client->replies().at(4).body, QByteArray("/after"));
}

void tst_httpserver::closesConnection_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("response says close") << QByteArray("GET /close HTTP/1.1\r\n\r\n");
    QTest::newRow("request says close") << QByteArray("GET /x HTTP/1.1\r\nConnection: close\r\n\r\n");
    // HTTP/1.0 closes by default, where HTTP/1.1 keeps the connection alive.
    QTest::newRow("HTTP/1.0") << QByteArray("GET /x HTTP/1.0\r\n\r\n");
    QTest::newRow("body without length") << QByteArray("GET /nolength HTTP/1.1\r\n\r\n");
}

void tst_httpserver::closesConnection()
{
    QFETCH(QByteArray, request);
    auto client = connectClient();
    QVERIFY(client);
    client->send(request);
    // Waiting for the close rather than for a reply means the checks below see all that was sent:
    // one whole reply, which also announced the close.
    QVERIFY(client->waitForDisconnected());
    const QList<RawHttpReply> replies = client->replies();
    QCOMPARE(replies.size(), 1);
    QVERIFY(replies.at(0).complete);
    QCOMPARE(replies.at(0).header("Connection").toLower(), QByteArray("close"));
}

void tst_httpserver::writesBytesUnchanged()
{
    auto client = connectClient();
    QVERIFY(client);
    client->get("/open");
    QTRY_COMPARE(m_open.size(), 1);
    // The chunk framing is written by the caller: 7 bytes of JSON and a line end make the size 9.
    // The server must add no framing of its own.
    m_open.at(0)->write("9\r\n{\"a\":1}\r\n\r\n");
    m_open.at(0)->end("0\r\n\r\n");
    QVERIFY(client->waitForReplies(1));
    const QByteArray raw = client->received();
    QVERIFY(raw.startsWith("HTTP/1.1 200 OK\r\n"));
    // The leading blank line is the end of the head, so this also shows that nothing was put
    // between the head and the first chunk.
    QVERIFY(raw.endsWith("\r\n\r\n9\r\n{\"a\":1}\r\n\r\n0\r\n\r\n"));
    QCOMPARE(client->replies().at(0).chunks, QList<QByteArray>{"{\"a\":1}\r\n"});
}

void tst_httpserver::doneWhenClientLeaves()
{
    auto client = connectClient();
    QVERIFY(client);
    client->get("/open");
    QTRY_COMPARE(m_open.size(), 1);
    QPointer<QHttpResponse> response = m_open.at(0);
    // Must watch before the client leaves, or the signal could be missed. Here done comes without
    // end() having been called.
    QSignalSpy done(response.data(), &QHttpResponse::done);
    client->disconnectFromServer();
    QTRY_COMPARE(done.count(), 1);
    QTRY_VERIFY(response.isNull()); // deleted after done
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

void tst_httpserver::refusesMalformedRequest()
{
    auto client = connectClient();
    QVERIFY(client);
    client->send("NOT A REQUEST\r\n\r\n");
    QVERIFY(client->waitForDisconnected());
    // value(0) gives a default reply when none arrived, where at(0) would assert on the empty
    // list.
    QCOMPARE(client->replies().value(0).status, 400);
}

void tst_httpserver::refusesOversizedHeaders()
{
    auto client = connectClient();
    QVERIFY(client);
    // The filler alone is as long as the limit, so the request line and header name push the
    // request past it.
    const QByteArray filler(QHttpServer::kDefaultMaxHeaderBytes, 'a');
    client->send("GET /x HTTP/1.1\r\nX-Filler: " + filler + "\r\n\r\n");
    QVERIFY(client->waitForDisconnected());
    QCOMPARE(client->replies().value(0).status, 431);

    // Just under the limit is served.
    auto fits = connectClient();
    QVERIFY(fits);
    // The text around the filler takes 31 bytes (17 for the request line, 10 for the name, 4 for
    // the line ends), which leaves the request 69 bytes under the limit.
    fits->send("GET /x HTTP/1.1\r\nX-Filler: " + filler.left(QHttpServer::kDefaultMaxHeaderBytes - 100) + "\r\n\r\n");
    QVERIFY(fits->waitForReplies(1));
    QCOMPARE(fits->replies().at(0).status, 200);
}

void tst_httpserver::closesLongestWaitingBeyondLimit()
{
    m_server->setMaxConnections(3);
    // Open responses and answered requests do not count, and are never closed for a newcomer.
    std::vector<std::unique_ptr<RawHttpClient>> streams;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(connectClient());
        QVERIFY(streams.back());
        streams.back()->get("/open");
        // The fourth stream already exceeds the limit of 3, yet is accepted, since an open
        // response is not waiting.
        QTRY_COMPARE(m_open.size(), i + 1);
    }
    // Holders that send nothing, or never finish their request, admitted one after another.
    std::vector<std::unique_ptr<RawHttpClient>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(connectClient());
        QVERIFY(holders.back());
        if (i == 1)
            holders.back()->send("GET /x HTTP/1.1\r\nX-Slow: ");
        // Waiting for each holder to be counted before connecting the next fixes the order in
        // which they began to wait.
        QTRY_COMPARE(m_server->waitingConnectionCount(), i + 1);
    }
    QCOMPARE(m_server->connectionCount(), 7);

    // A newcomer is served; the holder that waited longest makes room for it.
    auto newcomer = connectClient();
    QVERIFY(newcomer);
    newcomer->get("/x");
    QVERIFY(newcomer->waitForReplies(1));
    QCOMPARE(newcomer->replies().at(0).status, 200);
    QVERIFY(holders.at(0)->waitForDisconnected());
    QVERIFY(holders.at(0)->received().isEmpty());

    // The newcomer, answered and kept alive, waits again from now: the next to go is the
    // slow holder, then the silent one after it.
    auto second = connectClient();
    // Holders 1 and 2, the newcomer and this client make four waiting, one over the limit, so the
    // oldest goes.
    QVERIFY(second);
    QVERIFY(holders.at(1)->waitForDisconnected());
    auto third = connectClient();
    QVERIFY(third);
    QVERIFY(holders.at(2)->waitForDisconnected());
    QVERIFY(!newcomer->isDisconnected());
    third->get("/x");
    QVERIFY(third->waitForReplies(1));
    for (const auto &stream : streams)
        QVERIFY(!stream->isDisconnected());
    QCOMPARE(m_open.size(), 4);
    for (const QPointer<QHttpResponse> &open : qAsConst(m_open))
        QVERIFY(open);
}

void tst_httpserver::servesBurstWhoseRequestsArrived()
{
    // More clients than the limit connect and send their requests before the server's event
    // loop turns once: every one of them has its request in, so none may be closed for another.
    m_server->setMaxConnections(3);
    std::vector<std::unique_ptr<QTcpSocket>> burst;
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
        // The blocking waits of a plain socket do not run the test's event loop, so all eight
        // connections and requests pile up in the system before the server sees the first.
        QVERIFY(socket->waitForConnected(5000));
        socket->write("GET /open HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(socket->waitForBytesWritten(5000));
        burst.push_back(std::move(socket));
    }
    QTRY_COMPARE(m_open.size(), 8);
    QCOMPARE(m_server->waitingConnectionCount(), 0);
    for (const auto &socket : burst)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void tst_httpserver::closesIdleConnection()
{
    m_server->setIdleTimeout(200);
    auto silent = connectClient();
    auto partial = connectClient();
    auto served = connectClient();
    QVERIFY(silent && partial && served);
    partial->send("GET /x HTTP/1.1\r\nX-Slow: "); // never finished
    served->get("/x");
    QVERIFY(served->waitForReplies(1));
    QVERIFY(silent->waitForDisconnected());
    QVERIFY(partial->waitForDisconnected());
    QVERIFY(silent->received().isEmpty());
    // An open response is no idle connection.
    auto streaming = connectClient();
    QVERIFY(streaming);
    streaming->get("/open");
    QTRY_COMPARE(m_open.size(), 1);
    // Twice the idle timeout, so a timer wrongly running on the open response would have fired.
    QTest::qWait(400);
    QVERIFY(!streaming->isDisconnected());
}

void tst_httpserver::disconnectsReaderThatNeverReads()
{
    auto client = connectClient();
    QVERIFY(client);
    client->get("/open");
    QTRY_COMPARE(m_open.size(), 1);
    client->stopReading();
    QPointer<QHttpResponse> response = m_open.at(0);
    QSignalSpy done(response.data(), &QHttpResponse::done);
    const QByteArray piece(16 * 1024, 'x');
    // Caps the loop at 256 MiB, or 16384 pieces. If the client were never dropped, the loop would
    // still end and the check on done would fail.
    qint64 written = 0;
    // The system's socket buffers take some hundred kilobytes first (the client's is pinned
    // small); past them the program holds at most its limit before it lets the client go.
    while (response && done.isEmpty() && written < 256LL * 1024 * 1024) {
        response->write(piece);
        written += piece.size();
        // Lets the socket send and the server react, which may delete the response; hence the
        // second look at the pointer before it is used.
        QCoreApplication::processEvents();
        if (response) {
            auto *socket = response->parent()->findChild<QTcpSocket *>();
            if (socket)
                QVERIFY(socket->bytesToWrite() <= QHttpServer::kDefaultMaxPendingBytes);
        }
    }
    QCOMPARE(done.count(), 1);
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

// With no descriptor left the system refuses to accept a newcomer, and the toolkit stops
// listening; the server listens again, so the newcomer is served once descriptors are free.
void tst_httpserver::acceptsAgainOnceDescriptorsAreFree()
{
#ifdef Q_OS_UNIX
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    // Sockets and pipes appear here as links that lead to no file, which QDir lists only with the
    // System filter. Without /proc the count is 0 and the test is skipped.
    const rlim_t open = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    if (open == 0 || (before.rlim_max != RLIM_INFINITY && before.rlim_max < open + 64))
        QSKIP("the open descriptors cannot be counted, or the hard limit leaves no room");
    rlimit lowered = before;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    lowered.rlim_cur = open + 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    // Runs on every way out, including a failed check that returns early; otherwise later tests
    // would run short of descriptors.
    const auto restore = qScopeGuard([&] {
        for (int fd : fillers)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &before);
    });
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        fillers.push_back(fd);
    // One left, for the client's socket.
    ::close(fillers.back());
    fillers.pop_back();
    QSignalSpy refused(m_server->findChild<QTcpServer *>(), &QTcpServer::acceptError);
    RawHttpClient client;
    // The system completes the handshake from the listen queue, so connecting succeeds although
    // the server has no descriptor to accept with.
    QVERIFY(client.connectTo(m_server->serverPort()));
    QTRY_VERIFY(!refused.isEmpty());
    QCOMPARE(refused.first().at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::SocketResourceError);

    for (int i = 0; i < 8; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    // The same client, without reconnecting: its connection stayed queued until the server
    // listened again.
    client.get("/x");
    QVERIFY(client.waitForReplies(1));
    QCOMPARE(client.replies().at(0).body, QByteArray("/x"));
#else
    QSKIP("no descriptor limit on this system");
#endif
}

QTEST_GUILESS_MAIN(tst_httpserver)
#include "tst_httpserver.moc"
