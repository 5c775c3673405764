/*
 * Runs one repeating timer whose tick, like triggerSave(), ends in timedOut(). The timer itself
 * holds the enabled state and the interval, and setters signal only real changes.
 */
#include "app/workspace/autosaver.h"

#include <QTimer>

#include <climits>

Autosaver::Autosaver(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kMillisecondsPerMinute);
    connect(m_timer, &QTimer::timeout, this, &Autosaver::timedOut);
}

Autosaver::~Autosaver() = default;

bool Autosaver::isEnabled() const
{
    return m_timer->isActive();
}

int Autosaver::interval() const
{
    return m_timer->interval() / kMillisecondsPerMinute;
}

void Autosaver::triggerSave()
{
    QTimer::singleShot(0, this, &Autosaver::timedOut);
}

void Autosaver::setEnabled(bool arg)
{
    if (m_timer->isActive() == arg)
        return;
    if (arg)
        m_timer->start();
    else
        m_timer->stop();
    emit enabledChanged(arg);
}

void Autosaver::setInterval(int min)
{
    // The timer counts in int milliseconds.
    if (min < 1 || min > INT_MAX / kMillisecondsPerMinute || min == interval())
        return;
    // Cannot overflow: the largest accepted value, 35791, gives 2147460000, just under INT_MAX.
    m_timer->setInterval(min * kMillisecondsPerMinute);
    emit intervalChanged(min);
}

void Autosaver::setLastSaved(QDateTime arg)
{
    if (m_lastSaved == arg)
        return;
    m_lastSaved = arg;
    emit lastSavedChanged(arg);
}

void Autosaver::timedOut()
{
    // Taken before save(), so the stamp does not count work that directly connected slots do as
    // later than it was asked for.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    emit save();
    setLastSaved(now);
}
