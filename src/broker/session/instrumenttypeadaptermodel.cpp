/*
 * Narrows a source model to a chosen set of columns and shows numeric instrument types as names,
 * leaving the source data untouched.
 */
#include "broker/session/instrumenttypeadaptermodel.h"

InstrumentTypeAdapterModel::InstrumentTypeAdapterModel(const QSet<int> &sourceColumns, QObject *parent)
    : QSortFilterProxyModel(parent), m_sourceColumns(sourceColumns)
{
}

QString InstrumentTypeAdapterModel::instrumentTypeName(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Forex");
    case 2: return QStringLiteral("CFD Indices");
    case 3: return QStringLiteral("CFD Commodities");
    case 4: return QStringLiteral("CFD Treasuries");
    case 5: return QStringLiteral("CFD Bullion");
    case 7: return QStringLiteral("FX Index");
    // Codes without a name, 6 among them, give an empty string, which makes data() show the
    // original value.
    default: return QString();
    }
}

QVariant InstrumentTypeAdapterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole) {
        const QVariant value = QSortFilterProxyModel::data(index, role);
        bool isNumber = false;
        const int type = value.toInt(&isNumber);
        const QString name = isNumber ? instrumentTypeName(type) : QString();
        return name.isEmpty() ? value : QVariant(name);
    }
    // Hidden columns shift the proxy's numbering, so the source column is compared: with source
    // columns 0 and 4 kept, proxy column 1 is source column 4.
    if (role == Qt::TextAlignmentRole && mapToSource(index).column() == InstrumentTypeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QSortFilterProxyModel::data(index, role);
}

bool InstrumentTypeAdapterModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return m_sourceColumns.contains(sourceColumn);
}
