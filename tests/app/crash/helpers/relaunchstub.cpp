// Stands in for the relaunched program: records how it was started into the file named by
// ORVANE_RELAUNCH_RECORD and exits. Lines: "argc <n>", one "arg <text>" per argument,
// "blocked <number of crash signals blocked>", "fds <number of descriptors above 2>",
// "pid <its process id>" (so the test can make sure it has ended).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    int extraDescriptors = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(dir))
                ++extraDescriptors;
        }
        closedir(dir);
    }

    sigset_t blocked;
    sigemptyset(&blocked);
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    int blockedCount = 0;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        blockedCount += sigismember(&blocked, sig) == 1 ? 1 : 0;

    const char *record = std::getenv("ORVANE_RELAUNCH_RECORD");
    if (!record)
        return 1;
    const std::string partial = std::string(record) + ".part";
    FILE *out = std::fopen(partial.c_str(), "w");
    if (!out)
        return 1;
    std::fprintf(out, "argc %d\n", argc);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "arg %s\n", argv[i]);
    std::fprintf(out, "blocked %d\nfds %d\npid %d\n", blockedCount, extraDescriptors, int(getpid()));
    if (std::fclose(out) != 0)
        return 1;
    // Renamed into place, so that a reader never sees half a record.
    return std::rename(partial.c_str(), record) == 0 ? 0 : 1;
}
