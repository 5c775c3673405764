#include "platform/forexconnect/o2gdateutils.h"

#include <QDate>

#include <cmath>

namespace {

constexpr qint64 kDayMs = 86400000;
// OLE day 0 is 1899-12-30.
const qint64 kOleEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
// 0100-01-01 and 9999-12-31 23:59:59.999, the range OLE dates are defined on.
constexpr double kMinOleDate = -657434.0;
constexpr double kMaxOleDate = 2958466.0;

} // namespace

bool CO2GDateUtils::OleTimeToWindowsTime(double oleTime, O2GSystemTime *systemTime)
{
    if (!systemTime || !std::isfinite(oleTime) || oleTime < kMinOleDate || oleTime >= kMaxOleDate)
        return false;
    // Before day 0 the whole days count backwards but the fraction still runs forwards from
    // midnight (-1.25 is 1899-12-29 06:00), so the day and the time of day are split apart.
    double wholeDays = std::trunc(oleTime);
    qint64 timeMs = std::llround(std::fabs(oleTime - wholeDays) * kDayMs);
    if (timeMs >= kDayMs) {
        // Rounding to the millisecond reached the next midnight.
        timeMs -= kDayMs;
        wholeDays += oleTime < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(kOleEpochJulianDay + static_cast<qint64>(wholeDays));
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return false;
    systemTime->year = static_cast<unsigned short>(date.year());
    systemTime->month = static_cast<unsigned short>(date.month());
    systemTime->day = static_cast<unsigned short>(date.day());
    systemTime->dayOfWeek = static_cast<unsigned short>(date.dayOfWeek() % 7);
    systemTime->hour = static_cast<unsigned short>(timeMs / 3600000);
    systemTime->minute = static_cast<unsigned short>(timeMs / 60000 % 60);
    systemTime->second = static_cast<unsigned short>(timeMs / 1000 % 60);
    systemTime->milliseconds = static_cast<unsigned short>(timeMs % 1000);
    return true;
}

bool CO2GDateUtils::WindowsTimeToOleTime(const O2GSystemTime *systemTime, double *oleTime)
{
    if (!systemTime || !oleTime)
        return false;
    const QDate date(systemTime->year, systemTime->month, systemTime->day);
    if (!date.isValid() || systemTime->year < 100 || systemTime->year > 9999 || systemTime->hour > 23 || systemTime->minute > 59
        || systemTime->second > 59 || systemTime->milliseconds > 999)
        return false;
    const qint64 days = date.toJulianDay() - kOleEpochJulianDay;
    const qint64 timeMs = ((systemTime->hour * 60 + systemTime->minute) * 60 + systemTime->second) * 1000
        + systemTime->milliseconds;
    const double fraction = static_cast<double>(timeMs) / kDayMs;
    // Negative days carry the time of day as a positive fraction (see above).
    *oleTime = days >= 0 ? days + fraction : days - fraction;
    return true;
}
