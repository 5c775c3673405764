#pragma once

// How long a test waits for something outside its control (a program's window, a
// subscription, the end of a process). A slower build sets ORVANE_TEST_TIME_SCALE for its
// tests (the sanitizer build does: every allocation is checked, and a program's exit walks
// the whole heap for leaks), and the waits stretch by that factor. Only waits for a
// condition stretch; what a test expects to happen within a time stays as it is.

#include <QtGlobal>

namespace testsupport {

// The factor from ORVANE_TEST_TIME_SCALE: 1 unless it holds a whole number above 1.
inline int timeScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("ORVANE_TEST_TIME_SCALE", &ok);
    return ok && scale > 1 ? scale : 1;
}

// ms stretched by the factor; 0 (look once) stays 0.
inline int scaledMs(int ms)
{
    return ms * timeScale();
}

} // namespace testsupport
