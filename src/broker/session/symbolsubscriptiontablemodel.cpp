/*
 * Overlays the user's unsent ticks on the broker's subscription status without touching the source
 * model. setData() keeps a tick by offer id only while it differs from the broker's state, and
 * data() shows the pending tick first, then that state.
 */
#include "broker/session/symbolsubscriptiontablemodel.h"

SymbolSubscriptionTableModel::SymbolSubscriptionTableModel(QObject *parent) : QIdentityProxyModel(parent) {}

QByteArray SymbolSubscriptionTableModel::offerIdOf(const QModelIndex &index) const
{
    return index.sibling(index.row(), OfferIdColumn).data(Qt::DisplayRole).toByteArray();
}

int SymbolSubscriptionTableModel::brokerState(const QModelIndex &index) const
{
    // Calls the base class directly, as this class's own data() returns nothing for the display
    // role in this column. Any status other than "T" counts as unchecked.
    const QByteArray status = QIdentityProxyModel::data(index, Qt::DisplayRole).toByteArray();
    return status == "T" ? Qt::Checked : Qt::Unchecked;
}

QVariant SymbolSubscriptionTableModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == SubscriptionStatusColumn) {
        // The column shows only its check box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
        if (role == Qt::CheckStateRole) {
            const auto pending = m_pending.constFind(offerIdOf(index));
            return pending != m_pending.cend() ? pending.value() : brokerState(index);
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == InstrumentTypeColumn)
        return int(Qt::AlignRight);
    return QIdentityProxyModel::data(index, role);
}

bool SymbolSubscriptionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() != SubscriptionStatusColumn || role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    bool isNumber = false;
    const int wanted = value.toInt(&isNumber);
    if (!isNumber)
        return false;
    const QByteArray offerId = offerIdOf(index);
    // Going back to the broker's state cancels the change: on an offer with status "D", ticking
    // stores Checked, and unticking removes the entry instead of storing Unchecked, so there is
    // nothing to send for it.
    if (wanted != brokerState(index))
        m_pending.insert(offerId, wanted);
    else
        m_pending.remove(offerId);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SymbolSubscriptionTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
    // Without this flag views would not let the user toggle the box.
    if (index.column() == SubscriptionStatusColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
