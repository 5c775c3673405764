// Fetching a statement from its report URL on a loopback server: the status texts in their
// order, HTTP and network failures, reload, and the cases where nothing is fetched.

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "app/network/networkaccessmanager.h"
#include "reports/qfcreport.h"
#include "reports/reportanalyticdownloader.h"
#include "reports/reporttablemodel.h"
#include "support/loopbackhttpserver.h"
#include "support/testfiles.h"

// Drives a QFCReport against HTTP servers on the loopback interface and checks what its
// statusUpdate and tablesLoaded signals bring. A fetching test hands report.downloader() a network
// manager, calls loadUrl and waits for tablesLoaded, which comes after a failed download too,
// before it compares the recorded texts, the models and the server's request counts. ChunkedServer
// writes its answer by hand for a body of unknown length; the other tests take ready answers from
// LoopbackHttpServer. Where something is fetched, the manager is declared before the report, so it
// is destroyed after it.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

QByteArray statement()
{
    return readFile(QFINDTESTDATA("data/statement.xml"));
}

// Two small tables, well below 1024 bytes.
const QByteArray kSmallStatement =
    "<report><parameters><parameter name=\"from\">2018-03-01</parameter></parameters>"
    "<table name=\"account_activity\"><head><column name=\"balance\" type=\"DOUBLE\"/></head>"
    "<row><cell name=\"balance\">100</cell></row></table>"
    "<table name=\"closed_trades\"><head><column name=\"symbol\"/></head>"
    "<row><cell name=\"symbol\">EUR/USD</cell></row></table></report>";

// The statement padded to exactly size bytes.
QByteArray paddedStatement(int size)
{
    QByteArray body = kSmallStatement;
    const QByteArray open = "<!--", close = "-->";
    // The run of x fills what the tables and the 7 characters of the two comment marks leave of
    // size, so size must be at least the statement's length plus 7. The padding follows the root
    // element, where XML still allows a comment, and so adds nothing to the tables.
    body += open + QByteArray(size - body.size() - open.size() - close.size(), 'x') + close;
    return body;
}

// Answers each request with the body as one chunk and ends the chunked answer a moment
// later (both after a pause), so the client sees the whole body without knowing its length before the end.
class ChunkedServer : public QTcpServer
{
public:
    explicit ChunkedServer(const QByteArray &body) : m_body(body)
    {
        // No port is given, so the system picks a free one and url() reads it back. A failure to
        // listen shows only in isListening(), which the test checks first.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in pieces; they are gathered until the blank line that ends
                // its headers.
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n"))
                    return;
                // The network layer reports progress at most every 100 ms from the request on.
                QTimer::singleShot(150, socket, [this, socket] {
                    // The chunk size is written in hexadecimal, so a body of 1024 bytes is
                    // announced as 400. There is no Content-Length header, which leaves the client
                    // without a total.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n"
                                  "Connection: close\r\n\r\n"
                                  + QByteArray::number(m_body.size(), 16) + "\r\n" + m_body + "\r\n");
                });
                // Both timers start at the request, so the closing empty chunk leaves about 250 ms
                // after the body. In that gap the client holds the whole body while the total is
                // still unknown, which is the progress text the test looks for.
                QTimer::singleShot(400, socket, [socket] {
                    socket->write("0\r\n\r\n");
                    socket->disconnectFromHost();
                });
            });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/statement?account=1").arg(serverPort())); }
    QByteArray request() const { return m_request; }

private:
    QByteArray m_body;
    QByteArray m_request;
};

// Takes the first argument of each recorded emission, so the spied signal needs at least one
// parameter.
QStringList texts(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.first().toString();
    return result;
}

} // namespace

class tst_reportdownloader : public QObject
{
    Q_OBJECT

private slots:
    void downloadWithoutLength();
    void failures_data();
    void failures();
    void reloadFetchesAgain();
    void nothingToFetch();
};

void tst_reportdownloader::downloadWithoutLength()
{
    ChunkedServer server(paddedStatement(1024));
    QVERIFY(server.isListening());
    QNetworkAccessManager manager;
    QFCReport report;
    report.downloader()->setNetworkAccessManager(&manager);
    QSignalSpy statuses(&report, &QFCReport::statusUpdate);
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    QStringList atLoad;
    // The texts are copied while tablesLoaded is being emitted, so the comparison proves that Done
    // came before it and not just at some time.
    connect(&report, &QFCReport::tablesLoaded, this, [&] { atLoad = texts(statuses); });

    report.loadUrl(server.url().toString());
    QTRY_COMPARE(loaded.size(), 1);

    // Texts are taken off the front group by group. What is left at the end must match exactly, so
    // an extra or misplaced text fails the test.
    QStringList got = atLoad;
    QCOMPARE(got.takeFirst(), QStringLiteral("Starting download"));
    QStringList progress;
    while (!got.isEmpty() && got.first().startsWith("<b>"))
        progress << got.takeFirst();
    // The network layer reports the length it counted once the body is complete.
    if (progress.last() == QStringLiteral("<b>1024</b> of <b>1024</b> bytes"))
        progress.removeLast();
    // With a final report of the full length removed, at least one report made before the end of
    // the body has to remain.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), QStringLiteral("<b>1024</b> of <b>Unknown</b> bytes"));
    for (const QString &text : progress)
        QVERIFY2(text.endsWith(" of <b>Unknown</b> bytes"), qPrintable(text));
    QCOMPARE(got, QStringList({"Download finished", "Reading table account_activity", "Reading table closed_trades",
                               "Done"}));
    // The row reached the model, so the chunk framing was stripped and the comment after the root
    // element did not disturb the reading.
    QCOMPARE(report.closedTradeModel()->rowCount(), 1);
    QVERIFY(server.request().startsWith("GET /statement?account=1 HTTP/1.1\r\n"));
}

void tst_reportdownloader::failures_data()
{
    // The response travels through a QVariant between here and QFETCH, which is why its type is
    // declared as a metatype.
    QTest::addColumn<LoopbackHttpServer::Response>("response");
    QTest::addColumn<QString>("lastStatus");

    // This body is well-formed XML, so parsing it would not stop at an error. Only leaving it
    // unread keeps Done out of the texts.
    QTest::newRow("500") << LoopbackHttpServer::Response::withStatus(500, "<report></report>")
                         << "HTTP error 500 Internal Server Error";
    QTest::newRow("404") << LoopbackHttpServer::Response::withStatus(404, "<html>gone</html>")
                         << "HTTP error 404 Not Found";
    // The test gives /elsewhere a complete statement, so following the redirect would show as a
    // request there and as rows in the model.
    QTest::newRow("redirect not followed")
        << LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/elsewhere")
        << "HTTP error 302 Found";
    // No status line arrives here, so the text names the QNetworkReply error value instead of an
    // HTTP code.
    QTest::newRow("dropped") << LoopbackHttpServer::Response::drop() << "Network error: RemoteHostClosedError";
}

void tst_reportdownloader::failures()
{
    QFETCH(LoopbackHttpServer::Response, response);
    QFETCH(QString, lastStatus);

    LoopbackHttpServer server;
    server.setRoute("/statement", response);
    server.setRoute("/elsewhere", LoopbackHttpServer::Response::text(statement()));
    QNetworkAccessManager manager;
    QFCReport report;
    report.downloader()->setNetworkAccessManager(&manager);
    QSignalSpy statuses(&report, &QFCReport::statusUpdate);
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    report.loadUrl(server.url("/statement").toString());
    QTRY_COMPARE(loaded.size(), 1);
    // A second tablesLoaded for the same failure would follow shortly after the first; the event
    // loop runs on for 50 ms to let it show.
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    const QStringList got = texts(statuses);
    QCOMPARE(got.first(), QStringLiteral("Starting download"));
    QCOMPARE(got.last(), lastStatus);
    QVERIFY(got.contains("Download finished"));
    // The body of a failed answer is not read, and the address is never shown.
    QVERIFY(!got.contains("Done"));
    // Qt's own error string for an HTTP failure quotes the URL with its port, so this fails if
    // that string is passed on to the user.
    QVERIFY(!got.join(' ').contains(QString::number(server.port())));
    QCOMPARE(server.requestCount("/elsewhere"), 0);
    QCOMPARE(report.accountActivityModel()->rowCount(), 0);
}

void tst_reportdownloader::reloadFetchesAgain()
{
    LoopbackHttpServer server;
    // Even an answer that invites caching is neither stored nor served again.
    server.setRoute("/statement", LoopbackHttpServer::Response::text(statement())
                                      .withHeader("Cache-Control", "public, max-age=3600"));
    // Qt's plain manager has no cache until one is set, and without a cache this test would prove
    // nothing. That is why this class is used and its cache is required to exist.
    NetworkAccessManager manager;
    QVERIFY(manager.cache());
    QFCReport report;
    report.downloader()->setNetworkAccessManager(&manager);
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    report.loadUrl(server.url("/statement").toString());
    QTRY_COMPARE(loaded.size(), 1);
    // reload() is given no address, so the second request has to come from the one loaded before.
    report.downloader()->reload();
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(server.requestCount("/statement"), 2);
    // Three rows and not six: the second delivery replaces the table instead of adding to it.
    QCOMPARE(report.accountActivityModel()->rowCount(), 3);
    QVERIFY(!manager.cache()->metaData(server.url("/statement")).isValid());
}

void tst_reportdownloader::nothingToFetch()
{
    LoopbackHttpServer server;
    server.setRoute("/statement", LoopbackHttpServer::Response::text(statement()));
    QFCReport report;
    QSignalSpy statuses(&report, &QFCReport::statusUpdate);
    // No manager yet.
    report.loadUrl(server.url("/statement").toString());
    // The manager arrives only after the first load was asked for; the zero counts at the end show
    // that the request was not kept for later.
    QNetworkAccessManager manager;
    report.downloader()->setNetworkAccessManager(&manager);
    report.loadUrl(QString());
    // Neither the load without a manager nor the empty address may leave something behind for
    // reload() to fetch.
    report.downloader()->reload();
    QTest::qWait(100);
    QCOMPARE(statuses.size(), 0);
    QCOMPARE(server.requestCount(), 0);
}

QTEST_MAIN(tst_reportdownloader)
#include "tst_reportdownloader.moc"
