#pragma once

#include <QString>

#include <memory>

// Catches a crash of this process, has a dump of it written into the dump folder and
// starts the program again as "<program> --minidump <dump folder>/<id>.dmp", so that the
// user can send the report. Installed at start-up; the program entry owns it until the end.
//
// With the environment variable ORVANE_NO_CRASH_RELAUNCH set to a non-empty value other than
// "0" the dump is still written but nothing is started: a crash reporter waits for a user,
// and unattended runs (the tests, a leak checker aborting at exit) have none.
class CrashExceptionHandler
{
public:
    // Relaunches this executable; dumps go to crashDumpFolder().
    CrashExceptionHandler();
    // Relaunches executablePath instead, and writes dumps into dumpFolder unless it is empty.
    explicit CrashExceptionHandler(const QString &executablePath,
                                   const QString &dumpFolder = QString());
    virtual ~CrashExceptionHandler();

    // False when the dump folder cannot be used or another handler is installed already.
    bool isInstalled() const;
    QString executablePath() const;
    QString dumpFolder() const;
    // Where the dump of a crash will be written; decided when the handler is installed.
    QString dumpPath() const;
    // False when ORVANE_NO_CRASH_RELAUNCH turned the relaunch off (read at construction).
    bool relaunchesAfterCrash() const;

    // Runs in the crashed process right after the dump was attempted (async-signal-safe
    // calls only): starts the relaunch when the dump was written. Returns dumpWritten.
    static bool minidumpCallback(const char *dumpFolder, const char *dumpId, void *context,
                                 bool dumpWritten);

private:
    Q_DISABLE_COPY(CrashExceptionHandler)

    struct Private;
    std::unique_ptr<Private> d;
};
