/*
 * Keeps log records in memory and serves them to views as a table. Producers write through the
 * handler, which stamps the time and then either calls the model directly or queues the call to
 * the model's thread. Both append slots end in appendRow2, and the texts a view sees are put
 * together on request from the stored fields.
 */
#include "app/log/logitemmodel.h"

#include <QLocale>
#include <QMetaObject>
#include <QThread>

namespace kestal {

ILogItemModel::ILogItemModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

ILogItemModel::~ILogItemModel() = default;

PrivateItemModelLogHandler::PrivateItemModelLogHandler(LogItemModel *model)
    : m_model(model)
{
    // Queued calls copy their arguments through Qt's meta type system, so the log types must be
    // known to it before a record arrives from another thread.
    registerLogMetaTypes();
}

void PrivateItemModelLogHandler::log(LogLevel level, const QString &message)
{
    log(level, QString(), message);
}

void PrivateItemModelLogHandler::log(LogLevel level, const QString &requestId, const QString &message)
{
    // Taken here and not in the model, so a queued record carries the time it was logged, not the
    // time it was delivered.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    LogItemModel *model = m_model.data();
    if (!model)
        return;
    // Logging on the model's own thread stays synchronous, so the record is in the table
    // when the call returns.
    if (QThread::currentThread() == model->thread()) {
        model->appendRow(level, now, requestId, message);
        return;
    }
    // The slot is found at run time by its name and the spelled-out argument types. Renaming it or
    // changing a parameter still compiles, but the call then fails and the record is lost.
    QMetaObject::invokeMethod(model, "appendRow", Qt::QueuedConnection,
                              Q_ARG(kestal::LogLevel, level), Q_ARG(QDateTime, now),
                              Q_ARG(QString, requestId), Q_ARG(QString, message));
}

void PrivateItemModelLogHandler::log(LogLevel level, RequestStatus status, const QString &requestId,
                                     const QString &message)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    LogItemModel *model = m_model.data();
    if (!model)
        return;
    if (QThread::currentThread() == model->thread()) {
        model->appendRow2(level, now, status, requestId, message);
        return;
    }
    QMetaObject::invokeMethod(model, "appendRow2", Qt::QueuedConnection,
                              Q_ARG(kestal::LogLevel, level), Q_ARG(QDateTime, now),
                              Q_ARG(kestal::RequestStatus, status), Q_ARG(QString, requestId),
                              Q_ARG(QString, message));
}

LogItemModel::LogItemModel(QObject *parent)
    : ILogItemModel(parent)
    , m_timeFormat(QStringLiteral("MMM dd hh:mm:ss"))
{
    registerLogMetaTypes();
    m_handler = QSharedPointer<PrivateItemModelLogHandler>::create(this);
}

LogItemModel::~LogItemModel() = default;

int LogItemModel::rowCount(const QModelIndex &parent) const
{
    // Table cells have no children; a row count for a valid parent would make the table look like
    // a tree.
    return parent.isValid() ? 0 : m_rows.size();
}

int LogItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QString LogItemModel::timeText(const Row &row) const
{
    // Records are stored in UTC and turned into local time only here. The default locale is looked
    // up on each call, so a later change of it shows at the next repaint.
    return QLocale().toString(row.time.toLocalTime(), m_timeFormat);
}

QString LogItemModel::messageText(const Row &row)
{
    if (row.requestId.isEmpty())
        return row.message;
    // The id "42" and the message "filled" give "42 filled".
    return row.requestId + QLatin1Char(' ') + row.message;
}

QVariant LogItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    if (index.column() != 0 && index.column() != 1)
        return QVariant();

    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The widget mapper of the record dialog reads the edit role; without this case its fields
    // would stay blank.
    case Qt::EditRole:
        return index.column() == 0 ? timeText(row) : messageText(row);
    // Independent of the column, so either cell of a row yields the whole record.
    case LineRole:
        return timeText(row) + QLatin1Char(' ') + messageText(row);
    default:
        return QVariant();
    }
}

QSharedPointer<ILogHandler> LogItemModel::handler() const
{
    return m_handler;
}

void LogItemModel::appendRow(kestal::LogLevel level, QDateTime dt, QString requestId, QString message)
{
    LogItemModel::appendRow2(level, dt, RequestStatus::None, requestId, message);
}

void LogItemModel::appendRow2(kestal::LogLevel level, QDateTime dt, kestal::RequestStatus status,
                              QString requestId, QString message)
{
    const int row = m_rows.size();
    // First and last row are both inclusive: with three records stored, the new one is announced
    // as 3 to 3. The append has to stay between the two calls for the views to keep in step.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{dt, requestId, message, level, status});
    endInsertRows();
}

void LogItemModel::clearLog()
{
    // For an empty log the range below would be 0 to -1, which beginRemoveRows does not accept.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    m_rows.clear();
    endRemoveRows();
}

} // namespace kestal
