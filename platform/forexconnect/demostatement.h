#pragma once

// The demo broker's account statement: the XML document a broker's statement address
// answers (a "report" of parameters and named tables, each with a head of typed columns and
// rows of named cells), and the small loopback HTTP server that answers that address.
//
// The address carries a key made at each login and valid until the logout, so that the
// statement, which is an account's whole trading history, goes only to whoever got the
// address from the session; other paths, other methods and a wrong key get 404. The address
// is the account's secret for as long as it is valid: nothing here writes it to a log.

#include <QByteArray>
#include <QVector>

#include <functional>

class QHttpRequest;
class QHttpResponse;
class QHttpServer;

namespace o2gstandin {

// One posting to an account's balance: the opening deposit (type 1) or the profit or loss of
// a closed trade (type 3, its ticket the trade's id). balance is the balance after it.
struct StatementPosting
{
    QByteArray accountId;
    qint64 ms = 0;
    int typeId = 3;
    QByteArray ticket;
    QByteArray description;
    double amount = 0.0;
    double balance = 0.0;
};

// A trade as the statement lists it: closed ones with their close, open ones with the
// current price as close and no close time. quantity is negative for a sell.
struct StatementTrade
{
    QByteArray accountId;
    QByteArray ticket;
    QByteArray symbol;
    int quantity = 0;
    int digits = 5;
    qint64 openMs = 0;
    qint64 closeMs = 0;
    double openRate = 0.0;
    double closeRate = 0.0;
    double grossPl = 0.0;
    double pips = 0.0;
};

struct StatementOrder
{
    QByteArray orderId;
    QByteArray ticket;
    QByteArray symbol;
    QByteArray type;
    int quantity = 0;
    int digits = 5;
    double rate = 0.0;
    qint64 ms = 0;
};

struct DemoStatement
{
    QByteArray accountId;
    QByteArray accountName;
    QByteArray currency;
    qint64 fromMs = 0; // the period the statement covers
    qint64 tillMs = 0;
    QVector<StatementPosting> activity; // in time order, within the period
    QVector<StatementTrade> closedTrades;
    QVector<StatementTrade> openTrades;
    QVector<StatementOrder> orders;
    double balance = 0.0;
    double equity = 0.0;
    double usedMargin = 0.0;
};

// The statement as the broker sends it. Times are written as the local wall clock
// ("yyyy-MM-dd hh:mm:ss"), which is how the statement's reader takes them.
QByteArray writeDemoStatement(const DemoStatement &statement);

// What a statement address asks for. Open ends of the period are 0.
struct StatementQuery
{
    QByteArray accountId;
    qint64 fromMs = 0;
    qint64 tillMs = 0;
    QByteArray format;
    QByteArray report;
};

// The loopback server of the statement address. It lives on the thread that made it (the
// demo broker's library thread) and asks the writer there, so the writer reads the broker's
// state without locks.
class DemoStatementServer
{
public:
    // False when there is no such account; otherwise the document in xml.
    using Writer = std::function<bool(const StatementQuery &query, QByteArray *xml)>;

    explicit DemoStatementServer(Writer writer);
    ~DemoStatementServer();
    DemoStatementServer(const DemoStatementServer &) = delete;
    DemoStatementServer &operator=(const DemoStatementServer &) = delete;

    // Listens on 127.0.0.1 at port (0: a free one) under a new key; the base address of the
    // statements, or empty when it cannot listen.
    QByteArray open(quint16 port);
    // Stops listening; the key of the last open is no longer answered.
    void close();
    bool isOpen() const;
    // The server while open (a fuzzer feeds it connections of its own), else null.
    QHttpServer *httpServer() const;

private:
    void answer(QHttpRequest *request, QHttpResponse *response);

    Writer m_writer;
    QHttpServer *m_server = nullptr;
    QByteArray m_key;
};

} // namespace o2gstandin
