// The real programs, the crypto one against the exchange simulator and the broker one against
// its demo broker, each on a display of its own, started with study files in their
// "indicators" folder whose top level crashes the JavaScript engine, aborts it on an
// allocation, holds it in a native call or never ends (the programs run the test study host,
// whose scripts can do the first three on purpose: support/faultystudyhost.h), and files that
// once crashed the program at every start (a deep array turned into text, a deep object into
// JSON, a string of 1.2 billion characters), which the engine's bounds now end with an error.
// Reading them runs in a host process, never in the program: the main window shows, the
// program is still running 30 seconds later, its error output (where its log's warnings go
// too) names every file that cost a host or the limit with the reason it could not be read,
// and the record of faulty study files in its configuration folder holds them; a file whose
// top level ends in an error is named with that error and not recorded. The next start reads
// none of the faulty ones again: the output says each was skipped, and why.
//
// Beside them lie files that are no study text at all: a sparse file of 1.2 GB, a link to
// /dev/zero and a named pipe no one writes to. Each once kept the window from showing (for a
// minute, or for good) at every start. Now both programs show their window with them there,
// and at each start the output names each as skipped, with its reason.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

#include "e2e/brokerdesktop.h"
#include "e2e/simulateddesktop.h"
#include "support/faultystudyhost.h"

namespace {

struct StudyFile
{
    const char *name;
    const char *text;
    const char *reason; // what the output says of it
};

// Each costs the reader's host, or a whole limit.
const StudyFile kBadFiles[] = {
    {"crash.js", "Fault.crash();", "its script ended the study engine: it crashed (signal 11)"},
    {"exhaust.js", "Fault.exhaust();", "its script ended the study engine: it ran out of memory"},
    {"hold.js", "Fault.hold();", "its script ended the study engine: it did not finish within 5 s"},
    {"endless.js", "for (;;) {}", "did not finish within 5 s"},
};

// Each ends in an error of the engine's bounds: read, named with its error (it names no study,
// so it is listed by its file name), and not recorded.
const StudyFile kBoundedFiles[] = {
    {"deep-text.js", "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a);", ""},
    {"deep-json.js", "var o = {}; for (var i = 0; i < 200000; ++i) o = { o: o }; JSON.stringify(o);", ""},
    {"huge-repeat.js", "'xy'.repeat(600000000);", ""},
};

// No study text at all: never read whole.
struct OddFile
{
    const char *name;
    const char *reason;
};
const OddFile kOddFiles[] = {
    {"huge.js", "it is larger than a study file can be (1200.0 MiB, at most 4 MiB are read)"},
    {"zero.js", "it is not a regular file (a character device)"},
    {"pipe.js", "it is not a regular file (a named pipe)"},
};

// The program is judged while it runs: the readings go one after the other, each ended by a
// crash of its host, at the limit, or at twice the limit and a second.
constexpr int kReadingsMs = 90000;
constexpr int kStillRunningMs = 30000;

bool writeStudies(const QString &configFolder)
{
    const QString folder = configFolder + QStringLiteral("/indicators");
    if (!QDir().mkpath(folder))
        return false;
    const auto write = [&folder](const StudyFile &file) {
        QFile out(folder + QLatin1Char('/') + QLatin1String(file.name));
        return out.open(QIODevice::WriteOnly) && out.write(file.text) >= 0;
    };
    for (const StudyFile &file : kBadFiles) {
        if (!write(file))
            return false;
    }
    for (const StudyFile &file : kBoundedFiles) {
        if (!write(file))
            return false;
    }
    {
        QFile huge(folder + QStringLiteral("/huge.js"));
        if (!huge.open(QIODevice::WriteOnly) || !huge.resize(qint64(1200) * 1024 * 1024))
            return false;
    }
    if (!QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.js")))
        return false;
    if (::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.js")).constData(), 0600) != 0)
        return false;
    QFile good(folder + QStringLiteral("/good.js"));
    return good.open(QIODevice::WriteOnly)
        && good.write("var obj = { name: 'Good Study', curves: [{}], exec: function () { return [[1]]; } };") > 0;
}

// What one start of a program gives the judge: its error output since that start, whether it
// runs, and its main window (empty when none came within the time).
struct Run
{
    std::function<QString()> output;
    std::function<bool()> running;
    std::function<QString(int)> mainWindow;
};

// The lines of the output that say something of the file; the whole path names it.
QStringList linesAbout(const QString &output, const QString &configFolder, const char *name)
{
    const QString path = QDir::toNativeSeparators(configFolder + QStringLiteral("/indicators/") + QLatin1String(name));
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.contains(path))
            lines << line;
    }
    return lines;
}

// Every odd file is named once as skipped, with its reason.
bool oddFilesSkipped(const QString &output, const QString &configFolder)
{
    for (const OddFile &file : kOddFiles) {
        const QStringList lines = linesAbout(output, configFolder, file.name);
        if (lines.size() != 1 || !lines.constFirst().contains(QStringLiteral("was skipped: %1.").arg(QLatin1String(file.reason)))
            || !lines.constFirst().contains(QStringLiteral("It is listed as %1.").arg(QLatin1String(file.name))))
            return false;
    }
    return true;
}

bool allSaid(const QString &output, const QString &configFolder, const QString &what)
{
    for (const StudyFile &file : kBadFiles) {
        if (linesAbout(output, configFolder, file.name).filter(what).isEmpty())
            return false;
    }
    return true;
}

} // namespace

class tst_studyfilesatstart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::useFaultyStudyHost(); }
    void cryptoProgram();
    void brokerProgram();

private:
    // The first start with the files in place, then the next one.
    void judgeFirstStart(const Run &run, const QString &configFolder);
    void judgeNextStart(const Run &run, const QString &configFolder);
    // Both starts of the program on its desktop, judged, then the desktop stopped.
    template <typename Desktop>
    void startTwice(Desktop &desktop, const Run &run, const QString &configFolder)
    {
        QString why;
        QVERIFY2(desktop.startProgram(&why), qPrintable(why));
        judgeFirstStart(run, configFolder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(desktop.program().terminate(10000));
        QVERIFY2(desktop.startProgram(&why), qPrintable(why));
        judgeNextStart(run, configFolder);
        desktop.stop();
    }
};

void tst_studyfilesatstart::judgeFirstStart(const Run &run, const QString &configFolder)
{
    const QString main = run.mainWindow(60000);
    QVERIFY2(!main.isEmpty(), "the main window did not show");
    QElapsedTimer shown;
    shown.start();

    const QString unread = QStringLiteral("could not be read: ");
    const bool told = QTest::qWaitFor([&] { return !run.running() || allSaid(run.output(), configFolder, unread); },
                                      testsupport::scaledMs(kReadingsMs));
    QVERIFY2(run.running(), "the program ended while it read its study files");
    QVERIFY2(told, qPrintable(QStringLiteral("not every bad study file was named: %1").arg(run.output())));
    for (const StudyFile &file : kBadFiles) {
        const QString line = linesAbout(run.output(), configFolder, file.name).filter(unread).constFirst();
        // Each with its reason, and the name it is listed under in Custom Studies.
        QVERIFY2(line.contains(QLatin1String(file.reason)), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("It is listed as %1.").arg(QLatin1String(file.name))), qPrintable(line));
    }
    QVERIFY(linesAbout(run.output(), configFolder, "good.js").isEmpty());
    QVERIFY2(oddFilesSkipped(run.output(), configFolder), qPrintable(run.output()));
    const auto boundedNamed = [&] {
        for (const StudyFile &file : kBoundedFiles) {
            const QStringList lines = linesAbout(run.output(), configFolder, file.name);
            if (lines.size() != 1 || !lines.constFirst().contains(QStringLiteral("its top level threw"))
                || !lines.constFirst().contains(QStringLiteral("It is listed as %1.").arg(QLatin1String(file.name))))
                return false;
        }
        return true;
    };
    QVERIFY2(QTest::qWaitFor(boundedNamed, testsupport::scaledMs(30000)), qPrintable(run.output()));

    // Still up half a minute after its window showed: nothing of the readings reached it.
    (void)QTest::qWaitFor([&] { return !run.running() || shown.elapsed() >= kStillRunningMs; },
                          testsupport::scaledMs(kStillRunningMs) + 5000);
    QVERIFY2(run.running(), "the program ended after its window showed");
    QVERIFY(shown.elapsed() >= kStillRunningMs);

    // The record in the configuration folder names every file that cost a host or the limit.
    const QByteArray record = [&] {
        QFile file(configFolder + QStringLiteral("/studyfilefaults.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const StudyFile &file : kBadFiles)
        QVERIFY2(record.contains(file.name), record.constData());
    QVERIFY(!record.contains("good.js"));
    for (const StudyFile &file : kBoundedFiles)
        QVERIFY2(!record.contains(file.name), record.constData());
    for (const OddFile &file : kOddFiles)
        QVERIFY2(!record.contains(file.name), record.constData());
}

void tst_studyfilesatstart::judgeNextStart(const Run &run, const QString &configFolder)
{
    QVERIFY2(!run.mainWindow(60000).isEmpty(), "the main window did not show at the next start");
    // A file on the record is passed over as the menu is made, before any reading begins.
    const bool skipped = QTest::qWaitFor([&] { return !run.running() || allSaid(run.output(), configFolder, QStringLiteral("was skipped: ")); },
                                         testsupport::scaledMs(30000));
    QVERIFY2(run.running(), "the program ended at its next start");
    QVERIFY2(skipped, qPrintable(QStringLiteral("not every bad study file was skipped: %1").arg(run.output())));
    for (const StudyFile &file : kBadFiles) {
        const QStringList lines = linesAbout(run.output(), configFolder, file.name);
        QVERIFY2(lines.filter(QStringLiteral("could not be read")).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY2(lines.constFirst().contains(QStringLiteral("It is listed as %1.").arg(QLatin1String(file.name))),
                 qPrintable(lines.constFirst()));
    }
    // Skipped again, as at every start: what they are is looked at, never their text.
    QVERIFY(QTest::qWaitFor([&] { return oddFilesSkipped(run.output(), configFolder); }, testsupport::scaledMs(10000)));
}

void tst_studyfilesatstart::cryptoProgram()
{
    e2e::SimulatedDesktop desktop;
    simulator::Options options;
    options.tickMs = 0;
    E2E_PREPARE_DESKTOP(desktop, options, true);
    const QString config = e2e::configFolder(desktop.homePath());
    QVERIFY(writeStudies(config));
    const Run run{[&desktop] {
                      QCoreApplication::processEvents();
                      return QString::fromLocal8Bit(desktop.errorOutput());
                  },
                  [&desktop] { return desktop.program().isRunning(); },
                  [&desktop](int ms) { return desktop.findWindow(QStringLiteral("Orvane"), ms); }};

    startTwice(desktop, run, config);
}

void tst_studyfilesatstart::brokerProgram()
{
    e2e::BrokerDesktop desktop;
    QString why;
    const auto readiness = desktop.prepare(true, &why);
    if (readiness == e2e::BrokerDesktop::Readiness::ToolMissing)
        QSKIP(qPrintable(why));
    QVERIFY2(readiness == e2e::BrokerDesktop::Readiness::Ready, qPrintable(why));
    const QString config = desktop.configFolder();
    QVERIFY(writeStudies(config));
    // Each start of the program begins its error output afresh.
    const Run run{[&desktop] { return desktop.programErrors(); },
                  [&desktop] { return desktop.program().isRunning(); },
                  [&desktop](int ms) { return desktop.waitForMainWindow(ms); }};

    startTwice(desktop, run, config);
}

QTEST_MAIN(tst_studyfilesatstart)
#include "tst_studyfilesatstart.moc"
