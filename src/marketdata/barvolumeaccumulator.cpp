#include "marketdata/barvolumeaccumulator.h"

#include <limits>

namespace cxdata {
namespace marketdata {

namespace {

constexpr qint64 kMinuteMs = 60000;

// The start of the minute. The few times at the very bottom of the 64-bit range lie in a
// minute whose start does not fit; the smallest time stands in for that start.
qint64 minuteOf(qint64 time)
{
    constexpr qint64 lowestWholeMinute = std::numeric_limits<qint64>::min() / kMinuteMs * kMinuteMs;
    if (time < lowestWholeMinute)
        return std::numeric_limits<qint64>::min();
    qint64 minutes = time / kMinuteMs;
    if (time % kMinuteMs != 0 && time < 0)
        --minutes;
    return minutes * kMinuteMs;
}

} // namespace

void BarVolumeAccumulator::setInterval(const QString &code)
{
    m_intervalCode = code;
    m_isOneMinute = code == QLatin1String("m1");
}

void BarVolumeAccumulator::reset(qint64 time, double minuteVolume, double barVolume)
{
    m_lastMinute = minuteOf(time);
    m_lastMinuteVolume = minuteVolume;
    m_barVolume = barVolume;
}

double BarVolumeAccumulator::add(qint64 time, double minuteVolume)
{
    if (time < m_lastMinute)
        return m_barVolume;
    const qint64 minute = minuteOf(time);
    if (m_isOneMinute)
        m_barVolume = minuteVolume;
    else if (minute != m_lastMinute)
        m_barVolume += minuteVolume;
    else
        m_barVolume += minuteVolume - m_lastMinuteVolume;
    m_lastMinute = minute;
    m_lastMinuteVolume = minuteVolume;
    return m_barVolume;
}

} // namespace marketdata
} // namespace cxdata
