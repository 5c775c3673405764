// The demo broker's account statements: raw bytes from a client of its loopback statement
// server, the same bytes as the query of a request under the server's key, and the same bytes
// as the names a statement carries (the demo description is a file anyone may edit).
//
// Promises: whatever arrives, the server writes nothing or answers that start with an HTTP/1.1
// status line, and only a request under its key gets a statement; whatever the names hold,
// the written statement is well-formed XML with one row per trade given.

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QXmlStreamReader>

#include "fuzzcheck.h"
#include "platform/forexconnect/demostatement.h"
#include "platform/httpserver/qhttpconnection.h"
#include "platform/httpserver/qhttpserver.h"

namespace {

const QByteArray kStatement = "<?xml version=\"1.0\"?><report/>";

struct Server
{
    o2gstandin::DemoStatementServer server{[](const o2gstandin::StatementQuery &query, QByteArray *xml) {
        if (query.accountId != "DEMO-1")
            return false;
        *xml = kStatement;
        return true;
    }};
    QByteArray path;

    Server()
    {
        // Listens on loopback only; the inputs come in through devices of their own.
        const QByteArray address = server.open(0);
        path = address.mid(address.indexOf("/statement/"));
    }
};

Server &statements()
{
    static Server *instance = new Server;
    return *instance;
}

QByteArray serve(const QByteArray &input)
{
    auto *device = new QBuffer;
    device->open(QIODevice::WriteOnly);
    QHttpConnection *connection = statements().server.httpServer()->addConnection(device);
    connection->feed(input);
    const QByteArray written = device->data();
    connection->abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return written;
}

void checkStatement(const QByteArray &input)
{
    const QList<QByteArray> parts = input.split('\n');
    const auto part = [&](int i) { return parts.value(i % qMax(1, parts.size())); };
    o2gstandin::DemoStatement statement;
    statement.accountId = part(0);
    statement.accountName = part(1);
    statement.currency = part(2);
    statement.fromMs = 0;
    statement.tillMs = 86400000;
    for (int i = 0; i < parts.size() && i < 8; ++i) {
        o2gstandin::StatementTrade trade;
        trade.ticket = part(i);
        trade.symbol = part(i + 1);
        trade.digits = i;
        trade.quantity = i % 2 ? 1000 : -1000;
        statement.closedTrades.append(trade);
        statement.activity.append({part(i), 0, 3, part(i + 2), part(i + 3), 1.5, 2.5});
    }
    QXmlStreamReader xml(o2gstandin::writeDemoStatement(statement));
    int rows = 0;
    bool inClosedTrades = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("table"))
            inClosedTrades = xml.attributes().value(QLatin1String("name")) == QLatin1String("closed_trades");
        if (xml.isStartElement() && xml.name() == QLatin1String("row") && inClosedTrades)
            ++rows;
    }
    ORVANE_FUZZ_CHECK(!xml.hasError());
    ORVANE_FUZZ_CHECK(rows == statement.closedTrades.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    checkStatement(input);

    const QByteArray raw = serve(input);
    ORVANE_FUZZ_CHECK(raw.isEmpty() || raw.startsWith("HTTP/1.1 "));
    ORVANE_FUZZ_CHECK(!raw.startsWith("HTTP/1.1 200"));

    const QByteArray asked = serve("GET " + statements().path + '?' + input + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ORVANE_FUZZ_CHECK(asked.isEmpty() || asked.startsWith("HTTP/1.1 "));
    if (asked.startsWith("HTTP/1.1 200"))
        ORVANE_FUZZ_CHECK(asked.endsWith(kStatement));
    return 0;
}
