/*
 * Holds the catalogue rows in a sorted vector and offers them as a flat table model. Lookups by
 * chart symbol use a binary search, so the sort and the search have to share one order, and
 * insertions must go to the place the search returns. Subscription changes arrive through
 * subscribe, unsubscribe or a reload by setRows, and are announced by symbolSubscriptionChanged
 * once the rows are up to date.
 */
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

#include <algorithm>

namespace rp {

namespace {

// The one definition of the order, used by the sort and by the search. ("ABC", "x") comes before
// ("ABC", "y"), and both come before ("ABD", "a"): the feed decides only between equal symbols.
bool symbolLessThan(const QString &symbolA, const QString &feedA, const QString &symbolB, const QString &feedB)
{
    return symbolA != symbolB ? symbolA < symbolB : feedA < feedB;
}

} // namespace

bool rowLessThan(const RpCatalogueRow &a, const RpCatalogueRow &b)
{
    return symbolLessThan(a.symbol, a.dataFeed, b.symbol, b.dataFeed);
}

RpSymbolSubscriptionManager::RpSymbolSubscriptionManager(QObject *parent) : QAbstractTableModel(parent) {}

RpSymbolSubscriptionManager::~RpSymbolSubscriptionManager() = default;

int RpSymbolSubscriptionManager::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int RpSymbolSubscriptionManager::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RpSymbolSubscriptionManager::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const RpCatalogueRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case SymbolColumn:
            return row.symbol;
        case DescriptionColumn:
            return row.description;
        case ExchangeColumn:
            return row.exchange;
        case DisplayTextColumn:
            return row.displayText;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        // Other columns return no check state at all, so that views draw no box in them.
        if (index.column() == SubscribedColumn)
            return row.subscribed ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        return tr("%1 - %2").arg(row.symbol, row.description);
    case ChartSymbolRole:
        return QVariant::fromValue(row.chartSymbol());
    case AliasesRole:
        return row.aliases;
    default:
        return {};
    }
}

QModelIndexList RpSymbolSubscriptionManager::match(const QModelIndex &start, int role, const QVariant &value,
                                                   int hits, Qt::MatchFlags flags) const
{
    if (value.userType() != qMetaTypeId<fx::ChartSymbol>())
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const fx::ChartSymbol wanted = value.value<fx::ChartSymbol>();
    for (int i = 0; i < m_rows.size(); ++i) {
        // Rows hold the feed as a string, so it is compared with the feed's name. There is at most
        // one result, always in the symbol column.
        if (m_rows.at(i).symbol == wanted.symbol && m_rows.at(i).dataFeed == wanted.dataFeed.name())
            return {index(i, SymbolColumn)};
    }
    return {};
}

int RpSymbolSubscriptionManager::lowerBound(const fx::ChartSymbol &symbol) const
{
    // With rows "AAA" and "CCC", "BBB" gives 1 and "DDD" gives 2, which is the row count. Callers
    // must therefore check the range before they read the row.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), symbol,
                                     [](const RpCatalogueRow &row, const fx::ChartSymbol &wanted) {
                                         return symbolLessThan(row.symbol, row.dataFeed, wanted.symbol,
                                                               wanted.dataFeed.name());
                                     });
    return int(it - m_rows.cbegin());
}

int RpSymbolSubscriptionManager::find(const fx::ChartSymbol &symbol) const
{
    const int at = lowerBound(symbol);
    if (at < m_rows.size() && m_rows.at(at).symbol == symbol.symbol && m_rows.at(at).dataFeed == symbol.dataFeed.name())
        return at;
    return -1;
}

void RpSymbolSubscriptionManager::setRows(QVector<RpCatalogueRow> rows)
{
    // Read before the rows are replaced, since the subscriptions are stored nowhere but in the
    // rows.
    const QVector<fx::ChartSymbol> previous = currentSubscriptions();

    beginResetModel();
    // The finds below rely on the order, so it is made to hold whatever the caller did.
    std::stable_sort(rows.begin(), rows.end(), rowLessThan);
    // Has to come before the loop, because find() searches m_rows.
    m_rows = std::move(rows);
    QVector<fx::ChartSymbol> kept;
    QVector<fx::ChartSymbol> lost;
    for (const fx::ChartSymbol &symbol : previous) {
        const int at = find(symbol);
        if (at >= 0) {
            // Set while the reset is still open, so that views read the final states when it ends.
            m_rows[at].subscribed = 1;
            kept.append(symbol);
        } else {
            // A lost symbol gets no row in the new table. This includes a bare row added by
            // subscribe() that the new rows do not list.
            lost.append(symbol);
        }
    }
    endResetModel();

    // Announced after the reset has ended, so that receivers find a complete table. The local
    // lists stay intact even if a receiver changes subscriptions meanwhile.
    for (const fx::ChartSymbol &symbol : qAsConst(kept))
        emit symbolSubscriptionChanged(symbol, true);
    for (const fx::ChartSymbol &symbol : qAsConst(lost))
        emit symbolSubscriptionChanged(symbol, false);
}

void RpSymbolSubscriptionManager::subscribe(const QVector<fx::ChartSymbol> &symbols)
{
    setSubscribed(symbols, true);
}

void RpSymbolSubscriptionManager::unsubscribe(const QVector<fx::ChartSymbol> &symbols)
{
    setSubscribed(symbols, false);
}

void RpSymbolSubscriptionManager::setSubscribed(const QVector<fx::ChartSymbol> &symbols, bool subscribed)
{
    for (const fx::ChartSymbol &symbol : symbols) {
        // One search serves both cases: the position is the symbol's row if it exists, and
        // otherwise the place where a new row keeps the order. Subscribing "BBB" between "AAA" and
        // "CCC" gives 1.
        const int at = lowerBound(symbol);
        const bool exists = at < m_rows.size() && m_rows.at(at).symbol == symbol.symbol
                            && m_rows.at(at).dataFeed == symbol.dataFeed.name();
        if (exists) {
            const bool changed = bool(m_rows.at(at).subscribed) != subscribed;
            m_rows[at].subscribed = subscribed ? 1 : 0;
            const QModelIndex cell = index(at, SubscribedColumn);
            // Sent even when the state was already right; the subscription signal below follows
            // only a real change, so subscribing twice announces once.
            emit dataChanged(cell, cell, {Qt::CheckStateRole});
            if (changed)
                emit symbolSubscriptionChanged(symbol, subscribed);
        } else if (subscribed) {
            // Description, exchange and aliases stay empty until setRows brings the catalogue's
            // row, to which the subscription is carried over. Unsubscribing an unknown symbol does
            // nothing.
            RpCatalogueRow row;
            row.symbol = symbol.symbol;
            row.dataFeed = symbol.dataFeed.name();
            row.subscribed = 1;
            // The range is the single new row, and a position equal to the row count appends. The
            // insertion must stay between the begin and end calls for proxies to keep their
            // mappings right.
            beginInsertRows(QModelIndex(), at, at);
            m_rows.insert(at, row);
            endInsertRows();
            emit symbolSubscriptionChanged(symbol, true);
        }
    }
}

QVector<fx::ChartSymbol> RpSymbolSubscriptionManager::currentSubscriptions() const
{
    QVector<fx::ChartSymbol> symbols;
    // The result follows the table's order, not the order of subscribing.
    for (const RpCatalogueRow &row : m_rows) {
        if (row.subscribed)
            symbols.append(row.chartSymbol());
    }
    return symbols;
}

} // namespace rp
