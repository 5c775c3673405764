#pragma once

// In-process crash handler for Linux.
//
// Installing an ExceptionHandler takes over the fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT). When one arrives, the handler writes a short report of the crash
// (signal, time, build id, backtrace of the crashing thread) to "<dump folder>/<id>.dmp",
// created with mode 0600 and never over an existing file, then calls the callback and
// finally lets the process die by the same signal with the default action.
//
// Everything the crash path needs (paths, the dump id, the alternate signal stack) is
// prepared when the handler is installed: after a crash only async-signal-safe calls are
// made, and nothing is allocated. The callback runs under the same restriction.
//
// One handler can be installed at a time; a second one stays uninstalled. The alternate
// signal stack, which lets a stack overflow still be reported, belongs to the installing
// thread; a thread of its own that overflows its stack dies without a report. Destroy the
// handler on the thread that installed it.

#include <signal.h>

#include <string>

namespace crashhandler {

// Called in the crashing thread after the dump was attempted: dump folder and dump id as
// given at installation (the file is "<dumpFolder>/<dumpId>.dmp"), the context pointer of
// the installation, and whether the dump file was written completely. Only async-signal-safe
// calls are allowed in it. Its result is handed back to nobody: the process always ends
// with the signal that caused the crash.
using DumpCallback = bool (*)(const char *dumpFolder, const char *dumpId, void *context,
                              bool dumpWritten);

class ExceptionHandler
{
public:
    // dumpFolder must exist (it is not created here) and must not be empty; buildId is
    // copied into every report.
    ExceptionHandler(const std::string &dumpFolder, DumpCallback callback, void *context,
                     const std::string &buildId = std::string());
    ~ExceptionHandler();

    ExceptionHandler(const ExceptionHandler &) = delete;
    ExceptionHandler &operator=(const ExceptionHandler &) = delete;

    bool isInstalled() const { return m_installed; }

    const std::string &dumpFolder() const { return m_dumpFolder; }
    // A random id chosen at installation; the dump of a crash gets exactly this name.
    const std::string &dumpId() const { return m_dumpId; }
    // "<dumpFolder>/<dumpId>.dmp"
    const std::string &dumpPath() const { return m_dumpPath; }

    // Whether sig is one of the signals the handler takes over.
    static bool isHandledSignal(int sig);

private:
    static void signalEntry(int sig, siginfo_t *info, void *ucontext);
    bool writeDump(int sig, const siginfo_t *info) const;
    void uninstall();

    std::string m_dumpFolder;
    std::string m_dumpId;
    std::string m_dumpPath;
    std::string m_buildId;
    DumpCallback m_callback = nullptr;
    void *m_context = nullptr;

    static constexpr int SignalCount = 5;
    struct sigaction m_previousActions[SignalCount] = {};

    // The alternate signal stack; the previous one of the installing thread comes back
    // when the handler is destroyed.
    char *m_altStack = nullptr;
    size_t m_altStackSize = 0;
    stack_t m_previousAltStack = {};
    long m_installingThread = 0;
    bool m_installed = false;
};

} // namespace crashhandler
