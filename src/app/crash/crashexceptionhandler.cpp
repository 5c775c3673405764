#include "app/crash/crashexceptionhandler.h"

#include "app/crash/crashreporting.h"
#include "platform/crashhandler/exceptionhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <vector>

#include <signal.h>
#include <unistd.h>

struct CrashExceptionHandler::Private
{
    QString executablePath;
    QString dumpFolder;

    // The relaunch's command line, built when the handler is installed: after a crash
    // nothing may be allocated or formatted any more.
    QByteArray program;
    QByteArray option = QByteArrayLiteral("--minidump");
    QByteArray dumpPath;
    QByteArray dumpFolderBytes;
    QByteArray dumpId;
    std::vector<char *> argv;
    int maxDescriptor = 1024;
    std::atomic<bool> relaunchReady{false};

    // Last member: destroyed (uninstalled) first, while the command line still exists.
    std::unique_ptr<crashhandler::ExceptionHandler> handler;
};

namespace {

QString currentExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool relaunchTurnedOff()
{
    const QByteArray value = qgetenv("ORVANE_NO_CRASH_RELAUNCH");
    return !value.isEmpty() && value != "0";
}

// In the relaunch child: nothing of the crashed process is handed on but the standard
// streams, and the new program starts with no signal blocked.
void prepareRelaunchChild(int maxDescriptor)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd <= maxDescriptor; ++fd)
            close(fd);
    }
}

} // namespace

CrashExceptionHandler::CrashExceptionHandler()
    : CrashExceptionHandler(QString(), QString())
{
}

CrashExceptionHandler::CrashExceptionHandler(const QString &executablePath, const QString &dumpFolder)
    : d(new Private)
{
    d->executablePath = executablePath.isEmpty() ? currentExecutable() : executablePath;
    d->dumpFolder = QDir::cleanPath(QDir(dumpFolder.isEmpty() ? crashDumpFolder() : dumpFolder).absolutePath());
    if (!QDir().mkpath(d->dumpFolder)) {
        qWarning("Crash handler not installed: cannot create the dump folder %s",
                 qPrintable(QDir::toNativeSeparators(d->dumpFolder)));
        return;
    }

    d->handler = std::make_unique<crashhandler::ExceptionHandler>(
        QFile::encodeName(d->dumpFolder).toStdString(), &CrashExceptionHandler::minidumpCallback, this,
        crashReportBuildId().toStdString());
    if (!d->handler->isInstalled()) {
        qWarning("Crash handler not installed: another one is active");
        return;
    }

    d->program = QFile::encodeName(d->executablePath);
    d->dumpFolderBytes = QByteArray::fromStdString(d->handler->dumpFolder());
    d->dumpId = QByteArray::fromStdString(d->handler->dumpId());
    d->dumpPath = QByteArray::fromStdString(d->handler->dumpPath());
    // QByteArray::data() detaches here, so the pointers stay valid and unshared.
    d->argv = {d->program.data(), d->option.data(), d->dumpPath.data(), nullptr};
    const long openMax = sysconf(_SC_OPEN_MAX);
    if (openMax > 0)
        d->maxDescriptor = static_cast<int>(qMin<long>(openMax, 65536));
    d->relaunchReady.store(!d->program.isEmpty() && !relaunchTurnedOff());
}

CrashExceptionHandler::~CrashExceptionHandler()
{
    d->relaunchReady.store(false);
    d->handler.reset();
}

bool CrashExceptionHandler::isInstalled() const
{
    return d->handler && d->handler->isInstalled();
}

QString CrashExceptionHandler::executablePath() const
{
    return d->executablePath;
}

QString CrashExceptionHandler::dumpFolder() const
{
    return d->dumpFolder;
}

bool CrashExceptionHandler::relaunchesAfterCrash() const
{
    return d->relaunchReady.load();
}

QString CrashExceptionHandler::dumpPath() const
{
    return isInstalled() ? QFile::decodeName(d->dumpPath) : QString();
}

bool CrashExceptionHandler::minidumpCallback(const char *dumpFolder, const char *dumpId, void *context,
                                             bool dumpWritten)
{
    const auto *self = static_cast<const CrashExceptionHandler *>(context);
    // Without a dump there is nothing to report, and a file of that name that we did not
    // write must not be offered for upload.
    if (!dumpWritten || !self || !self->d->relaunchReady.load())
        return dumpWritten;
    const Private &d = *self->d;
    if (std::strcmp(dumpId, d.dumpId.constData()) != 0 || std::strcmp(dumpFolder, d.dumpFolderBytes.constData()) != 0)
        return dumpWritten;

    // _Fork rather than fork: it runs no atfork handlers and takes no allocator locks,
    // which the crash may have left held.
    const pid_t child = _Fork();
    if (child == 0) {
        prepareRelaunchChild(d.maxDescriptor);
        execv(d.argv[0], d.argv.data());
        _exit(127);
    }
    return dumpWritten;
}
