/*
 * Holds the waiting replies and the times of recent sends, both oldest first. A single-shot timer
 * drives the sending: adding a reply starts it without delay unless it is already running, and
 * processQueue() sends what the window allows and restarts it only when replies are left waiting.
 */
#include "exchanges/clients/gdax/requestqueue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <limits>

#include "exchanges/clients/gdax/avreply.h"
#include "core/clock.h"

namespace gdax {

RequestQueue::RequestQueue(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clock(cxdata::Clock::instance())
    , m_timer(new cxdata::ClockTimer(this, m_clock))
{
    // Moves the manager away from the parent it was created with, so it is destroyed with the
    // queue.
    if (m_manager)
        m_manager->setParent(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &cxdata::ClockTimer::timeout, this, &RequestQueue::processQueue);
}

RequestQueue::~RequestQueue()
{
    // Waiting replies outlive the queue (their owners hold them); they just stop listening.
    for (const Pending &pending : qAsConst(m_pending))
        disconnect(pending.reply, &QObject::destroyed, this, &RequestQueue::onReplyDestroyed);
}

QVector<AVReply *> RequestQueue::pendingReplies() const
{
    QVector<AVReply *> replies;
    replies.reserve(m_pending.size());
    for (const Pending &pending : m_pending)
        replies.append(pending.reply);
    return replies;
}

void RequestQueue::enqueue(AVReply *reply)
{
    if (!reply)
        return;
    reply->setQueue(this);
    connect(reply, &QObject::destroyed, this, &RequestQueue::onReplyDestroyed, Qt::UniqueConnection);
    m_pending.append(Pending{reply, reply});
    // A timer that is already running will serve this reply too, even if it is waiting for the
    // window to free up.
    if (!m_timer->isActive())
        startQueueTimer(0);
}

void RequestQueue::requeue(AVReply *reply)
{
    m_pending.append(Pending{reply, reply});
    if (!m_timer->isActive())
        startQueueTimer(0);
}

bool RequestQueue::remove(AVReply *reply)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [reply](const Pending &pending) { return pending.reply == reply; });
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    return true;
}

void RequestQueue::onReplyDestroyed(QObject *reply)
{
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [reply](const Pending &pending) { return pending.key == reply; }),
                    m_pending.end());
}

void RequestQueue::startQueueTimer(qint64 ms)
{
    // The timer takes an int, so a longer wait is capped at its maximum and a negative one becomes
    // 0.
    m_timer->start(int(qBound<qint64>(0, ms, std::numeric_limits<int>::max())));
}

void RequestQueue::processQueue()
{
    m_timer->stop();
    const QDateTime now = m_clock->currentDateTimeUtc();

    const QDateTime windowStart = now.addSecs(-m_window);
    // Strictly earlier: a send exactly one second old still counts against the limit.
    while (!m_sendTimes.isEmpty() && m_sendTimes.first() < windowStart)
        m_sendTimes.removeFirst();

    while (!m_pending.isEmpty() && m_sendTimes.size() < m_limit) {
        AVReply *reply = m_pending.takeFirst().reply;
        reply->setNetworkReply(m_manager->get(reply->request()));
        m_sendTimes.append(now);
    }

    if (!m_pending.isEmpty()) {
        // Replies are left only when the window is full, so first() exists. With sends at 0, 200
        // and 400 ms and now at 450, the oldest leaves at 1000: the wait is 550 + 500 = 1050 ms,
        // and at 1500 all three have left.
        const qint64 untilFree = qMax<qint64>(0, now.msecsTo(m_sendTimes.first().addSecs(m_window)));
        startQueueTimer(untilFree + kMarginMs);
    }
}

} // namespace gdax
