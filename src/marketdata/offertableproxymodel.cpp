/*
 * Serves a row's fields through item roles: data() turns a role into a column and reads that
 * cell's display text, and pipDigits() builds on it. The instrument look-ups scan the rows afresh
 * on each call, so nothing is cached.
 */
#include "marketdata/offertableproxymodel.h"

OfferTableProxyModel::OfferTableProxyModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

QVariant OfferTableProxyModel::data(const QModelIndex &index, int role) const
{
    // ColumnRole + Bid gives column 3; the standard Qt roles lie below ColumnRole, give a negative
    // number and fall through unchanged.
    const int column = role - ColumnRole;
    if (column >= 0 && column < ColumnCount) {
        if (!index.isValid() || column >= columnCount(index.parent()))
            return QVariant();
        return QIdentityProxyModel::data(this->index(index.row(), column, index.parent()), Qt::DisplayRole);
    }
    return QIdentityProxyModel::data(index, role);
}

bool OfferTableProxyModel::hasInstrument(const QString &instrument) const
{
    return findRowByInstrument(instrument).isValid();
}

int OfferTableProxyModel::pipDigits(const QModelIndex &index) const
{
    if (!index.isValid())
        return 0;
    const int digits = data(index, ColumnRole + Digits).toInt();
    const bool forex = data(index, ColumnRole + InstrumentType).toInt() == 1;
    // A Forex offer with 5 digits gives 4, one with 2 stays at 2.
    return forex && (digits == 3 || digits == 5) ? digits - 1 : digits;
}

QPersistentModelIndex OfferTableProxyModel::findRowByInstrument(const QString &instrument) const
{
    // Also covers a proxy without a source, which has no columns.
    if (columnCount() <= Instrument)
        return QPersistentModelIndex();
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex cell = index(row, Instrument);
        if (cell.data(Qt::DisplayRole).toString() == instrument)
            return QPersistentModelIndex(cell);
    }
    return QPersistentModelIndex();
}
