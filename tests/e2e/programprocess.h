#pragma once

// What the end-to-end tests need to run a program of ours (or a tool) as a separate process:
// a child that is ended by its pid whatever happens to the test, and the environment of a
// fresh home folder that the child reads instead of the real one.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

#include <csignal>
#include <memory>

#include <sys/prctl.h>

#include "support/testtime.h"

namespace e2e {

// A process the kernel ends when the test process ends, however it ends: a fatal time-out
// skips every destructor, and a display or program left running would keep the test's error
// output open, so CTest would wait for it without end.
class DiesWithTest : public QProcess
{
protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

struct Child
{
    std::unique_ptr<QProcess> process = std::make_unique<DiesWithTest>();

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    ~Child()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    bool isRunning() const { return process->state() == QProcess::Running; }

    // SIGTERM, as a session manager or a service supervisor ends a program; true when it
    // ended within ms (stretched in a slower build: see testsupport::scaledMs).
    bool terminate(int ms)
    {
        if (process->state() == QProcess::NotRunning || ::kill(pid_t(process->processId()), SIGTERM) != 0)
            return false;
        return process->waitForFinished(testsupport::scaledMs(ms));
    }
};

inline QProcessEnvironment freshHome(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {".config", ".local/share", ".cache", "runtime"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVANE_NO_CRASH_RELAUNCH"), QStringLiteral("1"));
    // Nothing may leave the machine, even through a proxy of the environment.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QLatin1String(proxy));
    return env;
}

// The program's settings file in a home folder made by freshHome.
inline QString configFolder(const QString &home)
{
    return home + QStringLiteral("/.config/Corvexa/Orvane Vexil");
}

inline QString configFile(const QString &home)
{
    return configFolder(home) + QStringLiteral("/config.ini");
}

// The broker build asks for a login at its first start. This remembers the demo connection's
// login with automatic login, so the program logs in as "demo" without asking.
inline bool rememberDemoLogin(const QString &home)
{
    if (!QDir().mkpath(configFolder(home)))
        return false;
    QSettings config(configFile(home), QSettings::IniFormat);
    config.beginGroup(QStringLiteral("dataFeed"));
    config.setValue(QStringLiteral("username"), QStringLiteral("demo"));
    config.setValue(QStringLiteral("connection"), QStringLiteral("Demo"));
    config.setValue(QStringLiteral("autologin"), true);
    config.endGroup();
    config.sync();
    return config.status() == QSettings::NoError;
}

} // namespace e2e
