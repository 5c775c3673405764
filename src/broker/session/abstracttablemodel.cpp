#include "broker/session/abstracttablemodel.h"

Qt::ItemFlags AbstractTableModel::flags(const QModelIndex &index) const
{
    // Every cell can be dragged; the root stays as the base answers it (views and the model
    // tester expect no flags there).
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QMimeData *AbstractTableModel::mimeData(const QModelIndexList &indexes) const
{
    return tableIndexesMimeData(indexes);
}

int AbstractTableModel::scriptRow(const QVariant &rowIndex)
{
    QPersistentModelIndex index;
    if (rowIndex.userType() == qMetaTypeId<QPersistentModelIndex>())
        index = rowIndex.value<QPersistentModelIndex>();
    else if (rowIndex.canConvert<QModelIndex>())
        index = QPersistentModelIndex(rowIndex.value<QModelIndex>());
    return index.isValid() ? index.row() : -1;
}
