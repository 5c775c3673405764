#pragma once

// Date conversion of the broker library: its dates are OLE automation dates, a double counting
// days since 1899-12-30 00:00 whose fraction is the time of day. The broker date helpers of the
// session (oleTimeToMSecs, oleTimeToDateTime, dateTimeToOleTime) go through these two calls
// only, so the whole program agrees with the library on every date it gives or takes.

// A calendar-time record: the broken-down form the two calls convert to and from.
struct O2GSystemTime
{
    unsigned short year = 0;
    unsigned short month = 0;     // 1 to 12
    unsigned short dayOfWeek = 0; // 0 Sunday to 6 Saturday; written by OleTimeToWindowsTime, ignored on input
    unsigned short day = 0;       // 1 to 31
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    unsigned short milliseconds = 0;
};

class CO2GDateUtils
{
public:
    // Splits an OLE date into its record, to the millisecond. False for a value that is not a
    // number or lies outside the years 100 to 9999; the record is then left untouched.
    static bool OleTimeToWindowsTime(double oleTime, O2GSystemTime *systemTime);
    // The OLE date of a record. False for a record that names no real date and time (month 13,
    // 31 April, hour 24, ...); the result is then left untouched.
    static bool WindowsTimeToOleTime(const O2GSystemTime *systemTime, double *oleTime);
};
