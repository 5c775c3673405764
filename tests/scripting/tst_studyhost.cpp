// The study host: study files read in it (a normal file with everything the study dialog
// shows, a top level that never ends, files that crash the host or hold it in one built-in
// call), and studies on charts run in it: one study that crashes or stalls the host leaves
// the others running in a new host and is itself stopped and says why; state held for studies
// in the host and the program over many runs with hosts ended between them; and the back-off of
// a host that keeps ending right after its start. The host is the test host whose scripts can
// crash it, exhaust it or hold it in a native call (support/faultystudyhost.h); the engine's
// own faults that once did so, now bounded, end their script with an error and leave the host
// up.

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <signal.h>

#include "app/facade/appservices.h"
#include "marketdata/tacandles.h"
#include "plot/plotcurve.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "scriptedbroker.h"
#include "scriptstudyrig.h"
#include "studies/indicatorattributes.h"
#include "support/faultystudyhost.h"
#include "support/recordinglog.h"
#include "support/testtime.h"

namespace {

using studyrig::bars;
using studyrig::Study;
using studyrig::studyOf;

AppServices &services()
{
    return studyrig::studyServices();
}

// A crash of the engine inside a script's call, as a deep value turned into text once was.
const QString kCrash = QStringLiteral("Fault.crash();");
// Once a built-in call the limit could not cut short (the default sort compares 300,000
// texts); the engine's own sort now stops at the limit.
const QString kLongSort
    = QStringLiteral("var big = []; for (var i = 0; i < 300000; ++i) big.push(Math.random() * 1e6); big.sort();");

const QString kNormal = QStringLiteral(R"(
    var obj = {
        name: 'Normal', overlay: false, axisMin: -1, axisMax: 1,
        curves: [{ title: 'Up', style: 1 }, { title: 'Down' }],
        outputNames: ['up', 'down', 'extra'],
        parameters: [{ name: 'Period', defaultValue: 14 }, { name: 'Source', defaultValue: 'close', value: 'open' }],
        help: function () { return '<b>help</b>'; },
        exec: function () { return [[1], [2]]; }
    };)");

void setTimeLimit(double seconds)
{
    QSettings settings(services().settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("scripting/timeLimitSeconds"), seconds);
}

QString writeStudy(const QTemporaryDir &folder, const QString &name, const QString &program)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(program.toUtf8());
    return path;
}

// A tick: the bars change and the study is run over them.
void tick(ScriptIndicatorPlot &study, int count)
{
    study.setSamples(bars(count));
    study.updateAll();
}

bool resultWith(ScriptIndicatorPlot &study, const QVector<QVector<double>> &values, int ms = 10000)
{
    return QTest::qWaitFor([&] { return study.lastValues() == values && !study.isRunning(); },
                           testsupport::scaledMs(ms));
}

// Reads a file in the host and waits for its answer: no longer than the host is given for a
// reading (two limits and a second), with room for a host to start. No answer at all comes
// back as a NotRead reading that says so.
StudyFileReading readNow(StudyHost &host, const QString &program, const QString &filePath, int limitMs)
{
    StudyFileReading seen;
    bool called = false;
    QObject context;
    host.read(program, filePath, limitMs, &context, [&](const StudyFileReading &reading) {
        seen = reading;
        called = true;
    });
    if (!QTest::qWaitFor([&] { return called; }, testsupport::scaledMs(2 * limitMs + 1000 + 10000))) {
        seen = StudyFileReading();
        seen.reason = QStringLiteral("the host gave no answer");
    }
    return seen;
}

// Loads a study and waits for what it describes, or why it will not: the description is not
// answered then, failure says why and culprit whether the load ended the host.
ScriptStudyDescription loadNow(StudyHostStudy &study, const ScriptStudyLoad &load, QString *failure,
                               bool *culprit = nullptr)
{
    ScriptStudyDescription description;
    bool heard = false;
    QObject context;
    QObject::connect(&study, &StudyHostStudy::described, &context, [&](const ScriptStudyDescription &told) {
        description = told;
        heard = true;
    });
    QObject::connect(&study, &StudyHostStudy::ended, &context, [&](const QString &reason, bool blamed) {
        *failure = reason;
        if (culprit)
            *culprit = blamed;
        heard = true;
    });
    QObject::connect(&study, &StudyHostStudy::refused, &context, [&](const QString &reason) {
        *failure = reason;
        heard = true;
    });
    study.load(load, false);
    if (!QTest::qWaitFor([&] { return heard; }, testsupport::scaledMs(2 * load.timeLimitMs + 1000 + 10000)))
        *failure = QStringLiteral("the host gave no answer");
    return description;
}

// A study in its own host, loaded (the description is in) before the test goes on.
struct HostedStudy
{
    explicit HostedStudy(StudyHost *host, const QString &program, int limitMs = 5000)
        : study(host->addStudy())
    {
        ScriptStudyLoad load;
        load.program = program;
        load.timeLimitMs = limitMs;
        QSignalSpy described(study.get(), &StudyHostStudy::described);
        study->load(load, false);
        loaded = described.wait(testsupport::scaledMs(10000));
    }
    std::unique_ptr<StudyHostStudy> study;
    bool loaded = false;
};

ScriptStudyJob jobOf(int count)
{
    ScriptStudyJob job;
    job.bars = bars(count);
    return job;
}

// A host program that starts and never answers, as a host wedged before its first request.
QString writeSilentHost(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("silent-studyhost"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\nexec sleep 600\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

void killHost(StudyHost *host)
{
    if (host->processId() > 0)
        ::kill(pid_t(host->processId()), SIGKILL);
}

} // namespace

class tst_StudyHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsWhatTheDialogShows();
    void readingsThatEndOrHoldTheHost_data();
    void readingsThatEndOrHoldTheHost();
    void boundedEngineFaultsEndTheirScriptOnly_data();
    void boundedEngineFaultsEndTheirScriptOnly();
    void readingCallsBackOnceWhileItsContextLives();
    void noHostNoReading();
    void paneWithoutAHostSaysSoAndRunsOnceOneStarts();
    void crashingStudyLeavesTheOtherRunning();
    void stalledStudyIsStoppedAndTheOtherKeepsItsPace_data();
    void stalledStudyIsStoppedAndTheOtherKeepsItsPace();
    void manyRunsWithCollectionsAndHostsEnded();
    void backsOffAHostThatEndsAtOnce();
    void aStoppedHostIsEndedAtTheNextRequestsDeadline();
    void requestsNoHostBeginsAreRefusedAfterTwoHosts();
    void endsAreBlamedOnlyOnWhatTheStudyDid_data();
    void endsAreBlamedOnlyOnWhatTheStudyDid();
    void oversizedRequestsAreRefusedBeforeSendingOnce();
    void aMissingHostIsLoggedOncePerCause();
    void anIdleHostIsEndedAndTheNextRequestStartsOne();
    void hostErrorOutputReachesTheLogInBoundedLines();
    void studyOrdersGetTheProgramsAnswer_data();
    void studyOrdersGetTheProgramsAnswer();

private:
    QSharedPointer<RecordingLogHandler> m_records;
};

void tst_StudyHost::initTestCase()
{
    testsupport::useFaultyStudyHost();
}

void tst_StudyHost::init()
{
    qRegisterMetaType<ScriptStudyResult>();
    setTimeLimit(5);
    services().log = recordingLog(&m_records);
    studyrig::studyHost()->setQuickEndMs(5000);
}

void tst_StudyHost::cleanup()
{
    services().log.reset();
}

void tst_StudyHost::readsWhatTheDialogShows()
{
    StudyHost host(services().log);
    const StudyFileReading reading = readNow(host, kNormal, QStringLiteral("normal.js"), 5000);
    QCOMPARE(reading.outcome, StudyFileReading::Read);
    QCOMPARE(reading.description.name, QStringLiteral("Normal"));
    QVERIFY(reading.description.hasOverlay);
    QVERIFY(!reading.description.overlay);
    QCOMPARE(reading.description.curves.size(), 2);
    QCOMPARE(reading.description.curves.at(0).title, QStringLiteral("Up"));
    QCOMPARE(reading.description.curves.at(0).style, 1);
    QCOMPARE(reading.description.axisMin, -1.0);
    QCOMPARE(reading.description.axisMax, 1.0);
    QVERIFY(reading.description.errorText.isEmpty());
    QCOMPARE(reading.help, QStringLiteral("<b>help</b>"));
    QCOMPARE(reading.parameters.size(), 2);
    QCOMPARE(reading.parameters.at(0).name, QStringLiteral("Period"));
    QCOMPARE(reading.parameters.at(0).defaultText, QStringLiteral("14"));
    QCOMPARE(reading.parameters.at(0).defaultValue.toInt(), 14);
    QVERIFY(!reading.parameters.at(0).hasValue);
    QVERIFY(reading.parameters.at(1).hasValue);
    QCOMPARE(reading.parameters.at(1).value, QVariant(QStringLiteral("open")));
    // One name per curve: the third has no curve to name.
    QCOMPARE(reading.outputNames, (QStringList{QStringLiteral("up"), QStringLiteral("down")}));

    // A top level that throws still tells what it defined and the error.
    const StudyFileReading thrown = readNow(
        host, QStringLiteral("var obj = { name: 'Half' }; throw new Error('broken');"), QStringLiteral("half.js"), 5000);
    QCOMPARE(thrown.outcome, StudyFileReading::Read);
    QCOMPARE(thrown.description.name, QStringLiteral("Half"));
    QVERIFY2(thrown.description.errorText.contains(QStringLiteral("broken")), qPrintable(thrown.description.errorText));
}

void tst_StudyHost::readingsThatEndOrHoldTheHost_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("reason");

    QTest::newRow("endless top level") << QStringLiteral("while (true) {}") << 500 << QStringLiteral("within 0.5 s");
    QTest::newRow("crash") << kCrash << 5000 << QStringLiteral("it crashed (signal 11)");
    QTest::newRow("allocation thrown out of the engine") << QStringLiteral("Fault.exhaust();") << 5000
                                                        << QStringLiteral("it ran out of memory");
    // Past twice the limit and a second, the host is ended.
    QTest::newRow("native call that never returns") << QStringLiteral("Fault.hold();") << 500
                                                    << QStringLiteral("it did not finish within 0.5 s");
    QTest::newRow("long sort stopped at the limit") << kLongSort << 500 << QStringLiteral("did not finish within 0.5 s");
}

void tst_StudyHost::readingsThatEndOrHoldTheHost()
{
    QFETCH(QString, program);
    QFETCH(int, limitMs);
    QFETCH(QString, reason);

    StudyHost host(services().log);
    QElapsedTimer timer;
    timer.start();
    const StudyFileReading reading = readNow(host, program + QStringLiteral("\nvar obj = { name: 'late' };"),
                                             QStringLiteral("/studies/bad.js"), limitMs);
    const qint64 took = timer.elapsed();
    QVERIFY2(reading.outcome == StudyFileReading::Stopped || reading.outcome == StudyFileReading::EndedHost,
             qPrintable(QStringLiteral("%1: %2").arg(reading.outcome).arg(reading.reason)));
    QVERIFY2(reading.reason.contains(reason), qPrintable(reading.reason));
    // The host is given two limits and a second; ending it and seeing it end takes a moment.
    QVERIFY2(took < 2 * limitMs + 1000 + testsupport::scaledMs(2000), qPrintable(QString::number(took)));
    if (reading.outcome == StudyFileReading::EndedHost)
        QVERIFY(!reading.reason.isEmpty());

    // The next file is read, in a new host when this one ended.
    const StudyFileReading next = readNow(host, kNormal, QStringLiteral("normal.js"), 5000);
    QCOMPARE(next.outcome, StudyFileReading::Read);
    QCOMPARE(next.description.name, QStringLiteral("Normal"));
}

void tst_StudyHost::boundedEngineFaultsEndTheirScriptOnly_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("deep value as text") << QStringLiteral(
        "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a);");
    QTest::newRow("deep JSON") << QStringLiteral(
        "var o = {}; for (var i = 0; i < 200000; ++i) o = {a: o}; JSON.stringify(o);");
    QTest::newRow("huge repeat") << QStringLiteral("'xy'.repeat(600000000);");
}

// The faults of the engine that once crashed the host, bounded in every engine it makes.
void tst_StudyHost::boundedEngineFaultsEndTheirScriptOnly()
{
    QFETCH(QString, program);
    StudyHost host(services().log);
    const StudyFileReading reading = readNow(host, QStringLiteral("var obj = { name: 'Early' };\n") + program,
                                             QStringLiteral("bounded.js"), 5000);
    QCOMPARE(reading.outcome, StudyFileReading::Read);
    QCOMPARE(reading.description.name, QStringLiteral("Early"));
    QVERIFY2(reading.description.errorText.contains(QStringLiteral("Error")), qPrintable(reading.description.errorText));
    QCOMPARE(host.startCount(), 1);
    QCOMPARE(host.endCount(), 0);
}

void tst_StudyHost::readingCallsBackOnceWhileItsContextLives()
{
    StudyHost host(services().log);
    int calls = 0;
    StudyFileReading seen;
    {
        QObject context;
        host.read(kNormal, QStringLiteral("normal.js"), 5000, &context, [&](const StudyFileReading &reading) {
            ++calls;
            seen = reading;
        });
        QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, testsupport::scaledMs(10000)));
        QCOMPARE(seen.description.name, QStringLiteral("Normal"));
    }
    // A crashing file read for a context that goes first: nobody is called, and the reader
    // goes on.
    int late = 0;
    {
        QObject gone;
        host.read(kCrash, QStringLiteral("crash.js"), 5000, &gone, [&](const StudyFileReading &) { ++late; });
    }
    const StudyFileReading next = readNow(host, kNormal, QStringLiteral("normal.js"), 5000);
    QCOMPARE(next.outcome, StudyFileReading::Read);
    QTest::qWait(0);
    QCOMPARE(calls, 1);
    QCOMPARE(late, 0);
}

void tst_StudyHost::noHostNoReading()
{
    qputenv("ORVANE_STUDY_HOST", "/nonexistent/orvane-studyhost");
    StudyHost host(services().log);
    const StudyFileReading reading = readNow(host, kNormal, QStringLiteral("normal.js"), 5000);
    testsupport::useFaultyStudyHost();
    QCOMPARE(reading.outcome, StudyFileReading::NotRead);
    QVERIFY2(reading.reason.contains(QStringLiteral("could not be started")), qPrintable(reading.reason));

    qputenv("ORVANE_STUDY_HOST", "/nonexistent/orvane-studyhost");
    std::unique_ptr<StudyHostStudy> study(host.addStudy());
    ScriptStudyLoad load;
    load.program = kNormal;
    load.timeLimitMs = 5000;
    QString failure;
    const ScriptStudyDescription description = loadNow(*study, load, &failure);
    testsupport::useFaultyStudyHost();
    QVERIFY(!description.answered);
    QVERIFY2(failure.contains(QStringLiteral("could not be started")), qPrintable(failure));
}

void tst_StudyHost::paneWithoutAHostSaysSoAndRunsOnceOneStarts()
{
    StudyHost *host = studyrig::studyHost();
    host->setQuickEndMs(0);
    QVERIFY(QTest::qWaitFor([&] { return host->requestCount() == 0; }, testsupport::scaledMs(10000)));
    killHost(host);
    QVERIFY(QTest::qWaitFor([&] { return host->processId() == 0; }, testsupport::scaledMs(10000)));

    qputenv("ORVANE_STUDY_HOST", "/nonexistent/orvane-studyhost");
    Study study = studyOf(QString(), QStringLiteral("var obj = { curves: [{}], exec: function () { return [[Plot.close().length]]; } };"));
    tick(*study, 3);
    QVERIFY(QTest::qWaitFor([&] { return !study->isRunning(); }, testsupport::scaledMs(10000)));
    testsupport::useFaultyStudyHost();
    QVERIFY2(study->notice().startsWith(QStringLiteral("The study cannot run: the study engine could not be started")),
             qPrintable(study->notice()));
    QVERIFY(study->lastValues().isEmpty());

    // The next change finds a host: the study is loaded, described and run.
    tick(*study, 4);
    QVERIFY(resultWith(*study, {{4.0}}));
    QVERIFY2(study->notice().isEmpty(), qPrintable(study->notice()));
}

void tst_StudyHost::crashingStudyLeavesTheOtherRunning()
{
    QTemporaryDir folder;
    // It crashes the engine once the chart has more than five bars.
    const QString crashing = writeStudy(folder, QStringLiteral("crashing.js"), QStringLiteral(R"(
        var obj = { name: 'Crashing', curves: [{}],
                    exec: function () {
                        if (Plot.close().length > 5) { %1 }
                        return [[Plot.close().length]]; } };)").arg(kCrash));
    const QString steady = writeStudy(folder, QStringLiteral("steady.js"), QStringLiteral(R"(
        var runs = 0;
        var obj = { name: 'Steady', curves: [{}], exec: function () { ++runs; return [[Plot.close().length]]; } };)"));
    Study culprit = studyOf(crashing);
    Study other = studyOf(steady);
    tick(*culprit, 3);
    tick(*other, 3);
    QVERIFY(resultWith(*culprit, {{3.0}}));
    QVERIFY(resultWith(*other, {{3.0}}));

    StudyHost *host = studyrig::studyHost();
    const int ends = host->endCount();
    tick(*culprit, 6);
    tick(*other, 6);
    QVERIFY(QTest::qWaitFor([&] { return culprit->isStopped(); }, testsupport::scaledMs(20000)));
    QCOMPARE(host->endCount(), ends + 1);
    QVERIFY(culprit->endedHost());
    QVERIFY(culprit->lastValues().isEmpty());
    const QString notice = culprit->notice();
    QVERIFY2(notice.startsWith(QStringLiteral("crashing.js is stopped: its script ended the study engine: it ")),
             qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("It runs again when its file changes or its parameters are set")),
             qPrintable(notice));
    // The log names the whole path.
    QVERIFY2(m_records->messages().join('\n').contains(crashing), qPrintable(m_records->messages().join('\n')));

    // The other study is back in a new host with the bars as they are, and says nothing more.
    QVERIFY(resultWith(*other, {{6.0}}));
    QVERIFY(!other->isStopped());
    QVERIFY2(other->notice().isEmpty(), qPrintable(other->notice()));
    tick(*other, 7);
    QVERIFY(resultWith(*other, {{7.0}}));

    // The culprit stays stopped at the next tick...
    tick(*culprit, 4);
    QVERIFY(!culprit->isRunning());
    QVERIFY(culprit->isStopped());
    // ... until its parameters are set again: then it is loaded in the host and runs.
    culprit->setParameters(cxta::IndicatorParameters());
    QVERIFY(!culprit->isStopped());
    culprit->updateAll();
    QVERIFY(resultWith(*culprit, {{4.0}}));
    QVERIFY(culprit->notice().isEmpty());
    QCOMPARE(host->endCount(), ends + 1);
}

void tst_StudyHost::stalledStudyIsStoppedAndTheOtherKeepsItsPace_data()
{
    QTest::addColumn<QString>("stall");
    QTest::addColumn<bool>("endsHost");
    QTest::addColumn<bool>("mayCrashHost");

    // Past the limit and a second, the host is ended.
    QTest::newRow("a native call that never returns") << QStringLiteral("Fault.hold();") << true << false;
    // Bounded in the engine: stopped at the limit, in the host.
    QTest::newRow("a long sort") << kLongSort << false << false;
    // Stopped at the limit; on a busy single core the engine itself sometimes crashes in its
    // promise handling once the chain is cut (about one run in thirty), which ends the host:
    // the study is stopped either way, and never comes back with a normal result.
    QTest::newRow("an endless chain of promise callbacks")
        << QStringLiteral("(function loop() { Promise.resolve().then(loop); })();") << false << true;
}

void tst_StudyHost::stalledStudyIsStoppedAndTheOtherKeepsItsPace()
{
    QFETCH(QString, stall);
    QFETCH(bool, endsHost);
    QFETCH(bool, mayCrashHost);
    setTimeLimit(1);

    QTemporaryDir folder;
    const QString stalling = writeStudy(folder, QStringLiteral("stalling.js"), QStringLiteral(R"(
        var obj = { name: 'Stalling', curves: [{}],
                    exec: function () {
                        if (Plot.close().length > 5) { %1 }
                        return [[Plot.close().length]]; } };)").arg(stall));
    Study stalled = studyOf(stalling);
    Study other = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () { return [[Plot.close().length]]; } };"));
    tick(*stalled, 3);
    QVERIFY(resultWith(*stalled, {{3.0}}));

    StudyHost *host = studyrig::studyHost();
    const int ends = host->endCount();
    QElapsedTimer timer;
    timer.start();
    tick(*stalled, 6);
    QVERIFY(QTest::qWaitFor([&] { return stalled->isStopped(); }, testsupport::scaledMs(20000)));
    const qint64 stoppedAfter = timer.elapsed();
    // The limit and a second, and the moment it takes to see the host end.
    QVERIFY2(stoppedAfter < 2000 + testsupport::scaledMs(1500), qPrintable(QString::number(stoppedAfter)));
    const bool crashed = mayCrashHost && host->endCount() == ends + 1
                         && stalled->notice().contains(QStringLiteral("its script ended the study engine: it crashed"));
    const QString said = endsHost ? QStringLiteral("its script ended the study engine: it did not finish within 1 s")
                                  : QStringLiteral("within 1 s");
    QVERIFY2(crashed || stalled->notice().contains(said), qPrintable(stalled->notice()));
    QCOMPARE(host->endCount(), ends + (endsHost || crashed ? 1 : 0));

    // The other study goes on at its pace: ten ticks, each answered at once.
    for (int i = 10; i < 20; ++i) {
        tick(*other, i);
        QVERIFY(resultWith(*other, {{double(i)}}, 3000));
    }
}

void tst_StudyHost::manyRunsWithCollectionsAndHostsEnded()
{
    StudyHost *host = studyrig::studyHost();
    // Ended on purpose, right after starts: no back-off here.
    host->setQuickEndMs(0);
    const QString program = QStringLiteral(R"(
        var kept = [];
        var obj = { curves: [{}, {}], exec: function () {
            kept.push('x'.repeat(1000));
            if (kept.length > 50) kept = [];
            return [[kept.length], [Plot.close().length]]; } };)");
    for (int round = 0; round < 12; ++round) {
        Study study = studyOf(QString(), program);
        tick(*study, 5);
        QVERIFY(resultWith(*study, {{1.0}, {5.0}}));
        // Hostile values handed back and forth: a huge text, deep nesting, a Symbol.
        QSignalSpy evaluated(study.get(), &ScriptIndicatorPlot::evaluated);
        study->evaluate(QStringLiteral("'y'.repeat(5000000).length"));
        QVERIFY(evaluated.wait(testsupport::scaledMs(10000)));
        QCOMPARE(evaluated.last().at(0).toInt(), 5000000);
        study->evaluate(QStringLiteral("var d = []; for (var i = 0; i < 500; ++i) d = [d]; d"));
        QVERIFY(evaluated.wait(testsupport::scaledMs(10000)));
        study->evaluate(QStringLiteral("({s: Symbol('s')}).toString()"));
        QVERIFY(evaluated.wait(testsupport::scaledMs(10000)));
        study->evaluate(QStringLiteral("if (typeof gc === 'function') gc(); kept.length"));
        QVERIFY(evaluated.wait(testsupport::scaledMs(10000)));
        QCOMPARE(evaluated.last().at(0).toInt(), 1);
        if (round % 3 == 2) {
            // The host ends under the idle study: it comes back, loaded from its text again.
            QVERIFY(QTest::qWaitFor([&] { return host->requestCount() == 0; }, testsupport::scaledMs(10000)));
            killHost(host);
            QVERIFY(QTest::qWaitFor([&] { return !study->notice().isEmpty(); }, testsupport::scaledMs(10000)));
            QVERIFY(resultWith(*study, {{1.0}, {5.0}}));
            QVERIFY(study->notice().isEmpty());
        }
        tick(*study, 6);
        QVERIFY(resultWith(*study, {{2.0}, {6.0}}));
    }
    // Nothing of the studies is held once they are gone.
    QVERIFY(QTest::qWaitFor([&] { return host->studyCount() == 0 && host->requestCount() == 0; },
                            testsupport::scaledMs(10000)));
}

void tst_StudyHost::backsOffAHostThatEndsAtOnce()
{
    auto log = recordingLog(&m_records);
    StudyHost host;
    host.setLog(log);
    QSignalSpy backOffs(&host, &StudyHost::backingOff);
    std::unique_ptr<StudyHostStudy> study(host.addStudy());
    ScriptStudyLoad load;
    load.program = QStringLiteral("var obj = { curves: [{}], exec: function () { return [[1]]; } };");
    load.timeLimitMs = 5000;
    QString failure;
    QVERIFY(loadNow(*study, load, &failure).answered);

    // Counted from the back-off's word, not from when the test got to see it.
    QElapsedTimer sinceBackOff;
    connect(&host, &StudyHost::backingOff, this, [&sinceBackOff] { sinceBackOff.start(); });
    // Each host ends right after its start: the next one waits 1 s, then 2 s, then 4 s.
    int expected = 1000;
    for (int i = 0; i < 3; ++i, expected *= 2) {
        const int starts = host.startCount();
        // Idle: nothing of the load (its callbacks) still runs that the end would be put down to.
        QVERIFY(QTest::qWaitFor([&] { return host.requestCount() == 0; }, testsupport::scaledMs(10000)));
        killHost(&host);
        QVERIFY(backOffs.wait(testsupport::scaledMs(10000)));
        QCOMPARE(backOffs.last().at(0).toInt(), expected);
        QVERIFY(host.isBackingOff());
        QCOMPARE(host.startCount(), starts);
        QVERIFY(QTest::qWaitFor([&] { return host.startCount() == starts + 1; }, testsupport::scaledMs(20000)));
        // A timer of this kind may fire up to 5% early.
        QVERIFY2(sinceBackOff.elapsed() >= expected * 95 / 100, qPrintable(QString::number(sinceBackOff.elapsed())));
    }
    QVERIFY2(m_records->messages().join('\n').contains(QStringLiteral("it is started again in 4 s")),
             qPrintable(m_records->messages().join('\n')));

    // A study asked for while the host backs off is answered once it runs.
    QSignalSpy finished(study.get(), &StudyHostStudy::finished);
    ScriptStudyJob job;
    job.bars = bars(2);
    study->run(job);
    QVERIFY(finished.wait(testsupport::scaledMs(10000)));
    QCOMPARE(finished.last().at(0).value<ScriptStudyResult>().rows, (QVector<QVector<double>>{{1.0}}));
}

// A host stopped from outside between two requests (kill -STOP) once made the next request wait
// for ever: nothing had begun, so nothing was timed. Now the request's budget counts from its
// sending, the host is ended at its deadline, nobody is blamed, and the request is made in a
// new host.
void tst_StudyHost::aStoppedHostIsEndedAtTheNextRequestsDeadline()
{
    StudyHost host;
    host.setQuickEndMs(0);
    HostedStudy hosted(&host, QStringLiteral("var obj = { curves: [{}], exec: function () { return [[Plot.close().length]]; } };"),
                       500);
    QVERIFY(hosted.loaded);
    QVERIFY(QTest::qWaitFor([&] { return host.requestCount() == 0; }, testsupport::scaledMs(10000)));
    const qint64 stopped = host.processId();
    ::kill(pid_t(stopped), SIGSTOP);

    QSignalSpy ended(hosted.study.get(), &StudyHostStudy::ended);
    QSignalSpy finished(hosted.study.get(), &StudyHostStudy::finished);
    QElapsedTimer timer;
    timer.start();
    hosted.study->run(jobOf(4));
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, testsupport::scaledMs(15000)));
    // The run's budget: the limit and a second, from its sending.
    QVERIFY2(timer.elapsed() >= 1500 * 95 / 100, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(finished.last().at(0).value<ScriptStudyResult>().rows, (QVector<QVector<double>>{{4.0}}));
    QCOMPARE(ended.count(), 1);
    QVERIFY2(ended.last().at(0).toString().contains(QStringLiteral("did not answer within 1.5 s")),
             qPrintable(ended.last().at(0).toString()));
    QCOMPARE(ended.last().at(1).toBool(), false);
    QCOMPARE(host.endCount(), 1);
    QVERIFY(host.processId() != stopped);
}

void tst_StudyHost::requestsNoHostBeginsAreRefusedAfterTwoHosts()
{
    QTemporaryDir folder;
    qputenv("ORVANE_STUDY_HOST", QFile::encodeName(writeSilentHost(folder)));
    StudyHost host;
    host.setQuickEndMs(0);
    std::unique_ptr<StudyHostStudy> study(host.addStudy());
    QSignalSpy refused(study.get(), &StudyHostStudy::refused);
    QSignalSpy ended(study.get(), &StudyHostStudy::ended);
    ScriptStudyLoad load;
    load.program = kNormal;
    load.timeLimitMs = 250;
    study->load(load, false);
    int readings = 0;
    StudyFileReading reading;
    host.read(kNormal, QStringLiteral("normal.js"), 250, nullptr, [&](const StudyFileReading &read) {
        ++readings;
        reading = read;
    });
    QVERIFY(QTest::qWaitFor([&] { return refused.count() == 1 && readings == 1; }, testsupport::scaledMs(20000)));
    testsupport::useFaultyStudyHost();
    QCOMPARE(host.endCount(), 2);
    QVERIFY2(refused.last().at(0).toString().contains(QStringLiteral("ended twice before it began")),
             qPrintable(refused.last().at(0).toString()));
    QCOMPARE(reading.outcome, StudyFileReading::NotRead);
    QVERIFY2(reading.reason.contains(QStringLiteral("did not answer within 1.5 s")), qPrintable(reading.reason));
    for (const QList<QVariant> &end : qAsConst(ended))
        QCOMPARE(end.at(1).toBool(), false);
    QCOMPARE(host.requestCount(), 0);
}

void tst_StudyHost::endsAreBlamedOnlyOnWhatTheStudyDid_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("fromOutside"); // a signal sent to the host while the run is under way
    QTest::addColumn<bool>("culprit");
    QTest::addColumn<QString>("reason");

    QTest::newRow("crash") << kCrash << 0 << true << QStringLiteral("it crashed (signal 11)");
    QTest::newRow("failed assertion") << QStringLiteral("Fault.abort();") << 0 << true
                                      << QStringLiteral("it crashed (signal 6)");
    QTest::newRow("allocation failed") << QStringLiteral("Fault.exhaust();") << 0 << true
                                       << QStringLiteral("it ran out of memory");
    const std::pair<const char *, int> outside[] = {
        {"TERM", SIGTERM}, {"KILL (the OOM killer)", SIGKILL}, {"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}};
    for (const auto &signal : outside)
        QTest::newRow(signal.first) << QStringLiteral("Fault.hold();") << signal.second << false
                                    << QStringLiteral("the study engine was ended from outside (signal %1)")
                                           .arg(signal.second);
}

void tst_StudyHost::endsAreBlamedOnlyOnWhatTheStudyDid()
{
    QFETCH(QString, fault);
    QFETCH(int, fromOutside);
    QFETCH(bool, culprit);
    QFETCH(QString, reason);

    StudyHost host;
    HostedStudy faulty(&host, QStringLiteral("var obj = { curves: [{}], exec: function () { debug('begun'); %1 return [[1]]; } };")
                                  .arg(fault));
    HostedStudy other(&host, QStringLiteral("var obj = { curves: [{}], exec: function () { return [[2]]; } };"));
    QVERIFY(faulty.loaded && other.loaded);
    QSignalSpy output(faulty.study.get(), &StudyHostStudy::output);
    QSignalSpy faultyEnded(faulty.study.get(), &StudyHostStudy::ended);
    QSignalSpy otherEnded(other.study.get(), &StudyHostStudy::ended);
    faulty.study->run(jobOf(3));
    if (fromOutside) {
        QVERIFY(QTest::qWaitFor([&] { return output.count() == 1; }, testsupport::scaledMs(10000)));
        ::kill(pid_t(host.processId()), fromOutside);
    }
    QVERIFY(QTest::qWaitFor([&] { return faultyEnded.count() == 1 && otherEnded.count() == 1; },
                            testsupport::scaledMs(10000)));
    QCOMPARE(faultyEnded.last().at(0).toString(), reason);
    QCOMPARE(faultyEnded.last().at(1).toBool(), culprit);
    QCOMPARE(otherEnded.last().at(0).toString(), reason);
    QCOMPARE(otherEnded.last().at(1).toBool(), false);
}

// A frame past the protocol's bound was once sent: the host refused it and exited before it
// began, nothing was blamed, and every new host was sent the same frame.
void tst_StudyHost::oversizedRequestsAreRefusedBeforeSendingOnce()
{
    StudyHost host;
    std::unique_ptr<StudyHostStudy> study(host.addStudy());
    QSignalSpy refused(study.get(), &StudyHostStudy::refused);
    const QString huge = QStringLiteral("var obj = {}; //") + QString(int(studyhost::kMaxFrameBytes / 2), QLatin1Char('x'));
    {
        ScriptStudyLoad load;
        load.program = huge;
        load.timeLimitMs = 5000;
        study->load(load, false);
    }
    QVERIFY(refused.wait(testsupport::scaledMs(10000)));
    QVERIFY2(refused.last().at(0).toString().contains(QStringLiteral("too large")),
             qPrintable(refused.last().at(0).toString()));
    int readings = 0;
    StudyFileReading reading;
    host.read(huge, QStringLiteral("huge.js"), 5000, nullptr, [&](const StudyFileReading &read) {
        ++readings;
        reading = read;
    });
    QVERIFY(QTest::qWaitFor([&] { return readings == 1; }, testsupport::scaledMs(10000)));
    QCOMPARE(reading.outcome, StudyFileReading::NotRead);
    QVERIFY2(reading.reason.contains(QStringLiteral("too large")), qPrintable(reading.reason));
    QCOMPARE(host.startCount(), 0);

    // Its runs are not made in any host, and it is not refused again for them.
    study->run(jobOf(3));
    QVERIFY(QTest::qWaitFor([&] { return host.requestCount() == 0; }, testsupport::scaledMs(10000)));
    QTest::qWait(0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(host.endCount(), 0);
}

void tst_StudyHost::aMissingHostIsLoggedOncePerCause()
{
    auto log = recordingLog(&m_records);
    qputenv("ORVANE_STUDY_HOST", "/nonexistent/orvane-studyhost");
    StudyHost host(log);
    std::unique_ptr<StudyHostStudy> study(host.addStudy());
    QSignalSpy refused(study.get(), &StudyHostStudy::refused);
    ScriptStudyLoad load;
    load.program = QStringLiteral("var obj = { curves: [{}], exec: function () { return [[1]]; } };");
    load.timeLimitMs = 5000;
    study->load(load, false);
    // Every tick asks again; the start is not waited for, its failure comes back as a refusal.
    for (int tick = 0; tick < 4; ++tick) {
        study->run(jobOf(3 + tick));
        QVERIFY(QTest::qWaitFor([&] { return refused.count() >= tick + 2; }, testsupport::scaledMs(10000)));
    }
    testsupport::useFaultyStudyHost();
    QVERIFY2(refused.last().at(0).toString().contains(QStringLiteral("could not be started")),
             qPrintable(refused.last().at(0).toString()));
    const QStringList said = m_records->messages().filter(QStringLiteral("Studies cannot run"));
    QCOMPARE(said.size(), 1);

    // Once a host can start, the study runs.
    QSignalSpy finished(study.get(), &StudyHostStudy::finished);
    study->run(jobOf(2));
    QVERIFY(finished.wait(testsupport::scaledMs(10000)));
}

void tst_StudyHost::anIdleHostIsEndedAndTheNextRequestStartsOne()
{
    StudyHost host;
    host.setIdleEndMs(200);
    HostedStudy hosted(&host, QStringLiteral("var obj = { curves: [{}], exec: function () { return [[Plot.close().length]]; } };"));
    QVERIFY(hosted.loaded);
    QSignalSpy ended(hosted.study.get(), &StudyHostStudy::ended);
    QSignalSpy finished(hosted.study.get(), &StudyHostStudy::finished);
    QVERIFY(QTest::qWaitFor([&] { return host.processId() == 0; }, testsupport::scaledMs(10000)));
    QCOMPARE(host.endCount(), 0);

    // The next request starts a host, loads the study there first, and is answered.
    hosted.study->run(jobOf(5));
    QVERIFY(finished.wait(testsupport::scaledMs(10000)));
    QCOMPARE(finished.last().at(0).value<ScriptStudyResult>().rows, (QVector<QVector<double>>{{5.0}}));
    QCOMPARE(host.startCount(), 2);

    // The reader host too: idle, it goes; asked, it comes back.
    QVERIFY(QTest::qWaitFor([&] { return host.processId() == 0; }, testsupport::scaledMs(10000)));
    int readings = 0;
    host.read(kNormal, QStringLiteral("normal.js"), 5000, nullptr, [&](const StudyFileReading &reading) {
        ++readings;
        QCOMPARE(reading.description.name, QStringLiteral("Normal"));
    });
    QVERIFY(QTest::qWaitFor([&] { return readings == 1; }, testsupport::scaledMs(10000)));
    QCOMPARE(host.startCount(), 3);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(host.endCount(), 0);
}

void tst_StudyHost::hostErrorOutputReachesTheLogInBoundedLines()
{
    auto log = recordingLog(&m_records);
    StudyHost host(log);
    HostedStudy hosted(&host, QStringLiteral(R"(
        var obj = { curves: [{}], exec: function () {
            Fault.complain('first line');
            Fault.complain('y'.repeat(100000));
            Fault.complain('last line');
            return [[1]]; } };)"));
    QVERIFY(hosted.loaded);
    hosted.study->run(jobOf(2));
    const auto said = [&](const QString &text) {
        return m_records->messages().contains(QStringLiteral("Study engine: ") + text);
    };
    QVERIFY(QTest::qWaitFor([&] { return said(QStringLiteral("last line")); }, testsupport::scaledMs(10000)));
    QVERIFY(said(QStringLiteral("first line")));
    const QStringList lines = m_records->messages().filter(QStringLiteral("Study engine: "));
    int ys = 0;
    for (const QString &line : lines) {
        QVERIFY2(line.size() <= StudyHost::kMaxErrorLineChars + 20, qPrintable(QString::number(line.size())));
        ys += line.mid(line.indexOf(QLatin1Char(':')) + 1).count(QLatin1Char('y'));
    }
    QCOMPARE(ys, 100000);
}

void tst_StudyHost::studyOrdersGetTheProgramsAnswer_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("thrown"); // what the script caught; empty when the order left

    QTest::newRow("sent") << QStringLiteral("Order.createTrueMarketOrder('AUD/USD', 'A1', 1000, 'B', 0, 0)")
                          << QStringList{"1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i1000"} << QString();
    // The builder's refusal, in the program, is thrown in the script in the host.
    QTest::newRow("refused by the builder")
        << QStringLiteral("Order.createRangeOrder('EUR/USD', 'A1', 1500, 0.69, 0.71, 'S', 0, 0)") << QStringList()
        << QStringLiteral("Error: Order: ") + QStringLiteral("not a multiple of the broker's base unit of 1,000");
    // Checked in the host, before anything crosses.
    QTest::newRow("amount that is no number") << QStringLiteral("Order.editOrder('O1', 'A1', NaN, 1.3)")
                                              << QStringList()
                                              << QStringLiteral("Error: Order: The amount is not a number. Nothing was sent.");
    QTest::newRow("wrong side") << QStringLiteral("Order.createTrueMarketOrder('AUD/USD', 'A1', 1000, 'buy', 0, 0)")
                                << QStringList()
                                << QStringLiteral("TypeError: Order: the side must be \"B\" or \"S\", not \"buy\"; "
                                                  "nothing was sent");
}

void tst_StudyHost::studyOrdersGetTheProgramsAnswer()
{
    QFETCH(QString, call);
    QFETCH(QStringList, sent);
    QFETCH(QString, thrown);
    QSettings(services().settingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("scripting/allowOrdersInStudies"), true);
    ScriptedBroker broker;
    broker.login();
    Study study = studyOf(QString(), QStringLiteral(R"(
        var obj = { curves: [{}], exec: function () {
            try { %1; } catch (e) { debug(String(e)); return [[0]]; }
            return [[1]]; } };)").arg(call), nullptr, broker.facade.get());
    QSettings(services().settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting/allowOrdersInStudies"));
    QSignalSpy output(study.get(), &ScriptIndicatorPlot::scriptOutput);
    tick(*study, 3);
    QVERIFY(resultWith(*study, {{thrown.isEmpty() ? 1.0 : 0.0}}));
    const QString caught = output.isEmpty() ? QString() : output.first().at(0).toString();
    if (thrown.isEmpty()) {
        QVERIFY2(caught.isEmpty(), qPrintable(caught));
    } else {
        // The words of the refusal, after the "Order: " the script is thrown.
        const int words = thrown.indexOf(QLatin1String("Order: ")) + 7;
        QVERIFY2(caught.startsWith(thrown.left(words)), qPrintable(caught));
        QVERIFY2(caught.contains(thrown.mid(words)), qPrintable(caught));
    }
    QCOMPARE(broker.commands(sent.size()), sent);
}

QTEST_MAIN(tst_StudyHost)
#include "tst_studyhost.moc"
