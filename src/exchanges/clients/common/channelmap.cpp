/*
 * Routes a channel name to its symbol and kind, and keeps the reverse table so that a subscription
 * can be removed without the caller knowing its channel name. Both tables change under one write
 * lock.
 */
#include "exchanges/clients/common/channelmap.h"

namespace cxfeed {

void ChannelMap::insert(const QString &channel, const QString &symbol, int kind)
{
    QWriteLocker locker(&m_lock);
    m_byChannel.insert(channel, qMakePair(symbol, kind));
    m_byKey.insert(qMakePair(kind, symbol), channel);
}

bool ChannelMap::lookup(const QString &channel, QString *symbol, int *kind) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_byChannel.constFind(channel);
    // On a miss the outputs stay untouched, so callers must check the result first.
    if (it == m_byChannel.constEnd())
        return false;
    *symbol = it->first;
    *kind = it->second;
    return true;
}

void ChannelMap::remove(int kind, const QString &symbol)
{
    QWriteLocker locker(&m_lock);
    const auto it = m_byKey.find(qMakePair(kind, symbol));
    if (it == m_byKey.end())
        return;
    m_byChannel.remove(*it);
    m_byKey.erase(it);
}

} // namespace cxfeed
