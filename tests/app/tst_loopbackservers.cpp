/*
 * Drives the loopback HTTP server, the loopback WebSocket server and the temporary home folder
 * helper with Qt's own network clients, plus a raw TCP socket where exact bytes matter. A test
 * typically configures a local server object, sends it traffic, then compares what the client
 * received with what the server recorded. HTTP tests share one network access manager, which is
 * rebuilt around every test run, while servers and WebSocket clients live on the stack of a single
 * test. Everything is asynchronous, so the checks first wait in a running event loop until a count
 * or state is reached, and only then read the details.
 */
#include <QSignalSpy>
#include <QTest>

#include <QScopedPointer>
#include <QDir>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QWebSocket>

#include <zlib.h>

#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"
#include "support/testhome.h"

using Response = LoopbackHttpServer::Response;
using Frame = LoopbackWebSocketServer::Frame;

namespace {

// Independent of the server's own compressor: any gzip stream a real exchange sends
// inflates the same way.
QByteArray gunzip(const QByteArray &data)
{
    // Zero initialisation leaves the allocator hooks null, which makes zlib use its default ones.
    // inflateInit2 reads those fields, so they must be set before the call.
    z_stream stream{};
    // 15 is the largest window size, and adding 16 makes zlib accept only a gzip header and
    // trailer. Data in the plain zlib format would fail here instead of passing by accident.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return QByteArray();
    // zlib's input pointer is not const by default, hence the cast; inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[4096];
    int result = Z_OK;
    // All the input is available from the start, so Z_OK means there is more to unpack. Truncated
    // input stops making progress and corrupt input gives an error; both end the loop with
    // something other than Z_STREAM_END.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the space left over, so the difference is what this round produced. The
        // 11000 byte payload of gzipFrameInflates comes out as 4096, 4096 and 2808 bytes.
        out.append(chunk, int(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    // Z_STREAM_END is reached only after the gzip checksum and length have matched. Partial output
    // is discarded, so a failure looks like an empty result.
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace

// Qt Test finds the private slots by introspection and runs the tests in declaration order. A slot
// ending in _data is not a test: it supplies the rows for the test of the same name, which then
// runs once per row.
class tst_loopbackservers : public QObject
{
    Q_OBJECT

private slots:
    // init and cleanup run around every test function, and around every row of a data-driven one.
    void init();
    void cleanup();

    void getWithQueryIsRecorded();
    void tooManyRequestsThenRoute();
    void connectionFailure_data();
    void connectionFailure();
    void keepAliveReusesConnection();
    void pipelinedRequestsAnsweredInOrder();
    void multipartPartsInOrder();

    void webSocketFramesRecordedInOrder();
    void webSocketClose_data();
    void webSocketClose();
    void webSocketRefused_data();
    void webSocketRefused();
    void gzipFrameInflates();
    void silentServerHoldsTraffic();

    void testHomeRedirectsAndRestores();

private:
    QNetworkReply *finished(QNetworkReply *reply);

    // Valid only between init and cleanup. A fresh manager per run means no pooled connection is
    // carried from one test into the next.
    QNetworkAccessManager *m_nam = nullptr;
};

void tst_loopbackservers::init()
{
    m_nam = new QNetworkAccessManager(this);
    // Keeps an application or system proxy setting from diverting the loopback requests.
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

void tst_loopbackservers::cleanup()
{
    delete m_nam;
    m_nam = nullptr;
}

// Blocks until the reply is done, or for five seconds at most, and hands the same reply back. It
// is returned after a timeout too, so callers must check the status, error or body themselves.
QNetworkReply *tst_loopbackservers::finished(QNetworkReply *reply)
{
    // A reply starts as a child of the manager. Moving it here separates its lifetime from m_nam;
    // callers hold it in a QScopedPointer, which deletes it at the end of their scope.
    reply->setParent(this);
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // use up the whole timeout.
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(5000);
    return reply;
}

void tst_loopbackservers::getWithQueryIsRecorded()
{
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    QCOMPARE(server.url("/x").host(), QStringLiteral("127.0.0.1"));
    // The route is keyed by the path alone, yet it has to match the request below, which carries a
    // query string.
    server.setRoute(QStringLiteral("/v2/candles"), Response::json(R"([[1,2,3]])"));
    QSignalSpy received(&server, &LoopbackHttpServer::requestReceived);

    QNetworkRequest request(server.url(QStringLiteral("/v2/candles?product=BTC-USD&granularity=60&note=a%20b")));
    request.setRawHeader("X-Probe", "42");
    QScopedPointer<QNetworkReply> reply(finished(m_nam->get(request)));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
    QCOMPARE(reply->readAll(), QByteArray("[[1,2,3]]"));

    QCOMPARE(received.count(), 1);
    // The spy keeps signal arguments as QVariant, so the first argument of the first emission has
    // to be converted back to a Request.
    const auto recorded = received.first().first().value<LoopbackHttpServer::Request>();
    QCOMPARE(recorded.method, QByteArray("GET"));
    QCOMPARE(recorded.path, QStringLiteral("/v2/candles"));
    QCOMPARE(recorded.query.queryItemValue(QStringLiteral("product")), QStringLiteral("BTC-USD"));
    QCOMPARE(recorded.query.queryItemValue(QStringLiteral("granularity")), QStringLiteral("60"));
    // FullyDecoded resolves the percent escapes, so the a%20b that was sent reads as "a b".
    QCOMPARE(recorded.query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded), QStringLiteral("a b"));
    // Sent as X-Probe and looked up as x-probe: header lookup must not depend on case.
    QCOMPARE(recorded.header("x-probe"), QByteArray("42"));
    QCOMPARE(server.requestCount(QStringLiteral("/v2/candles")), 1);

    // A path without a route is answered with 404 but still recorded, so the total rises to 2
    // while the count for /v2/candles was 1.
    QScopedPointer<QNetworkReply> missing(finished(m_nam->get(QNetworkRequest(server.url("/nowhere")))));
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    QCOMPARE(server.requestCount(), 2);
}

void tst_loopbackservers::tooManyRequestsThenRoute()
{
    LoopbackHttpServer server;
    // A route can also be a function of the request. Echoing n shows which request the answer
    // belongs to.
    server.setRoute(QStringLiteral("/candles"), [](const LoopbackHttpServer::Request &request) {
        return Response::json("{\"echo\":\"" + request.query.queryItemValue(QStringLiteral("n")).toUtf8() + "\"}");
    });
    // The next two requests to this path get 429 with a Retry-After of 1, ahead of the route set
    // above; the third falls through to that route.
    server.respondTooManyRequests(QStringLiteral("/candles"), 2, 1);

    QList<int> statuses;
    for (int i = 0; i < 3; ++i) {
        QScopedPointer<QNetworkReply> reply(
            finished(m_nam->get(QNetworkRequest(server.url(QStringLiteral("/candles?n=%1").arg(i))))));
        statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        if (i == 0)
            QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("1"));
        // Only the last request, n=2, reaches the handler, so the echo must be 2 and not a value
        // from a rejected request.
        if (i == 2)
            QCOMPARE(reply->readAll(), QByteArray(R"({"echo":"2"})"));
    }
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(statuses, (QList<int>{429, 429, 200}));
}

void tst_loopbackservers::connectionFailure_data()
{
    QTest::addColumn<bool>("stopListening");
    QTest::addColumn<QNetworkReply::NetworkError>("expected");
    // The first row accepts the connection and closes it without sending an answer; the second has
    // nothing listening, so the connection attempt itself fails. The client reports a different
    // error for each.
    QTest::newRow("closed without answer") << false << QNetworkReply::RemoteHostClosedError;
    QTest::newRow("listening socket closed") << true << QNetworkReply::ConnectionRefusedError;
}

void tst_loopbackservers::connectionFailure()
{
    QFETCH(bool, stopListening);
    QFETCH(QNetworkReply::NetworkError, expected);

    LoopbackHttpServer server;
    // Taken before the server stops listening, because the recovery below must work on this very
    // address and port.
    const QUrl url = server.url(QStringLiteral("/telemetry"));
    if (stopListening)
        server.stopListening();
    else
        server.setRoute(QStringLiteral("/telemetry"), Response::drop());

    QScopedPointer<QNetworkReply> failed(finished(m_nam->get(QNetworkRequest(url))));
    QCOMPARE(failed->error(), expected);
    // No status attribute means that no HTTP answer was parsed, which separates a lost connection
    // from an error status.
    QVERIFY(!failed->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());

    // Recovers on the same address, as a reconnecting client expects.
    QVERIFY(server.resumeListening());
    // Replaces the dropping route of the first row. In that row the server never stopped
    // listening, and resumeListening has to succeed there as well.
    server.setRoute(QStringLiteral("/telemetry"), Response::text("ok"));
    QScopedPointer<QNetworkReply> recovered(finished(m_nam->get(QNetworkRequest(url))));
    QCOMPARE(recovered->error(), QNetworkReply::NoError);
    QCOMPARE(recovered->readAll(), QByteArray("ok"));
}

void tst_loopbackservers::keepAliveReusesConnection()
{
    LoopbackHttpServer server;
    server.setRoute(QStringLiteral("/a"), Response::text("a"));
    // Strictly one after another: the manager opens parallel connections for overlapping requests,
    // which would break the count of 1 below.
    for (int i = 0; i < 3; ++i) {
        QScopedPointer<QNetworkReply> reply(finished(m_nam->get(QNetworkRequest(server.url("/a")))));
        QCOMPARE(reply->readAll(), QByteArray("a"));
    }
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.openConnectionCount(), 1);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 3);
    // Connection ids start at 0, so all three requests must carry that id.
    for (const auto &request : requests)
        QCOMPARE(request.connectionId, 0);
}

void tst_loopbackservers::pipelinedRequestsAnsweredInOrder()
{
    LoopbackHttpServer server;
    // The delay gives a server that does not queue its answers the chance to send a later one
    // first, which the order check below would catch.
    server.setRoute(QStringLiteral("/slow"), Response::text("slow-answer").delayedBy(100));
    server.setRoute(QStringLiteral("/echo"), [](const LoopbackHttpServer::Request &request) {
        return Response::text("echo:" + request.body);
    });

    // A raw socket is used because the test needs control over pipelining, chunk boundaries and
    // where each write ends.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(5000));
    QByteArray answers;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { answers += socket.readAll(); });

    // Three requests back to back; the second is chunked and split across two writes.
    socket.write("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n"
                 "POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
    socket.flush();
    // Waits until the first request is recorded before sending more, so the chunked body arrives
    // in two pieces, cut in the middle of a chunk.
    QTRY_COMPARE(server.requestCount(), 1);
    // "lo" completes the five byte chunk begun with "hel". The next chunk holds six bytes, "
    // world", and its extension must be ignored. The zero chunk, a trailer and a blank line end
    // the body, giving "hello world".
    socket.write("lo\r\n6;ext=1\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n"
                 "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    // The third request asks for Connection: close, so the server's disconnect marks the end of
    // all three answers.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);

    const int slow = answers.indexOf("slow-answer");
    const int chunked = answers.indexOf("echo:hello world");
    const int plain = answers.indexOf("echo:abc");
    // indexOf gives -1 for a missing answer, and the chained comparison fails on that as well as
    // on a wrong order. The collected bytes are printed on failure.
    QVERIFY2(slow >= 0 && slow < chunked && chunked < plain, answers.constData());
    QCOMPARE(answers.count("HTTP/1.1 200 OK\r\n"), 3);
    QVERIFY(answers.contains("Connection: close\r\n"));

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(1).body, QByteArray("hello world"));
    QVERIFY(requests.at(1).chunked);
    QCOMPARE(requests.at(2).body, QByteArray("abc"));
    QCOMPARE(requests.at(2).connectionId, requests.at(0).connectionId);
}

void tst_loopbackservers::multipartPartsInOrder()
{
    LoopbackHttpServer server;
    server.setRoute(QStringLiteral("/submit"), Response::text("CrashID=1"));

    // The dump deliberately holds CRLF and dashes, which a sloppy splitter cuts on.
    const QByteArray dump = QByteArray("MDMP\r\n--\r\n\0\x01\xff", 13) + QByteArray(3000, 'd');
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const QList<QPair<QByteArray, QByteArray>> fields = {{"prod", "Orvane"}, {"ver", "0.1.0"}, {"guid", "abc-123"}};
    for (const auto &field : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + field.first + "\"");
        part.setBody(field.second);
        form->append(part);
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    file.setBody(dump);
    form->append(file);

    QScopedPointer<QNetworkReply> reply(finished(m_nam->post(QNetworkRequest(server.url("/submit")), form)));
    // The form has to stay alive while the request is being sent. The reply has been waited for by
    // now, so it can take ownership and delete the form along with itself.
    form->setParent(reply.data());
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    const auto request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    // Starts as false, and truncatedOk below starts as true, so a parser that never writes its
    // result flag fails both checks.
    bool ok = false;
    const auto parts = LoopbackHttpServer::parseMultipart(request.body, request.header("Content-Type"), &ok);
    QVERIFY(ok);
    QCOMPARE(parts.size(), 4);
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(parts.at(i).name, fields.at(i).first);
        QCOMPARE(parts.at(i).body, fields.at(i).second);
        // A plain field must be told apart from a file upload by the absence of a file name, not
        // by an empty one.
        QVERIFY(!parts.at(i).hasFileName);
    }
    QCOMPARE(parts.at(3).name, QByteArray("upload_file_minidump"));
    QCOMPARE(parts.at(3).fileName, QByteArray("minidump.dmp"));
    QCOMPARE(parts.at(3).header("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(parts.at(3).body, dump);

    bool truncatedOk = true;
    // Cutting ten bytes off the end damages the closing boundary, so the parser must report the
    // body as incomplete.
    LoopbackHttpServer::parseMultipart(request.body.left(request.body.size() - 10), request.header("Content-Type"),
                                       &truncatedOk);
    QVERIFY(!truncatedOk);
}

void tst_loopbackservers::webSocketFramesRecordedInOrder()
{
    LoopbackWebSocketServer server;
    QVERIFY(server.isListening());
    // Sent by the server as soon as a client connects. The two frames check that text and binary
    // arrive as separate kinds of message.
    server.setOnConnectScript({Frame::textFrame(QStringLiteral("{\"event\":\"info\"}")),
                               Frame::binaryFrame(QByteArray("\x01\x02", 2))});
    QSignalSpy connections(&server, &LoopbackWebSocketServer::newConnection);
    QSignalSpy received(&server, &LoopbackWebSocketServer::frameReceived);

    QWebSocket first;
    first.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy firstTexts(&first, &QWebSocket::textMessageReceived);
    QSignalSpy firstBinaries(&first, &QWebSocket::binaryMessageReceived);
    first.open(server.url(QStringLiteral("/v1/marketdata/BTCUSD?heartbeat=true")));
    QTRY_COMPARE(connections.count(), 1);
    QTRY_COMPARE(first.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(firstTexts.count(), 1);
    QTRY_COMPARE(firstBinaries.count(), 1);
    QCOMPARE(firstTexts.first().first().toString(), QStringLiteral("{\"event\":\"info\"}"));
    QCOMPARE(firstBinaries.first().first().toByteArray(), QByteArray("\x01\x02", 2));

    QWebSocket second;
    second.setProxy(QNetworkProxy::NoProxy);
    second.open(server.url(QStringLiteral("/ws/2")));
    QTRY_COMPARE(connections.count(), 2);
    // The server counts a connection once it has answered the handshake; the client may
    // not have read that answer yet, and drops what it is asked to send until it has.
    QTRY_COMPARE(second.state(), QAbstractSocket::ConnectedState);
    // The current connection is the newest one, and ids count from 0, so the second client is
    // number 1.
    QCOMPARE(server.currentConnectionId(), 1);

    first.sendTextMessage(QStringLiteral("subscribe"));
    first.sendBinaryMessage(QByteArray("bin"));
    second.sendTextMessage(QStringLiteral("other"));
    first.sendTextMessage(QStringLiteral("unsubscribe"));
    // Counts the frames of both connections: three from the first client and one from the second.
    QTRY_COMPARE(server.frames().size(), 4);
    QCOMPARE(received.count(), 4);

    // Order is compared per connection, since frames on two separate sockets have no fixed order
    // relative to each other.
    const auto frames = server.frames(0);
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.at(0).text(), QStringLiteral("subscribe"));
    QVERIFY(frames.at(1).binary);
    QCOMPARE(frames.at(1).payload, QByteArray("bin"));
    QCOMPARE(frames.at(2).text(), QStringLiteral("unsubscribe"));
    // textFrames leaves out the binary frame but keeps the order of the others.
    QCOMPARE(server.textFrames(0), (QStringList{QStringLiteral("subscribe"), QStringLiteral("unsubscribe")}));
    QCOMPARE(server.textFrames(1), QStringList{QStringLiteral("other")});

    const auto info = server.connection(0);
    QCOMPARE(info.requestUrl.path(), QStringLiteral("/v1/marketdata/BTCUSD"));
    QCOMPARE(info.requestUrl.query(), QStringLiteral("heartbeat=true"));
    QCOMPARE(server.connectionCount(), 2);

    // Names connection 0 explicitly, as connection 1 is the current one. The first client then
    // holds two texts: the greeting and this one.
    QVERIFY(server.sendText(QStringLiteral("to-first"), 0));
    QTRY_COMPARE(firstTexts.count(), 2);
    QCOMPARE(firstTexts.last().first().toString(), QStringLiteral("to-first"));
}

void tst_loopbackservers::webSocketClose_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("abort");
    // 1000 and 1001 are standard close codes; the others lie in the 4000 to 4999 range that the
    // WebSocket protocol leaves to applications.
    for (int code : {1000, 1001, 4099, 4100, 4299})
        QTest::addRow("close %d", code) << code << false;
    // 1006 stands for an abnormal end and may not be sent in a close frame. The abort branch never
    // reads it; it only fills the column.
    QTest::newRow("abort") << 1006 << true;
}

void tst_loopbackservers::webSocketClose()
{
    QFETCH(int, code);
    QFETCH(bool, abort);

    LoopbackWebSocketServer server;
    QSignalSpy serverSide(&server, &LoopbackWebSocketServer::disconnected);
    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy clientSide(&client, &QWebSocket::disconnected);
    // In QWebSocket the name error is both a signal and a getter, so the overload must be picked
    // explicitly.
    QSignalSpy errors(&client, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
    client.open(server.url());
    QTRY_COMPARE(server.openConnectionCount(), 1);
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);

    if (abort)
        QVERIFY(server.abortConnection());
    else
        QVERIFY(server.closeConnection(code, QStringLiteral("bye")));
    QTRY_COMPARE(clientSide.count(), 1);
    if (abort) {
        // No close frame on the wire. Qt's client leaves closeCode() at its default 1000 then;
        // the abnormal end shows as this error, emitted before disconnected().
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::RemoteHostClosedError);
        QVERIFY(client.closeReason().isEmpty());
    } else {
        QCOMPARE(errors.count(), 0);
        QCOMPARE(int(client.closeCode()), code);
        QCOMPARE(client.closeReason(), QStringLiteral("bye"));
    }
    // The server notices the end independently of the client, so it needs its own wait before its
    // state is read.
    QTRY_COMPARE(serverSide.count(), 1);
    QCOMPARE(server.openConnectionCount(), 0);
    // The record of a closed connection stays available under its id and is only marked as not
    // open. With no connection left, the current id is -1.
    QVERIFY(!server.connection(0).open);
    QCOMPARE(server.currentConnectionId(), -1);
}

void tst_loopbackservers::webSocketRefused_data()
{
    QTest::addColumn<bool>("atHandshake");
    QTest::newRow("listening socket closed") << false;
    QTest::newRow("handshake rejected") << true;
}

void tst_loopbackservers::webSocketRefused()
{
    QFETCH(bool, atHandshake);

    LoopbackWebSocketServer server;
    // Either the TCP connection is refused, or it succeeds and the WebSocket upgrade is turned
    // down. Neither may count as a connection.
    if (atHandshake)
        server.setRejectHandshakes(true);
    else
        server.stopListening();

    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy errors(&client, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
    client.open(server.url());
    QTRY_VERIFY(errors.count() >= 1);
    // The same client object is opened again below, so it must first be fully disconnected.
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(server.connectionCount(), 0);

    // Both switches are reset whichever row is running, so each call must also work when its
    // switch was never used.
    server.setRejectHandshakes(false);
    QVERIFY(server.resumeListening());
    client.open(server.url());
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(server.connectionCount(), 1);
}

void tst_loopbackservers::gzipFrameInflates()
{
    LoopbackWebSocketServer server;
    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy binaries(&client, &QWebSocket::binaryMessageReceived);
    client.open(server.url());
    QTRY_COMPARE(server.openConnectionCount(), 1);
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);

    // 200 similar messages of 55 bytes make 11000 bytes: repetitive enough to shrink clearly and
    // larger than the 4096 byte buffer in gunzip.
    QByteArray payload;
    for (int i = 0; i < 200; ++i)
        payload += "{\"ch\":\"market.btcusdt.trade.detail\",\"ts\":" + QByteArray::number(1500000000000LL + i) + "}";
    QVERIFY(server.sendGzipBinary(payload));
    QTRY_COMPARE(binaries.count(), 1);
    const QByteArray compressed = binaries.first().first().toByteArray();
    // These two bytes open every gzip stream; a zlib stream begins differently.
    QVERIFY(compressed.startsWith("\x1f\x8b"));
    QVERIFY(compressed.size() < payload.size());
    QCOMPARE(gunzip(compressed), payload);
}

void tst_loopbackservers::silentServerHoldsTraffic()
{
    LoopbackWebSocketServer server;
    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy pongs(&client, &QWebSocket::pong);
    client.open(server.url());
    QTRY_COMPARE(server.openConnectionCount(), 1);
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);

    // Shows that pings are answered normally, so the missing pong later can be put down to silent
    // mode.
    client.ping("alive?");
    QTRY_COMPARE(pongs.count(), 1);

    server.setSilent(true);
    // Sending while silent is reported to the caller as a failure.
    QVERIFY(!server.sendText(QStringLiteral("ignored")));
    client.ping("alive?");
    client.sendTextMessage(QStringLiteral("held"));
    // Loopback pongs arrive within a millisecond or two; this wait only has to outlast that.
    QTest::qWait(200);
    QCOMPARE(pongs.count(), 1);
    QVERIFY(server.frames().isEmpty());

    // Silence holds incoming traffic back and does not discard it: the second pong and the held
    // text both turn up once it is lifted.
    server.setSilent(false);
    QTRY_COMPARE(pongs.count(), 2);
    QTRY_COMPARE(server.textFrames(0), QStringList{QStringLiteral("held")});
}

void tst_loopbackservers::testHomeRedirectsAndRestores()
{
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    const bool testModeBefore = QStandardPaths::isTestModeEnabled();
    // Declared outside the inner block so that the path is still known after the TestHome object
    // is gone.
    QString folder;
    {
        // The block ends this object's life before the checks below, because its destructor is
        // what restores the environment and removes the folder.
        TestHome home;
        QVERIFY(home.isValid());
        folder = home.path();
        QCOMPARE(QDir::homePath(), QDir::cleanPath(home.path()));
        QCOMPARE(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), home.configPath());
        QCOMPARE(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")), home.dataPath());
        QCOMPARE(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")), home.cachePath());
        QVERIFY(QStandardPaths::isTestModeEnabled());
        // Checks that the redirection also reaches the paths Qt works out itself, not just the
        // environment variables.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home.path()));
    }
    QCOMPARE(qgetenv("HOME"), homeBefore);
    QCOMPARE(qgetenv("XDG_CACHE_HOME"), cacheBefore);
    QCOMPARE(QStandardPaths::isTestModeEnabled(), testModeBefore);
    QVERIFY(!QDir(folder).exists());
}

// Creates a QCoreApplication, which supplies the event loop the network classes need without
// requiring a display.
QTEST_GUILESS_MAIN(tst_loopbackservers)
#include "tst_loopbackservers.moc"
