#pragma once

// Sends the GDAX REST requests of one client at no more than three in any one-second window,
// the exchange's public rate limit. When the window is full the queue sleeps until the oldest
// send leaves it (plus a margin) instead of polling; a request answered with HTTP 429 is sent
// again behind the ones already waiting. Requests are never sent inside the caller's own
// call. Time and timers come from the clock the queue was created with.

#include <QDateTime>
#include <QObject>
#include <QVector>

class QNetworkAccessManager;

namespace cxdata {
class Clock;
class ClockTimer;
} // namespace cxdata

namespace gdax {

class AVReply;

class RequestQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLimit = 3;
    static constexpr int kWindowSeconds = 1;
    // Added to the wait for a full window, so the next send is safely outside it.
    static constexpr int kMarginMs = 500;

    // Takes the manager as its own child.
    explicit RequestQueue(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~RequestQueue() override;

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }

    // Appends reply to the waiting requests; sending starts from the event loop.
    void enqueue(AVReply *reply);

    // Takes a waiting reply out unsent, so a request nobody wants any more does not use up
    // the rate limit; false when it is not waiting (sent already, or never queued here).
    bool remove(AVReply *reply);

    int pendingCount() const { return m_pending.size(); }
    // The waiting replies, next to be sent first.
    QVector<AVReply *> pendingReplies() const;

private slots:
    void onReplyDestroyed(QObject *reply);

private:
    friend class AVReply;

    // A reply whose answer was 429 waits again, at the end.
    void requeue(AVReply *reply);
    void processQueue();
    void startQueueTimer(qint64 ms);

    QNetworkAccessManager *m_manager = nullptr;
    cxdata::Clock *m_clock = nullptr;
    cxdata::ClockTimer *m_timer = nullptr;
    // A reply is known by its QObject address as well: destroyed() hands over an object
    // whose AVReply part is already gone, so it is matched by that address, never cast back.
    struct Pending
    {
        const QObject *key;
        AVReply *reply;
    };
    QVector<Pending> m_pending;
    QVector<QDateTime> m_sendTimes;
    int m_limit = kLimit;
    int m_window = kWindowSeconds;
};

} // namespace gdax
