#include "platform/crashhandler/exceptionhandler.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crashhandler {
namespace {

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 128;
// Room for backtrace() and the callback's fork and exec, on top of what the kernel needs
// to deliver a signal on this machine.
constexpr size_t kAltStackReserve = 128 * 1024;

std::atomic<ExceptionHandler *> g_installed{nullptr};
// Kernel thread id of the thread that is handling a crash; 0 while none is.
std::atomic<long> g_handlingThread{0};

static_assert(std::atomic<ExceptionHandler *>::is_always_lock_free,
              "the crash path may only use lock-free atomics");
static_assert(std::atomic<long>::is_always_lock_free,
              "the crash path may only use lock-free atomics");

long currentThreadId()
{
    return syscall(SYS_gettid);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

void restoreDefaultActions()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    for (int sig : kHandledSignals)
        sigaction(sig, &action, nullptr);
}

// Writes straight to the file descriptor (no buffering, no allocation) and remembers
// whether every byte reached the file.
class ReportWriter
{
public:
    explicit ReportWriter(int fd) : m_fd(fd) {}

    void text(const char *s) { bytes(s, std::strlen(s)); }

    void bytes(const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_ok = false;
                return;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
    }

    void decimal(long long value, int minDigits = 1)
    {
        char digits[24];
        int pos = sizeof digits;
        const bool negative = value < 0;
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        do {
            digits[--pos] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
            --minDigits;
        } while (magnitude != 0 || minDigits > 0);
        if (negative)
            digits[--pos] = '-';
        bytes(digits + pos, sizeof digits - static_cast<size_t>(pos));
    }

    void hex(unsigned long long value, int minDigits)
    {
        char digits[20];
        int pos = sizeof digits;
        do {
            digits[--pos] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
            --minDigits;
        } while (value != 0 || minDigits > 0);
        digits[--pos] = 'x';
        digits[--pos] = '0';
        bytes(digits + pos, sizeof digits - static_cast<size_t>(pos));
    }

    bool ok() const { return m_ok; }

private:
    int m_fd;
    bool m_ok = true;
};

// UTC calendar date of a count of seconds since 1970, by plain arithmetic: gmtime() is
// not async-signal-safe.
void writeUtcTime(ReportWriter &out, long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    const long long days = seconds / 86400;
    const long long secondOfDay = seconds % 86400;
    // Days to civil date, counting eras of 400 years from 0000-03-01.
    const long long z = days + 719468;
    const long long era = z / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const long long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    out.decimal(year, 4);
    out.text("-");
    out.decimal(month, 2);
    out.text("-");
    out.decimal(day, 2);
    out.text("T");
    out.decimal(secondOfDay / 3600, 2);
    out.text(":");
    out.decimal(secondOfDay / 60 % 60, 2);
    out.text(":");
    out.decimal(secondOfDay % 60, 2);
    out.text("Z");
}

// 128 random bits in the usual 8-4-4-4-12 form. Unpredictable, so that nobody can place a
// file under the name the next dump will get.
std::string makeDumpId()
{
    unsigned char random[16] = {};
    size_t filled = 0;
    while (filled < sizeof random) {
        const ssize_t n = getrandom(random + filled, sizeof random - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    if (filled < sizeof random) {
        // No kernel randomness: still unique per process and moment.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix[2] = {static_cast<uint64_t>(now.tv_sec) * 1000000007ULL ^ static_cast<uint64_t>(now.tv_nsec),
                           static_cast<uint64_t>(getpid()) << 32 ^ reinterpret_cast<uintptr_t>(&now)};
        std::memcpy(random, mix, sizeof random);
    }
    std::string id;
    id.reserve(36);
    for (size_t i = 0; i < sizeof random; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += "0123456789abcdef"[random[i] >> 4];
        id += "0123456789abcdef"[random[i] & 0xf];
    }
    return id;
}

} // namespace

bool ExceptionHandler::isHandledSignal(int sig)
{
    for (int handled : kHandledSignals) {
        if (handled == sig)
            return true;
    }
    return false;
}

ExceptionHandler::ExceptionHandler(const std::string &dumpFolder, DumpCallback callback,
                                   void *context, const std::string &buildId)
    : m_dumpFolder(dumpFolder)
    , m_dumpId(makeDumpId())
    , m_buildId(buildId)
    , m_callback(callback)
    , m_context(context)
{
    static_assert(sizeof kHandledSignals / sizeof kHandledSignals[0] == SignalCount,
                  "one saved action per handled signal");

    while (m_dumpFolder.size() > 1 && m_dumpFolder.back() == '/')
        m_dumpFolder.pop_back();
    m_dumpPath = m_dumpFolder + (m_dumpFolder == "/" ? "" : "/") + m_dumpId + ".dmp";
    if (m_dumpFolder.empty())
        return;

    ExceptionHandler *none = nullptr;
    if (!g_installed.compare_exchange_strong(none, this))
        return;

    // backtrace() loads its unwinder on first use, which allocates: do it now rather than
    // in a crashed process.
    void *warmUp[2];
    backtrace(warmUp, 2);

    const long systemMinimum = sysconf(_SC_SIGSTKSZ);
    m_altStackSize = (systemMinimum > 0 ? static_cast<size_t>(systemMinimum) : 0) + kAltStackReserve;
    m_altStack = new char[m_altStackSize];
    stack_t stack{};
    stack.ss_sp = m_altStack;
    stack.ss_size = m_altStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &m_previousAltStack) != 0) {
        // Still worth installing: only a stack overflow goes unreported then.
        delete[] m_altStack;
        m_altStack = nullptr;
    }
    m_installingThread = currentThreadId();

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    // While one crash is handled, a second fatal signal in the same thread is not taken:
    // the kernel ends the process with it instead of recursing.
    for (int sig : kHandledSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_sigaction = &ExceptionHandler::signalEntry;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < SignalCount; ++i)
        sigaction(kHandledSignals[i], &action, &m_previousActions[i]);
    m_installed = true;
}

ExceptionHandler::~ExceptionHandler()
{
    uninstall();
}

void ExceptionHandler::uninstall()
{
    if (!m_installed)
        return;
    for (int i = 0; i < SignalCount; ++i)
        sigaction(kHandledSignals[i], &m_previousActions[i], nullptr);

    if (m_altStack) {
        // The alternate stack is per thread: only the installing thread can take it back.
        // Elsewhere it may still be that thread's stack, so it is left allocated.
        if (currentThreadId() == m_installingThread) {
            stack_t current{};
            sigaltstack(nullptr, &current);
            if (current.ss_sp == m_altStack) {
                stack_t previous = m_previousAltStack;
                previous.ss_flags &= ~SS_ONSTACK;
                sigaltstack(&previous, nullptr);
            }
            delete[] m_altStack;
        }
        m_altStack = nullptr;
    }
    m_installed = false;
    g_installed.store(nullptr);
}

void ExceptionHandler::signalEntry(int sig, siginfo_t *info, void *ucontext)
{
    (void)ucontext;
    const int savedErrno = errno;
    const long self = currentThreadId();
    long busy = 0;
    if (!g_handlingThread.compare_exchange_strong(busy, self)) {
        if (busy != self) {
            // Another thread crashed first; it writes the one dump and ends the process.
            for (;;)
                pause();
        }
        // A crash while handling a crash: no second report, just die.
        restoreDefaultActions();
        raise(sig);
        errno = savedErrno;
        return;
    }

    ExceptionHandler *handler = g_installed.load();
    if (handler) {
        const bool written = handler->writeDump(sig, info);
        if (handler->m_callback) {
            handler->m_callback(handler->m_dumpFolder.c_str(), handler->m_dumpId.c_str(),
                                handler->m_context, written);
        }
    }

    restoreDefaultActions();
    // A fault would come back by itself when the instruction runs again, but a signal that
    // was sent (kill, raise, abort) would not. Queueing it again covers both: it is blocked
    // here and delivered, now with the default action, as soon as this handler returns.
    raise(sig);
    errno = savedErrno;
}

bool ExceptionHandler::writeDump(int sig, const siginfo_t *info) const
{
    // O_EXCL and O_NOFOLLOW: never write through a link or over a file someone put there.
    const int fd = ::open(m_dumpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0)
        return false;

    ReportWriter out(fd);
    out.text("crash-report 1\nid ");
    out.text(m_dumpId.c_str());
    out.text("\nsignal ");
    out.decimal(sig);
    out.text(" ");
    out.text(signalName(sig));
    if (info) {
        out.text("\ncode ");
        out.decimal(info->si_code);
        if (info->si_code <= 0) {
            // Sent by a process (kill, raise, abort), not raised by a fault.
            out.text("\nsender ");
            out.decimal(info->si_pid);
        } else if (sig != SIGABRT) {
            out.text("\naddress ");
            out.hex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
        }
    }
    out.text("\npid ");
    out.decimal(getpid());
    out.text("\nthread ");
    out.decimal(currentThreadId());

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    out.text("\ntime ");
    out.decimal(now.tv_sec);
    out.text(" ");
    writeUtcTime(out, now.tv_sec);
    out.text("\nbuild ");
    out.text(m_buildId.c_str());
    out.text("\nbacktrace\n");

    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    // The last line tells a reader that the report is complete.
    out.text("end\n");

    bool ok = out.ok();
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    if (::close(fd) != 0 && errno != EINTR)
        ok = false;
    if (!ok)
        ::unlink(m_dumpPath.c_str());
    return ok;
}

} // namespace crashhandler
