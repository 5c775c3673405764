#include "drivenclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace {

// Releases the semaphore when the posted call is destroyed, whether it ran or was dropped
// because its timer died first: advance() never waits for a call that cannot come.
struct Completion
{
    explicit Completion(QSemaphore *semaphore) : semaphore(semaphore) {}
    ~Completion() { semaphore->release(); }
    QSemaphore *semaphore;
};

constexpr int kCrossThreadWaitMs = 10000;

} // namespace

DrivenClock::DrivenClock(const QDateTime &start)
    : m_now(start.isValid() ? start.toMSecsSinceEpoch()
                            : QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch())
    , m_previous(cxdata::Clock::instance())
{
    cxdata::Clock::setInstance(this);
}

DrivenClock::~DrivenClock()
{
    cxdata::Clock::setInstance(m_previous == cxdata::Clock::systemClock() ? nullptr : m_previous);
}

qint64 DrivenClock::currentMSecsSinceEpoch() const
{
    return m_now.load();
}

int DrivenClock::activeTimerCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.size();
}

qint64 DrivenClock::msecsToNextTimer() const
{
    QMutexLocker locker(&m_mutex);
    qint64 next = -1;
    for (const Entry &entry : m_entries) {
        if (next < 0 || entry.due < next)
            next = entry.due;
    }
    return next < 0 ? -1 : next - m_now.load();
}

bool DrivenClock::arm(cxdata::ClockTimer *timer, int intervalMs, bool singleShot, quint64 generation)
{
    QMutexLocker locker(&m_mutex);
    Entry entry;
    entry.timer = timer;
    entry.due = m_now.load() + intervalMs;
    // A repeating zero-interval timer would fire forever within one instant.
    entry.interval = singleShot ? intervalMs : qMax(1, intervalMs);
    entry.sequence = m_nextSequence++;
    entry.generation = generation;
    entry.singleShot = singleShot;
    m_entries.append(entry);
    return true;
}

void DrivenClock::disarm(cxdata::ClockTimer *timer)
{
    QMutexLocker locker(&m_mutex);
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).timer == timer)
            m_entries.removeAt(i);
    }
}

void DrivenClock::advance(qint64 ms)
{
    const qint64 target = m_now.load() + qMax<qint64>(0, ms);
    for (;;) {
        QMutexLocker locker(&m_mutex);
        int next = -1;
        for (int i = 0; i < m_entries.size(); ++i) {
            const Entry &entry = m_entries.at(i);
            if (entry.due > target)
                continue;
            if (next < 0 || entry.due < m_entries.at(next).due
                || (entry.due == m_entries.at(next).due && entry.sequence < m_entries.at(next).sequence))
                next = i;
        }
        if (next < 0)
            break;

        Entry &entry = m_entries[next];
        m_now.store(qMax(m_now.load(), entry.due));
        cxdata::ClockTimer *timer = entry.timer;
        const quint64 generation = entry.generation;
        if (entry.singleShot) {
            m_entries.removeAt(next);
        } else {
            entry.due += entry.interval;
            entry.sequence = m_nextSequence++;
        }

        if (timer->thread() == QThread::currentThread()) {
            locker.unlock();
            fire(timer, generation);
        } else {
            // Posted while the lock is held: the timer cannot be destroyed in between, as
            // its destructor has to take the lock to disarm. Once posted, Qt drops the call
            // if the timer dies before its thread gets to it.
            QSemaphore done;
            auto completion = std::make_shared<Completion>(&done);
            QMetaObject::invokeMethod(
                timer, [timer, generation, completion] { fire(timer, generation); }, Qt::QueuedConnection);
            completion.reset();
            locker.unlock();
            if (!done.tryAcquire(1, kCrossThreadWaitMs))
                qWarning("DrivenClock: a timer's thread did not run its timeout within %d ms", kCrossThreadWaitMs);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    m_now.store(qMax(m_now.load(), target));
}
