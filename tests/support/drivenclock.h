#pragma once

// A clock that a test moves forward by hand. While it lives it is the process clock
// (cxdata::Clock::instance()), so create it before the objects under test and let them die
// first. Time stands still until advance() is called; advance() fires every timer that
// falls due on the way, in time order (timers due at the same instant in the order they
// were armed; a repeating timer counts as re-armed at each tick), each on its own thread:
// - a timer of the calling thread fires directly;
// - a timer of another thread fires through that thread's event loop, and advance() waits
//   until it has run, so a worker's batch is out before the next step.
// After each timer the queued signals waiting for objects of the calling thread are
// delivered, as the event loop would do between two ticks of a real clock. Network and
// other events are not processed here: wait for them with QTRY_* as usual.

#include <QDateTime>
#include <QList>
#include <QMutex>

#include <atomic>

#include "core/clock.h"

class DrivenClock : public cxdata::Clock
{
public:
    // 2018-01-15 10:00:00 UTC unless told otherwise.
    explicit DrivenClock(const QDateTime &start = QDateTime());
    ~DrivenClock() override;

    DrivenClock(const DrivenClock &) = delete;
    DrivenClock &operator=(const DrivenClock &) = delete;

    qint64 currentMSecsSinceEpoch() const override;

    void advance(qint64 ms);
    void advanceSeconds(qint64 seconds) { advance(seconds * 1000); }
    // Fires what is due now without moving the time (zero-delay timers).
    void runDue() { advance(0); }

    // Timers armed on this clock and not yet fired (single-shot) or stopped.
    int activeTimerCount() const;
    // Milliseconds until the next armed timer falls due; -1 when none is armed.
    qint64 msecsToNextTimer() const;

protected:
    bool arm(cxdata::ClockTimer *timer, int intervalMs, bool singleShot, quint64 generation) override;
    void disarm(cxdata::ClockTimer *timer) override;

private:
    struct Entry
    {
        cxdata::ClockTimer *timer = nullptr;
        qint64 due = 0;
        qint64 interval = 0;
        quint64 sequence = 0;   // arming order, breaks ties between equal due times
        quint64 generation = 0;
        bool singleShot = false;
    };

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    std::atomic<qint64> m_now;
    quint64 m_nextSequence = 0;
    cxdata::Clock *m_previous = nullptr;
};
