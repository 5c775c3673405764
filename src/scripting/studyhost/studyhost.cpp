#include "scripting/studyhost/studyhost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <limits>

#include <signal.h>

#include "core/log.h"

using studyhost::Kind;

namespace {

constexpr int kMaxBackOffMs = 30000;

int budgetOf(int timeLimitMs, int limits)
{
    return int(qMin<qint64>(qint64(limits) * qMax(0, timeLimitMs) + 1000, std::numeric_limits<int>::max() / 2));
}

QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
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
        if (it->study == m_id && !it->sent && !it->waited)
            it = host->m_requests.erase(it);
        else
            ++it;
    }
    // Its engine goes with it, in a host it was loaded in; a request of its that the host is
    // running is interrupted, so the host is free for the others at once.
    if (host->m_process && m_generation == host->m_generation) {
        for (const StudyHost::Request &request : host->m_requests) {
            if (request.study != m_id || !request.sent || request.done || request.kind == Kind::Read)
                continue;
            if (request.seq == host->m_current)
                host->interrupt(request.seq);
            else
                host->m_cancelled.insert(request.seq); // interrupted once it begins
        }
        host->submit(Kind::Drop, nullptr, QByteArray(), budgetOf(m_timeLimitMs, 1), m_id);
    }
}

void StudyHostStudy::load(const ScriptStudyLoad &load, bool ordersAllowed)
{
    m_loadBody = studyhost::writeLoad(load, ordersAllowed);
    m_hasLoad = true;
    m_timeLimitMs = load.timeLimitMs;
    if (m_host)
        m_host->submit(Kind::Load, this, m_loadBody, budgetOf(m_timeLimitMs, 2));
}

ScriptStudyDescription StudyHostStudy::loadAndWait(const ScriptStudyLoad &load, bool ordersAllowed, QString *failure,
                                                   bool *culprit)
{
    if (culprit)
        *culprit = false;
    m_loadBody = studyhost::writeLoad(load, ordersAllowed);
    m_hasLoad = true;
    m_timeLimitMs = load.timeLimitMs;
    if (!m_host) {
        *failure = tr("no study engine runs");
        return ScriptStudyDescription();
    }
    StudyHost *host = m_host;
    const quint64 seq = host->submit(Kind::Load, this, m_loadBody, budgetOf(m_timeLimitMs, 2));
    StudyHost::Request *request = host->findRequest(seq);
    if (!request) {
        *failure = host->m_refusal.isEmpty() ? tr("no study engine could be started") : host->m_refusal;
        return ScriptStudyDescription();
    }
    request->waited = true;
    host->waitFor(seq);
    request = host->findRequest(seq);
    ScriptStudyDescription description;
    if (!request) {
        *failure = tr("the study engine ended");
        return description;
    }
    request->waited = false;
    if (request->answered) {
        if (!studyhost::readDescription(request->answer, &description))
            description = ScriptStudyDescription();
    } else if (request->failed) {
        *failure = request->failure;
        if (culprit)
            *culprit = request->culprit;
    } else {
        // Still waiting for a host: the description comes with described() once it runs.
        *failure = request->failure.isEmpty() ? tr("the study engine is restarting") : request->failure;
    }
    if (request->done || request->failed)
        host->eraseRequest(seq);
    return description;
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
    StudyHost::Request request;
    request.hasJob = true;
    request.job = job;
    m_host->submit(Kind::Run, this, QByteArray(), budgetOf(m_timeLimitMs, 1), 0, &request);
}

QByteArray StudyHostStudy::writeRun(quint64 seq, const ScriptStudyJob &job, quint64 generation)
{
    const TACandles &bars = job.bars;
    const int keep = m_barsGeneration == generation ? studyhost::firstDifference(m_sentBars, bars) : 0;
    const QByteArray whole = studyhost::jobFrame(seq, m_id, job, keep);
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
    : QObject(parent)
    , m_watchdog(new QTimer(this))
    , m_restart(new QTimer(this))
{
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &StudyHost::checkWatchdog);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, [this] {
        if (!m_process && (!m_requests.empty() || !m_studies.isEmpty()))
            flush();
    });
}

StudyHost::~StudyHost()
{
    if (!m_process)
        return;
    // A host whose input closes ends by itself; one that is busy is not waited for.
    disconnect(m_process, nullptr, this, nullptr);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(200)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
}

StudyHost *StudyHost::charts()
{
    static QPointer<StudyHost> host;
    if (!host)
        host = new StudyHost(QCoreApplication::instance());
    return host;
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
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/orvane-studyhost");
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString built = qEnvironmentVariable("ORVANE_TEST_BUILD_DIR");
    if (!built.isEmpty()) {
        const QString inBuild = built + QStringLiteral("/src/startup/program/orvane-studyhost");
        if (QFileInfo(inBuild).isExecutable())
            return inBuild;
    }
    return beside;
}

qint64 StudyHost::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool StudyHost::isBackingOff() const
{
    return m_restart->isActive();
}

void StudyHost::logError(const QString &message) const
{
    qWarning("%s", qPrintable(message));
    if (m_log)
        m_log->error(message);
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

quint64 StudyHost::submit(Kind kind, StudyHostStudy *study, const QByteArray &body, int budgetMs, quint64 studyId,
                          Request *prepared)
{
    Request request;
    if (prepared)
        request = std::move(*prepared);
    request.seq = m_nextSeq++;
    request.kind = kind;
    request.study = study ? study->id() : studyId;
    request.body = body;
    request.budgetMs = budgetMs;
    m_requests.push_back(std::move(request));
    const quint64 seq = m_requests.back().seq;
    flush();
    return seq;
}

void StudyHost::flush()
{
    if (!m_process) {
        if (isBackingOff())
            return;
        if (!startHost())
            return;
    }
    for (size_t i = 0; i < m_requests.size(); ++i) {
        if (m_requests[i].sent)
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
        Request &sending = m_requests[i];
        sending.sent = true;
        // A run is written from its job as it is sent (again, after a host ended).
        if (sending.hasJob && study)
            m_process->write(study->writeRun(sending.seq, sending.job, m_generation));
        else
            m_process->write(studyhost::frame(sending.kind, sending.seq, sending.study, sending.body));
    }
}

bool StudyHost::startHost()
{
    const QString program = executablePath();
    auto *process = new QProcess(this);
    // What the host prints (Qt's warnings, a crash's last words) goes where the program's goes.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setReadChannel(QProcess::StandardOutput);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            onReadyRead();
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                if (process == m_process)
                    onProcessFinished(exitCode, status);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process == m_process)
            onProcessError(error);
    });
    m_process = process;
    m_decoder = studyhost::FrameDecoder();
    m_cancelled.clear();
    m_killReason.clear();
    m_current = 0;
    ++m_generation;
    ++m_starts;
    m_started.start();
    process->start(program, QStringList(), QIODevice::ReadWrite);
    if (!process->waitForStarted(10000)) {
        // errorOccurred has said so (FailedToStart) or the start hangs: either way no host.
        if (m_process == process) {
            const QString reason = tr("the study engine could not be started (%1: %2)")
                                       .arg(program, process->errorString());
            m_process = nullptr;
            process->deleteLater();
            m_refusal = reason;
            logError(tr("Studies cannot run: %1.").arg(reason));
            refuseWaiting(reason);
        }
        return false;
    }
    emit hostStarted();
    return true;
}

void StudyHost::onProcessError(QProcess::ProcessError error)
{
    // A start that failed is handled where it was asked for; a crash comes with finished.
    Q_UNUSED(error)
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

void StudyHost::handleFrame(const studyhost::Frame &frame)
{
    Request *request = findRequest(frame.request);
    const QPointer<StudyHostStudy> study = m_studies.value(frame.study);
    bool readable = true;
    switch (frame.kind) {
    case Kind::Begun:
        if (request) {
            request->begun = true;
            m_current = request->seq;
            m_begun.start();
            armWatchdog();
        }
        if (m_cancelled.remove(frame.request))
            interrupt(frame.request);
        break;
    case Kind::Done:
        m_current = 0;
        m_watchdog->stop();
        if (request) {
            request->done = true;
            if (!request->waited)
                eraseRequest(frame.request);
        }
        break;
    case Kind::Described: {
        if (request && request->waited) {
            request->answered = true;
            request->answer = frame.body;
            break;
        }
        ScriptStudyDescription description;
        readable = studyhost::readDescription(frame.body, &description);
        const bool reload = request && request->reload;
        if (readable && study) {
            post([study, description, reload] {
                if (!study)
                    return;
                if (reload)
                    emit study->reloaded(description);
                else
                    emit study->described(description);
            });
        }
        break;
    }
    case Kind::Finished: {
        ScriptStudyResult result;
        readable = studyhost::readResult(frame.body, &result);
        if (readable && study) {
            post([study, result] {
                if (study)
                    emit study->finished(result);
            });
        }
        break;
    }
    case Kind::Reading: {
        if (request && request->waited) {
            request->answered = true;
            request->answer = frame.body;
            break;
        }
        StudyFileReading reading;
        readable = studyhost::readReading(frame.body, &reading);
        if (readable && request)
            finishReading(*request, reading);
        break;
    }
    case Kind::Output:
    case Kind::CallbackStopped: {
        QString text;
        readable = studyhost::readText(frame.body, &text);
        const bool output = frame.kind == Kind::Output;
        if (readable && study) {
            post([study, text, output] {
                if (!study)
                    return;
                if (output)
                    emit study->output(text);
                else
                    emit study->callbackStopped(text);
            });
        }
        break;
    }
    case Kind::OrderRequested: {
        QByteArray method;
        QVariantList arguments;
        readable = studyhost::readOrder(frame.body, &method, &arguments);
        if (readable && study) {
            post([study, method, arguments] {
                if (study)
                    emit study->orderRequested(method, arguments);
            });
        }
        break;
    }
    default:
        // A request's kind is no answer.
        readable = false;
        break;
    }
    if (!readable)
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
    return tr("it did not finish within %1 s").arg(secondsText(limitMs));
}

void StudyHost::armWatchdog()
{
    const Request *request = findRequest(m_current);
    if (!request)
        return;
    m_watchdog->start(qMax(0, request->budgetMs - int(m_begun.elapsed())));
}

void StudyHost::checkWatchdog()
{
    if (!m_process || !m_current)
        return;
    const Request *request = findRequest(m_current);
    if (!request)
        return;
    if (m_begun.elapsed() >= request->budgetMs)
        killHost(budgetText(*request));
    else
        armWatchdog();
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

void StudyHost::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    QString reason = m_killReason;
    if (reason.isEmpty()) {
        if (status == QProcess::CrashExit && exitCode == SIGABRT)
            reason = tr("it ran out of memory");
        else if (status == QProcess::CrashExit && exitCode == SIGKILL)
            reason = tr("it was killed (signal %1)").arg(exitCode);
        else if (status == QProcess::CrashExit)
            reason = tr("it crashed (signal %1)").arg(exitCode);
        else
            reason = tr("it ended unexpectedly (exit code %1)").arg(exitCode);
    }
    hostGone(reason);
}

void StudyHost::hostGone(const QString &reason)
{
    ++m_ends;
    m_watchdog->stop();
    QProcess *process = m_process;
    m_process = nullptr;
    process->deleteLater();
    const qint64 lived = m_started.elapsed();
    const quint64 generation = m_generation;

    // The request the host had begun and not finished ended it.
    const Request *begun = findRequest(m_current);
    const quint64 culpritSeq = begun && !begun->done ? begun->seq : 0;
    const quint64 culpritStudy = begun && !begun->done ? begun->study : 0;
    m_current = 0;

    for (auto it = m_requests.begin(); it != m_requests.end();) {
        Request &request = *it;
        const bool culprit = request.seq == culpritSeq;
        const bool ofCulprit = culpritStudy && request.study == culpritStudy && request.kind != Kind::Read;
        if (culprit || ofCulprit || request.kind == Kind::Drop) {
            if (request.kind == Kind::Read && culprit) {
                StudyFileReading reading;
                reading.outcome = StudyFileReading::EndedHost;
                reading.reason = reason;
                if (request.waited) {
                    request.failed = true;
                    request.culprit = true;
                    request.failure = reason;
                } else {
                    finishReading(request, reading);
                }
            }
            if (request.waited) {
                request.failed = true;
                request.culprit = culprit || ofCulprit;
                request.failure = reason;
                ++it;
                continue;
            }
            it = m_requests.erase(it);
            continue;
        }
        // Sent again in the next host; the answers the ended one gave already stand.
        request.sent = false;
        request.begun = false;
        if (request.reload) {
            it = m_requests.erase(it);
            continue;
        }
        ++it;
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
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        Request &request = *it;
        if (request.sent) {
            ++it;
            continue;
        }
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
        if (request.waited) {
            request.failed = true;
            request.failure = reason;
            ++it;
            continue;
        }
        it = m_requests.erase(it);
    }
}

bool StudyHost::waitFor(quint64 seq)
{
    for (;;) {
        Request *request = findRequest(seq);
        if (!request || request->answered || request->failed)
            return request && request->answered;
        if (!m_process) {
            if (isBackingOff()) {
                request->failure = tr("the study engine is restarting in %1 s")
                                       .arg(secondsText(m_restart->remainingTime()));
                return false;
            }
            flush();
            continue;
        }
        // No event loop runs here: the watchdog's part is done in the loop.
        int slice = 100;
        if (m_current) {
            const Request *current = findRequest(m_current);
            if (current) {
                const qint64 left = current->budgetMs - m_begun.elapsed();
                if (left <= 0) {
                    killHost(budgetText(*current));
                    m_process->waitForFinished(1000);
                    continue;
                }
                slice = int(qBound<qint64>(1, left, 100));
            }
        }
        QProcess *process = m_process;
        if (!process->waitForReadyRead(slice) && process == m_process
            && process->state() == QProcess::NotRunning) {
            // Ended without the finished signal reaching us yet.
            process->waitForFinished(0);
        }
    }
}

void StudyHost::read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
                     std::function<void(const StudyFileReading &)> done)
{
    Request request;
    request.seq = m_nextSeq++;
    request.kind = Kind::Read;
    request.body = studyhost::writeReadRequest(program, filePath, timeLimitMs);
    request.budgetMs = budgetOf(timeLimitMs, 2);
    request.context = context;
    request.hasContext = context != nullptr;
    request.reader = std::move(done);
    m_requests.push_back(std::move(request));
    flush();
}

StudyFileReading StudyHost::readAndWait(const QString &program, const QString &filePath, int timeLimitMs)
{
    const quint64 seq = submit(Kind::Read, nullptr, studyhost::writeReadRequest(program, filePath, timeLimitMs),
                               budgetOf(timeLimitMs, 2));
    StudyFileReading reading;
    Request *request = findRequest(seq);
    if (!request) {
        reading.outcome = StudyFileReading::NotRead;
        reading.reason = m_refusal.isEmpty() ? tr("no study engine could be started") : m_refusal;
        return reading;
    }
    request->waited = true;
    waitFor(seq);
    request = findRequest(seq);
    if (!request) {
        reading.outcome = StudyFileReading::NotRead;
        reading.reason = tr("the study engine ended");
        return reading;
    }
    if (request->answered) {
        if (!studyhost::readReading(request->answer, &reading)) {
            reading = StudyFileReading();
            reading.outcome = StudyFileReading::NotRead;
            reading.reason = tr("its answer could not be read");
        }
    } else {
        reading.outcome = request->culprit ? StudyFileReading::EndedHost : StudyFileReading::NotRead;
        reading.reason = request->failure.isEmpty() ? tr("no study engine runs") : request->failure;
    }
    // A reading nobody waits for any more is not made.
    if (request->done || request->failed || !request->sent)
        eraseRequest(seq);
    else
        request->waited = false;
    return reading;
}

// ---------------------------------------------------------------------------------------------

namespace {

class HostedStudyFileReader : public StudyFileReader
{
public:
    void read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
              std::function<void(const StudyFileReading &)> done) override
    {
        host()->read(program, filePath, timeLimitMs, context, std::move(done));
    }
    StudyFileReading readAndWait(const QString &program, const QString &filePath, int timeLimitMs) override
    {
        return host()->readAndWait(program, filePath, timeLimitMs);
    }

private:
    StudyHost *host()
    {
        if (!m_host)
            m_host = new StudyHost(QCoreApplication::instance());
        return m_host;
    }

    QPointer<StudyHost> m_host;
};

} // namespace

StudyFileReader *studyFileReader()
{
    static HostedStudyFileReader reader;
    return &reader;
}
