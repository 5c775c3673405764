// The account statement of the demo broker end to end inside one process: the broker
// session's statement address for an account and a period, the statement the demo broker
// serves there on loopback read by the statement reader into its five tables (with the trades
// closed through the session), the answers to addresses it does not serve, and the address,
// which is the account's secret, never reaching a log.

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QtTest>

#include "broker/session/brokerdates.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/trademanager.h"
#include "platform/forexconnect/demobroker.h"
#include "reports/qfcreport.h"
#include "reports/reportanalyticdownloader.h"
#include "reports/reporttablemodel.h"
#include "shippeddemo.h"
#include "support/recordinglog.h"

using namespace o2gstandin;

namespace {

const QString kAccount = QStringLiteral("DEMO-1001");
const QString kStatement = QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT");

// Every message of the Qt log while a test runs, for the check that nothing wrote the address.
QMutex g_messagesMutex;
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_messagesMutex);
        g_messages.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QDateTime demoNow()
{
    return QDateTime::fromMSecsSinceEpoch(shippedDemoSettings().startMs, Qt::UTC);
}

int column(const ReportTableModel *model, const char *name)
{
    return model->columnNames().indexOf(QLatin1String(name));
}

struct Answer
{
    int status = 0;
    QByteArray body;
};

Answer fetch(QNetworkAccessManager &network, const QUrl &url, const QByteArray &method = "GET")
{
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = network.sendCustomRequest(QNetworkRequest(url), method);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    (void)finished.wait(10000);
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return answer;
}

} // namespace

class TestDemoStatement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void addressNamesAccountAndPeriod();
    void servedStatementFillsTheReportTables();
    void refusedAddresses_data();
    void refusedAddresses();
    void addressEndsWithTheSession();
    void cleanup();
    void cleanupTestCase();

private:
    QSharedPointer<RecordingLogHandler> m_records;
    std::unique_ptr<QForexConnect> m_facade;
};

void TestDemoStatement::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordMessage);
}

void TestDemoStatement::init()
{
    setBackendFactory([] { return std::make_unique<DemoBroker>(shippedDemoSettings(), false); });
    m_facade = std::make_unique<QForexConnect>(recordingLog(&m_records));
    setBackendFactory(nullptr);
    QSignalSpy loaded(m_facade.get(), &QForexConnect::tablesLoaded);
    m_facade->setUsername(QStringLiteral("demo"));
    m_facade->setConnection(QStringLiteral("Demo"));
    m_facade->login();
    QVERIFY(loaded.wait(10000) || loaded.count() == 1);
}

void TestDemoStatement::addressNamesAccountAndPeriod()
{
    const QDateTime to = demoNow();
    const QDateTime from = to.addDays(-7);
    const QUrl url(m_facade->reportUrl(kAccount, from, to, QStringLiteral("en"), QString(), QString()));
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(url.port() > 0);
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("account")), kAccount);
    QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("xml"));
    QCOMPARE(query.queryItemValue(QStringLiteral("report")), kStatement);
    QCOMPARE(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("enu"));
    // OLE dates: days, so a millionth is below a second.
    QVERIFY(qAbs(query.queryItemValue(QStringLiteral("from")).toDouble()
                 - corvexa::forexconnect::dateTimeToOleTime(from)) < 1e-6);
    QVERIFY(qAbs(query.queryItemValue(QStringLiteral("till")).toDouble()
                 - corvexa::forexconnect::dateTimeToOleTime(to)) < 1e-6);

    // Each account has an address of its own; an account the broker does not hold has none.
    const QString other = m_facade->reportUrl(QStringLiteral("DEMO-1002"), QDateTime(), QDateTime(), QString(),
                                              QStringLiteral("XLS"), QString());
    QCOMPARE(QUrlQuery(QUrl(other)).queryItemValue(QStringLiteral("account")), QStringLiteral("DEMO-1002"));
    QCOMPARE(QUrlQuery(QUrl(other)).queryItemValue(QStringLiteral("from")).toDouble(), 0.0);
    QCOMPARE(QUrlQuery(QUrl(other)).queryItemValue(QStringLiteral("format")), QStringLiteral("XLS"));
    QVERIFY(m_facade->reportUrl(QStringLiteral("demo-1001"), QDateTime(), QDateTime(), QString(), QString(), QString())
                .isEmpty());
}

void TestDemoStatement::servedStatementFillsTheReportTables()
{
    // A minute later a trade closed through the session joins the one the account started with
    // (the book's times lie at the demo's start, where its clock stands in a test).
    auto *session = static_cast<StandInSession *>(m_facade->session());
    auto *broker = static_cast<DemoBroker *>(session->backend());
    const qint64 later = demoNow().addSecs(60).toMSecsSinceEpoch();
    session->post([broker, later] { broker->advanceTo(later); });
    QTRY_COMPARE(broker->now(), later);
    m_facade->tradeManager()->closeAllTrades();
    QTRY_COMPARE(m_facade->closedTradeModel()->rowCount(), 2);

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QFCReport report;
    report.downloader()->setNetworkAccessManager(&network);
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    QStringList statuses;
    connect(&report, &QFCReport::statusUpdate, this, [&](const QString &status) { statuses << status; });
    const QString url = m_facade->reportUrl(kAccount, QDateTime(), QDateTime(), QStringLiteral("en"), QString(), QString());
    QVERIFY(!url.isEmpty());
    report.loadUrl(url);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(statuses.constLast(), QStringLiteral("Done"));
    QVERIFY(statuses.contains(QStringLiteral("Reading table closed_trades")));

    const ClosedTradeModel *closed = report.closedTradeModel();
    QCOMPARE(closed->rowCount(), 2);
    QCOMPARE(closed->stringAt(0, column(closed, "symbol")), QStringLiteral("EUR/USD"));
    QCOMPARE(closed->intAt(0, column(closed, "quantity")), 10000);
    QCOMPARE(closed->intAt(0, column(closed, "precision")), 5);
    QCOMPARE(closed->stringAt(1, column(closed, "symbol")), QStringLiteral("GBP/USD"));
    QCOMPARE(closed->intAt(1, column(closed, "quantity")), -20000);
    QCOMPARE(closed->intAt(1, column(closed, "grouping_type")), 2);
    const QDateTime opened = closed->dateTimeAt(1, column(closed, "open_date"));
    QCOMPARE(opened, demoNow());
    QCOMPARE(closed->dateTimeAt(1, column(closed, "close_date")), demoNow().addSecs(60));

    // The deposit, then the two closings; each balance follows the amounts before it, and the
    // last is the account's balance in the broker's accounts table.
    const AccountActivityModel *activity = report.accountActivityModel();
    QCOMPARE(activity->rowCount(), 3);
    QCOMPARE(activity->intAt(0, column(activity, "type_id")), 1);
    QCOMPARE(activity->doubleAt(0, column(activity, "balance")), 50000.0);
    double balance = 0.0;
    for (int row = 0; row < activity->rowCount(); ++row) {
        balance += activity->doubleAt(row, column(activity, "amount"));
        QCOMPARE(activity->doubleAt(row, column(activity, "balance")), std::round(balance * 100) / 100);
    }
    QCOMPARE(activity->intAt(1, column(activity, "type_id")), 3);
    QCOMPARE(activity->intAt(1, column(activity, "ticket_id")), closed->intAt(0, column(closed, "ticket_id")));
    QCOMPARE(activity->doubleAt(1, column(activity, "amount")), closed->doubleAt(0, column(closed, "gross_pl")));
    const QModelIndex account = m_facade->accountModel()->index(0, 0);
    QCOMPARE(account.data().toString(), kAccount);
    QCOMPARE(report.accountSummaryModel()->rowCount(), 1);
    QCOMPARE(report.accountSummaryModel()->doubleAt(0, column(report.accountSummaryModel(), "balance")),
             activity->doubleAt(2, column(activity, "balance")));

    // Nothing is open any more; the entry order still waits.
    QCOMPARE(report.openPositionModel()->rowCount(), 0);
    QCOMPARE(report.outstandingOrderModel()->rowCount(), 1);
    QCOMPARE(report.outstandingOrderModel()->stringAt(0, column(report.outstandingOrderModel(), "symbol")),
             QStringLiteral("USD/JPY"));
    QCOMPARE(activity->parameters().value(QStringLiteral("account")), kAccount);

    // A period after the start holds the closing made through the session only.
    QSignalSpy again(&report, &QFCReport::tablesLoaded);
    report.loadUrl(m_facade->reportUrl(kAccount, demoNow().addSecs(30), demoNow().addSecs(90),
                                       QStringLiteral("en"), QString(), QString()));
    QVERIFY(again.wait(10000));
    QCOMPARE(closed->rowCount(), 1);
    QCOMPARE(closed->stringAt(0, column(closed, "symbol")), QStringLiteral("GBP/USD"));
    QCOMPARE(activity->rowCount(), 1);
    QCOMPARE(activity->parameters().value(QStringLiteral("from")),
             demoNow().addSecs(30).toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));

    // Neither the Qt log nor the session's log ever saw the address.
    const QString key = QUrl(url).path().section(QLatin1Char('/'), -1);
    QCOMPARE(key.size(), 32);
    QMutexLocker lock(&g_messagesMutex);
    for (const QString &message : g_messages + m_records->messages())
        QVERIFY2(!message.contains(key), qPrintable(message));
    QVERIFY(g_messages.contains(QStringLiteral("Demo broker: sent the statement of DEMO-1001 with 2 closed trades")));
}

void TestDemoStatement::refusedAddresses_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::newRow("served") << "" << QByteArray("GET") << 200;
    QTest::newRow("another key") << "key" << QByteArray("GET") << 404;
    QTest::newRow("another path") << "path" << QByteArray("GET") << 404;
    QTest::newRow("POST") << "" << QByteArray("POST") << 405;
    QTest::newRow("unknown account") << "account=DEMO-9" << QByteArray("GET") << 404;
    QTest::newRow("no account") << "account=" << QByteArray("GET") << 404;
    QTest::newRow("PDF") << "format=PDF" << QByteArray("GET") << 501;
    QTest::newRow("another report") << "report=REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT_PAMM" << QByteArray("GET") << 404;
    QTest::newRow("period not a date") << "from=yesterday" << QByteArray("GET") << 400;
}

void TestDemoStatement::refusedAddresses()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QUrl url(m_facade->reportUrl(kAccount, QDateTime(), QDateTime(), QStringLiteral("en"), QString(), QString()));
    QVERIFY(url.isValid());
    if (change == QLatin1String("key")) {
        url.setPath(QStringLiteral("/statement/") + QString(32, QLatin1Char('g')));
    } else if (change == QLatin1String("path")) {
        url.setPath(QStringLiteral("/statement"));
    } else if (!change.isEmpty()) {
        QUrlQuery query(url);
        const QString name = change.section(QLatin1Char('='), 0, 0);
        query.removeAllQueryItems(name);
        query.addQueryItem(name, change.section(QLatin1Char('='), 1));
        url.setQuery(query);
    }
    QNetworkAccessManager network;
    const Answer answer = fetch(network, url, method);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body.startsWith("<?xml"), status == 200);
}

void TestDemoStatement::addressEndsWithTheSession()
{
    const QUrl url(m_facade->reportUrl(kAccount, QDateTime(), QDateTime(), QStringLiteral("en"), QString(), QString()));
    QSignalSpy disconnected(m_facade.get(), &QForexConnect::disconnected);
    m_facade->logout();
    QTRY_COMPARE(disconnected.count(), 1);
    QNetworkAccessManager network;
    QCOMPARE(fetch(network, url).status, 0);

    // The next login hands out a new address; the old one stays dead.
    QSignalSpy loaded(m_facade.get(), &QForexConnect::tablesLoaded);
    m_facade->login();
    QTRY_COMPARE(loaded.count(), 1);
    const QUrl renewed(m_facade->reportUrl(kAccount, QDateTime(), QDateTime(), QStringLiteral("en"), QString(), QString()));
    QVERIFY(renewed.path() != url.path());
    QCOMPARE(fetch(network, renewed).status, 200);
    QUrl old = renewed;
    old.setPath(url.path());
    QCOMPARE(fetch(network, old).status, 404);
}

void TestDemoStatement::cleanup()
{
    m_facade.reset();
}

void TestDemoStatement::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QTRY_COMPARE(o2gstandin::liveObjectCount(), 0);
}

QTEST_GUILESS_MAIN(TestDemoStatement)
#include "tst_demostatement.moc"
