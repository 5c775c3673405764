/*
 * Keeps two tables under one read-write lock: channel id to subscription, for routing messages,
 * and (symbol, channel) to id, for unsubscribing. Inserting and removing hold the write lock
 * across both tables; the two lookups share the read lock and copy their result out before it is
 * released.
 */
#include "exchanges/clients/bitfinex/subscriptionmap.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace bfnx {

void SubscriptionMap::insert(int chanId, const QString &channel, const QString &symbol, const QString &pair)
{
    QWriteLocker locker(&m_lock);
    m_byChannelId.insert(chanId, Channel{channel, symbol, pair});
    // A subscription confirmed again under a new id, say 5 and then 9, now maps to 9; the entry
    // for 5 stays in the other table.
    m_byKey.insert(Key(symbol, channel), chanId);
}

bool SubscriptionMap::lookup(int chanId, Channel *found) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_byChannelId.constFind(chanId);
    if (it == m_byChannelId.constEnd())
        return false;
    *found = *it;
    return true;
}

bool SubscriptionMap::chanIdOf(const QString &symbol, const QString &channel, int *chanId) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_byKey.constFind(Key(symbol, channel));
    if (it == m_byKey.constEnd())
        return false;
    *chanId = *it;
    return true;
}

void SubscriptionMap::remove(const QString &symbol, const QString &channel)
{
    QWriteLocker locker(&m_lock);
    const auto it = m_byKey.find(Key(symbol, channel));
    if (it == m_byKey.end())
        return;
    // After a reconnect the server may have given the old id to another subscription.
    const auto byId = m_byChannelId.find(*it);
    // Without this comparison, removing a subscription whose old id was reassigned would cut off
    // the new owner's messages.
    if (byId != m_byChannelId.end() && byId->symbol == symbol && byId->channel == channel)
        m_byChannelId.erase(byId);
    m_byKey.erase(it);
}

} // namespace bfnx
