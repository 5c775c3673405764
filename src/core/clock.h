#pragma once

// The one place where time-dependent code reads the time and arms its timers. The program
// runs on the system clock; a test installs a clock it moves forward by hand, so watchdogs,
// back-off delays and batch timers run through minutes of their time in milliseconds of
// real time, and "now" is whatever the test says it is.

#include <QDateTime>
#include <QObject>

#include <functional>

class QTimer;

namespace cxdata {

class ClockTimer;

class Clock
{
public:
    virtual ~Clock();

    // Milliseconds since the epoch, UTC. Safe to call from any thread.
    virtual qint64 currentMSecsSinceEpoch() const = 0;
    QDateTime currentDateTimeUtc() const;

    // The clock of the process: the system clock unless a test installed another one.
    static Clock *instance();
    // Installs clock (not owned) for everything created afterwards; nullptr restores the
    // system clock. Objects keep the clock they were created with, so the installed clock
    // must outlive them.
    static void setInstance(Clock *clock);
    static Clock *systemClock();

protected:
    friend class ClockTimer;

    // A clock that schedules timers itself takes the started timer over and returns true;
    // the timer then fires only through fire(). The default leaves it to a Qt timer.
    // arm() and disarm() are called on the timer's thread.
    virtual bool arm(ClockTimer *timer, int intervalMs, bool singleShot, quint64 generation);
    virtual void disarm(ClockTimer *timer);

    // For clocks that schedule timers themselves: fires the timer on its own thread. A
    // generation other than the one passed to arm() (the timer was stopped or restarted
    // since) fires nothing.
    static void fire(ClockTimer *timer, quint64 generation);
};

// A timer on a clock: behaves as a coarse QTimer on the system clock, and follows the
// installed clock's schedule otherwise. Like a QTimer it belongs to the thread of its parent
// (or its creator), is started and stopped there and fires there.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit ClockTimer(QObject *parent = nullptr, Clock *clock = Clock::instance());
    ~ClockTimer() override;

    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }
    int interval() const { return m_interval; }
    bool isActive() const { return m_active; }
    Clock *clock() const { return m_clock; }

    // Runs callback once, after ms milliseconds, on context's thread; nothing happens when
    // context is destroyed before. Call it on context's thread.
    static void singleShot(int ms, QObject *context, std::function<void()> callback,
                           Clock *clock = Clock::instance());

public slots:
    // (Re)starts the timer with this interval.
    void start(int intervalMs);
    void stop();

signals:
    void timeout();

private:
    friend class Clock;
    void fired(quint64 generation);
    void onQtTimeout();

    Clock *m_clock;
    QTimer *m_timer = nullptr;
    quint64 m_generation = 0;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    bool m_onClock = false;
};

} // namespace cxdata
