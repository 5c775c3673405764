/*
 * Builds a chain of models for one search: the session's table, the row filter over it, and a
 * column filter on top that callers get from model(). Filter settings go to the middle model, and
 * symbolAt walks back from a shown row to the table's chart symbol.
 */
#include "exchanges/clients/rp/rpsymbollookup.h"

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolfiltertablemodel.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

namespace rp {

RpSymbolLookup::AdapterProxyModel::AdapterProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

bool RpSymbolLookup::AdapterProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // A range test, so it depends on the order of the Column enum.
    return sourceColumn >= RpSymbolSubscriptionManager::SymbolColumn
           && sourceColumn <= RpSymbolSubscriptionManager::ExchangeColumn;
}

RpSymbolLookup::RpSymbolLookup(RpClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_manager(client ? client->subscriptionManager() : nullptr),
      m_filterModel(new RpSymbolFilterTableModel(this)),
      m_adapterModel(new AdapterProxyModel(this))
{
    // A null client leaves the chain without a source table; it then has no rows and symbolAt
    // returns an empty symbol.
    m_filterModel->setSourceModel(m_manager);
    m_adapterModel->setSourceModel(m_filterModel);
}

RpSymbolLookup::~RpSymbolLookup() = default;

bool RpSymbolLookup::isSubscribedOnly() const
{
    return m_filterModel->isSubscribedOnly();
}

void RpSymbolLookup::setSubscribedOnly(bool subscribedOnly)
{
    m_filterModel->setSubscribedOnly(subscribedOnly);
}

QAbstractItemModel *RpSymbolLookup::model() const
{
    return m_adapterModel;
}

fx::ChartSymbol RpSymbolLookup::symbolAt(int row) const
{
    // The row counts shown rows, not table rows. One step back is enough, since the filter model
    // passes the role on to the table.
    const QModelIndex filtered = m_adapterModel->mapToSource(m_adapterModel->index(row, 0));
    if (!filtered.isValid())
        return {};
    return filtered.data(RpSymbolSubscriptionManager::ChartSymbolRole).value<fx::ChartSymbol>();
}

void RpSymbolLookup::setFilterString(const QString &text)
{
    m_filterModel->setFilterString(text);
}

} // namespace rp
