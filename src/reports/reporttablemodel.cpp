/*
 * Turns the tables that a statement source signals into rows and columns for Qt views and for the
 * charts. A delivery reaches downloadFinished, which replaces headers and rows inside a model
 * reset and then emits tablesLoaded. Rows are hashes keyed by column name, so data() and the typed
 * readers go through cell(), which finds a value by the name of its column and not by its position
 * in the row. The column lookup by name in ticketBalance leans on the same names.
 */
#include "reports/reporttablemodel.h"

#include <cmath>
#include <limits>

ReportTableModel::ReportTableModel(QObject *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
{
    registerReportCellTypes();
    // Without a source the model is still valid, but it stays empty because nothing is connected
    // to fill it.
    if (!m_source)
        return;
    // The source is known only as a QObject, so the connection is made by signature text and
    // checked at run time. A changed parameter type on either side still compiles and only costs
    // the delivery.
    connect(m_source, SIGNAL(finishedTable(QString, QList<QHash<QString, QVariant>>, QList<QHash<QString, QString>>)),
            this, SLOT(downloadFinished(QString, QList<QHash<QString, QVariant>>, QList<QHash<QString, QString>>)));
    connect(m_source, SIGNAL(parameters(QHash<QString, QString>)), this,
            SLOT(downloadParametersUsed(QHash<QString, QString>)));
}

ReportTableModel::~ReportTableModel() = default;

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnNames.size();
}

QVariant ReportTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columnNames.size())
        return QVariant();
    const QString &name = m_columnNames.at(column);
    // A column without a name shows nothing, whatever a nameless cell may hold.
    if (name.isEmpty())
        return QVariant();
    // A row that lacks this key gives an invalid QVariant, which a view draws as an empty cell.
    return m_rows.at(row).value(name);
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == Qt::ToolTipRole && index.column() < m_columnNames.size()) {
        // downloadFinished appends to both lists together, so the bound checked against the names
        // holds for the descriptions too.
        const QString description = m_descriptions.at(index.column()).toString();
        return description.isEmpty() ? m_columnNames.at(index.column()) : description;
    }
    return QVariant();
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columnNames.size())
        return m_columnNames.at(section);
    return QVariant();
}

QDateTime ReportTableModel::dateTimeAt(int row, int column) const
{
    return cell(row, column).toDateTime();
}

double ReportTableModel::doubleAt(int row, int column) const
{
    return cell(row, column).toDouble();
}

int ReportTableModel::intAt(int row, int column) const
{
    const QVariant value = cell(row, column);
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Adding 0.5 before floor sends halves upward: 2.5 becomes 3 and -2.5 becomes -2. The
        // range is tested before the cast, because converting NaN or an out-of-range double to int
        // is undefined.
        const double rounded = std::floor(value.toDouble() + 0.5);
        if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min()
            || rounded > std::numeric_limits<int>::max())
            return 0;
        return int(rounded);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toInt();
    case QMetaType::QString: {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : 0;
    }
    default:
        return 0;
    }
}

QString ReportTableModel::stringAt(int row, int column) const
{
    return cell(row, column).toString();
}

void ReportTableModel::downloadFinished(QString table, QList<QHash<QString, QVariant>> data,
                                        QList<QHash<QString, QString>> headerData)
{
    // The source announces each table to every model connected to it, so a model drops those meant
    // for its siblings.
    if (table != tableName())
        return;
    beginResetModel();
    m_descriptions.clear();
    m_columnNames.clear();
    for (const StringCell &column : headerData) {
        m_descriptions.append(QVariant(column.value(QStringLiteral("description"))));
        m_columnNames.append(column.value(QStringLiteral("name")));
    }
    m_rows = data;
    endResetModel();
    emit tablesLoaded();
}

void ReportTableModel::downloadParametersUsed(QHash<QString, QString> parameters)
{
    m_parameters = parameters;
}

double AccountActivityModel::ticketBalance(int ticketId) const
{
    const QStringList names = columnNames();
    const int amount = names.indexOf(QStringLiteral("amount"));
    const int ticket = names.indexOf(QStringLiteral("ticket_id"));
    const int balance = names.indexOf(QStringLiteral("balance"));
    // Without the column every row would read ticket 0 and match ticket 0.
    if (ticket < 0)
        return 0.0;
    // With "amount" or "balance" missing, its index is -1 and doubleAt adds 0.0 for it, so the
    // other column still counts.
    for (int row = 0; row < rowCount(); ++row) {
        if (intAt(row, ticket) == ticketId)
            return doubleAt(row, amount) + doubleAt(row, balance);
    }
    return 0.0;
}
