#pragma once

// The channels (or topics) a feed has subscribed, shared by the feed, which writes it on the
// GUI thread, and its parser worker, which routes every incoming message through it on the
// worker thread. Guarded by a read-write lock: the worker looks up once per message, the
// feed writes only when a subscription changes.

#include <QHash>
#include <QPair>
#include <QReadWriteLock>
#include <QString>

namespace cxfeed {

class ChannelMap
{
public:
    // Routes `channel` to (symbol, kind) and remembers it as the channel of that
    // subscription; earlier values are replaced.
    void insert(const QString &channel, const QString &symbol, int kind);
    // False when the channel is not subscribed.
    bool lookup(const QString &channel, QString *symbol, int *kind) const;
    // Forgets the channel of the subscription (kind, symbol), if any.
    void remove(int kind, const QString &symbol);

private:
    mutable QReadWriteLock m_lock;
    QHash<QString, QPair<QString, int>> m_byChannel;
    QHash<QPair<int, QString>, QString> m_byKey;
};

} // namespace cxfeed
