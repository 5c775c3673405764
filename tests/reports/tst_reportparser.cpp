// The account statement as read from XML: conversions by column type, the elements that are
// read or skipped, broken documents, and the five table models fed from a statement file.

#include <QBuffer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "reports/qfcreport.h"
#include "reports/reportparser.h"
#include "reports/reporttablemodel.h"
#include "support/testfiles.h"

namespace {

// Takes a bare file name and looks it up under data/, so the tests do not depend on the directory
// they are started from.
QByteArray fixture(const char *name)
{
    return readFile(QFINDTESTDATA(QStringLiteral("data/%1").arg(QLatin1String(name))));
}

} // namespace

// Stands where the downloader stands: the parse task's four slots, recorded in order.
class ParseRecorder : public QObject
{
    Q_OBJECT

public:
    // The target is shared with the parse task, which holds its own pointer, so it can outlive
    // this recorder.
    ParseRecorder() : target(ReportParseTarget::create(this)) {}
    // The target must be released while the recorder still exists; from then on its post() returns
    // false instead of calling into a destroyed object.
    ~ParseRecorder() override { target->release(); }

    // Runs one task over bytes on the pool and waits for its last delivery.
    void parse(const QByteArray &bytes)
    {
        auto *buffer = new QBuffer;
        // The data has to be set before open(), since QBuffer ignores setData() while it is open.
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        // An object can only be pushed away by the thread it lives in. Clearing its thread here
        // lets a pool thread take the buffer over.
        buffer->moveToThread(nullptr);
        QThreadPool::globalInstance()->start(new ReportParser(target, buffer));
        // The wait runs the event loop, which this thread needs to receive the task's deliveries.
        // On a timeout the macro leaves only parse(), so the calling test goes on with whatever
        // was recorded.
        QTRY_VERIFY(loaded);
    }

    QSharedPointer<ReportParseTarget> target;
    // One list shared by the four slots, so the order between different kinds of delivery can be
    // compared.
    QStringList events;
    QStringList statuses;
    QList<StringCell> parameterDeliveries;
    // Keyed by table name: a second table of the same name would replace the first here, but would
    // still appear twice in events.
    QHash<QString, QList<VariantCell>> rows;
    QHash<QString, QList<StringCell>> columns;
    // Is not set back to false, so one recorder serves one parse.
    bool loaded = false;

private slots:
    // The task reaches these slots by name, as post("slotTablesLoaded") does below, so their names
    // and parameter types have to match what it calls.
    void slotStatusUpdate(QString message)
    {
        events << QStringLiteral("status:") + message;
        statuses << message;
    }
    void slotParameters(StringCell parameters)
    {
        events << QStringLiteral("parameters");
        parameterDeliveries << parameters;
    }
    void slotFinishedTable(QString table, QList<VariantCell> data, QList<StringCell> headerData)
    {
        events << QStringLiteral("table:") + table;
        rows.insert(table, data);
        columns.insert(table, headerData);
    }
    void slotTablesLoaded()
    {
        events << QStringLiteral("loaded");
        loaded = true;
    }
};

// The tests down to the dead target put a ParseRecorder in the downloader's place and look at the
// raw deliveries of one parse task. The later ones load files through QFCReport and look at what
// its signals and table models show.
class tst_reportparser : public QObject
{
    Q_OBJECT

private slots:
    void wholeStatement();
    void conversions();
    void broken_data();
    void broken();
    void lateResultsOfADeadTargetAreDropped();

    void modelsFromFile();
    void modelKeepsTableUntilDeliveredAgain();
    void missingFileOnlySaysLoading();
};

void tst_reportparser::wholeStatement()
{
    ParseRecorder recorder;
    recorder.parse(fixture("statement.xml"));
    // The exact list fixes several rules at once: parameters come once, a table's status precedes
    // its delivery, tables follow the order of the document, and loaded closes the run.
    QCOMPARE(recorder.events,
             QStringList({"parameters", "status:Reading table account_activity", "table:account_activity",
                          "status:Reading table closed_trades", "table:closed_trades", "status:Reading table orders",
                          "table:orders", "status:Reading table account_summary", "table:account_summary",
                          "status:Reading table open_floating_positions", "table:open_floating_positions",
                          "status:Done", "loaded"}));
    // account_info_user is skipped whole; a parameter without a name is ignored.
    QCOMPARE(recorder.parameterDeliveries.value(0),
             StringCell({{"from", "2018-03-01"}, {"till", "2018-04-30"}}));
    const QList<VariantCell> activity = recorder.rows.value("account_activity");
    QCOMPARE(activity.size(), 3);
    QCOMPARE(activity.at(1).value("amount"), QVariant(-50.0));
    QCOMPARE(activity.at(1).value("ticket_id"), QVariant(11));
    // A QDateTime made from a date and a time alone is in local time, so the cell's text is
    // expected to be read as local time too.
    QCOMPARE(activity.at(1).value("time_posted").toDateTime(), QDateTime(QDate(2018, 3, 5), QTime(10, 0)));
    // A column is kept as a map of its attributes, in the order of the head.
    QCOMPARE(recorder.columns.value("account_activity").at(0),
             StringCell({{"name", "time_posted"}, {"type", "DATE"}, {"description", "Posted"}}));
    // A hash lookup also gives an empty list for a missing table; it is the event list above that
    // shows this table was delivered although it has no rows.
    QCOMPARE(recorder.rows.value("open_floating_positions").size(), 0);
}

void tst_reportparser::conversions()
{
    ParseRecorder recorder;
    recorder.parse(fixture("conversions.xml"));
    // A table below an element of another name is still read.
    QVERIFY(recorder.rows.contains("conversions"));
    const QList<VariantCell> rows = recorder.rows.value("conversions");
    QCOMPARE(rows.size(), 4);

    // Before the head every cell keeps its text.
    QCOMPARE(rows.at(0).value("amount"), QVariant(QStringLiteral("7.5")));
    QCOMPARE(rows.at(0).value("count"), QVariant(QStringLiteral("3")));

    // 12.5 is no whole number; 1,234.5 no plain number; the letter T does not match the
    // date format; of two "amount" columns the first (DOUBLE) decides.
    QCOMPARE(rows.at(1).value("count"), QVariant(0));
    QCOMPARE(rows.at(1).value("amount"), QVariant(7.5));
    QCOMPARE(rows.at(1).value("price"), QVariant(0.0));
    // An unreadable date still has the date type and is merely invalid, so code that reads the
    // column can rely on the type.
    QCOMPARE(rows.at(1).value("posted").userType(), int(QMetaType::QDateTime));
    QVERIFY(!rows.at(1).value("posted").toDateTime().isValid());

    QCOMPARE(rows.at(2).value("count"), QVariant(42));
    QCOMPARE(rows.at(2).value("amount"), QVariant(0.0));
    // Qt's own conversion accepts this text as a number, so the 0 needs an extra check in the
    // parser. A stored NaN would turn any sum it enters into NaN.
    QCOMPARE(rows.at(2).value("price"), QVariant(0.0)); // "nan" is no amount
    QCOMPARE(rows.at(2).value("posted").toDateTime(), QDateTime(QDate(2018, 1, 5), QTime(10, 0)));
    // A cell without a column keeps its text whatever its attributes; a nameless cell is ignored.
    QCOMPARE(rows.at(2).value("other"), QVariant(QStringLiteral("1.5")));
    // count, amount, price, posted and other make five, so the nameless cell left no entry under
    // an empty key.
    QCOMPARE(rows.at(2).size(), 5);

    // An empty cell reads as empty text (0 here); a comment first gives empty text too, and
    // a repeated name keeps the later value.
    QCOMPARE(rows.at(3).value("count"), QVariant(7));
    QCOMPARE(rows.at(3).value("amount"), QVariant(0.0));
}

void tst_reportparser::broken_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("lastStatus");

    const QByteArray statement = fixture("statement.xml");
    // The search for the cut starts at the second table, because the first row end in the document
    // may belong to an earlier one.
    const int second = statement.indexOf("<table name=\"closed_trades\"");
    // The text stops 10 bytes before the first row end of closed_trades. The table completed
    // before it stays delivered, and nothing of the cut table is.
    QTest::newRow("cut inside the second table")
        << statement.left(statement.indexOf("</row>", second) - 10) << QStringList({"account_activity"})
        << "XML error, oops";
    // The document is well formed, so the run ends without an error, yet the table under the
    // foreign root is not delivered.
    QTest::newRow("root other than report")
        << QByteArray("<statement><table name=\"orders\"><row><cell name=\"a\">1</cell></row></table></statement>")
        << QStringList() << "Done";
    // XML needs a root element, so an empty document is an error and not an empty statement.
    QTest::newRow("empty body") << QByteArray() << QStringList() << "XML error, oops";
    QTest::newRow("text error page") << QByteArray("Internal Server Error") << QStringList() << "XML error, oops";
    // The one parameter is complete but its enclosing element is not. Parameters go out as one map
    // when that element closes, so none are delivered here.
    QTest::newRow("unfinished parameters")
        << QByteArray("<report><parameters><parameter name=\"from\">x</parameter>") << QStringList()
        << "XML error, oops";
}

void tst_reportparser::broken()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, tables);
    QFETCH(QString, lastStatus);

    ParseRecorder recorder;
    recorder.parse(document);
    QStringList delivered = recorder.rows.keys();
    // A QHash returns its keys in no fixed order. The expected lists in the data rows must
    // therefore be sorted as well.
    delivered.sort();
    QCOMPARE(delivered, tables);
    QCOMPARE(recorder.statuses.last(), lastStatus);
    QCOMPARE(recorder.events.last(), QStringLiteral("loaded"));
    // The last status stands directly before loaded, so a listener has the outcome in hand when
    // the run is reported as over.
    QCOMPARE(recorder.events.at(recorder.events.size() - 2), QStringLiteral("status:") + lastStatus);
    // Read as an implication: if parameters were delivered, the document must contain their
    // closing tag.
    QVERIFY(recorder.parameterDeliveries.isEmpty() || document.contains("</parameters>"));
}

void tst_reportparser::lateResultsOfADeadTargetAreDropped()
{
    QByteArray big = fixture("statement.xml");
    const QByteArray row = "<row><cell name=\"amount\">1</cell></row>";
    // The 20000 extra rows keep the task busy so that the deletion below is likely to fall into
    // the middle of the parse. The tag must be spelled in the fixture exactly as here, or nothing
    // is replaced and the document stays small.
    big.replace("<table name=\"orders\">", "<table name=\"orders\">" + row.repeated(20000));

    auto *recorder = new ParseRecorder;
    auto *buffer = new QBuffer;
    buffer->setData(big);
    buffer->open(QIODevice::ReadOnly);
    buffer->moveToThread(nullptr);
    // A reference of the test's own keeps the target alive after its recorder is gone, so that
    // post() can be asked at the end.
    QSharedPointer<ReportParseTarget> target = recorder->target;
    QThreadPool::globalInstance()->start(new ReportParser(target, buffer));
    // Releases the target while the task may still be delivering. The test has to pass at whatever
    // point of the parse this happens.
    delete recorder;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Gives a call that is still queued its turn, so that one aimed at the deleted recorder would
    // show here.
    QCoreApplication::processEvents();
    QVERIFY(!target->post("slotTablesLoaded"));
}

void tst_reportparser::modelsFromFile()
{
    QFCReport report;
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    QSignalSpy statuses(&report, &QFCReport::statusUpdate);
    QSignalSpy activityReset(report.accountActivityModel(), &ReportTableModel::tablesLoaded);
    report.loadFile(QFINDTESTDATA("data/statement.xml"));
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(statuses.first().first().toString(), QStringLiteral("Loading document"));
    QCOMPARE(statuses.last().first().toString(), QStringLiteral("Done"));
    QCOMPARE(activityReset.size(), 1);

    AccountActivityModel *activity = report.accountActivityModel();
    QCOMPARE(activity->rowCount(), 3);
    QCOMPARE(activity->columnCount(), 6);
    QCOMPARE(activity->headerData(3, Qt::Horizontal).toString(), QStringLiteral("amount"));
    QVERIFY(!activity->headerData(0, Qt::Vertical).isValid());
    QCOMPARE(activity->data(activity->index(1, 3)), QVariant(-50.0));
    // The tooltip shows the column's description where there is one, and otherwise its name, as in
    // the next line.
    QCOMPARE(activity->data(activity->index(1, 3), Qt::ToolTipRole).toString(), QStringLiteral("Amount"));
    QCOMPARE(activity->data(activity->index(1, 4), Qt::ToolTipRole).toString(), QStringLiteral("balance"));
    QVERIFY(!activity->data(activity->index(1, 3), Qt::EditRole).isValid());
    // In a flat table a cell has no children. A row count other than 0 here would make a view take
    // the model for a tree.
    QCOMPARE(activity->rowCount(activity->index(0, 0)), 0);
    QCOMPARE(activity->parameters().value("till"), QStringLiteral("2018-04-30"));
    // The balance a closed trade's ticket was posted with, before its own amount.
    QCOMPARE(activity->ticketBalance(11), 900.0);
    // A ticket without a posting gives 0 and no error.
    QCOMPARE(activity->ticketBalance(99), 0.0);
    // Row 5 lies past the three rows, and the next two calls use -1. The typed getters answer with
    // 0 or an invalid date, so callers may ask without checking the range first.
    QCOMPARE(activity->doubleAt(5, 3), 0.0);
    QCOMPARE(activity->intAt(0, -1), 0);
    QVERIFY(!activity->dateTimeAt(-1, 0).isValid());

    QCOMPARE(report.closedTradeModel()->stringAt(1, 1), QStringLiteral("USD/JPY"));
    QCOMPARE(report.outstandingOrderModel()->rowCount(), 1);
    QCOMPARE(report.accountSummaryModel()->data(report.accountSummaryModel()->index(0, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("Account number"));
    // A table without rows still brings its columns to the model.
    QCOMPARE(report.openPositionModel()->columnCount(), 1);
    QCOMPARE(report.openPositionModel()->rowCount(), 0);
    // This model has no rows and so no valid index of its own; an index of another model is
    // borrowed to ask for the flags.
    QCOMPARE(report.openPositionModel()->flags(report.accountSummaryModel()->index(0, 0)) & Qt::ItemIsEditable,
             Qt::ItemFlags());
}

void tst_reportparser::modelKeepsTableUntilDeliveredAgain()
{
    QFCReport report;
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    report.loadFile(QFINDTESTDATA("data/statement.xml"));
    QTRY_COMPARE(loaded.size(), 1);

    QByteArray second = fixture("statement.xml");
    // The second file differs in two ways: the orders table is missing under its name, and one
    // symbol is changed. One tests what is kept, the other what is replaced.
    second.replace("<table name=\"orders\">", "<table name=\"ignored\">");
    second.replace("<cell name=\"symbol\">USD/JPY</cell>", "<cell name=\"symbol\">GBP/USD</cell>");
    const QString path = QDir(QDir::tempPath()).filePath("second-statement.xml");
    writeFile(path, second);
    report.loadFile(path);
    QTRY_COMPARE(loaded.size(), 2);
    // The model still holds the row of the first load, so starting a load does not clear the
    // tables; only a delivery of the same table does.
    QCOMPARE(report.outstandingOrderModel()->rowCount(), 1);
    QCOMPARE(report.closedTradeModel()->stringAt(1, 1), QStringLiteral("GBP/USD"));
    QFile::remove(path);
}

void tst_reportparser::missingFileOnlySaysLoading()
{
    QFCReport report;
    QSignalSpy loaded(&report, &QFCReport::tablesLoaded);
    QSignalSpy statuses(&report, &QFCReport::statusUpdate);
    // An empty path is turned away before any status is sent, while the path below gets as far as
    // the loading text.
    report.loadFile(QString());
    QCOMPARE(statuses.size(), 0);
    report.loadFile(QStringLiteral("/nonexistent/statement.xml"));
    QTest::qWait(50);
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(statuses.first().first().toString(), QStringLiteral("Loading document"));
    // Unlike a failed download, a file that cannot be opened ends without tablesLoaded, so nothing
    // may wait for that signal after loadFile.
    QCOMPARE(loaded.size(), 0);
}

QTEST_MAIN(tst_reportparser)
#include "tst_reportparser.moc"
