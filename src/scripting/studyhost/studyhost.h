#pragma once

// The program's side of a study host process (studyhostserver.h): every JavaScript study and
// every reading of a study file runs there, never in the program. Faults inside the script
// engine (a deep value turned into text, a regular expression of a huge nesting, a built-in
// call that outlasts every limit) crash or hold the process they run in; in the host they cost
// the host.
//
// One host serves many studies, one request at a time, in the order they were sent. Each
// request has a budget: the script time limit and a second for a run, a parameter change or a
// drop, twice the limit and a second for a load or a file reading (two limited runs). It counts
// from the moment the host could start on the request: its sending, or the end of the request
// before it, whichever is later. A host that has not answered by then is ended, whether or not
// it said it had begun; a stopped or wedged host costs a budget, never the program's patience.
//
// Who is blamed (doc/architecture.md draws it): a study only for a request the host had begun
// for it, and only when the end is one the script can cause: a fault (SEGV, BUS, ILL, FPE,
// ABRT, TRAP, SYS), running out of memory (the host exits with kOutOfMemoryExit), an answer
// that cannot be read, an exit of its own, or the watchdog stopping the request it overran.
// A host ended from outside (TERM, KILL, HUP, INT, QUIT and the like: the OOM killer, a
// session's end) is blamed on no study. The culprit's study is told so (ended with culprit
// true) and its requests are dropped. Every other study is told that the host ended and is
// loaded again, with its parameters, in a new host, ahead of its requests, which are sent
// again. A request the ended host had not begun is tried once in a new host; ended again
// before it began, it is refused with the reason (refused(), or a NotRead reading). A host that
// ends with no culprit soon after it started is started again only after a delay that doubles
// each time (1 s up to 30 s), so a host that cannot live does not restart in a tight loop; the
// log says so.
//
// A request whose frame would pass the protocol's bound is refused before it is sent, once; a
// host that stays idle for kIdleEndMs is ended quietly (an engine holds tens of megabytes) and
// a new one starts with the next request, the studies loaded again first. The host is started
// without waiting for it: requests go once it runs, and fail with the reason when it cannot
// start. What the host writes on its error output goes, line by line, to the log the host's
// maker gives and on to the program's error output.
//
// The main window owns two hosts and hands them out: one for the studies on the charts and one
// for readings, so a file read for the menu cannot end the studies being drawn. Nothing here
// blocks: every answer comes through a signal or a callback.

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
    // Sets the parameters; with send false they are only kept for the study's next load.
    void setParameters(const cxta::IndicatorParameters &parameters, bool send = true);
    void run(const ScriptStudyJob &job);
    // Whether the host it was loaded in is gone since (a later request loads it again first).
    bool needsReload() const;
    // Who answers the study's order calls ("Order" in its script, when its load allowed orders):
    // called as the call is read, it returns at once: empty when the order left, otherwise why
    // not, which the script gets thrown as "Order: <why>". Without one, every call is refused.
    using OrderHandler = std::function<QString(const ScriptOrderCall &call)>;
    void setOrderHandler(OrderHandler handler) { m_orderHandler = std::move(handler); }

signals:
    void described(ScriptStudyDescription description);
    void finished(ScriptStudyResult result);
    void output(QString text);
    void callbackStopped(QString message);
    // The host ended. The culprit's requests are dropped (it stays out of the host until loaded
    // again); any other study is loaded again in a new host.
    void ended(QString reason, bool culprit);
    // A request will not be made, for the reason given: no host could start, its frame would
    // pass the protocol's bound, or two hosts ended before either began it. It is dropped.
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
    OrderHandler m_orderHandler;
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
    // How long a host may stay idle before it is ended (and started again with the next request).
    static constexpr int kIdleEndMs = 60000;
    // The longest line of the host's error output taken into the log, and the most lines a host
    // may put there: what a script can make a library print must not flood the log.
    static constexpr int kMaxErrorLineChars = 2000;
    static constexpr int kMaxErrorLines = 500;

    // log: where the host's errors (a back-off, a host that cannot start) and its error output
    // are written besides the program's error output; the studies log their own.
    explicit StudyHost(QObject *parent = nullptr);
    explicit StudyHost(const QSharedPointer<kestal::Log> &log, QObject *parent = nullptr);
    ~StudyHost() override;

    // A study of this host, owned by the caller.
    StudyHostStudy *addStudy();

    // Reads program (the text of filePath) and calls done once, on this thread, with what it
    // told; never when context is gone first. Returns at once.
    void read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
              std::function<void(const StudyFileReading &)> done);

    void setLog(const QSharedPointer<kestal::Log> &log) { m_log = log; }
    // The host process's id; 0 when none runs.
    qint64 processId() const;
    // How many hosts were started so far, and how many ended (an idle host's quiet end is not
    // counted: nothing went wrong).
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
    // How long a host counts as soon ended after its start (tests).
    void setQuickEndMs(int milliseconds) { m_quickEndMs = milliseconds; }
    // How long an idle host lives (kIdleEndMs unless a test says otherwise).
    void setIdleEndMs(int milliseconds);

    // Where the host executable is: ORVANE_STUDY_HOST (the tests set it), else beside the
    // program.
    static QString executablePath();

signals:
    // A host was started, or ended (with the reason).
    void hostStarted();
    void hostEnded(QString reason);
    // The next host starts only in delayMs: the one before ended soon after its start.
    void backingOff(int delayMs, QString message);

private:
    friend class StudyHostStudy;

    // Where a request is: written down and waiting for a host, sent to the running host, begun
    // there, answered, or failed (it ended the host, or was refused). A request leaves the list
    // when it is done or failed.
    enum class State { Waiting, Sent, Begun, Done, Failed };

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
        State state = State::Waiting;
        bool reload = false; // a study's load again in a new host, ahead of its request
        int hostsEnded = 0; // hosts that ended with it sent and not begun
        // Who hears a reading's answer.
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(const StudyFileReading &)> reader;

        bool pending() const { return state == State::Waiting || state == State::Sent || state == State::Begun; }
        bool inHost() const { return state == State::Sent || state == State::Begun; }
    };

    // How a host's end is judged: the reason the studies are told, and whether the request it
    // had begun is to blame.
    struct HostEnd
    {
        QString reason;
        bool blamesBegun = false;
    };

    // Queues a request (a run gives its job, written as it is sent) and sends what can go.
    quint64 submit(studyhost::Kind kind, StudyHostStudy *study, const QByteArray &body, int budgetMs,
                   quint64 studyId = 0, const ScriptStudyJob *job = nullptr);
    // Writes the requests not sent yet to the host, starting one when none runs (unless it
    // backs off); a study not loaded in this host is loaded first.
    void flush();
    void eraseRequest(quint64 seq);
    void startHost();
    void onStarted(QProcess *process);
    void onReadyRead();
    void onErrorOutput();
    void logErrorLine(const QByteArray &line);
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess *process, QProcess::ProcessError error);
    struct FrameHandler;
    void handleFrame(const studyhost::Frame &frame);
    // The study's answer to its order call (its order handler's), given at once.
    QString answerOrder(StudyHostStudy *study, const ScriptOrderCall &call);
    // The request the host is on or starts next: the first sent and not answered.
    Request *head();
    // Starts the head's deadline when the head changed, and arms the watchdog for what is left.
    void followHead();
    // Ends the host when the head is past its deadline; true when it did.
    bool checkDeadline();
    void checkWatchdog();
    // What a host's end means, from how it ended.
    HostEnd judgeEnd(int exitCode, QProcess::ExitStatus status) const;
    // The host is gone: blames the request it had begun when the end is the script's doing,
    // drops the culprit's requests, sends the others again in a new host (at once or after the
    // back-off), and refuses those that were sent to two hosts and begun in neither.
    void hostGone(const HostEnd &end);
    void killHost(const QString &reason);
    // Stops the host's run of the request (one of a study the program let go of).
    void interrupt(quint64 seq);
    // A request that will not be made: its caller hears why (refused() or a NotRead reading)
    // and it leaves the list.
    void refuse(Request &request, const QString &reason);
    // Fails every request that waits for a host (none could start).
    void refuseWaiting(const QString &reason);
    // Why a frame of that body is not sent (past the protocol's bound); empty when it may go.
    static QString oversizeReason(qint64 bodyBytes);
    // Ends an idle host (no request pending), quietly; rearmed on each change.
    void followIdle();
    void retireIdleHost();
    // Delivers the host's messages to the studies from the event loop, never in the middle of
    // handling a frame or a host's end.
    void post(std::function<void()> delivery);
    void deliver();
    void finishReading(Request &request, const StudyFileReading &reading);
    Request *findRequest(quint64 seq);
    // Logs an error; logOnce only when it is not the one logged last (a host that cannot start
    // is said once per cause, not at every tick).
    void logError(const QString &message) const;
    void logOnce(const QString &message);
    QString budgetText(const Request &request) const;

    QProcess *m_process = nullptr;
    bool m_running = false; // m_process has started
    bool m_retiring = false; // m_process is the idle host being ended
    studyhost::FrameDecoder m_decoder;
    quint64 m_generation = 0;
    quint64 m_nextSeq = 1;
    quint64 m_nextStudy = 1;
    std::deque<Request> m_requests; // in the order they go to the host
    QHash<quint64, QPointer<StudyHostStudy>> m_studies;
    QElapsedTimer m_started;
    QElapsedTimer m_headSince; // since the host could start on the head
    quint64 m_headSeq = 0; // that head
    QTimer *m_watchdog = nullptr;
    QTimer *m_restart = nullptr;
    QTimer *m_idle = nullptr;
    int m_idleEndMs = kIdleEndMs;
    QString m_killReason; // why the program ended the host
    bool m_killBlames = false; // and whether the begun request is to blame
    int m_starts = 0;
    int m_ends = 0;
    int m_backOffMs = 0;
    int m_quickEndMs = 5000;
    std::deque<std::function<void()>> m_deliveries;
    bool m_deliveryPosted = false;
    QSharedPointer<kestal::Log> m_log;
    QString m_loggedLast; // what logOnce said last
    QByteArray m_errorLine; // the host's error output since its last full line
    int m_errorLines = 0; // lines of it logged for this host
    QSet<quint64> m_cancelled; // requests of studies let go of, interrupted when they begin
};
