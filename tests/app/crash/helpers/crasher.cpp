// Installs the crash handler, then crashes in the way its first argument names.
//   crashreporting_crasher <raise|null|overflow|abort> <program to relaunch> <dump folder>
// Exit code 2: bad arguments; 3: the handler did not install; 4: it did not crash.

#include "app/crash/crashexceptionhandler.h"

#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

volatile bool g_stopRecursion = false;

__attribute__((noinline)) int recurse(volatile char *previous)
{
    volatile char frame[4096];
    frame[0] = previous ? static_cast<char>(previous[0] + 1) : 0;
    if (g_stopRecursion)
        return frame[0];
    return recurse(frame) + frame[0];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;

    // No core file from the crashes this program is made for.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // Left open across exec on purpose: the relaunched program must not receive it.
    const int leaked = open("/dev/null", O_RDONLY);
    (void)leaked;

    CrashExceptionHandler handler(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!handler.isInstalled())
        return 3;

    const char *mode = argv[1];
    if (std::strcmp(mode, "raise") == 0) {
        std::raise(SIGSEGV);
    } else if (std::strcmp(mode, "null") == 0) {
        volatile int *volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(mode, "overflow") == 0) {
        return recurse(nullptr);
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else {
        return 2;
    }
    return 4;
}
