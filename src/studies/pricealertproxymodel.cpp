#include "studies/pricealertproxymodel.h"

PriceAlertProxyModel::PriceAlertProxyModel(QObject *parent) : QIdentityProxyModel(parent)
{
}

int PriceAlertProxyModel::columnCount(const QModelIndex &) const
{
    return DeleteColumn + 1;
}

QModelIndex PriceAlertProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column == DeleteColumn && !parent.isValid()) {
        if (row < 0 || row >= rowCount(parent))
            return QModelIndex();
        return createIndex(row, column);
    }
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex PriceAlertProxyModel::sibling(int row, int column, const QModelIndex &idx) const
{
    return index(row, column, idx.parent());
}

// The added column has no cell in the source; the row's first cell stands for it, so a
// click on "Delete" still names the alert of its row.
QModelIndex PriceAlertProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // Asking the index for its parent would come back here; the table has top-level rows only.
    if (proxyIndex.isValid() && proxyIndex.column() == DeleteColumn && proxyIndex.model() == this) {
        if (!sourceModel())
            return QModelIndex();
        return sourceModel()->index(proxyIndex.row(), 0);
    }
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant PriceAlertProxyModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == DeleteColumn) {
        if (role == Qt::DisplayRole)
            return tr("Delete");
        // The row's colours and identity still apply; its check box and values do not.
        if (role == Qt::CheckStateRole || role == Qt::EditRole)
            return QVariant();
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant PriceAlertProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == DeleteColumn && role == Qt::DisplayRole)
        return tr("Delete");
    if (section == DeleteColumn && orientation == Qt::Horizontal)
        return QVariant();
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags PriceAlertProxyModel::flags(const QModelIndex &index) const
{
    if (index.column() == DeleteColumn)
        return Qt::ItemIsEnabled;
    return QIdentityProxyModel::flags(index);
}
