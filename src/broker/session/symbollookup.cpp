/*
 * Chains two proxies over the session's sorted offers: the filter drops rows by typed text and
 * subscription state, and the adapter narrows what is left to the displayed columns. The setters
 * act on the filter, views read the adapter, and symbolAt() goes back from a shown row to the
 * filter.
 */
#include "broker/session/symbollookup.h"

#include "broker/session/offertablefilterproxymodel.h"
#include "broker/session/qforexconnect.h"

namespace corvexa {
namespace forexconnect {

namespace {
constexpr int kInstrumentColumn = 1;
}

SymbolLookup::AdapterProxyModel::AdapterProxyModel(QObject *parent)
    : InstrumentTypeAdapterModel({kInstrumentColumn, InstrumentTypeColumn}, parent)
{
}

SymbolLookup::SymbolLookup(QForexConnect *session, QObject *parent)
    : QObject(parent), m_filter(new OfferTableFilterProxyModel(this)), m_adapter(new AdapterProxyModel(this))
{
    m_filter->setSourceModel(session->sortedOfferModel());
    m_filter->setFilterKeyColumn(kInstrumentColumn);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_adapter->setSourceModel(m_filter);
}

SymbolLookup::~SymbolLookup() = default;

bool SymbolLookup::isSubscribedOnly() const
{
    return m_filter->isSubscribedOnly();
}

void SymbolLookup::setSubscribedOnly(bool subscribedOnly)
{
    m_filter->setSubscribedOnly(subscribedOnly);
}

QAbstractItemModel *SymbolLookup::model() const
{
    return m_adapter;
}

fx::ChartSymbol SymbolLookup::symbolAt(int row) const
{
    const QModelIndex shown = m_adapter->index(row, 0);
    // A row outside the shown list, such as -1, gives an empty symbol.
    if (!shown.isValid())
        return fx::ChartSymbol();
    // Only the row of the mapped index is used: the adapter numbers its columns differently, so
    // the instrument is read from the filter's own column 1.
    const QModelIndex filtered = m_adapter->mapToSource(shown);
    const QString instrument = m_filter->index(filtered.row(), kInstrumentColumn).data().toString();
    return fx::ChartSymbol(instrument, fx::DataFeed());
}

void SymbolLookup::setFilterString(const QString &text)
{
    m_filter->setFilterRegExp(text);
}

} // namespace forexconnect
} // namespace corvexa
