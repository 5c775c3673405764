/*
 * Guards two lists of pair names with a read-write lock each, so the feed can change them while
 * the worker looks pairs up. The public methods only choose a list and its lock; add and remove do
 * the changing and report whether anything changed, which the feed uses to decide whether to send
 * a command.
 */
#include "exchanges/clients/poloniex/subscriptionlists.h"

namespace polo {

bool SubscriptionLists::add(QReadWriteLock &lock, QStringList &pairs, const QString &pair)
{
    QWriteLocker locker(&lock);
    // Check and append share one write lock, so two callers adding the same pair cannot both get
    // true.
    if (pairs.contains(pair))
        return false;
    pairs.append(pair);
    return true;
}

bool SubscriptionLists::remove(QReadWriteLock &lock, QStringList &pairs, const QString &pair)
{
    QWriteLocker locker(&lock);
    return pairs.removeAll(pair) > 0;
}

bool SubscriptionLists::addTradePair(const QString &pair)
{
    return add(m_tradeLock, m_tradePairs, pair);
}

bool SubscriptionLists::addTickerPair(const QString &pair)
{
    return add(m_tickerLock, m_tickerPairs, pair);
}

bool SubscriptionLists::removeTradePair(const QString &pair)
{
    return remove(m_tradeLock, m_tradePairs, pair);
}

bool SubscriptionLists::removeTickerPair(const QString &pair)
{
    return remove(m_tickerLock, m_tickerPairs, pair);
}

bool SubscriptionLists::hasTradePair(const QString &pair) const
{
    QReadLocker locker(&m_tradeLock);
    return m_tradePairs.contains(pair);
}

bool SubscriptionLists::hasTickerPair(const QString &pair) const
{
    QReadLocker locker(&m_tickerLock);
    return m_tickerPairs.contains(pair);
}

QStringList SubscriptionLists::tradePairs() const
{
    QReadLocker locker(&m_tradeLock);
    // The copy is made before the locker is destroyed, so the caller may iterate it without a
    // lock.
    return m_tradePairs;
}

QStringList SubscriptionLists::tickerPairs() const
{
    QReadLocker locker(&m_tickerLock);
    return m_tickerPairs;
}

} // namespace polo
