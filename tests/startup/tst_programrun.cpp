// Starts the built program as its own process, headless and with a home folder of its own,
// and ends it the way a desktop session does (a termination request closes its windows).

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "e2e/programprocess.h"
#include "support/testpaths.h"

// Each test launches the executable named by ORVANE_PROGRAM, waits for a file that shows how far
// its start-up has come, asks it to end, and only then reads the exit result and the configuration
// files left behind. start() has to succeed before terminateAndWait() is called, since it creates
// the process object. Both helpers return a bool because a failing QVERIFY leaves just the
// function it stands in, so the test itself must do the checking. init() and cleanup() keep the
// tests apart with a new home each and no process left over.
class tst_programrun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAndExitsCleanly();
    void secondRunKeepsWhatTheFirstWrote();
    void crashReportModeStartsNothingElse();

private:
    bool start(const QStringList &arguments, const QString &readyFile);
    bool terminateAndWait();
    QString configFolder() const { return e2e::configFolder(m_home->path()); }

    // Declared before m_process and so destroyed after it: the folder outlives the process that
    // writes to it.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_process;
};

void tst_programrun::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
}

// QtTest calls this even when a QVERIFY has left the test early, so a program that never became
// ready or ignored the termination request does not run on into the next test.
void tst_programrun::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
    m_process.reset();
}

bool tst_programrun::start(const QStringList &arguments, const QString &readyFile)
{
    m_process.reset(new QProcess);
    // Headless, in the test's own home, and with no crash reporter waiting for a user.
    m_process->setProcessEnvironment(e2e::freshHome(m_home->path()));
    // The program's error output goes to the test log, where it helps to explain a failed start;
    // its standard output is dropped.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(testsupport::pathFromEnvironment("ORVANE_PROGRAM"), arguments);
    if (!m_process->waitForStarted(testsupport::scaledMs(30000)))
        return false;
    // The file appears once the program is far enough to take a termination request.
    QElapsedTimer waited;
    waited.start();
    // The file must not exist before the start, or this loop ends at once and the request may come
    // too early.
    while (!QFileInfo::exists(readyFile)) {
        // A program that ends by itself fails the test at once instead of using up the whole
        // waiting time.
        if (m_process->state() == QProcess::NotRunning || waited.hasExpired(testsupport::scaledMs(60000)))
            return false;
        // qWait() runs the event loop, through which QProcess learns that the program has ended; a
        // plain sleep would leave state() unchanged.
        QTest::qWait(20);
    }
    return true;
}

bool tst_programrun::terminateAndWait()
{
    m_process->terminate();
    return m_process->waitForFinished(testsupport::scaledMs(60000));
}

void tst_programrun::startsAndExitsCleanly()
{
    // "alarms.ini" is written by the delayed start-up, from the running event loop.
    QVERIFY(start({}, configFolder() + QStringLiteral("/alarms.ini")));
    QVERIFY(terminateAndWait());
    // Checked before the exit code, which means nothing after a crash. On Unix a program killed by
    // the signal itself would show up here as CrashExit.
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);

    QVERIFY(QFileInfo(configFolder()).isDir());
    QVERIFY(QFileInfo(configFolder() + QStringLiteral("/accounts.d/rpx_practice.ini")).isFile());
    QSettings settings(configFolder() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    // toInt() gives 0 for a missing key, so 300 can only come from a value that was written.
    QCOMPARE(settings.value(QStringLiteral("quotesCount/Minute")).toInt(), 300);
    QCOMPARE(settings.value(QStringLiteral("save/autoSave")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("save/saveInterval")).toInt(), 10);
    QCOMPARE(settings.value(QStringLiteral("workspace/restoreLast")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("StreamingAPI/Server/Enable")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("StreamingAPI/Server/Port")).toInt(), 5000);
    QCOMPARE(settings.value(QStringLiteral("display/style")).toInt(), 6);
}

void tst_programrun::secondRunKeepsWhatTheFirstWrote()
{
    QVERIFY(start({}, configFolder() + QStringLiteral("/alarms.ini")));
    QVERIFY(terminateAndWait());
    QCOMPARE(m_process->exitCode(), 0);
    {
        // The block destroys this QSettings, which writes the changes to disk before the second
        // run reads them. 25 and 3 differ from the 10 and 6 that a first run leaves, so a
        // fall-back to those would be noticed.
        QSettings settings(configFolder() + QStringLiteral("/config.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("save/saveInterval"), 25);
        settings.setValue(QStringLiteral("display/style"), 3);
        settings.setValue(QStringLiteral("quotesCount/Hour"), 1500);
    }
    // Left over from the first run, the file would make start() report the second one ready at
    // once.
    QFile::remove(configFolder() + QStringLiteral("/alarms.ini"));

    QVERIFY(start({}, configFolder() + QStringLiteral("/alarms.ini")));
    QVERIFY(terminateAndWait());
    QCOMPARE(m_process->exitCode(), 0);
    QSettings settings(configFolder() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("save/saveInterval")).toInt(), 25);
    QCOMPARE(settings.value(QStringLiteral("display/style")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("quotesCount/Hour")).toInt(), 1500);
}

void tst_programrun::crashReportModeStartsNothingElse()
{
    // "config.ini" is created by the controller, before the dialog's event loop runs.
    QVERIFY(start({QStringLiteral("--minidump"), m_home->path() + QStringLiteral("/missing.dmp")},
                  configFolder() + QStringLiteral("/config.ini")));
    QVERIFY(terminateAndWait());
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
    QSettings settings(configFolder() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    // The file exists, as start() waited for it, but it holds no keys.
    QVERIFY(settings.allKeys().isEmpty());
    QVERIFY(!QFileInfo::exists(configFolder() + QStringLiteral("/alarms.ini")));
}

// The windows belong to the other process, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(tst_programrun)
#include "tst_programrun.moc"
