#pragma once

// Live prices carry the volume traded so far in their minute, not per trade. This turns that
// running per-minute figure into the volume of the bar being built: a new minute adds its
// volume, a later price of the same minute adds only the growth since the last one.

#include <QString>
#include <QtGlobal>

namespace cxdata {
namespace marketdata {

class BarVolumeAccumulator
{
public:
    // On "m1" the bar is the minute, so its volume is simply the latest minute volume.
    void setInterval(const QString &code);

    // Continue from a known state: after history was merged or a bar was appended. time is
    // the UTC milliseconds of the latest price, minuteVolume that minute's volume so far.
    void reset(qint64 time, double minuteVolume, double barVolume);

    // Takes the minute volume of a price at time (UTC ms) and returns the bar volume. A price
    // older than the latest minute taken changes nothing.
    double add(qint64 time, double minuteVolume);

    QString intervalCode() const { return m_intervalCode; }
    bool isOneMinute() const { return m_isOneMinute; }
    qint64 lastMinute() const { return m_lastMinute; }
    double lastMinuteVolume() const { return m_lastMinuteVolume; }
    double barVolume() const { return m_barVolume; }

private:
    QString m_intervalCode;
    bool m_isOneMinute = false;
    qint64 m_lastMinute = 0;
    double m_lastMinuteVolume = 0.0;
    double m_barVolume = 0.0;
};

} // namespace marketdata
} // namespace cxdata
