/*
 * Turns a snapshot of an account into an XML report and serves such reports over HTTP on the
 * loopback address. Writing is a pure function: the caller fills a statement, and each table is
 * written from a column head and a function that gives a row's cells in the same order. The server
 * produces no data itself: it checks a request, turns its query into a StatementQuery and asks the
 * writer callback for the document. Opening it makes the key that is part of the address, and
 * closing it clears that key, so an address works only between one open and the next close or
 * open.
 */
#include "platform/forexconnect/demostatement.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <initializer_list>

#include "platform/forexconnect/standinobjects.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "platform/httpserver/qhttpserver.h"

namespace o2gstandin {

namespace {

// Goes into the last column, grouping_type, of the activity, trade and order tables. The account
// summary has no such column.
constexpr int kCountedRow = 2; // the rows a statement's reader counts (no subtotals here)

// Holds bare pointers, so the strings must outlive the call to writeTable; the heads below use
// literals.
struct Column
{
    const char *name;
    const char *type;
    const char *description;
};

// The result depends on the time zone of the machine. A 0 is not treated as "no time": it is
// written as the epoch in local time.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString localDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd"));
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Pads to the instrument's digits, so 1.1 with 5 digits is "1.10000". The count is held within 0
// to 8, because a negative precision has no meaning here.
QString rate(double value, int digits)
{
    return QString::number(value, 'f', qBound(0, digits, 8));
}

QString number(qint64 value)
{
    return QString::number(value);
}

// One table: its head, then a row per entry made by cells(entry) in the head's order.
template <class Entry, class Cells>
void writeTable(QXmlStreamWriter &xml, const char *name, std::initializer_list<Column> head,
                const QVector<Entry> &entries, Cells cells)
{
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("name"), QLatin1String(name));
    xml.writeStartElement(QStringLiteral("head"));
    for (const Column &column : head) {
        // An empty element still takes the attributes written right after it; the next element
        // closes it.
        xml.writeEmptyElement(QStringLiteral("column"));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(column.name));
        xml.writeAttribute(QStringLiteral("type"), QLatin1String(column.type));
        xml.writeAttribute(QStringLiteral("description"), QLatin1String(column.description));
    }
    xml.writeEndElement();
    for (const Entry &entry : entries) {
        const QStringList values = cells(entry);
        xml.writeStartElement(QStringLiteral("row"));
        int i = 0;
        for (const Column &column : head) {
            xml.writeStartElement(QStringLiteral("cell"));
            xml.writeAttribute(QStringLiteral("name"), QLatin1String(column.name));
            // Cells are matched to columns by position alone, so a change to a head needs the same
            // change in its cells function. value() returns an empty string past the end of the
            // list, so a row that is too short gets empty cells at its end instead of a crash.
            // writeCharacters escapes markup such as & and <.
            xml.writeCharacters(values.value(i++));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Serves two heads that differ only by the close time: 11 cells for a closed trade, 10 for an open
// one. For an open trade closeRate lands under current_rate.
QStringList tradeCells(const StatementTrade &trade, bool closed)
{
    QStringList cells{QString::fromLatin1(trade.ticket), QString::fromUtf8(trade.symbol), number(trade.quantity),
                      localTime(trade.openMs)};
    // The close time must go in here, between the open time and the rates, or every later cell
    // would shift under the wrong column.
    if (closed)
        cells << localTime(trade.closeMs);
    cells << rate(trade.openRate, trade.digits) << rate(trade.closeRate, trade.digits)
          << QString::number(trade.pips, 'f', 1) << money(trade.grossPl) << number(trade.digits) << number(kCountedRow);
    return cells;
}

} // namespace

QByteArray writeDemoStatement(const DemoStatement &statement)
{
    QByteArray document;
    // Writing to a byte array gives UTF-8, which the charset in the server's answer relies on.
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));

    xml.writeStartElement(QStringLiteral("parameters"));
    const auto parameter = [&](const char *name, const QString &value) {
        xml.writeStartElement(QStringLiteral("parameter"));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(name));
        xml.writeCharacters(value);
        xml.writeEndElement();
    };
    parameter("account", QString::fromUtf8(statement.accountId));
    parameter("from", localDate(statement.fromMs));
    parameter("till", localDate(statement.tillMs));
    parameter("currency", QString::fromUtf8(statement.currency));
    xml.writeEndElement();

    // Wraps the statement in a list of one, so that the summary can go through writeTable like the
    // other tables.
    const QVector<DemoStatement> summary{statement};
    writeTable(xml, "account_summary",
               {{"account", "TEXT", "Account"}, {"account_name", "TEXT", "Name"}, {"currency", "TEXT", "Currency"},
                {"balance", "DOUBLE", "Balance"}, {"equity", "DOUBLE", "Equity"},
                {"used_margin", "DOUBLE", "Used margin"}, {"usable_margin", "DOUBLE", "Usable margin"}},
               summary, [](const DemoStatement &s) {
                   // Usable margin is derived, not stored: equity 10000 with 250 used gives
                   // 9750.00. It goes negative once the used margin exceeds the equity.
                   return QStringList{QString::fromUtf8(s.accountId), QString::fromUtf8(s.accountName),
                                      QString::fromUtf8(s.currency), money(s.balance), money(s.equity),
                                      money(s.usedMargin), money(s.equity - s.usedMargin)};
               });

    writeTable(xml, "account_activity",
               {{"time_posted", "DATE", "Posted"}, {"type_id", "INTEGER", "Type"}, {"ticket_id", "INTEGER", "Ticket"},
                {"description", "TEXT", "Description"}, {"amount", "DOUBLE", "Amount"},
                {"balance", "DOUBLE", "Balance"}, {"grouping_type", "INTEGER", "Row kind"}},
               statement.activity, [](const StatementPosting &p) {
                   return QStringList{localTime(p.ms), number(p.typeId), QString::fromLatin1(p.ticket),
                                      QString::fromUtf8(p.description), money(p.amount), money(p.balance),
                                      number(kCountedRow)};
               });

    writeTable(xml, "closed_trades",
               {{"ticket_id", "INTEGER", "Ticket"}, {"symbol", "TEXT", "Symbol"}, {"quantity", "INTEGER", "Quantity"},
                {"open_date", "DATE", "Opened"}, {"close_date", "DATE", "Closed"},
                {"open_rate", "DOUBLE", "Open rate"}, {"close_rate", "DOUBLE", "Close rate"},
                {"pl", "DOUBLE", "Pips"}, {"gross_pl", "DOUBLE", "Gross P/L"},
                {"precision", "INTEGER", "Digits"}, {"grouping_type", "INTEGER", "Row kind"}},
               statement.closedTrades, [](const StatementTrade &t) { return tradeCells(t, true); });

    writeTable(xml, "open_floating_positions",
               {{"ticket_id", "INTEGER", "Ticket"}, {"symbol", "TEXT", "Symbol"}, {"quantity", "INTEGER", "Quantity"},
                {"open_date", "DATE", "Opened"}, {"open_rate", "DOUBLE", "Open rate"},
                {"current_rate", "DOUBLE", "Current rate"}, {"pl", "DOUBLE", "Pips"},
                {"gross_pl", "DOUBLE", "Gross P/L"}, {"precision", "INTEGER", "Digits"},
                {"grouping_type", "INTEGER", "Row kind"}},
               statement.openTrades, [](const StatementTrade &t) { return tradeCells(t, false); });

    writeTable(xml, "orders",
               {{"order_id", "INTEGER", "Order"}, {"ticket_id", "INTEGER", "Ticket"}, {"symbol", "TEXT", "Symbol"},
                {"type", "TEXT", "Type"}, {"quantity", "INTEGER", "Quantity"}, {"rate", "DOUBLE", "Rate"},
                {"created", "DATE", "Created"}, {"grouping_type", "INTEGER", "Row kind"}},
               statement.orders, [](const StatementOrder &o) {
                   return QStringList{QString::fromLatin1(o.orderId), QString::fromLatin1(o.ticket),
                                      QString::fromUtf8(o.symbol), QString::fromLatin1(o.type), number(o.quantity),
                                      rate(o.rate, o.digits), localTime(o.ms), number(kCountedRow)};
               });

    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

DemoStatementServer::DemoStatementServer(Writer writer) : m_writer(std::move(writer)) {}

// Deleting the server also drops the connected lambda, which holds this object's pointer. Deleting
// null is harmless when it was never opened.
DemoStatementServer::~DemoStatementServer()
{
    delete m_server;
}

QByteArray DemoStatementServer::open(quint16 port)
{
    // Ends any earlier server first, so the old address stops working even if the new listen
    // fails.
    close();
    m_server = new QHttpServer();
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        // Resets the pointer too, so that isOpen() and httpServer() report a closed server after a
        // failure.
        close();
        return QByteArray();
    }
    // The server is the context object, so the connection ends with it and a reopened server gets
    // its own.
    QObject::connect(m_server, &QHttpServer::newRequest, m_server,
                     [this](QHttpRequest *request, QHttpResponse *response) { answer(request, response); });
    // Four 32-bit words from the system's generator make 16 bytes, written as 32 hex characters
    // that need no escaping in a path.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_key = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    // The port is read back from the server because a requested port of 0 lets the system choose
    // one. The query is left for the caller to append.
    return "http://127.0.0.1:" + QByteArray::number(m_server->serverPort()) + "/statement/" + m_key;
}

void DemoStatementServer::close()
{
    // Deleting the server ends its connections with it, so an answer still being read goes too.
    delete m_server;
    // Null makes a second close, or the destructor after a close, a harmless delete.
    m_server = nullptr;
    m_key.clear();
}

bool DemoStatementServer::isOpen() const
{
    return m_server && m_server->isListening();
}

QHttpServer *DemoStatementServer::httpServer() const
{
    return m_server;
}

// Checks run in a fixed order, and the first that fails decides the status: path and key, method,
// dates, report name, format, then the account through the writer.
void DemoStatementServer::answer(QHttpRequest *request, QHttpResponse *response)
{
    const auto reply = [response](int status, const QByteArray &type, const QByteArray &body) {
        response->setHeader("Content-Type", type);
        // The length is counted in bytes of the encoded body, not in characters.
        response->setHeader("Content-Length", QByteArray::number(body.size()));
        response->setHeader("Cache-Control", "no-store");
        response->writeHead(status);
        response->end(body);
    };
    const QUrl url = request->url();
    // The key is checked before the method, so a request without it gets 404 whatever its method.
    // The empty test keeps a bare "/statement/" from matching when no key is set.
    if (m_key.isEmpty() || url.path(QUrl::FullyEncoded) != QLatin1String("/statement/" + m_key)) {
        reply(404, "text/plain; charset=utf-8", "No such statement\n");
        return;
    }
    if (request->method() != "GET") {
        // Must come before reply(), which writes the head.
        response->setHeader("Allow", "GET");
        reply(405, "text/plain; charset=utf-8", "Statements are read with GET\n");
        return;
    }
    const QUrlQuery query(url);
    const auto value = [&](const char *name) {
        // Percent escapes are decoded, but a plus sign stays a plus. A missing item gives an empty
        // value.
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded).toUtf8();
    };
    StatementQuery asked;
    asked.accountId = value("account");
    asked.format = value("format");
    asked.report = value("report");
    bool fromOk = false;
    bool tillOk = false;
    const double from = value("from").toDouble(&fromOk);
    const double till = value("till").toDouble(&tillOk);
    // An empty value does not parse as a number, so both ends must be sent; an open end is sent as
    // 0, not left out.
    if (!fromOk || !tillOk) {
        reply(400, "text/plain; charset=utf-8", "The period is not two dates\n");
        return;
    }
    // Dates arrive as OLE date numbers. Zero or less becomes 0, the mark of an open end, without
    // going through the conversion.
    asked.fromMs = from > 0 ? utcMsFromOle(from) : 0;
    asked.tillMs = till > 0 ? utcMsFromOle(till) : 0;
    if (asked.report != "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT") {
        reply(404, "text/plain; charset=utf-8", "The demo broker has the customer account statement only\n");
        return;
    }
    // Case does not matter for the format, so "XML" passes, while the report name above must match
    // exactly.
    if (asked.format.compare("xml", Qt::CaseInsensitive) != 0) {
        reply(501, "text/plain; charset=utf-8", "The demo broker writes its statements as XML only\n");
        return;
    }
    QByteArray xml;
    // A server made without a writer answers like one that does not know the account. The document
    // is sent only when the writer returns true.
    if (!m_writer || !m_writer(asked, &xml)) {
        reply(404, "text/plain; charset=utf-8", "No such account\n");
        return;
    }
    reply(200, "application/xml; charset=utf-8", xml);
}

} // namespace o2gstandin
