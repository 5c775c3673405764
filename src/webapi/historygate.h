#pragma once

// Every candles or ticks request of the web API passes this gate on its way to the feed. A
// history request can stay in hand for minutes (an exchange answers a few pages a second, and
// every request of every client waits in the same queue), so without a gate one client that
// asks a thousand ranges holds a descriptor per request and queues hours of pages ahead of
// everyone else. The gate bounds both, and orders what it lets through:
// - at most maxInHand requests are in hand at once (waiting here or at the feed); beyond it
//   the newcomer is answered 503 and its connection closed, unless it is smaller than the
//   largest request not yet answering, which then gives up its place instead;
// - at most maxAtFeed of them are at the feed at once; the others wait here, smallest first
//   (the one that came first among equals), and a request smaller than the largest one at
//   the feed that has not begun to answer takes that one's place: the larger one is taken
//   back from the feed and waits again, unseen by its client, which has received nothing;
// - a request that goes to the feed goes ahead of the larger ones there that have not begun
//   to answer: they are taken back and sent again behind it, since a feed serves its
//   requests in the order they came (GDAX's queue about two a second).
// The size of a request is the number of bars it asks for, so a client asking for a few bars
// is answered while another holds every place with large ones.

#include <QObject>
#include <QPointer>
#include <QVector>

#include "marketdata/pricehistoryrequest.h"

namespace cxapi {
namespace web {

class PriceHistoryResponder;

class HistoryGate : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaxInHand = 256;
    static constexpr int kDefaultMaxAtFeed = 16;

    explicit HistoryGate(QObject *parent = nullptr);
    ~HistoryGate() override;

    // Values below 1 are taken as 1.
    void setMaxInHand(int count);
    int maxInHand() const { return m_maxInHand; }
    void setMaxAtFeed(int count);
    int maxAtFeed() const { return m_maxAtFeed; }

    int inHandCount() const { return m_entries.size(); }
    int atFeedCount() const;
    int waitingCount() const { return inHandCount() - atFeedCount(); }

    // Takes the responder's request in hand: at the feed at once when a place is free (or a
    // larger request that has not begun to answer gives its place up), else waiting. False
    // when it was refused (its 503 is written) or the feed did not take it (its error reply
    // is written). The responder has its data source and date-time format already.
    bool admit(PriceHistoryResponder *responder, const cxdata::PriceHistoryRequest &request);

private:
    struct Entry
    {
        const QObject *key = nullptr; // the responder as a QObject, for its destroyed()
        QPointer<PriceHistoryResponder> responder;
        cxdata::PriceHistoryRequest request;
        quint64 arrival = 0;
        quint64 sent = 0; // when it went to the feed last, in the order of sends
        bool atFeed = false;
    };

    static int weight(const Entry &entry) { return entry.request.count; }
    // Index of the largest entry not yet answering and larger than `than`: among equals the
    // one that came last; -1 when none. With atFeedOnly, only entries at the feed.
    int largestUnstarted(int than, bool atFeedOnly) const;
    int smallestWaiting() const;
    int indexOf(const QObject *key) const;
    void release(const QObject *key);
    // Starts waiting requests while places at the feed are free, then lets smaller waiting
    // requests take the places of larger ones that have not begun to answer.
    void pump();
    void schedulePump();
    // Starts the entry at the feed; false when it is gone (the feed did not take it).
    bool start(const QObject *key);
    // Starts the entry, then sends the larger ones at the feed that have not begun to answer
    // to the feed again, behind it.
    void startAhead(const QObject *key);
    void refuse(PriceHistoryResponder *responder);

    QVector<Entry> m_entries;
    quint64 m_arrivals = 0;
    quint64 m_sends = 0;
    int m_maxInHand = kDefaultMaxInHand;
    int m_maxAtFeed = kDefaultMaxAtFeed;
    bool m_pumpScheduled = false;
};

} // namespace web
} // namespace cxapi
