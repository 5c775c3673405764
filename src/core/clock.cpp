/*
 * Supplies a replaceable source of time and a timer that runs on that source's schedule or on a
 * QTimer. start() offers the timer to its clock through arm(), and a refusal, the default, leads
 * to the QTimer; both ways end in timeout().
 */
#include "core/clock.h"

#include <QTimer>

#include <atomic>

namespace cxdata {
namespace {

class SystemClock final : public Clock
{
public:
    qint64 currentMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

SystemClock &theSystemClock()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static SystemClock clock;
    return clock;
}

std::atomic<Clock *> installedClock{nullptr};

} // namespace

Clock::~Clock() = default;

QDateTime Clock::currentDateTimeUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC);
}

Clock *Clock::instance()
{
    Clock *clock = installedClock.load();
    return clock ? clock : &theSystemClock();
}

void Clock::setInstance(Clock *clock)
{
    installedClock.store(clock);
}

Clock *Clock::systemClock()
{
    return &theSystemClock();
}

bool Clock::arm(ClockTimer *, int, bool, quint64)
{
    return false;
}

void Clock::disarm(ClockTimer *)
{
}

void Clock::fire(ClockTimer *timer, quint64 generation)
{
    timer->fired(generation);
}

ClockTimer::ClockTimer(QObject *parent, Clock *clock)
    : QObject(parent)
    , m_clock(clock ? clock : Clock::instance())
{
}

ClockTimer::~ClockTimer()
{
    // A clock that still holds this timer must forget it before the pointer dangles.
    if (m_onClock)
        m_clock->disarm(this);
}

void ClockTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
}

void ClockTimer::start(int intervalMs)
{
    stop();
    m_interval = qMax(0, intervalMs);
    m_active = true;
    ++m_generation;
    if (m_clock->arm(this, m_interval, m_singleShot, m_generation)) {
        m_onClock = true;
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::CoarseTimer);
        connect(m_timer, &QTimer::timeout, this, &ClockTimer::onQtTimeout);
    }
    m_timer->setSingleShot(m_singleShot);
    m_timer->start(m_interval);
}

void ClockTimer::stop()
{
    // Makes firings already scheduled stale. A first start() arms with generation 2 (its own
    // stop() made it 1); a stop() then makes it 3, and fired(2) is ignored.
    ++m_generation;
    if (m_onClock) {
        m_clock->disarm(this);
        m_onClock = false;
    }
    if (m_timer)
        m_timer->stop();
    m_active = false;
}

void ClockTimer::fired(quint64 generation)
{
    if (generation != m_generation || !m_active)
        return;
    if (m_singleShot) {
        // The clock has dropped a single-shot timer from its schedule before firing it.
        m_active = false;
        m_onClock = false;
    }
    // Comes last, with the state settled, because a slot may restart the timer or destroy it.
    emit timeout();
}

void ClockTimer::onQtTimeout()
{
    if (m_singleShot)
        m_active = false;
    emit timeout();
}

void ClockTimer::singleShot(int ms, QObject *context, std::function<void()> callback, Clock *clock)
{
    // A child of the context: destroying the context destroys the pending call with it.
    auto *timer = new ClockTimer(context, clock);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, context, [timer, callback = std::move(callback)] {
        // Requested before the callback, which may destroy the context and the timer with it.
        // Deletion is deferred because the timer is still emitting timeout().
        timer->deleteLater();
        callback();
    });
    timer->start(ms);
}

} // namespace cxdata
