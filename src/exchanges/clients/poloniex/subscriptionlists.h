#pragma once

// The pairs the Poloniex feed has subscribed for trades and for tickers, shared by the feed,
// which changes them on the GUI thread, and its worker, which asks them for every trade and
// ticker it parses. One lock per list; no operation holds both.

#include <QReadWriteLock>
#include <QSharedPointer>
#include <QStringList>

namespace polo {

class SubscriptionLists
{
public:
    // Appends the pair unless listed; false when it was listed already.
    bool addTradePair(const QString &pair);
    bool addTickerPair(const QString &pair);
    // Removes every occurrence; false when there was none.
    bool removeTradePair(const QString &pair);
    bool removeTickerPair(const QString &pair);

    bool hasTradePair(const QString &pair) const;
    bool hasTickerPair(const QString &pair) const;
    QStringList tradePairs() const;
    QStringList tickerPairs() const;

private:
    static bool add(QReadWriteLock &lock, QStringList &pairs, const QString &pair);
    static bool remove(QReadWriteLock &lock, QStringList &pairs, const QString &pair);

    mutable QReadWriteLock m_tradeLock;
    mutable QReadWriteLock m_tickerLock;
    QStringList m_tradePairs;
    QStringList m_tickerPairs;
};

using SubscriptionListsPtr = QSharedPointer<SubscriptionLists>;

} // namespace polo
