#pragma once

// The broker library gives and takes every date as an OLE automation date (days since
// 1899-12-30 as a double); the program works in QDateTime and epoch milliseconds. These four
// conversions are the only bridge between the two, and all of them go through the library's
// own date conversion so that a date read from the broker and written back is unchanged.
//
// 949998 (1 January 4501) is the library's "no date": an invalid date-time becomes it, and any
// OLE value from it upwards reads back as no date (0 ms, an invalid QDateTime). OLE values carry
// no zone; each caller decides whether the wall clock they hold is UTC or New York time.

#include <QDateTime>
#include <QtGlobal>

namespace corvexa {
namespace forexconnect {

constexpr double kNoOleDate = 949998.0;

// Milliseconds since 1970-01-01 00:00 of the OLE wall time read as UTC; 0 for no date or a
// value the library cannot convert. Used for snapshot bar times and live offer times.
qint64 oleTimeToMSecs(double oleTime);

// The calendar date and time of the OLE value (to the millisecond) in the given time spec;
// invalid for no date or a value the library cannot convert. Used by the table rows and the
// session's server time.
QDateTime oleTimeToDateTime(double oleTime, Qt::TimeSpec spec = Qt::UTC);

// The OLE date of the date-time's calendar date and time as they stand in its own time spec
// (a local-time date-time converts by its wall clock; convert to UTC first for a UTC date);
// kNoOleDate for an invalid date-time. Used for request ranges and report dates.
double dateTimeToOleTime(const QDateTime &dateTime);

// UTC milliseconds of an OLE value that holds New York wall-clock time (the history store's
// dates). No date stays no date: the result is 0, not 0 read as New York time.
qint64 newYorkOleTimeToUtcMSecs(double oleTime);

} // namespace forexconnect
} // namespace corvexa
