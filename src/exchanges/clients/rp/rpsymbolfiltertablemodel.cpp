/*
 * Typed text is turned into a mode and ready-made patterns once, in setFilterString, and
 * filterAcceptsRow then only reads them for each source row. Both setters end by invalidating the
 * filter, which makes the proxy test its rows again. A row has to pass the subscribed check first;
 * after that the first test that matches accepts it.
 */
#include "exchanges/clients/rp/rpsymbolfiltertablemodel.h"

#include <QStringList>

#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

namespace rp {

using Manager = RpSymbolSubscriptionManager;

// The bars stand inside the brackets, so the class removes "|" as well as "-", "/" and "_".
RpSymbolFilterTableModel::RpSymbolFilterTableModel(QObject *parent)
    : QSortFilterProxyModel(parent), m_separators(QStringLiteral("[-|/|_]"))
{
}

RpSymbolFilterTableModel::~RpSymbolFilterTableModel() = default;

void RpSymbolFilterTableModel::setFilterString(const QString &text)
{
    m_filterText = text;
    if (text.endsWith(QLatin1Char(':'))) {
        // "abc:" is stored as "ABC". The patterns keep their previous values here, which is
        // harmless because exchange mode returns before they are read.
        m_exchangeMode = true;
        m_exchange = text.left(text.size() - 1).toUpper();
    } else {
        m_exchangeMode = false;
        const QString prefix = QStringLiteral("^%1").arg(text.toUpper());
        m_prefixPattern = QRegularExpression(prefix);
        // The anchored form must cover the whole alias: "xbt" matches the alias "XBT" but not
        // "XBTUSD".
        m_wholeAliasPattern = QRegularExpression(QRegularExpression::anchoredPattern(prefix));
        m_wordPattern = QRegularExpression(QStringLiteral("\\b%1").arg(text),
                                           QRegularExpression::CaseInsensitiveOption);
    }
    invalidateFilter();
}

void RpSymbolFilterTableModel::setSubscribedOnly(bool subscribedOnly)
{
    m_subscribedOnly = subscribedOnly;
    invalidateFilter();
}

bool RpSymbolFilterTableModel::prefixMatches(const QString &text) const
{
    if (m_prefixPattern.match(text).hasMatch())
        return true;
    // With "ethb" typed, "ETH/BTC" fails the first test and passes here as "ETHBTC".
    QString joined = text;
    joined.remove(m_separators);
    return m_prefixPattern.match(joined).hasMatch();
}

bool RpSymbolFilterTableModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    const auto cell = [&](int column) { return source->index(sourceRow, column, sourceParent); };

    // The state comes through the source model, so over an edit model a box checked but not yet
    // applied counts as subscribed.
    if (m_subscribedOnly && cell(Manager::SubscribedColumn).data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
        return false;
    if (m_filterText.isEmpty())
        return true;
    if (m_exchangeMode)
        return cell(Manager::ExchangeColumn).data().toString().toUpper() == m_exchange;

    // An invalid pattern (the text is taken as typed) matches nothing at all.
    if (prefixMatches(cell(Manager::SymbolColumn).data().toString().toUpper()))
        return true;
    if (m_wordPattern.match(cell(Manager::DescriptionColumn).data().toString()).hasMatch())
        return true;

    const QStringList aliases = cell(Manager::SymbolColumn).data(Manager::AliasesRole).toStringList();
    for (const QString &alias : aliases) {
        if (m_wholeAliasPattern.match(alias).hasMatch())
            return true;
    }
    // Aliases are compared as written, not upper-cased: this part of the search keeps the
    // letter case of the catalogue.
    for (const QString &alias : aliases) {
        // Without separators a prefix is enough, so a longer alias refused by the whole match
        // above can still pass.
        QString joined = alias;
        joined.remove(m_separators);
        if (m_prefixPattern.match(joined).hasMatch())
            return true;
    }
    return false;
}

} // namespace rp
