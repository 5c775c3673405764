/*
 * Decides row by row, from the source's displayed cells, which top-level orders a view keeps.
 */
#include "broker/session/ordertableproxymodel.h"

bool OrderTableFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using Column = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Order>::Column;
    const QAbstractItemModel *source = sourceModel();
    if (sourceParent.isValid() || !source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QString type = source->index(sourceRow, Column::type).data(Qt::DisplayRole).toString();
    // The match is on the whole text, so "SE" would pass this test.
    if (type == QLatin1String("S") || type == QLatin1String("L") || type == QLatin1String("ST"))
        return false;
    // For type 3 the working flag alone decides: a working order is shown even if the base class's
    // filter pattern would reject it.
    if (source->index(sourceRow, Column::contingencyType).data(Qt::DisplayRole).toInt() == 3)
        return source->index(sourceRow, Column::workingIndicator).data(Qt::DisplayRole).toBool();
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
