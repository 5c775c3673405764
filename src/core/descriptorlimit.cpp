/*
 * Reads and raises the process's soft RLIMIT_NOFILE through getrlimit and setrlimit; without
 * Q_OS_UNIX the calls just return -1 or false.
 */
#include "core/descriptorlimit.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace cxdata {

qint64 openFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
#else
    return -1;
#endif
}

bool raiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    // rlim_max goes back as it was read, so setrlimit needs no privilege.
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
#else
    return false;
#endif
}

} // namespace cxdata
