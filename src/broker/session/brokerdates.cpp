/*
 * Moves dates between OLE doubles and Qt values by way of an O2GSystemTime record, which the
 * library's converter fills or reads. The three readers all begin with toRecord, so a value from
 * kNoOleDate upwards stops there and each reader returns its own empty result. The writer goes the
 * other way, from the Qt date and time parts through a record to the double.
 */
#include "broker/session/brokerdates.h"

#include "marketdata/tradingschedule.h"
#include "platform/forexconnect/o2gdateutils.h"

namespace corvexa {
namespace forexconnect {

namespace {

bool toRecord(double oleTime, O2GSystemTime *record)
{
    // NaN fails the comparison too, and the library refuses it below.
    if (!(oleTime < kNoOleDate))
        return false;
    return CO2GDateUtils::OleTimeToWindowsTime(oleTime, record);
}

QDate recordDate(const O2GSystemTime &record)
{
    return QDate(record.year, record.month, record.day);
}

QTime recordTime(const O2GSystemTime &record)
{
    return QTime(record.hour, record.minute, record.second, record.milliseconds);
}

} // namespace

qint64 oleTimeToMSecs(double oleTime)
{
    O2GSystemTime record;
    if (!toRecord(oleTime, &record))
        return 0;
    // The record's wall clock is taken as UTC, so 25569.5 (noon on 1970-01-01) gives 43200000.
    // Midnight of that day gives 0, the same result as no date.
    return QDateTime(recordDate(record), recordTime(record), Qt::UTC).toMSecsSinceEpoch();
}

QDateTime oleTimeToDateTime(double oleTime, Qt::TimeSpec spec)
{
    O2GSystemTime record;
    if (!toRecord(oleTime, &record))
        return QDateTime();
    return QDateTime(recordDate(record), recordTime(record), spec);
}

double dateTimeToOleTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return kNoOleDate;
    O2GSystemTime record;
    const QDate date = dateTime.date();
    if (date.isValid()) {
        record.year = static_cast<unsigned short>(date.year());
        record.month = static_cast<unsigned short>(date.month());
        record.day = static_cast<unsigned short>(date.day());
    }
    const QTime time = dateTime.time();
    if (time.isValid()) {
        record.hour = static_cast<unsigned short>(time.hour());
        record.minute = static_cast<unsigned short>(time.minute());
        record.second = static_cast<unsigned short>(time.second());
        record.milliseconds = static_cast<unsigned short>(time.msec());
    }
    double oleTime = 0.0;
    CO2GDateUtils::WindowsTimeToOleTime(&record, &oleTime);
    return oleTime;
}

qint64 newYorkOleTimeToUtcMSecs(double oleTime)
{
    O2GSystemTime record;
    // Tested here although oleTimeToMSecs tests it again: its 0 for no date would otherwise pass
    // through the schedule as New York midnight and come out as 18000000, five hours after the
    // epoch.
    if (!toRecord(oleTime, &record))
        return 0;
    // The default schedule is the broker's: New York wall clock.
    return cxdata::marketdata::TradingSchedule().fromExchangeTime(oleTimeToMSecs(oleTime));
}

} // namespace forexconnect
} // namespace corvexa
