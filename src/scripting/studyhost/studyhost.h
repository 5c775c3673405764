#pragma once

// The program's side of a study host process (studyhostserver.h): every JavaScript study and
// every reading of a study file runs there, never in the program. Faults inside the script
// engine (a deep value turned into text, a regular expression of a huge nesting, a built-in
// call that outlasts every limit) crash or hold the process they run in; in the host they cost
// the host.
//
// One host serves many studies, one request at a time. Each request has a budget: the script
// time limit and a second for a run, a parameter change or a drop, twice the limit and a
// second for a load or a file reading (two limited runs). It counts from the host's word that
// it has begun the request; a host that overruns it is ended. When the host ends (a crash, the
// watchdog, an exit, an answer that cannot be read) the request it had begun is the culprit:
// its study is told so (ended with culprit true) and its requests are dropped. Every other
// study is told that the host ended and is loaded again, with its parameters, in a new host
// that starts at once, ahead of its requests, which are sent again. A host that ends with no
// culprit soon after it started is started again only after a delay that doubles each time
// (1 s up to 30 s), so a host that cannot live does not restart in a tight loop; the log says
// so.
//
// The program has two hosts: StudyHost::charts() for the studies on the charts and the one
// behind studyFileReader() for readings, so a file read for the menu cannot end the studies
// being drawn.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <deque>
#include <functional>

#include "plot/indicatorparameters.h"
#include "scripting/scriptstudyrun.h"
#include "scripting/studyhost/studyfilereading.h"
#include "scripting/studyhost/studyhostprotocol.h"

class QTimer;
class StudyHost;

namespace kestal {
class Log;
}

// One study in a host, as its pane holds it. Its requests go to whichever host is running;
// after a host ended, its load and parameters are sent again first.
class StudyHostStudy : public QObject
{
    Q_OBJECT

public:
    ~StudyHostStudy() override;

    quint64 id() const { return m_id; }
    StudyHost *host() const { return m_host; }

    // Loads the study's text (in a new engine); described() tells what it describes.
    void load(const ScriptStudyLoad &load, bool ordersAllowed);
    // The same, waiting for the description: no longer than the requests before it and its own
    // budget. When the host ends first or none could start, the description is not answered
    // and failure says why; culprit tells whether this load ended the host.
    ScriptStudyDescription loadAndWait(const ScriptStudyLoad &load, bool ordersAllowed, QString *failure,
                                       bool *culprit = nullptr);
    // Sets the parameters; with send false they are only kept for the study's next load.
    void setParameters(const cxta::IndicatorParameters &parameters, bool send = true);
    void run(const ScriptStudyJob &job);
    // Whether the host it was loaded in is gone since (a later request loads it again first).
    bool needsReload() const;

signals:
    void described(ScriptStudyDescription description);
    void finished(ScriptStudyResult result);
    void output(QString text);
    void callbackStopped(QString message);
    // A call of the study's "Order": the slot's signature and arguments, for the program's order
    // object.
    void orderRequested(QByteArray method, QVariantList arguments);
    // The host ended. The culprit's requests are dropped (it stays out of the host until loaded
    // again); any other study is loaded again in a new host.
    void ended(QString reason, bool culprit);
    // No host could be started for a request: it is dropped.
    void refused(QString reason);
    // The study is loaded again in a new host after one ended, ahead of its requests.
    void reloaded(ScriptStudyDescription description);

private:
    friend class StudyHost;
    StudyHostStudy(StudyHost *host, quint64 id);
    // The frame of a run for the host of that generation; keeps what the study sent then.
    QByteArray writeRun(quint64 seq, const ScriptStudyJob &job, quint64 generation);

    QPointer<StudyHost> m_host;
    const quint64 m_id;
    // What a new host is given before the study's next request.
    bool m_hasLoad = false;
    QByteArray m_loadBody;
    int m_timeLimitMs = 0;
    bool m_hasParameters = false;
    QByteArray m_parametersBody;
    quint64 m_generation = 0; // the host it is loaded in
    // The bars its last run sent, its own copy (the chart writes its last bar in place, which a
    // shared one would turn into a copy of every column), and the host they were sent to.
    TACandles m_sentBars;
    quint64 m_barsGeneration = 0;
};

class StudyHost : public QObject
{
    Q_OBJECT

public:
    explicit StudyHost(QObject *parent = nullptr);
    ~StudyHost() override;

    // The host of the studies on the charts, made on first use and ended with the application.
    static StudyHost *charts();

    // A study of this host, owned by the caller.
    StudyHostStudy *addStudy();

    // Reads a study file (StudyFileReader's two calls).
    void read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
              std::function<void(const StudyFileReading &)> done);
    StudyFileReading readAndWait(const QString &program, const QString &filePath, int timeLimitMs);

    // Where errors of the host (a back-off, a host that cannot start) are logged besides the
    // warnings; the studies log their own.
    void setLog(const QSharedPointer<kestal::Log> &log) { m_log = log; }
    // The host process's id; 0 when none runs.
    qint64 processId() const;
    // How many hosts were started so far, and how many ended.
    int startCount() const { return m_starts; }
    int endCount() const { return m_ends; }
    // The delay before the next start after a host that ended soon after its start; 0 when a
    // new host starts at once.
    int backOffMs() const { return m_backOffMs; }
    bool isBackingOff() const;
    // The studies it holds and the requests not yet answered (what a long session must not
    // pile up).
    int studyCount() const { return m_studies.size(); }
    int requestCount() const { return int(m_requests.size()); }
    // How long a host counts as soon ended after its start, and the longest delay (tests).
    void setQuickEndMs(int milliseconds) { m_quickEndMs = milliseconds; }

    // Where the host executable is: ORVANE_STUDY_HOST, else beside the program, else in the
    // build folder of the tests.
    static QString executablePath();

signals:
    // A host was started, or ended (with the reason).
    void hostStarted();
    void hostEnded(QString reason);
    // The next host starts only in delayMs: the one before ended soon after its start.
    void backingOff(int delayMs, QString message);

private:
    friend class StudyHostStudy;

    struct Request
    {
        quint64 seq = 0;
        studyhost::Kind kind = studyhost::Kind::Run;
        quint64 study = 0;
        QByteArray body;
        // A run's job, written when it is sent: its bars go as the change since the study's
        // run before in that host.
        bool hasJob = false;
        ScriptStudyJob job;
        int budgetMs = 0;
        bool sent = false;
        bool begun = false;
        bool done = false;
        bool reload = false; // a study's load again in a new host, ahead of its request
        bool failed = false; // ended the host, or no host could start
        bool culprit = false; // failed because it ended the host
        QString failure;
        // A reading's answer, or a waited load's.
        bool answered = false;
        QByteArray answer;
        bool waited = false;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(const StudyFileReading &)> reader;
    };

    quint64 submit(studyhost::Kind kind, StudyHostStudy *study, const QByteArray &body, int budgetMs,
                   quint64 studyId = 0, Request *prepared = nullptr);
    // Writes the requests not sent yet to the host, starting one when none runs (unless it
    // backs off); a study not loaded in this host is loaded first.
    void flush();
    void eraseRequest(quint64 seq);
    bool startHost();
    void onReadyRead();
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void handleFrame(const studyhost::Frame &frame);
    // The host is gone (reason says how): blames the request it had begun, drops the culprit's
    // requests, sends the others again in a new host (at once or after the back-off).
    void hostGone(const QString &reason);
    void killHost(const QString &reason);
    // Stops the host's run of the request (one of a study the program let go of).
    void interrupt(quint64 seq);
    // Fails every request that waits for a host (none could start).
    void refuseWaiting(const QString &reason);
    void armWatchdog();
    void checkWatchdog();
    // Delivers the host's messages to the studies, outside any wait.
    void post(std::function<void()> delivery);
    void deliver();
    void finishReading(Request &request, const StudyFileReading &reading);
    // Waits for the request's answer without the event loop, within the budgets.
    bool waitFor(quint64 seq);
    Request *findRequest(quint64 seq);
    void logError(const QString &message) const;
    QString budgetText(const Request &request) const;

    QProcess *m_process = nullptr;
    studyhost::FrameDecoder m_decoder;
    quint64 m_generation = 0;
    quint64 m_nextSeq = 1;
    quint64 m_nextStudy = 1;
    std::deque<Request> m_requests; // sent or waiting, in order
    QHash<quint64, QPointer<StudyHostStudy>> m_studies;
    QElapsedTimer m_started;
    QElapsedTimer m_begun; // since the host began its current request
    quint64 m_current = 0; // that request
    QTimer *m_watchdog = nullptr;
    QTimer *m_restart = nullptr;
    QString m_killReason; // why the watchdog ended the host
    bool m_ending = false;
    int m_starts = 0;
    int m_ends = 0;
    int m_backOffMs = 0;
    int m_quickEndMs = 5000;
    QElapsedTimer m_backOffSince;
    std::deque<std::function<void()>> m_deliveries;
    bool m_deliveryPosted = false;
    QSharedPointer<kestal::Log> m_log;
    QString m_refusal; // why the last start failed
    QSet<quint64> m_cancelled; // requests of studies let go of, interrupted when they begin
};
