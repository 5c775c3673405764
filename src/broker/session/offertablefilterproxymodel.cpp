/*
 * Decides which offers a symbol search shows, by subscription status first and then by the filter
 * expression on the key column. The subscribed-only switch and the property setter both end in one
 * stored pattern, and a change of it has the rows filtered again.
 */
#include "broker/session/offertablefilterproxymodel.h"

namespace {
QRegExp subscribedPattern()
{
    return QRegExp(QStringLiteral("T"), Qt::CaseSensitive, QRegExp::RegExp);
}
} // namespace

// The | inside the brackets is a plain character, not an "or", and the - stands last so that it
// forms no range.
OfferTableFilterProxyModel::OfferTableFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_separators(QStringLiteral("[/|_|-]"), Qt::CaseSensitive, QRegExp::RegExp)
    , m_subscriptionStatus(QString(), Qt::CaseSensitive, QRegExp::RegExp)
{
}

void OfferTableFilterProxyModel::setFilterSubscriptionStatus(QRegExp arg)
{
    if (arg == m_subscriptionStatus)
        return;
    m_subscriptionStatus = arg;
    invalidateFilter();
}

void OfferTableFilterProxyModel::setSubscribedOnly(bool subscribedOnly)
{
    setFilterSubscriptionStatus(subscribedOnly ? subscribedPattern()
                                               : QRegExp(QString(), Qt::CaseSensitive, QRegExp::RegExp));
}

bool OfferTableFilterProxyModel::isSubscribedOnly() const
{
    // Compares with a freshly built pattern, so another expression that also lets "T" through does
    // not count as subscribed only.
    return m_subscriptionStatus == subscribedPattern();
}

bool OfferTableFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    if (m_subscriptionStatus.isValid()) {
        // A source without the status column answers an empty text, which the empty pattern
        // still accepts.
        const QString status = source->index(sourceRow, SubscriptionStatusColumn).data(Qt::DisplayRole).toString();
        if (m_subscriptionStatus.indexIn(status) < 0)
            return false;
    }
    const QModelIndex key = source->index(sourceRow, filterKeyColumn(), sourceParent);
    QString bare = key.data(Qt::DisplayRole).toString();
    bare.remove(m_separators);
    // The bare text of "EUR/USD" is "EURUSD", in which a filter typed with the slash finds
    // nothing; the base test on the shown text then accepts the row.
    if (filterRegExp().indexIn(bare) >= 0)
        return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
