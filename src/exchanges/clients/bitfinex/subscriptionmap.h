#pragma once

// The channel ids the server gave a feed's subscriptions. The worker fills it from the
// "subscribed" events on its thread and routes channel messages with it; the feed looks
// ids up and removes them on the GUI thread when it unsubscribes. Ids of earlier
// connections stay until the same id is confirmed again.

#include <QHash>
#include <QPair>
#include <QReadWriteLock>
#include <QString>

namespace bfnx {

class SubscriptionMap
{
public:
    struct Channel
    {
        QString channel; // "trades" or "ticker"
        QString symbol;
        QString pair;
    };

    void insert(int chanId, const QString &channel, const QString &symbol, const QString &pair);
    bool lookup(int chanId, Channel *found) const;
    bool chanIdOf(const QString &symbol, const QString &channel, int *chanId) const;
    void remove(const QString &symbol, const QString &channel);

private:
    using Key = QPair<QString, QString>; // symbol, channel

    mutable QReadWriteLock m_lock;
    QHash<int, Channel> m_byChannelId;
    QHash<Key, int> m_byKey;
};

} // namespace bfnx
