/*
 * Stacks three proxies over the session's table: pending checks, then the row filter, then the
 * choice of columns. A check made in the view travels down to the edit model and stops there. Only
 * applyChanges carries it to the table, sorted into symbols to subscribe and symbols to
 * unsubscribe.
 */
#include "exchanges/clients/rp/rpsymbolsubscription.h"

#include <QVector>

#include <algorithm>

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolfiltertablemodel.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionedittablemodel.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

namespace rp {

using Manager = RpSymbolSubscriptionManager;

RpSymbolSubscription::AdapterProxyModel::AdapterProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

bool RpSymbolSubscription::AdapterProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // The display text, column 3, lies between the wanted columns, so they are named one by one
    // instead of as a range.
    return sourceColumn == Manager::SymbolColumn || sourceColumn == Manager::DescriptionColumn
           || sourceColumn == Manager::ExchangeColumn || sourceColumn == Manager::SubscribedColumn;
}

RpSymbolSubscription::RpSymbolSubscription(RpClient *client, QObject *parent)
    : cxgui::ISymbolSubscription(parent),
      m_client(client),
      m_manager(client ? client->subscriptionManager() : nullptr),
      m_editModel(new RpSymbolSubscriptionEditTableModel(this)),
      m_filterModel(new RpSymbolFilterTableModel(this)),
      m_adapterModel(new AdapterProxyModel(this))
{
    // The edit model must sit below the filter: that way the subscribed-only filter sees the
    // pending checks, and the filter can change without losing them.
    m_editModel->setSourceModel(m_manager);
    m_filterModel->setSourceModel(m_editModel);
    m_adapterModel->setSourceModel(m_filterModel);
}

RpSymbolSubscription::~RpSymbolSubscription() = default;

QAbstractItemModel *RpSymbolSubscription::model() const
{
    return m_adapterModel;
}

bool RpSymbolSubscription::hasChanges() const
{
    // Stays true after applyChanges, because an entry leaves the edit model only when its box is
    // set back to the table's state.
    return !m_editModel->pendingChanges().isEmpty();
}

void RpSymbolSubscription::applyChanges()
{
    if (hasChanges() && m_manager) {
        QVector<fx::ChartSymbol> toSubscribe;
        QVector<fx::ChartSymbol> toUnsubscribe;
        // Taken once into a local, since every call returns a hash of its own and both iterators
        // must come from the same one.
        const QHash<fx::ChartSymbol, int> pending = m_editModel->pendingChanges();
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            (it.value() == Qt::Checked ? toSubscribe : toUnsubscribe).append(it.key());
        // The hash has no order of its own; the table's order makes the announcements repeatable.
        const auto tableOrder = [](const fx::ChartSymbol &a, const fx::ChartSymbol &b) {
            return a.symbol != b.symbol ? a.symbol < b.symbol : a.dataFeed < b.dataFeed;
        };
        std::sort(toSubscribe.begin(), toSubscribe.end(), tableOrder);
        std::sort(toUnsubscribe.begin(), toUnsubscribe.end(), tableOrder);
        // A symbol has one pending state and so stands in one list only. Symbols whose state
        // already agrees with the table cause no subscription announcement.
        m_manager->subscribe(toSubscribe);
        m_manager->unsubscribe(toUnsubscribe);
    }
    emit finished();
}

void RpSymbolSubscription::setFilterString(const QString &text)
{
    m_filterModel->setFilterString(text);
}

} // namespace rp
