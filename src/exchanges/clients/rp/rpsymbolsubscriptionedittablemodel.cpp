/*
 * Lays a hash of requested check states, keyed by chart symbol, over the source table. Reading a
 * check box prefers the hash, and writing one changes only the hash; everything else passes
 * through to the source. Keys are symbols and not rows, so the entries stay right when the table
 * is sorted anew or reloaded.
 */
#include "exchanges/clients/rp/rpsymbolsubscriptionedittablemodel.h"

#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

namespace rp {

using Manager = RpSymbolSubscriptionManager;

RpSymbolSubscriptionEditTableModel::RpSymbolSubscriptionEditTableModel(QObject *parent) : QIdentityProxyModel(parent)
{
}

RpSymbolSubscriptionEditTableModel::~RpSymbolSubscriptionEditTableModel() = default;

QVariant RpSymbolSubscriptionEditTableModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == Manager::SubscribedColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
        if (role == Qt::CheckStateRole && !m_pendingChanges.isEmpty()) {
            // This asks data() again, but with another role, so it goes straight to the source and
            // cannot recurse further.
            const auto symbol = index.data(Manager::ChartSymbolRole).value<fx::ChartSymbol>();
            const auto pending = m_pendingChanges.constFind(symbol);
            if (pending != m_pendingChanges.constEnd())
                return *pending;
        }
    }
    return QIdentityProxyModel::data(index, role);
}

bool RpSymbolSubscriptionEditTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() != Manager::SubscribedColumn || role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);

    bool ok = false;
    const int requested = value.toInt(&ok);
    // A value that is no number is refused and leaves any pending state as it was.
    if (!ok)
        return false;
    const auto symbol = index.data(Manager::ChartSymbolRole).value<fx::ChartSymbol>();
    // The base class call goes around the override above and gives the table's own state. With 0
    // in the table, checking stores 2, and unchecking again requests 0 and removes the entry.
    const int current = QIdentityProxyModel::data(index, Qt::CheckStateRole).toInt();
    if (requested == current)
        m_pendingChanges.remove(symbol);
    else if (!symbol.isEmpty())
        m_pendingChanges.insert(symbol, requested);
    // Sent also when an entry was removed, as the shown state changes then too.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags RpSymbolSubscriptionEditTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QIdentityProxyModel::flags(index);
    if (index.column() == Manager::SubscribedColumn)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

} // namespace rp
