#include "scripting/studyhost/studyhost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

#include <signal.h>

#include "core/log.h"

using studyhost::Kind;

namespace {

constexpr int kMaxBackOffMs = 30000;
// How long an idle host is given to end once its input is closed, before it is killed.
constexpr int kRetireMs = 5000;
// The frame's header: length, kind, request and study.
constexpr qint64 kFrameHeaderBytes = 4 + 1 + 8 + 8;

int budgetOf(int timeLimitMs, int limits)
{
    return int(qMin<qint64>(qint64(limits) * qMax(0, timeLimitMs) + 1000, std::numeric_limits<int>::max() / 2));
}

QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

// Signals that only a fault of the process raises: what a script's doing in the engine can cause.
bool isFaultSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

StudyHostStudy::StudyHostStudy(StudyHost *host, quint64 id)
    : m_host(host)
    , m_id(id)
{
}

StudyHostStudy::~StudyHostStudy()
{
    if (!m_host)
        return;
    StudyHost *host = m_host;
    host->m_studies.remove(m_id);
    // What it asked for and the host has not started on is of no use any more.
    for (auto it = host->m_requests.begin(); it != host->m_requests.end();) {
        if (it->study == m_id && it->state == StudyHost::State::Waiting)
            it = host->m_requests.erase(it);
        else
            ++it;
    }
    // Its engine goes with it, in a host it was loaded in; a request of its that the host is
    // running is interrupted, so the host is free for the others at once.
    if (host->m_process && m_generation == host->m_generation) {
        for (const StudyHost::Request &request : host->m_requests) {
            if (request.study != m_id || !request.inHost() || request.kind == Kind::Read)
                continue;
            if (request.state == StudyHost::State::Begun)
                host->interrupt(request.seq);
            else
                host->m_cancelled.insert(request.seq); // interrupted once it begins
        }
        host->submit(Kind::Drop, nullptr, QByteArray(), budgetOf(m_timeLimitMs, 1), m_id);
    }
}

void StudyHostStudy::load(const ScriptStudyLoad &load, bool ordersAllowed)
{
    const QByteArray body = studyhost::writeLoad(load, ordersAllowed);
    m_timeLimitMs = load.timeLimitMs;
    const QString oversize = StudyHost::oversizeReason(body.size());
    if (!oversize.isEmpty()) {
        // Never sent, and not kept for a new host either: it would be refused there again.
        m_hasLoad = false;
        m_loadBody.clear();
        if (m_host) {
            const QPointer<StudyHostStudy> self = this;
            m_host->post([self, oversize] {
                if (self)
                    emit self->refused(oversize);
            });
        }
        return;
    }
    m_loadBody = body;
    m_hasLoad = true;
    if (m_host)
        m_host->submit(Kind::Load, this, m_loadBody, budgetOf(m_timeLimitMs, 2));
}

void StudyHostStudy::setParameters(const cxta::IndicatorParameters &parameters, bool send)
{
    m_parametersBody = studyhost::writeParameters(parameters);
    m_hasParameters = true;
    // A study never loaded has nothing to set them in: a load sends them after it.
    if (send && m_host && m_hasLoad)
        m_host->submit(Kind::SetParameters, this, m_parametersBody, budgetOf(m_timeLimitMs, 1));
}

void StudyHostStudy::run(const ScriptStudyJob &job)
{
    if (!m_host)
        return;
    m_host->submit(Kind::Run, this, QByteArray(), budgetOf(m_timeLimitMs, 1), 0, &job);
}

QByteArray StudyHostStudy::writeRun(quint64 seq, const ScriptStudyJob &job, quint64 generation)
{
    const TACandles &bars = job.bars;
    const int keep = m_barsGeneration == generation ? studyhost::firstDifference(m_sentBars, bars) : 0;
    const QByteArray whole = studyhost::jobFrame(seq, m_id, job, keep);
    if (!StudyHost::oversizeReason(whole.size() - kFrameHeaderBytes).isEmpty())
        return whole; // not sent: what the host has stays as it was
    QVector<double> *sent[] = {&m_sentBars.open, &m_sentBars.high, &m_sentBars.low, &m_sentBars.close,
                               &m_sentBars.volume, &m_sentBars.openInterest, &m_sentBars.timestamp};
    const QVector<double> *now[] = {&bars.open, &bars.high, &bars.low, &bars.close, &bars.volume, &bars.openInterest,
                                    &bars.timestamp};
    for (int c = 0; c < 7; ++c) {
        if (keep == 0 && sent[c]->size() != now[c]->size()) {
            // A copy of its own in one go, never a column shared with the chart.
            *sent[c] = *now[c];
            sent[c]->detach();
            continue;
        }
        sent[c]->resize(now[c]->size());
        const int n = now[c]->size() - keep;
        if (n > 0)
            memcpy(sent[c]->data() + keep, now[c]->constData() + keep, size_t(n) * sizeof(double));
    }
    m_barsGeneration = generation;
    return whole;
}

bool StudyHostStudy::needsReload() const
{
    return !m_host || m_generation != m_host->m_generation || !m_host->m_process;
}

// ---------------------------------------------------------------------------------------------

StudyHost::StudyHost(QObject *parent)
    : StudyHost(QSharedPointer<kestal::Log>(), parent)
{
}

StudyHost::StudyHost(const QSharedPointer<kestal::Log> &log, QObject *parent)
    : QObject(parent)
    , m_watchdog(new QTimer(this))
    , m_restart(new QTimer(this))
    , m_idle(new QTimer(this))
    , m_log(log)
{
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &StudyHost::checkWatchdog);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, [this] {
        if (!m_process && (!m_requests.empty() || !m_studies.isEmpty()))
            flush();
    });
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &StudyHost::retireIdleHost);
}

StudyHost::~StudyHost()
{
    if (!m_process)
        return;
    // A host whose input closes ends by itself; one that is busy is not waited for.
    disconnect(m_process, nullptr, this, nullptr);
    if (m_running) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(200)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    } else {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
}

StudyHostStudy *StudyHost::addStudy()
{
    auto *study = new StudyHostStudy(this, m_nextStudy++);
    m_studies.insert(study->id(), study);
    return study;
}

QString StudyHost::executablePath()
{
    const QString configured = qEnvironmentVariable("ORVANE_STUDY_HOST");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvane-studyhost");
}

qint64 StudyHost::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool StudyHost::isBackingOff() const
{
    return m_restart->isActive();
}

void StudyHost::setIdleEndMs(int milliseconds)
{
    m_idleEndMs = milliseconds;
    followIdle();
}

void StudyHost::logError(const QString &message) const
{
    qWarning("%s", qPrintable(message));
    if (m_log)
        m_log->error(message);
}

void StudyHost::logOnce(const QString &message)
{
    if (message == m_loggedLast)
        return;
    m_loggedLast = message;
    logError(message);
}

StudyHost::Request *StudyHost::findRequest(quint64 seq)
{
    for (Request &request : m_requests) {
        if (request.seq == seq)
            return &request;
    }
    return nullptr;
}

void StudyHost::eraseRequest(quint64 seq)
{
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
        if (it->seq == seq) {
            m_requests.erase(it);
            return;
        }
    }
}

QString StudyHost::oversizeReason(qint64 bodyBytes)
{
    if (bodyBytes + kFrameHeaderBytes - 4 <= qint64(studyhost::kMaxFrameBytes))
        return QString();
    return tr("it is too large to hand to the study engine (%1 MB, at most %2 MB)")
        .arg((bodyBytes + kFrameHeaderBytes) / (1024 * 1024))
        .arg(studyhost::kMaxFrameBytes / (1024 * 1024));
}

quint64 StudyHost::submit(Kind kind, StudyHostStudy *study, const QByteArray &body, int budgetMs, quint64 studyId,
                          const ScriptStudyJob *job)
{
    Request request;
    request.seq = m_nextSeq++;
    request.kind = kind;
    request.study = study ? study->id() : studyId;
    request.body = body;
    request.budgetMs = budgetMs;
    if (job) {
        request.hasJob = true;
        request.job = *job;
    }
    m_requests.push_back(std::move(request));
    const quint64 seq = m_requests.back().seq;
    followIdle();
    flush();
    return seq;
}

StudyHost::Request *StudyHost::head()
{
    for (Request &request : m_requests) {
        if (request.inHost())
            return &request;
    }
    return nullptr;
}

void StudyHost::flush()
{
    if (!m_process) {
        if (!isBackingOff())
            startHost();
        return; // sent once the host runs
    }
    if (!m_running || m_retiring)
        return;
    for (size_t i = 0; i < m_requests.size(); ++i) {
        if (m_requests[i].state != State::Waiting)
            continue;
        const Request request = m_requests[i];
        StudyHostStudy *study = request.kind == Kind::Read || request.kind == Kind::Drop
                                    ? nullptr
                                    : m_studies.value(request.study).data();
        if (request.kind != Kind::Read && request.kind != Kind::Drop && !study) {
            // Its study went meanwhile.
            m_requests.erase(m_requests.begin() + long(i));
            --i;
            continue;
        }
        if (study && study->m_generation != m_generation) {
            if (request.kind != Kind::Load) {
                // A new host: the study is loaded there first, with its parameters.
                if (!study->m_hasLoad) {
                    m_requests.erase(m_requests.begin() + long(i));
                    --i;
                    continue;
                }
                std::vector<Request> first;
                Request load;
                load.seq = m_nextSeq++;
                load.kind = Kind::Load;
                load.study = study->id();
                load.body = study->m_loadBody;
                load.budgetMs = budgetOf(study->m_timeLimitMs, 2);
                load.reload = true;
                first.push_back(load);
                if (study->m_hasParameters && request.kind != Kind::SetParameters) {
                    Request parameters;
                    parameters.seq = m_nextSeq++;
                    parameters.kind = Kind::SetParameters;
                    parameters.study = study->id();
                    parameters.body = study->m_parametersBody;
                    parameters.budgetMs = budgetOf(study->m_timeLimitMs, 1);
                    first.push_back(parameters);
                }
                m_requests.insert(m_requests.begin() + long(i), first.begin(), first.end());
                study->m_generation = m_generation;
                --i;
                continue;
            }
            study->m_generation = m_generation;
        }
        // A run is written from its job as it is sent (again, after a host ended).
        const QByteArray whole = request.hasJob && study ? study->writeRun(request.seq, request.job, m_generation)
                                                         : studyhost::frame(request.kind, request.seq, request.study,
                                                                            request.body);
        const QString oversize = oversizeReason(whole.size() - kFrameHeaderBytes);
        if (!oversize.isEmpty()) {
            refuse(m_requests[i], oversize);
            --i;
            continue;
        }
        m_requests[i].state = State::Sent;
        m_process->write(whole);
    }
    followHead();
}

void StudyHost::startHost()
{
    const QString program = executablePath();
    auto *process = new QProcess(this);
    // The host's error output is read here, line by line, into the log (onErrorOutput).
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::started, this, [this, process] { onStarted(process); });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            onReadyRead();
    });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        if (process == m_process)
            onErrorOutput();
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                if (process == m_process)
                    onProcessFinished(exitCode, status);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process](QProcess::ProcessError error) { onProcessError(process, error); });
    m_process = process;
    m_running = false;
    m_retiring = false;
    m_decoder = studyhost::FrameDecoder();
    m_cancelled.clear();
    m_killReason.clear();
    m_killBlames = false;
    m_headSeq = 0;
    m_errorLine.clear();
    m_errorLines = 0;
    ++m_generation;
    ++m_starts;
    m_started.start();
    // Not waited for: the GUI thread goes on, and the requests go once the host runs.
    process->start(program, QStringList(), QIODevice::ReadWrite);
}

void StudyHost::onStarted(QProcess *process)
{
    if (process != m_process)
        return;
    m_running = true;
    m_loggedLast.clear();
    emit hostStarted();
    flush();
    followIdle();
}

void StudyHost::onProcessError(QProcess *process, QProcess::ProcessError error)
{
    // A crash comes with finished; only a start that failed is handled here.
    if (process != m_process || error != QProcess::FailedToStart)
        return;
    const QString reason
        = tr("the study engine could not be started (%1: %2)").arg(process->program(), process->errorString());
    m_process = nullptr;
    m_running = false;
    process->deleteLater();
    logOnce(tr("Studies cannot run: %1.").arg(reason));
    refuseWaiting(reason);
}

void StudyHost::onReadyRead()
{
    m_decoder.append(m_process->readAllStandardOutput());
    studyhost::Frame frame;
    while (m_process && m_decoder.next(&frame))
        handleFrame(frame);
    if (m_process && m_decoder.broken())
        killHost(tr("it sent an answer that could not be read (%1)").arg(m_decoder.error()));
}

void StudyHost::onErrorOutput()
{
    m_errorLine.append(m_process->readAllStandardError());
    for (;;) {
        const int end = m_errorLine.indexOf('\n');
        if (end < 0)
            break;
        logErrorLine(m_errorLine.left(end));
        m_errorLine.remove(0, end + 1);
    }
    // A line that does not end yet is taken in pieces of the longest line, so what is held stays
    // bounded.
    const int whole = m_errorLine.size() / kMaxErrorLineChars * kMaxErrorLineChars;
    if (whole > 0) {
        logErrorLine(m_errorLine.left(whole));
        m_errorLine.remove(0, whole);
    }
}

void StudyHost::logErrorLine(const QByteArray &line)
{
    // A long line goes in pieces of the longest line, as many as the lines a host may log; an
    // empty one says nothing.
    for (int from = 0; from < line.size(); from += kMaxErrorLineChars) {
        if (m_errorLines > kMaxErrorLines)
            return;
        ++m_errorLines;
        const QString text = m_errorLines > kMaxErrorLines
                                 ? tr("(more of its error output is not logged)")
                                 : QString::fromUtf8(line.mid(from, kMaxErrorLineChars));
        const QString message = tr("Study engine: %1").arg(text);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (m_log)
            m_log->info(message);
    }
}

// What the program takes from the host, one handler per message kind; a kind not handled here
// (one of the program's own requests) is no answer, and the host is ended for it.
struct StudyHost::FrameHandler
{
    StudyHost *host;
    const studyhost::Frame &frame;
    Request *request;
    QPointer<StudyHostStudy> study;

    template <class M, class Body>
    bool operator()(M, const Body &)
    {
        return false;
    }

    bool operator()(studyhost::message::Begun, const studyhost::Nothing &)
    {
        if (request && request->state == State::Sent)
            request->state = State::Begun;
        if (host->m_cancelled.remove(frame.request))
            host->interrupt(frame.request);
        return true;
    }

    bool operator()(studyhost::message::Done, const studyhost::Nothing &)
    {
        if (request) {
            request->state = State::Done;
            host->eraseRequest(frame.request);
        }
        host->followHead();
        host->followIdle();
        return true;
    }

    bool operator()(studyhost::message::Described, const ScriptStudyDescription &description)
    {
        const bool reload = request && request->reload;
        const QPointer<StudyHostStudy> target = study;
        host->post([target, description, reload] {
            if (!target)
                return;
            if (reload)
                emit target->reloaded(description);
            else
                emit target->described(description);
        });
        return true;
    }

    bool operator()(studyhost::message::Finished, const ScriptStudyResult &result)
    {
        const QPointer<StudyHostStudy> target = study;
        host->post([target, result] {
            if (target)
                emit target->finished(result);
        });
        return true;
    }

    bool operator()(studyhost::message::Reading, const StudyFileReading &reading)
    {
        if (request)
            host->finishReading(*request, reading);
        return true;
    }

    bool operator()(studyhost::message::Output, const QString &text)
    {
        const QPointer<StudyHostStudy> target = study;
        host->post([target, text] {
            if (target)
                emit target->output(text);
        });
        return true;
    }

    bool operator()(studyhost::message::CallbackStopped, const QString &text)
    {
        const QPointer<StudyHostStudy> target = study;
        host->post([target, text] {
            if (target)
                emit target->callbackStopped(text);
        });
        return true;
    }

    bool operator()(studyhost::message::OrderRequested, const ScriptOrderCall &call)
    {
        // Answered now, not after the queued deliveries: the script waits for it in the host,
        // and the request's deadline keeps running meanwhile.
        const QString refusal = host->answerOrder(study, call);
        if (host->m_process && host->m_running)
            host->m_process->write(studyhost::encode<studyhost::message::OrderAnswered>(frame.request, frame.study,
                                                                                        {refusal}));
        return true;
    }
};

QString StudyHost::answerOrder(StudyHostStudy *study, const ScriptOrderCall &call)
{
    if (!study)
        return tr("the study is gone. Nothing was sent.");
    if (!study->m_orderHandler)
        return tr("orders are not taken here. Nothing was sent.");
    return study->m_orderHandler(call);
}

void StudyHost::handleFrame(const studyhost::Frame &frame)
{
    FrameHandler handler{this, frame, findRequest(frame.request), m_studies.value(frame.study)};
    if (!studyhost::dispatch(frame, handler))
        killHost(tr("it sent an answer that could not be read"));
}

void StudyHost::finishReading(Request &request, const StudyFileReading &reading)
{
    if (!request.reader)
        return;
    const QPointer<QObject> context = request.context;
    const bool hasContext = request.hasContext;
    auto done = request.reader;
    request.reader = nullptr;
    post([context, hasContext, done, reading] {
        if (!hasContext || context)
            done(reading);
    });
}

void StudyHost::post(std::function<void()> delivery)
{
    m_deliveries.push_back(std::move(delivery));
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, &StudyHost::deliver, Qt::QueuedConnection);
}

void StudyHost::deliver()
{
    m_deliveryPosted = false;
    // A delivery may ask for more (a study's next run), which comes after these.
    std::deque<std::function<void()>> now;
    now.swap(m_deliveries);
    for (const std::function<void()> &delivery : now)
        delivery();
}

QString StudyHost::budgetText(const Request &request) const
{
    // The budget is the limit (twice for a load) and a second; the script's limit is what
    // the user set, so that is what the message names.
    const StudyHostStudy *study = m_studies.value(request.study).data();
    const int limitMs = study ? study->m_timeLimitMs : (request.budgetMs - 1000) / 2;
    if (request.state == State::Begun)
        return tr("it did not finish within %1 s").arg(secondsText(limitMs));
    return tr("it did not answer within %1 s").arg(secondsText(request.budgetMs));
}

void StudyHost::followHead()
{
    const Request *request = head();
    if (!request || !m_process) {
        m_headSeq = 0;
        m_watchdog->stop();
        return;
    }
    // The host could start on it now: it was just sent, or the one before it just ended.
    if (request->seq != m_headSeq) {
        m_headSeq = request->seq;
        m_headSince.start();
    }
    m_watchdog->start(int(qBound<qint64>(0, request->budgetMs - m_headSince.elapsed(), request->budgetMs)));
}

bool StudyHost::checkDeadline()
{
    if (!m_process)
        return false;
    if (m_retiring) {
        if (m_headSince.elapsed() >= kRetireMs)
            m_process->kill();
        return false;
    }
    const Request *request = head();
    if (!request || request->seq != m_headSeq || m_headSince.elapsed() < request->budgetMs)
        return false;
    // Begun and overrun: the script's doing. Not begun: the host stopped answering between
    // requests (stopped from outside, wedged), which no study did.
    m_killBlames = request->state == State::Begun;
    killHost(budgetText(*request));
    return true;
}

void StudyHost::checkWatchdog()
{
    if (!checkDeadline())
        followHead();
}

void StudyHost::followIdle()
{
    bool pending = false;
    for (const Request &request : m_requests)
        pending = pending || request.pending();
    if (pending || !m_process || !m_running || m_retiring || m_idleEndMs <= 0)
        m_idle->stop();
    else
        m_idle->start(m_idleEndMs);
}

void StudyHost::retireIdleHost()
{
    if (!m_process || !m_running || m_retiring)
        return;
    for (const Request &request : m_requests) {
        if (request.pending())
            return;
    }
    // Its input closed, the host ends by itself; the studies are loaded again in the next one.
    m_retiring = true;
    m_process->closeWriteChannel();
    m_headSince.start();
    m_watchdog->start(kRetireMs);
}

void StudyHost::interrupt(quint64 seq)
{
    if (!m_process || m_process->processId() <= 0)
        return;
    sigval value;
    value.sival_int = int(quint32(seq));
    ::sigqueue(pid_t(m_process->processId()), studyhost::kInterruptSignal, value);
}

void StudyHost::killHost(const QString &reason)
{
    if (!m_process || !m_killReason.isEmpty())
        return;
    m_killReason = reason;
    m_process->kill();
}

StudyHost::HostEnd StudyHost::judgeEnd(int exitCode, QProcess::ExitStatus status) const
{
    HostEnd end;
    if (!m_killReason.isEmpty()) {
        end.reason = m_killReason;
        end.blamesBegun = m_killBlames;
    } else if (status == QProcess::CrashExit && isFaultSignal(exitCode)) {
        end.reason = tr("it crashed (signal %1)").arg(exitCode);
        end.blamesBegun = true;
    } else if (status == QProcess::CrashExit) {
        // Nothing a script does in the engine raises these: the system or a user ended it.
        end.reason = tr("the study engine was ended from outside (signal %1)").arg(exitCode);
    } else if (exitCode == studyhost::kOutOfMemoryExit) {
        end.reason = tr("it ran out of memory");
        end.blamesBegun = true;
    } else {
        end.reason = tr("it ended unexpectedly (exit code %1)").arg(exitCode);
        end.blamesBegun = true;
    }
    return end;
}

void StudyHost::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    // What it wrote last before it ended.
    onErrorOutput();
    if (!m_errorLine.isEmpty())
        logErrorLine(m_errorLine);
    m_errorLine.clear();
    if (m_retiring) {
        // The idle host's quiet end: nobody is told, the next request starts a new one.
        m_watchdog->stop();
        m_process->deleteLater();
        m_process = nullptr;
        m_running = false;
        m_retiring = false;
        // A drop asked for meanwhile has nothing left to drop.
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            if (it->kind == Kind::Drop && it->state == State::Waiting)
                it = m_requests.erase(it);
            else
                ++it;
        }
        bool pending = false;
        for (const Request &request : m_requests)
            pending = pending || request.pending();
        if (pending)
            flush();
        return;
    }
    hostGone(judgeEnd(exitCode, status));
}

void StudyHost::refuse(Request &request, const QString &reason)
{
    request.state = State::Failed;
    if (request.kind == Kind::Read) {
        StudyFileReading reading;
        reading.outcome = StudyFileReading::NotRead;
        reading.reason = reason;
        finishReading(request, reading);
    } else if (request.kind != Kind::Drop) {
        const QPointer<StudyHostStudy> study = m_studies.value(request.study);
        post([study, reason] {
            if (study)
                emit study->refused(reason);
        });
    }
    eraseRequest(request.seq);
}

void StudyHost::hostGone(const HostEnd &end)
{
    const QString &reason = end.reason;
    ++m_ends;
    m_watchdog->stop();
    m_idle->stop();
    QProcess *process = m_process;
    m_process = nullptr;
    m_running = false;
    process->deleteLater();
    const qint64 lived = m_started.elapsed();
    const quint64 generation = m_generation;

    // The request the host had begun and not finished ended it, when the end is its doing.
    const Request *begun = head();
    const bool blamed = begun && begun->state == State::Begun && end.blamesBegun;
    const quint64 culpritSeq = blamed ? begun->seq : 0;
    const quint64 culpritStudy = blamed && begun->kind != Kind::Read ? begun->study : 0;
    m_headSeq = 0;

    std::vector<quint64> refused;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        Request &request = *it;
        if (!request.pending()) {
            ++it;
            continue;
        }
        const bool culprit = request.seq == culpritSeq;
        const bool ofCulprit = culpritStudy && request.study == culpritStudy && request.kind != Kind::Read;
        if (culprit || ofCulprit) {
            if (request.kind == Kind::Read) {
                StudyFileReading reading;
                reading.outcome = StudyFileReading::EndedHost;
                reading.reason = reason;
                finishReading(request, reading);
            }
            it = m_requests.erase(it);
            continue;
        }
        // Its engine went with the host; a load again is written anew for the next one.
        if (request.kind == Kind::Drop || request.reload) {
            it = m_requests.erase(it);
            continue;
        }
        // Sent again in the next host, once; the answers the ended one gave already stand.
        if (request.inHost() && ++request.hostsEnded >= 2)
            refused.push_back(request.seq);
        request.state = State::Waiting;
        ++it;
    }
    for (const quint64 seq : refused) {
        if (Request *request = findRequest(seq))
            refuse(*request, tr("the study engine ended twice before it began on it (%1)").arg(reason));
    }

    emit hostEnded(reason);
    for (const QPointer<StudyHostStudy> &study : qAsConst(m_studies)) {
        if (!study || study->m_generation != generation)
            continue;
        const bool culprit = study->id() == culpritStudy && culpritStudy;
        const QPointer<StudyHostStudy> target = study;
        post([target, reason, culprit] {
            if (target)
                emit target->ended(reason, culprit);
        });
    }

    // Back off when the host ended by itself soon after its start: whatever ends it is no
    // study's request, and starting again at once would end the same way.
    if (!culpritSeq && lived < m_quickEndMs) {
        m_backOffMs = m_backOffMs ? qMin(2 * m_backOffMs, kMaxBackOffMs) : 1000;
        const QString message = tr("The study engine ended %1 s after it started (%2); it is started again in %3 s.")
                                    .arg(secondsText(int(lived)), reason, secondsText(m_backOffMs));
        logError(message);
        emit backingOff(m_backOffMs, message);
        m_restart->start(m_backOffMs);
        return;
    }
    if (lived >= m_quickEndMs)
        m_backOffMs = 0;
    if (!m_requests.empty() || !m_studies.isEmpty())
        flush();
}

void StudyHost::refuseWaiting(const QString &reason)
{
    std::vector<quint64> waiting;
    for (const Request &request : m_requests) {
        if (request.state == State::Waiting)
            waiting.push_back(request.seq);
    }
    for (const quint64 seq : waiting) {
        if (Request *request = findRequest(seq))
            refuse(*request, reason);
    }
}

void StudyHost::read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
                     std::function<void(const StudyFileReading &)> done)
{
    const QByteArray body = studyhost::writeReadRequest(program, filePath, timeLimitMs);
    const QString oversize = oversizeReason(body.size());
    if (!oversize.isEmpty()) {
        StudyFileReading reading;
        reading.outcome = StudyFileReading::NotRead;
        reading.reason = oversize;
        const QPointer<QObject> guard = context;
        const bool hasContext = context != nullptr;
        post([guard, hasContext, done, reading] {
            if (!hasContext || guard)
                done(reading);
        });
        return;
    }
    const quint64 seq = submit(Kind::Read, nullptr, body, budgetOf(timeLimitMs, 2));
    if (Request *request = findRequest(seq)) {
        request->context = context;
        request->hasContext = context != nullptr;
        request->reader = std::move(done);
    }
}
