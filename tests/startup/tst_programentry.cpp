// Runs the program's main routine in this process, once per command line, and looks at the
// windows it opens just after its event loop starts; then closes them, which ends the run the
// way a user would.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <signal.h>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "app/crash/crashreportsender.h"
#include "app/facade/appcore.h"
#include "startup/orvaneapplication.h"
#include "startup/orvanemain.h"
#include "support/testhome.h"

namespace {

struct Run
{
    int exitCode = -1;
    QStringList windows; // class name and title of each visible top-level window
    int brokerType = -2;
};

// brokerType -1: the routine of the build's own broker type (the program orvane); otherwise
// the routine the broker program calls with its type.
Run runProgram(const QStringList &arguments, int brokerType = -1)
{
    Run run;
    OrvaneApplication::setBrokerType(-1);
    AppCore::setEventLoopHook([&run] {
        QTimer::singleShot(0, [&run] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            for (QWidget *widget : widgets) {
                if (widget->isVisible())
                    run.windows.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':')
                                       + widget->windowTitle());
            }
            run.windows.sort();
            run.brokerType = OrvaneApplication::brokerType();
            QApplication::closeAllWindows();
        });
    });

    QList<QByteArray> storage{QByteArrayLiteral("orvane")};
    for (const QString &argument : arguments)
        storage.append(argument.toUtf8());
    QVector<char *> argv;
    for (QByteArray &argument : storage)
        argv.append(argument.data());
    argv.append(nullptr);
    int argc = storage.size();
    run.exitCode = brokerType < 0 ? orvaneMain(argc, argv.data()) : orvaneMain(argc, argv.data(), brokerType);
    AppCore::setEventLoopHook(nullptr);
    return run;
}

} // namespace

class tst_programentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commandLine_data();
    void commandLine();
    void crashReportModeRunsNothingElse();
    void crashHandlerEndsWithTheRun();
    void brokerProgramRunsTheBrokerSide();

private:
    std::unique_ptr<TestHome> m_home;
    QString m_configFolder;
};

void tst_programentry::initTestCase()
{
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
    m_configFolder = m_home->configPath() + QStringLiteral("/orvane");
    // The main routine installs the crash handler in this process: should the test crash, it
    // must not start a crash reporter that waits for a user.
    qputenv("ORVANE_NO_CRASH_RELAUNCH", "1");
}

void tst_programentry::init()
{
    QDir(m_configFolder).removeRecursively();
    OrvaneApplication::setSettingsPath(m_configFolder);
}

void tst_programentry::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("crashReport");
    const QString dump = QStringLiteral("/nonexistent/crash dump.dmp");
    QTest::newRow("dump path") << QStringList{"--minidump", dump} << true;
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("option alone") << QStringList{"--minidump"} << false;
    QTest::newRow("dump path split in two") << QStringList{"--minidump", "/tmp/crash", "dump.dmp"} << false;
    QTest::newRow("other letter case") << QStringList{"--MINIDUMP", dump} << false;
    QTest::newRow("option second") << QStringList{dump, "--minidump"} << false;
}

void tst_programentry::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, crashReport);
    const Run run = runProgram(arguments);
    QCOMPARE(run.exitCode, 0);
    if (crashReport) {
        QCOMPARE(run.windows, QStringList{"CrashReporterDialog:Crash Reporter"});
        QCOMPARE(run.brokerType, -1);
    } else {
        // The crypto build: the session is not connected yet, so its connect dialog opens
        // over the new main window, which has opened its first workspace.
        QCOMPARE(run.windows,
                 (QStringList{"OrvaneMainWindow:Wistle - Corvexa Orvane", "rp::RpLoginDialog:Reverse Proxy Login"}));
        QCOMPARE(run.brokerType, 4);
        // The normal shut-down wrote the settings.
        QSettings settings(m_configFolder + QStringLiteral("/config.ini"), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("save/saveInterval")).toInt(), 10);
    }
}

void tst_programentry::crashReportModeRunsNothingElse()
{
    {
        QSettings settings(OrvaneApplication::settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("crashReports/collectorUrl"), QStringLiteral("http://127.0.0.1:9/crash"));
    }
    CrashReportSender::setCrashCollectorUrl(QUrl());
    const Run run = runProgram({QStringLiteral("--minidump"), QStringLiteral("/nonexistent/x.dmp")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(CrashReportSender::crashCollectorUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/crash")));

    // No start-up wiring, no settings written back, no alerts file.
    QSettings settings(m_configFolder + QStringLiteral("/config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList{"crashReports/collectorUrl"});
    QVERIFY(!QFileInfo::exists(m_configFolder + QStringLiteral("/alarms.ini")));
    QVERIFY(!QFileInfo::exists(m_configFolder + QStringLiteral("/accounts.d")));
    CrashReportSender::setCrashCollectorUrl(QUrl());
}

void tst_programentry::crashHandlerEndsWithTheRun()
{
    struct sigaction before = {};
    sigaction(SIGSEGV, nullptr, &before);
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(runProgram(QStringList()).exitCode, 0);
        // The handler was installed for the run and removed (deleted) when it ended.
        struct sigaction after = {};
        sigaction(SIGSEGV, nullptr, &after);
        QVERIFY(after.sa_sigaction == before.sa_sigaction);
    }
}

void tst_programentry::brokerProgramRunsTheBrokerSide()
{
    // The broker side opens its main window without the crypto session's connect dialog.
    const Run run = runProgram(QStringList(), 0);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.brokerType, 0);
    QCOMPARE(run.windows.filter(QStringLiteral("OrvaneMainWindow:")).size(), 1);
    QVERIFY(run.windows.filter(QStringLiteral("RpLoginDialog")).isEmpty());
}

int main(int argc, char *argv[])
{
    // The normal road installs the crash handler in this process; should a test crash, the
    // handler starts this program again in crash-report mode, which has nothing to do here.
    if (argc >= 2 && qstrcmp(argv[1], "--minidump") == 0)
        return 0;
    tst_programentry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programentry.moc"
