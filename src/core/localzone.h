#pragma once

// While TZ is unset, the C library examines the system's zone file again at every local time
// conversion (a file status call each time), and the broker's tables convert times thousands
// of times a second. Naming that same file in TZ gives the same zone and lets conversions skip
// the check; the one thing lost is noticing a change of the system's zone while the program
// runs.

namespace cxdata {

// Sets TZ to the system's zone file when TZ is not set at all and the file exists. A TZ the
// user set (an empty one included, which means UTC) is left alone. Call at start, before any
// thread converts times.
void pinLocalTimeZone();

} // namespace cxdata
