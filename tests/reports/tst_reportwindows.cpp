// The trade analysis window and the statement download dialog against a fake broker
// session: enabling with the session's state, what is asked of the session, the statement
// fetched from a loopback server into tables and charts, chart switching, export, closing
// the window during a parse, and what is handed to the desktop's URL handler.

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QThreadPool>
#include <QtTest>

#include "app/facade/appservices.h"
#include "app/network/networkaccessmanager.h"
#include "marketdata/iaccountreports.h"
#include "marketdata/itradingsession.h"
#include "reports/qfcreport.h"
#include "reports/reportdownloaderdialog.h"
#include "reports/reportplot.h"
#include "reports/reporttablemodel.h"
#include "reports/tradeanalysismainwindow.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"
#include "support/pdfpaths.h"
#include "support/testfiles.h"

using cxdata::session::SessionState;

namespace {

// One reportUrl() call as the fake session received it. It is filled from a braced list, so the
// field order has to follow that call: from and to share a type, as do the strings, and a swapped
// pair would still compile.
struct UrlRequest
{
    QString account;
    QDateTime from;
    QDateTime to;
    QString language;
    QString format;
    QString report;
};

} // namespace

// Plays both roles the windows need from a session: a connection state that can change, and a
// source of accounts and report addresses. It inherits its signals rather than declaring them, so
// tests drive a window just by calling setState() and loadTables().
class FakeReportSession : public ITradingSession, public IAccountReports
{
    Q_OBJECT

public:
    // Starts with no rows and two columns, the shape loadTables() fills with an id and a currency.
    FakeReportSession() : accounts(0, 2) {}

    SessionState sessionState() const override { return state; }
    bool isTablesLoaded() const override { return loaded; }
    QAbstractItemModel *symbolTable() const override { return nullptr; }
    int symbolTableColumn() const override { return 0; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed(QStringLiteral("FXCM")); }

    // The method is const but hands out a mutable model, hence the cast. It is the same object on
    // every call, so rows appended later show up in a view that already holds it.
    QAbstractItemModel *accountModel() const override { return const_cast<QStandardItemModel *>(&accounts); }
    QString reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to, const QString &language,
                      const QString &format, const QString &reportName) override
    {
        // Recorded whatever the answer will be, so a test can tell "the session was asked" from
        // "something was then opened or fetched".
        requests.append({accountId, from, to, language, format, reportName});
        return url;
    }

    // Stores the state before emitting, so a slot that reads sessionState() in response already
    // sees the new value.
    void setState(SessionState newState)
    {
        state = newState;
        emit updateSessionStatusChanged(newState);
    }
    // Connected before any window opens, its accounts loaded.
    void connectWithAccounts()
    {
        // Set without the status signal, unlike setState(). A window created afterwards has to
        // pick the state up by reading it.
        state = SessionState::Connected;
        loadTables();
    }
    void loadTables()
    {
        // Appends without clearing, so a second call on the same session would leave four rows.
        // The tests expect 1001, the first row, to be the selected account.
        for (const char *id : {"1001", "1002"})
            accounts.appendRow({new QStandardItem(QLatin1String(id)), new QStandardItem(QStringLiteral("USD"))});
        // Set before the signal, so isTablesLoaded() is already true for whoever reacts to it.
        loaded = true;
        emit tablesLoaded();
    }

    SessionState state = SessionState::Disconnected;
    bool loaded = false;
    QStandardItemModel accounts;
    QList<UrlRequest> requests;
    // The answer to every reportUrl() call. Left unset it is an empty string, which is what
    // windowDownloadsPeriod() relies on to keep the download from starting.
    QString url;
};

// Stands in for the web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking a QUrl, because QDesktopServices finds it by the name "open" at run
    // time.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// Finds a descendant by object name and type. Callers use the result directly, so the warning is
// what puts the missing name in the log.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// For buttons looked up by caption. The match is exact and the first hit wins; null means no
// button has that text.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Gives -1 when the text is absent, and passing that to setCurrentIndex() would clear the
// selection. The whole text counts, including trailing spaces.
int indexOfText(QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchExactly);
}

QByteArray statement()
{
    return readFile(QFINDTESTDATA("data/statement.xml"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Helpers such as servicesWith() sit outside the slots section so that they are not run
// as tests.
class tst_reportwindows : public QObject
{
    Q_OBJECT

private slots:
    void windowFollowsSession();
    void windowDownloadsPeriod_data();
    void windowDownloadsPeriod();
    void windowShowsDownloadedStatement();
    void chartChoiceDrivesGrouping();
    void exportByFileSuffix_data();
    void exportByFileSuffix();
    void exportedPdfPathsAreWellFormed_data();
    void exportedPdfPathsAreWellFormed();
    void closingDuringParseIsClean();
    void exportMenuOnlyOverTheChart();

    void dialogFollowsSession();
    void dialogAsksAndOpens_data();
    void dialogAsksAndOpens();
    void dialogCustomRangeWins();

private:
    // What a window is handed: the session and the test's network manager.
    AppServices servicesWith(ITradingSession *session)
    {
        AppServices services;
        services.session = session;
        services.network = &m_network;
        return services;
    }

    // Shared by all tests. As a member it outlives the windows, which exist only within single
    // test functions.
    NetworkAccessManager m_network;
};

void tst_reportwindows::windowFollowsSession()
{
    // Declared before the window so that it is destroyed after it; the window keeps working
    // against this pointer until its own end.
    FakeReportSession session;
    TradeAnalysisMainWindow window(servicesWith(&session));
    QCOMPARE(window.windowTitle(), QStringLiteral("Trade Analysis"));
    auto *account = child<QComboBox>(&window, "accountId");
    auto *download = child<QPushButton>(&window, "download");
    QVERIFY(!account->isEnabled());
    QVERIFY(!download->isEnabled());
    // Importing a file needs no session, so this button is usable while the account list and the
    // download are not.
    QVERIFY(child<QPushButton>(&window, "importBtn")->isEnabled());
    QCOMPARE(child<QComboBox>(&window, "dateRange")->currentText(), QStringLiteral("Last 90 Days"));
    QCOMPARE(child<QLabel>(&window, "label_3")->text(), QStringLiteral("Trading Activity"));

    // The state alone enables the controls; the account list gets its entries only once the tables
    // arrive below.
    session.setState(SessionState::Connected);
    QVERIFY(account->isEnabled());
    QVERIFY(download->isEnabled());
    session.loadTables();
    QCOMPARE(account->currentText(), QStringLiteral("1001"));
    session.setState(SessionState::SessionLost);
    QVERIFY(!account->isEnabled());
    QVERIFY(!download->isEnabled());

    // A session without accounts (the crypto one) offers the import only.
    ITradingSession *plain = nullptr;
    TradeAnalysisMainWindow importOnly(servicesWith(plain));
    QVERIFY(!child<QPushButton>(&importOnly, "download")->isEnabled());
}

void tst_reportwindows::windowDownloadsPeriod_data()
{
    // The days column is the expected length of the period, with 0 meaning no limits at all, so
    // both dates must be invalid.
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("days");
    QTest::newRow("Last 7 Days") << "Last 7 Days" << 7;
    QTest::newRow("All of Time") << "All of Time" << 0;
}

void tst_reportwindows::windowDownloadsPeriod()
{
    QFETCH(QString, range);
    QFETCH(int, days);
    // Holds the time still, which allows exact comparison. For "Last 7 Days" the period must run
    // from 2018-01-08 10:00 to 2018-01-15 10:00 UTC, that is 604,800,000 ms.
    DrivenClock clock(QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC));
    FakeReportSession session;
    session.connectWithAccounts();
    TradeAnalysisMainWindow window(servicesWith(&session));
    auto *dateRange = child<QComboBox>(&window, "dateRange");
    dateRange->setCurrentIndex(indexOfText(dateRange, range));
    child<QPushButton>(&window, "download")->click();

    QCOMPARE(session.requests.size(), 1);
    const UrlRequest request = session.requests.first();
    QCOMPARE(request.account, QStringLiteral("1001"));
    if (days == 0) {
        QVERIFY(!request.from.isValid());
        QVERIFY(!request.to.isValid());
    } else {
        QCOMPARE(request.to, clock.currentDateTimeUtc());
        QCOMPARE(request.to.timeSpec(), Qt::UTC);
        QCOMPARE(request.from.msecsTo(request.to), qint64(days) * 24 * 3600 * 1000);
    }
    QCOMPARE(request.language, QStringLiteral("en"));
    // A null QString compares equal to an empty one, so this and the next check only ask for empty
    // text.
    QCOMPARE(request.format, QString());
    QCOMPARE(request.report, QString());
    // An empty address (an account the session does not know) starts nothing.
    QCOMPARE(child<QLabel>(&window, "statusUpdate")->text(), QString());

    // Calling the slot by name goes past the disabled button. The count stays at 1, the request
    // from the earlier click.
    session.setState(SessionState::Disconnected);
    QMetaObject::invokeMethod(&window, "downloadsReport");
    QCOMPARE(session.requests.size(), 1);
}

void tst_reportwindows::windowShowsDownloadedStatement()
{
    LoopbackHttpServer server;
    server.setRoute("/statement", LoopbackHttpServer::Response::text(statement()));
    FakeReportSession session;
    session.connectWithAccounts();
    session.url = server.url("/statement").toString();
    TradeAnalysisMainWindow window(servicesWith(&session));
    // The spy must exist before the click, or a signal could be missed.
    QSignalSpy loaded(window.report(), &QFCReport::tablesLoaded);
    child<QPushButton>(&window, "download")->click();
    // The fetch and the parse finish later, so this keeps the event loop running until the signal
    // arrives or the wait times out.
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(child<QLabel>(&window, "statusUpdate")->text(), QStringLiteral("Done"));
    QCOMPARE(child<QTableView>(&window, "closedTrades")->model()->rowCount(), 2);
    // Compares pointers: the table must show the report's own model, not a copy or a proxy of it.
    QCOMPARE(child<QTableView>(&window, "summary")->model(), window.report()->accountSummaryModel());
    QCOMPARE(child<QTableView>(&window, "openOrders")->model()->rowCount(), 1);
    // The chart redrew with the statement's period.
    QTRY_VERIFY(window.plot()->title().text().contains("2018-03-01 - 2018-04-30"));
}

void tst_reportwindows::chartChoiceDrivesGrouping()
{
    FakeReportSession session;
    TradeAnalysisMainWindow window(servicesWith(&session));
    auto *charts = child<QComboBox>(&window, "chartComboBox");
    auto *interval = child<QComboBox>(&window, "dataInterval");
    auto *valueType = child<QComboBox>(&window, "valueType");
    QCOMPARE(charts->count(), 7);
    // inherits() compares class names as text, so the concrete plot classes need not be included
    // here.
    QVERIFY(window.plot()->inherits("AccountActivityPlot"));
    QCOMPARE(interval->currentText(), QStringLiteral("Week"));

    // The plot receives a number, not the text: "Month" must arrive as 6, and "Week" further down
    // as 5.
    interval->setCurrentIndex(indexOfText(interval, "Month"));
    QCOMPARE(window.plot()->grouping(), 6);

    // This chart uses neither choice, so both boxes must be disabled; the next chart brings the
    // value type back.
    charts->setCurrentIndex(3);
    QVERIFY(window.plot()->inherits("SymbolPopularityPlot"));
    QVERIFY(!interval->isEnabled());
    QVERIFY(!valueType->isEnabled());

    charts->setCurrentIndex(4);
    QVERIFY(window.plot()->inherits("DurationProfitPlot"));
    QVERIFY(valueType->isEnabled());
    valueType->setCurrentIndex(indexOfText(valueType, "Pips"));
    QCOMPARE(window.plot()->valueType(), 2);

    // Going back to the first chart gives "Week" and 5 again, although "Month" was chosen on it
    // earlier. The interval is reset by the switch, not remembered.
    charts->setCurrentIndex(0);
    QVERIFY(interval->isEnabled());
    QCOMPARE(interval->currentText(), QStringLiteral("Week"));
    QCOMPARE(window.plot()->grouping(), 5);
    // Four charts have been shown by now. A replaced plot that stayed behind as a child of the
    // window would raise this count.
    QCOMPARE(window.findChildren<ReportPlot *>().size(), 1);
}

void tst_reportwindows::exportByFileSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("written");
    QTest::newRow("pdf") << "pdf" << true;
    QTest::newRow("svg") << "svg" << true;
    QTest::newRow("png") << "png" << true;
    // An unknown suffix must leave no file and name the refused one in the status label.
    QTest::newRow("xyz") << "xyz" << false;
}

void tst_reportwindows::exportByFileSuffix()
{
    QFETCH(QString, suffix);
    QFETCH(bool, written);
    FakeReportSession session;
    TradeAnalysisMainWindow window(servicesWith(&session));
    QTemporaryDir folder;
    const QString path = folder.filePath("chart." + suffix);
    // The window lives in this thread, so the call runs at once and the file can be checked on the
    // next line. The QVERIFY fails if no such invokable method exists.
    QVERIFY(QMetaObject::invokeMethod(&window, "renderPlotToFile", Q_ARG(QString, path)));
    QCOMPARE(QFileInfo(path).exists(), written);
    if (written)
        QVERIFY(QFileInfo(path).size() > 0);
    else
        QVERIFY(child<QLabel>(&window, "statusUpdate")->text().contains("chart.xyz"));
}

void tst_reportwindows::exportedPdfPathsAreWellFormed_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<bool>("loaded");
    // These names only label the rows; the index is what selects the chart, so the order should
    // follow the combo box.
    const QStringList names = {"Account Activity", "Cumulative Profit", "Balance Change", "Symbol Popularity",
                               "Duration to Profit", "Trades Closed", "Winners and Losers"};
    for (int chart = 0; chart < names.size(); ++chart) {
        // Two rows for each of the seven names, 14 in all. The suffix keeps the tags distinct.
        QTest::addRow("%s, empty", qPrintable(names.at(chart))) << chart << false;
        QTest::addRow("%s, statement", qPrintable(names.at(chart))) << chart << true;
    }
}

// A PDF reader refuses a path closed with no current point; every chart kind, with and
// without a statement behind it, must export without one.
void tst_reportwindows::exportedPdfPathsAreWellFormed()
{
    QFETCH(int, chart);
    QFETCH(bool, loaded);
    QTemporaryDir folder;
    FakeReportSession session;
    TradeAnalysisMainWindow window(servicesWith(&session));
    // Shown at a definite size so that the chart has been laid out before it is exported.
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *charts = child<QComboBox>(&window, "chartComboBox");
    // Ties the combo box to the seven names in the data function: a chart added to the window
    // fails here until a name is added there.
    QCOMPARE(charts->count(), 7);
    charts->setCurrentIndex(chart);
    if (loaded) {
        const QString path = folder.filePath("statement.xml");
        QVERIFY(writeFile(path, statement()));
        QSignalSpy tables(window.report(), &QFCReport::tablesLoaded);
        window.report()->loadFile(path);
        QTRY_COMPARE(tables.size(), 1);
        // Loaded tables do not yet mean a redrawn chart. Without this wait the export could catch
        // the plot before it carries the statement.
        QTRY_VERIFY(window.plot()->title().text().contains("2018-03-01 - 2018-04-30"));
    }
    const QString pdf = folder.filePath("chart.pdf");
    QVERIFY(QMetaObject::invokeMethod(&window, "renderPlotToFile", Q_ARG(QString, pdf)));
    const QByteArray bytes = readFile(pdf);
    // Makes sure there is a PDF to examine, since an empty file might also yield an empty list of
    // faults.
    QVERIFY(bytes.startsWith("%PDF-"));
    const QStringList faults = pdfPathFaults(bytes);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
}

void tst_reportwindows::closingDuringParseIsClean()
{
    QByteArray big = statement();
    const QByteArray row = "<row><cell name=\"order_id\">1</cell><cell name=\"symbol\">EUR/USD</cell></row>";
    // Makes the parse long enough to be still running when the window closes: 20,000 rows of 75
    // bytes add about 1.5 MB. The replacement depends on the exact opening tag; if the sample
    // spelled it differently, nothing would be inserted.
    big.replace("<table name=\"orders\">", "<table name=\"orders\">" + row.repeated(20000));
    QTemporaryDir folder;
    const QString path = folder.filePath("big.xml");
    QVERIFY(writeFile(path, big));

    FakeReportSession session;
    // On the heap because WA_DeleteOnClose makes the window delete itself, which must not happen
    // to a local object.
    auto *window = new TradeAnalysisMainWindow(servicesWith(&session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<TradeAnalysisMainWindow> guard(window);
    // The spy keeps its count after the report is gone, so it can still be read at the end.
    QSignalSpy statuses(window->report(), &QFCReport::statusUpdate);
    window->report()->loadFile(path);
    QVERIFY(window->close());
    // close() only schedules the deletion, and no event loop is running here to carry it out.
    // Delivering the deferred delete events does it now, and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    // The window went while its parse runs on (slowly under the sanitizers); the parse
    // must deliver nowhere.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
    // Gives results queued by the finished parse their chance to be delivered. The one status
    // expected below came from before the window was destroyed.
    QCoreApplication::processEvents();
    QCOMPARE(statuses.size(), 1);
}

// The entries of the popup menu a right click at widget's centre opens; empty when none opens.
QStringList contextMenuAt(QWidget *window, QWidget *widget)
{
    QStringList entries;
    // Set up before the event is sent, because a menu that runs its own event loop would block
    // sendEvent() until something closes it. The timer fires inside that loop, notes the entries
    // and closes the popup.
    QTimer::singleShot(200, [&entries] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            for (QAction *action : popup->actions())
                entries << action->text();
            popup->close();
        }
    });
    const QPoint local = widget->rect().center();
    // Carries the position both in the window's coordinates and on the screen. The event goes to
    // the window itself, not to the widget, so the window has to work out from the position what
    // lies under the pointer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, widget->mapTo(window, local), widget->mapToGlobal(local));
    QApplication::sendEvent(window, &event);
    // Longer than the timer's 200 ms, so the lambda has run before this function returns; it
    // writes to a local list by reference.
    QTest::qWait(300);
    return entries;
}

void tst_reportwindows::exportMenuOnlyOverTheChart()
{
    FakeReportSession session;
    TradeAnalysisMainWindow window(servicesWith(&session));
    child<QComboBox>(&window, "report")->setCurrentIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(contextMenuAt(&window, window.plot()->canvas()), QStringList({"&Export To..."}));
    // Same window and same view as the check before, but beside the canvas, so no menu may open.
    QCOMPARE(contextMenuAt(&window, child<QComboBox>(&window, "chartComboBox")), QStringList());
    child<QComboBox>(&window, "report")->setCurrentIndex(0);
    QCOMPARE(contextMenuAt(&window, child<QTableView>(&window, "summary")->viewport()), QStringList());
}

void tst_reportwindows::dialogFollowsSession()
{
    FakeReportSession session;
    ReportDownloaderDialog dialog(&session, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Report Downloader"));
    auto *account = child<QComboBox>(&dialog, "accountId");
    QPushButton *download = buttonWithText(&dialog, "Download Now");
    QVERIFY(download);
    QVERIFY(!account->isEnabled());
    QVERIFY(!download->isEnabled());
    session.setState(SessionState::Connected);
    // As in the analysis window, the state alone is enough here; the accounts follow with the
    // tables.
    QVERIFY(account->isEnabled() && download->isEnabled());
    session.loadTables();
    QCOMPARE(account->currentText(), QStringLiteral("1001"));
    session.setState(SessionState::Disconnected);
    QVERIFY(!account->isEnabled() && !download->isEnabled());
    QCOMPARE(child<QComboBox>(&dialog, "report")->currentText(), QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT"));
    QCOMPARE(child<QComboBox>(&dialog, "dateRange")->currentText(), QStringLiteral("All of Time"));
}

void tst_reportwindows::dialogAsksAndOpens_data()
{
    // The first three columns are texts picked in the dialog, formatValue and languageValue the
    // codes the session must receive for them. A days value of 0 again means no limits.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("formatValue");
    QTest::addColumn<QString>("languageValue");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("opens");

    // The space at the end of the format text belongs to the entry; without it the exact lookup
    // would find nothing.
    QTest::newRow("excel, chinese simplified, 30 days")
        << "Excel Spreadsheet " << "Chinese Simplified" << "Last 30 Days" << "https://reports.example/s?id=1"
        << "XLS" << "ch_CN" << 30 << true;
    QTest::newRow("html, english, all of time")
        << "Web Page, HTML Document" << "English" << "All of Time" << "http://reports.example/s" << "HTML" << "en" << 0
        << true;
    QTest::newRow("empty address opens nothing")
        << "XML Document" << "Russian" << "Last 1 Day" << "" << "XML" << "ru" << 1 << false;
    // The address is not empty, yet it must not be opened, since its scheme is neither http nor
    // https. The session is still asked once, as in the row above.
    QTest::newRow("no web address opens nothing")
        << "PDF Document" << "Japanese" << "All of Time" << "file:///etc/passwd" << "PDF" << "ja" << 0 << false;
}

void tst_reportwindows::dialogAsksAndOpens()
{
    QFETCH(QString, format);
    QFETCH(QString, language);
    QFETCH(QString, range);
    QFETCH(QString, url);
    QFETCH(QString, formatValue);
    QFETCH(QString, languageValue);
    QFETCH(int, days);
    QFETCH(bool, opens);

    DrivenClock clock(QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC));
    UrlCatcher browser;
    // Registered before the click so that no real program is started. "file" is included so that a
    // local address, if it were opened, would land in the catcher and fail the comparison at the
    // end.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser, "open");
    FakeReportSession session;
    session.connectWithAccounts();
    session.url = url;
    ReportDownloaderDialog dialog(&session, nullptr);
    auto *fileFormat = child<QComboBox>(&dialog, "fileFormat");
    auto *languages = child<QComboBox>(&dialog, "language");
    auto *dateRange = child<QComboBox>(&dialog, "dateRange");
    fileFormat->setCurrentIndex(indexOfText(fileFormat, format));
    languages->setCurrentIndex(indexOfText(languages, language));
    dateRange->setCurrentIndex(indexOfText(dateRange, range));
    child<QComboBox>(&dialog, "report")->setCurrentIndex(1);
    buttonWithText(&dialog, "Download Now")->click();

    // Done before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave the handlers pointing at a destroyed catcher.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));

    QCOMPARE(session.requests.size(), 1);
    const UrlRequest request = session.requests.first();
    QCOMPARE(request.account, QStringLiteral("1001"));
    QCOMPARE(request.format, formatValue);
    QCOMPARE(request.language, languageValue);
    QCOMPARE(request.report, QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT_PAMM"));
    if (days == 0) {
        QVERIFY(!request.from.isValid() && !request.to.isValid());
    } else {
        QCOMPARE(request.to, clock.currentDateTimeUtc());
        // The cast comes first so that the product is computed in 64 bits: 30 days are
        // 2,592,000,000 ms, more than a 32-bit int can hold.
        QCOMPARE(request.from.msecsTo(request.to), qint64(days) * 24 * 3600 * 1000);
    }
    // Compares the whole list, so a second opening of the same address would fail as well.
    QCOMPARE(browser.opened, opens ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
}

void tst_reportwindows::dialogCustomRangeWins()
{
    DrivenClock clock(QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC));
    FakeReportSession session;
    session.connectWithAccounts();
    ReportDownloaderDialog dialog(&session, nullptr);
    auto *custom = child<QGroupBox>(&dialog, "customDate");
    auto *dateRange = child<QComboBox>(&dialog, "dateRange");
    // The custom dates start out from the held clock as yesterday and today, and the test leaves
    // them as they are.
    QCOMPARE(child<QDateEdit>(&dialog, "dateFrom")->date(), QDate(2018, 1, 14));
    QCOMPARE(child<QDateEdit>(&dialog, "dateTo")->date(), QDate(2018, 1, 15));
    // A preset is chosen first to show that the checked custom range takes precedence over it.
    dateRange->setCurrentIndex(3);
    custom->setChecked(true);
    QVERIFY(!dateRange->isEnabled());
    buttonWithText(&dialog, "Download Now")->click();
    QCOMPARE(session.requests.size(), 1);
    // Custom dates become midnight in local time, unlike the presets, which count back from the
    // current moment in UTC. The range ends as January 15 begins, so it covers January 14 only.
    QCOMPARE(session.requests.first().from, QDateTime(QDate(2018, 1, 14), QTime(0, 0)));
    QCOMPARE(session.requests.first().to, QDateTime(QDate(2018, 1, 15), QTime(0, 0)));
    custom->setChecked(false);
    QVERIFY(dateRange->isEnabled());
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(tst_reportwindows)
#include "tst_reportwindows.moc"
