/*
 * Puts a filter in place of the identity proxy's own dataChanged relay: a source change that
 * touches the shown column goes out narrowed to that column, in proxy indexes.
 */
#include "chart/symbolcolumnmodel.h"

SymbolColumnModel::SymbolColumnModel(int column, QObject *parent) : QIdentityProxyModel(parent), m_column(column) {}

void SymbolColumnModel::setSourceModel(QAbstractItemModel *source)
{
    // Without this a replaced source would still reach forwardChange, which reads its indexes from
    // the new one.
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, &QAbstractItemModel::dataChanged, this, nullptr);
    QIdentityProxyModel::setSourceModel(source);
    if (!source)
        return;
    // The base passes every value change on; this one takes its place and keeps only the
    // shown column's.
    disconnect(source, &QAbstractItemModel::dataChanged, this, nullptr);
    connect(source, &QAbstractItemModel::dataChanged, this, &SymbolColumnModel::forwardChange);
}

void SymbolColumnModel::forwardChange(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QVector<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    // With column 3 shown, a change of columns 2 to 5 goes out as column 3 alone.
    if (m_column < topLeft.column() || m_column > bottomRight.column())
        return;
    QAbstractItemModel *source = sourceModel();
    emit dataChanged(mapFromSource(source->index(topLeft.row(), m_column)),
                     mapFromSource(source->index(bottomRight.row(), m_column)), roles);
}
