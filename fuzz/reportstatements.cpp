// An account statement as the broker (or a file a user was sent) gives it: the statement
// reader, then the table models fed with what it delivered.
// Promises: the reader always ends with "Done" or "XML error, oops" and then finished(),
// once; every delivered table was announced by its "Reading table" text and is none of the
// skipped account_info tables; a cell holds its text, an integer, a date-time or a finite
// number; a model shows exactly the rows of the last delivery of its table, and reading any
// of its cells through the charts' accessors is safe.

#include <QSet>
#include <QXmlStreamReader>

#include "fuzzcheck.h"
#include "reports/qfcreport.h"
#include "reports/reportanalyticdownloader.h"
#include "reports/reportparser.h"
#include "reports/reporttablemodel.h"

#include <cmath>

namespace {

struct Table
{
    QString name;
    QList<VariantCell> rows;
    QList<StringCell> columns;
};

class RecordingSink : public StatementSink
{
public:
    void status(const QString &message) override
    {
        ORVANE_FUZZ_CHECK(!finishedCount);
        statuses << message;
    }
    void parameters(const StringCell &) override { ORVANE_FUZZ_CHECK(!finishedCount); }
    void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &columns) override
    {
        ORVANE_FUZZ_CHECK(!finishedCount);
        ORVANE_FUZZ_CHECK(!statuses.isEmpty()
                          && statuses.last() == QStringLiteral("Reading table %1").arg(name.toHtmlEscaped()));
        tables.append({name, rows, columns});
    }
    void finished() override { ++finishedCount; }

    QStringList statuses;
    QList<Table> tables;
    int finishedCount = 0;
};

void checkCells(const Table &table)
{
    static const QSet<QString> skipped = {"account_info_office", "account_info_user", "account_info_parameters"};
    ORVANE_FUZZ_CHECK(!skipped.contains(table.name));
    for (const VariantCell &row : table.rows) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // A head may be replaced within a table, so a value is checked for being one of
            // the converted kinds rather than against the last head.
            const int held = it.value().userType();
            if (held == QMetaType::Double)
                ORVANE_FUZZ_CHECK(std::isfinite(it.value().toDouble()));
            else
                ORVANE_FUZZ_CHECK(held == QMetaType::Int || held == QMetaType::QDateTime || held == QMetaType::QString);
        }
    }
}

void checkModel(const ReportTableModel *model, const QList<Table> &tables)
{
    int expectedRows = 0;
    for (const Table &table : tables) {
        if (table.name == model->tableName())
            expectedRows = table.rows.size();
    }
    ORVANE_FUZZ_CHECK(model->rowCount() == expectedRows);
    for (int row = -1; row <= model->rowCount(); ++row) {
        for (int column = -1; column <= model->columnCount(); ++column) {
            model->intAt(row, column);
            model->doubleAt(row, column);
            model->dateTimeAt(row, column);
            model->stringAt(row, column);
            model->data(model->index(row, column), Qt::ToolTipRole);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    QXmlStreamReader reader(body);
    RecordingSink sink;
    readStatement(reader, sink);
    ORVANE_FUZZ_CHECK(sink.finishedCount == 1);
    ORVANE_FUZZ_CHECK(!sink.statuses.isEmpty());
    ORVANE_FUZZ_CHECK(sink.statuses.last() == QLatin1String("Done") || sink.statuses.last() == QLatin1String("XML error, oops"));
    for (const Table &table : sink.tables)
        checkCells(table);

    QFCReport report;
    for (const Table &table : sink.tables)
        emit report.downloader()->finishedTable(table.name, table.rows, table.columns);
    checkModel(report.accountActivityModel(), sink.tables);
    checkModel(report.closedTradeModel(), sink.tables);
    checkModel(report.accountSummaryModel(), sink.tables);
    checkModel(report.openPositionModel(), sink.tables);
    checkModel(report.outstandingOrderModel(), sink.tables);
    report.accountActivityModel()->ticketBalance(0);
    return 0;
}
