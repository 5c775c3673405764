/*
 * The account list copies the ids out of the model's rows, while the lookup scans the same rows
 * through the display role and stops at the first exact, case-sensitive match.
 */
#include "broker/session/accounttableproxymodel.h"

QStringList AccountTableProxyModel::accounts() const
{
    QStringList ids;
    for (const corvexa::forexconnect::Account &account : records())
        ids << QString::fromUtf8(account.accountId);
    return ids;
}

QModelIndex AccountTableProxyModel::findRowByAccountId(const QString &accountId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex cell = index(row, Traits::accountId);
        if (cell.data(Qt::DisplayRole).toString() == accountId)
            return cell;
    }
    return QModelIndex();
}
