/*
 * Passes a source table through unchanged and adds roles that read any known column of a row from
 * any index in it. The instrument search and the pip digits build on this, so callers need not
 * work out sibling indexes.
 */
#include "marketdata/offercolumnsproxymodel.h"

OfferColumnsProxyModel::OfferColumnsProxyModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

int OfferColumnsProxyModel::pipDigitsOf(int digits, int instrumentType)
{
    // With type 1, 5 digits give 4 and 3 give 2; 5 digits of another type stay 5.
    return instrumentType == 1 && (digits == 3 || digits == 5) ? digits - 1 : digits;
}

QPersistentModelIndex OfferColumnsProxyModel::findRowByText(const QAbstractItemModel *model, int column,
                                                           const QString &text)
{
    if (!model || model->columnCount() <= column)
        return QPersistentModelIndex();
    // Re-read the row count every turn: a model may answer rows it adds on the way.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, column);
        // The match is exact, including letter case, and the first matching row wins.
        if (cell.data(Qt::DisplayRole).toString() == text)
            return QPersistentModelIndex(cell);
    }
    return QPersistentModelIndex();
}

QVariant OfferColumnsProxyModel::data(const QModelIndex &index, int role) const
{
    // ColumnRole + n asks for column n; a role outside that range goes to the source as it is.
    const int column = role - ColumnRole;
    if (column >= 0 && column < ColumnCount) {
        if (!index.isValid() || column >= columnCount(index.parent()))
            return QVariant();
        // The parameter hides the index() method, hence the explicit this.
        return QIdentityProxyModel::data(this->index(index.row(), column, index.parent()), Qt::DisplayRole);
    }
    return QIdentityProxyModel::data(index, role);
}

bool OfferColumnsProxyModel::hasInstrument(const QString &instrument) const
{
    return findRowByInstrument(instrument).isValid();
}

int OfferColumnsProxyModel::pipDigits(const QModelIndex &index) const
{
    if (!index.isValid())
        return 0;
    return pipDigitsOf(data(index, ColumnRole + Digits).toInt(), data(index, ColumnRole + InstrumentType).toInt());
}

QPersistentModelIndex OfferColumnsProxyModel::findRowByInstrument(const QString &instrument) const
{
    return findRowByText(this, Instrument, instrument);
}
