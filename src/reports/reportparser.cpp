/*
 * Reads a statement as a stream of XML tokens and posts what it finds to an object on another
 * thread. ReportParser::run joins the pieces: a reader on the input, a Walker that follows the
 * elements and converts the cells, and a PostingSink that turns each result into a queued slot
 * call. Tables and parameter blocks are collected whole and passed on at their end tag, so a block
 * cut short by an error is dropped while earlier ones have already been posted.
 */
#include "reports/reportparser.h"

#include <QDateTime>
#include <QIODevice>
#include <QMutexLocker>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

bool isSkippedTable(const QString &name)
{
    return name == QLatin1String("account_info_office") || name == QLatin1String("account_info_user")
        || name == QLatin1String("account_info_parameters");
}

// A number that cannot be read becomes 0: "12" in an INTEGER column gives 12, but "1.5" gives 0
// because toInt rejects the whole text. A date that does not match the format becomes an invalid
// QDateTime, and a cell with an unknown or empty type stays text.
QVariant convertCell(const QString &text, const QString &type)
{
    if (type == QLatin1String("DOUBLE")) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // "nan" and "inf" read as numbers but are no amounts; they would poison every sum.
        return ok && std::isfinite(value) ? value : 0.0;
    }
    if (type == QLatin1String("INTEGER")) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        return ok ? value : 0;
    }
    if (type == QLatin1String("DATE"))
        return QDateTime::fromString(text, kDateFormat);
    return text;
}

// The type of the first column of that name; empty when there is none.
QString columnType(const QList<StringCell> &columns, const QString &name)
{
    for (const StringCell &column : columns) {
        if (column.value(QStringLiteral("name")) == name)
            return column.value(QStringLiteral("type"));
    }
    return QString();
}

// Walks the elements of one statement. The text of a cell or parameter is the one token
// after its start tag; when that token is not text it is handed back to the enclosing loop,
// so an element that directly follows is still seen.
class Walker
{
public:
    Walker(QXmlStreamReader &reader, StatementSink &sink) : m_reader(reader), m_sink(sink) {}

    void run()
    {
        // With another root element the walk is skipped, but the status and finished() still
        // follow. Empty input counts as a reader error.
        if (m_reader.readNextStartElement() && m_reader.name() == QLatin1String("report")) {
            while (next()) {
                if (!m_reader.isStartElement())
                    continue;
                if (m_reader.name() == QLatin1String("table"))
                    readTable();
                else if (m_reader.name() == QLatin1String("parameters"))
                    readParameters();
            }
        }
        m_sink.status(m_reader.hasError() ? QStringLiteral("XML error, oops") : QStringLiteral("Done"));
        m_sink.finished();
    }

private:
    // Moves to the next token (or stays on one handed back); false at the end or an error.
    bool next()
    {
        // The reader already stands on the token followingText could not use, so this call clears
        // the flag instead of reading on.
        if (m_handedBack) {
            m_handedBack = false;
            return !m_reader.hasError();
        }
        if (m_reader.atEnd())
            return false;
        m_reader.readNext();
        return !m_reader.hasError() && m_reader.tokenType() != QXmlStreamReader::EndDocument;
    }

    bool atEnd(const char *element) const
    {
        return m_reader.isEndElement() && m_reader.name() == QLatin1String(element);
    }

    bool atStart(const char *element) const
    {
        return m_reader.isStartElement() && m_reader.name() == QLatin1String(element);
    }

    QString followingText()
    {
        if (m_reader.atEnd())
            return QString();
        m_reader.readNext();
        if (m_reader.isCharacters())
            return m_reader.text().toString();
        // For an empty cell this is merely its end tag, but it could be a start tag the caller's
        // loop would otherwise miss.
        m_handedBack = true;
        return QString();
    }

    void readTable()
    {
        const QXmlStreamAttributes attributes = m_reader.attributes();
        if (!attributes.hasAttribute(QStringLiteral("name")))
            return;
        const QString name = attributes.value(QStringLiteral("name")).toString();
        // The contents of a skipped table are then passed over by run(), which reacts only to
        // tables and parameters.
        if (isSkippedTable(name))
            return;
        // The name comes from the document; escaping keeps markup characters in it literal where
        // the status is shown as rich text.
        m_sink.status(QStringLiteral("Reading table %1").arg(name.toHtmlEscaped()));
        QList<StringCell> columns;
        QList<VariantCell> rows;
        // Cells are converted with the columns known so far, so the head has to come before the
        // rows; in a row ahead of it the cells stay text.
        while (next()) {
            if (atStart("row"))
                rows.append(readRow(columns));
            else if (atStart("head"))
                columns = readHead();
            else if (atEnd("table")) {
                m_sink.table(name, rows, columns);
                return;
            }
        }
    }

    QList<StringCell> readHead()
    {
        static const QStringList keys = {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("description")};
        QList<StringCell> columns;
        while (next() && !atEnd("head")) {
            if (!atStart("column"))
                continue;
            const QXmlStreamAttributes attributes = m_reader.attributes();
            StringCell column;
            for (const QString &key : keys) {
                if (attributes.hasAttribute(key))
                    column.insert(key, attributes.value(key).toString());
            }
            columns.append(column);
        }
        return columns;
    }

    VariantCell readRow(const QList<StringCell> &columns)
    {
        VariantCell row;
        while (next() && !atEnd("row")) {
            if (!atStart("cell"))
                continue;
            const QXmlStreamAttributes attributes = m_reader.attributes();
            if (!attributes.hasAttribute(QStringLiteral("name")))
                continue;
            const QString name = attributes.value(QStringLiteral("name")).toString();
            // A repeated cell name overwrites the earlier value.
            row.insert(name, convertCell(followingText(), columnType(columns, name)));
        }
        return row;
    }

    void readParameters()
    {
        StringCell parameters;
        while (next()) {
            if (atEnd("parameters")) {
                m_sink.parameters(parameters);
                return;
            }
            if (!atStart("parameter"))
                continue;
            const QXmlStreamAttributes attributes = m_reader.attributes();
            if (!attributes.hasAttribute(QStringLiteral("name")))
                continue;
            const QString name = attributes.value(QStringLiteral("name")).toString();
            parameters.insert(name, followingText());
        }
    }

    QXmlStreamReader &m_reader;
    StatementSink &m_sink;
    bool m_handedBack = false;
};

// Posts each result to the target's slot of the same meaning.
class PostingSink : public StatementSink
{
public:
    explicit PostingSink(ReportParseTarget &target) : m_target(target) {}

    void status(const QString &message) override
    {
        m_target.post("slotStatusUpdate", Q_ARG(QString, message));
    }
    void parameters(const StringCell &parameters) override
    {
        // The type name given to Q_ARG must match the spelling in the slot's declaration, because
        // invokeMethod finds the slot by its text signature. That the slots are private does not
        // matter to it.
        m_target.post("slotParameters", Q_ARG(StringCell, parameters));
    }
    void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &columns) override
    {
        m_target.post("slotFinishedTable", Q_ARG(QString, name), Q_ARG(QList<VariantCell>, rows),
                      Q_ARG(QList<StringCell>, columns));
    }
    void finished() override { m_target.post("slotTablesLoaded"); }

private:
    ReportParseTarget &m_target;
};

} // namespace

StatementSink::~StatementSink() = default;

void readStatement(QXmlStreamReader &reader, StatementSink &sink)
{
    Walker(reader, sink).run();
}

QSharedPointer<ReportParseTarget> ReportParseTarget::create(QObject *target)
{
    // The constructor is private, so QSharedPointer::create could not reach it.
    return QSharedPointer<ReportParseTarget>(new ReportParseTarget(target));
}

void ReportParseTarget::release()
{
    // Waits for a post in progress, so once this returns the task no longer touches the target.
    QMutexLocker locker(&m_mutex);
    m_target = nullptr;
}

bool ReportParseTarget::post(const char *slot, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2)
{
    // Held across the call so the target cannot be released between the check and the posting. The
    // slot itself runs later, without the lock, and may therefore call release().
    QMutexLocker locker(&m_mutex);
    if (!m_target)
        return false;
    return QMetaObject::invokeMethod(m_target, slot, Qt::QueuedConnection, a0, a1, a2);
}

ReportParser::ReportParser(QSharedPointer<ReportParseTarget> target, QIODevice *input)
    : m_target(std::move(target)), m_input(input)
{
    // A queued call can copy its arguments only if their types are registered, so this has to
    // happen before run() posts anything.
    registerReportCellTypes();
    setAutoDelete(true);
}

ReportParser::~ReportParser()
{
    if (m_input)
        m_input->close();
}

void ReportParser::run()
{
    QXmlStreamReader reader(m_input.get());
    // The target is dereferenced unchecked, so the constructor needs a non-null one. The task's
    // own shared reference keeps it alive for the whole walk.
    PostingSink sink(*m_target);
    readStatement(reader, sink);
}
