#include "scripting/studyhost/studyhostserver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJSValue>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <new>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "scripting/scriptstudyengine.h"
#include "scripting/scripttimelimit.h"
#include "scripting/studyhost/studyhostprotocol.h"

namespace {

using studyhost::Kind;

// The request being run and the engine running it, for the program's interrupt: it sends
// kInterruptSignal with the request's number when it lets go of a study whose request runs, so
// that the host is free again at once instead of at the limit. A signal for a request the
// host is through with does nothing.
std::atomic<quint64> g_request{0};
std::atomic<QJSEngine *> g_engine{nullptr};
StudyEnginePreparer g_prepare;

// Every engine made for a study or a reading: the one the interrupt reaches, and what the
// host's caller adds to it.
void engineMade(QJSEngine *made)
{
    g_engine = made;
    if (g_prepare)
        g_prepare(made);
}

void interruptRequest(int, siginfo_t *info, void *)
{
    QJSEngine *engine = g_engine.load();
    if (engine && quint32(info->si_value.sival_int) == quint32(g_request.load()))
        engine->setInterrupted(true); // an atomic store, nothing more
}

// An allocation that failed ends the host with an exit code of its own, so the program can say
// the study ran out of memory; anything else that reaches the top is a crash (an abort).
[[noreturn]] void outOfMemory()
{
    ::_exit(studyhost::kOutOfMemoryExit);
}

[[noreturn]] void terminated()
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc &) {
            outOfMemory();
        } catch (...) {
        }
    }
    std::abort();
}

void installInterrupt()
{
    struct sigaction action = {};
    action.sa_sigaction = interruptRequest;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(studyhost::kInterruptSignal, &action, nullptr);
}

// Counts the events the host's thread delivers, so that draining knows when nothing is left.
class EventCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched)
        Q_UNUSED(event)
        ++count;
        return false;
    }
    quint64 count = 0;
};

qint64 lengthOf(const QJSValue &array)
{
    return array.isArray() ? qint64(array.property(QStringLiteral("length")).toUInt()) : 0;
}

// What the study dialog shows of a file, read as the dialog read it in the program before:
// the help, each parameter's name, default and value, and the output names of the curves.
void readDialogParts(const ScriptTimeLimit &limit, const QJSValue &obj, StudyFileReading *reading)
{
    QJSValue helpFunction = obj.property(QStringLiteral("help"));
    reading->help = limit.text(helpFunction.call());
    const QJSValue entries = obj.property(QStringLiteral("parameters"));
    const qint64 count = lengthOf(entries);
    for (qint64 i = 0; i < count && !limit.expired(); ++i) {
        const QJSValue entry = entries.property(quint32(i));
        StudyFileReading::Parameter parameter;
        parameter.name = limit.text(entry.property(QStringLiteral("name")));
        const QJSValue fallback = entry.property(QStringLiteral("defaultValue"));
        parameter.defaultText = limit.text(fallback);
        parameter.defaultValue = limit.variant(fallback);
        const QJSValue current = entry.property(QStringLiteral("value"));
        parameter.hasValue = !current.isUndefined() && !current.isNull();
        if (parameter.hasValue)
            parameter.value = limit.variant(current);
        reading->parameters.append(parameter);
    }
    const QJSValue names = obj.property(QStringLiteral("outputNames"));
    const qint64 nameCount = qMin(lengthOf(names), lengthOf(obj.property(QStringLiteral("curves"))));
    for (qint64 i = 0; i < nameCount && !limit.expired(); ++i)
        reading->outputNames.append(limit.text(names.property(quint32(i))));
}

class StudyHostServer
{
public:
    StudyHostServer(int in, int out)
        : m_in(in)
        , m_out(out)
    {
        qApp->installEventFilter(&m_counter);
    }

    int exec()
    {
        studyhost::Frame frame;
        for (;;) {
            // Requests that came while an order call waited for its answer were read before
            // those still in the decoder: they go first.
            if (!m_queued.empty()) {
                frame = std::move(m_queued.front());
                m_queued.pop_front();
                handle(frame);
            } else if (m_decoder.next(&frame)) {
                handle(frame);
            } else if (!readMore()) {
                return m_decoder.broken() ? 1 : 0;
            }
        }
    }

private:
    // Reads what the program wrote; false when it closed the host's input (it is done with the
    // host) or wrote what cannot be read.
    bool readMore()
    {
        for (;;) {
            const ssize_t n = ::read(m_in, m_chunk.data(), size_t(m_chunk.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            m_decoder.append(QByteArray(m_chunk.constData(), int(n)));
            if (m_decoder.broken()) {
                qWarning("Study host: the program's request could not be read: %s", qPrintable(m_decoder.error()));
                return false;
            }
            return true;
        }
    }

    // Hands a study's order call to the program and waits for its answer, within the request
    // (the program answers as soon as it reads the call, and its deadline for the request keeps
    // running). Requests that come meanwhile wait their turn.
    QString askProgram(quint64 study, const ScriptOrderCall &call)
    {
        const quint64 request = m_request;
        send(studyhost::encode<studyhost::message::OrderRequested>(request, study, call));
        studyhost::Frame frame;
        for (;;) {
            while (m_decoder.next(&frame)) {
                studyhost::OrderAnswer answer;
                if (frame.request == request && studyhost::decode<studyhost::message::OrderAnswered>(frame, &answer))
                    return answer.refusal;
                if (frame.kind != Kind::OrderAnswered)
                    m_queued.push_back(std::move(frame));
            }
            if (!readMore())
                ::_exit(m_decoder.broken() ? 1 : 0); // the program is gone, or speaks no protocol
        }
    }

    void handle(const studyhost::Frame &frame)
    {
        // A late answer to an order call (its request is over) is no request.
        if (!studyhost::isRequest(frame.kind))
            return;
        m_request = frame.request;
        ScriptStudyEngine *current = engineOf(frame.study);
        g_engine = current && frame.kind != Kind::Load ? current->jsEngine() : nullptr;
        g_request = frame.request;
        send(Kind::Begun, frame.request, frame.study);
        switch (frame.kind) {
        case Kind::Load: {
            studyhost::LoadRequest request;
            if (studyhost::decode<studyhost::message::Load>(frame, &request))
                loadStudy(frame, request.load, request.ordersAllowed);
            break;
        }
        case Kind::SetParameters: {
            cxta::IndicatorParameters parameters;
            ScriptStudyEngine *engine = engineOf(frame.study);
            if (engine && studyhost::decode<studyhost::message::SetParameters>(frame, &parameters))
                engine->setParameters(parameters);
            break;
        }
        case Kind::Run: {
            studyhost::RunRequest request;
            ScriptStudyEngine *engine = engineOf(frame.study);
            if (engine && studyhost::decode<studyhost::message::Run>(frame, &request)
                && takeBars(frame.study, request.keep, &request.job))
                engine->run(request.job);
            break;
        }
        case Kind::Drop:
            g_engine = nullptr;
            m_engines.erase(frame.study);
            m_bars.erase(frame.study);
            break;
        case Kind::Read:
            readFile(frame);
            break;
        default:
            break;
        }
        drain();
        sendHeldResult();
        g_engine = nullptr;
        g_request = 0;
        send(Kind::Done, frame.request, frame.study);
        m_request = 0;
    }

    // The study's bars: the first keep of those of its run before, and the job's after them.
    bool takeBars(quint64 study, int keep, ScriptStudyJob *job)
    {
        TACandles &bars = m_bars[study];
        if (keep > bars.size())
            return false;
        QVector<double> *kept[] = {&bars.open, &bars.high, &bars.low, &bars.close, &bars.volume, &bars.openInterest,
                                   &bars.timestamp};
        const QVector<double> *tail[] = {&job->bars.open, &job->bars.high, &job->bars.low, &job->bars.close,
                                         &job->bars.volume, &job->bars.openInterest, &job->bars.timestamp};
        for (int c = 0; c < 7; ++c) {
            kept[c]->resize(keep);
            kept[c]->append(*tail[c]);
        }
        job->bars = bars;
        return true;
    }

    ScriptStudyEngine *engineOf(quint64 study) const
    {
        const auto found = m_engines.find(study);
        return found == m_engines.end() ? nullptr : found->second.get();
    }

    void loadStudy(const studyhost::Frame &frame, const ScriptStudyLoad &load, bool ordersAllowed)
    {
        const quint64 study = frame.study;
        // A load again (the file changed) starts from a new engine.
        m_engines.erase(study);
        auto engine = std::make_unique<ScriptStudyEngine>(ordersAllowed);
        QObject::connect(engine.get(), &ScriptStudyEngine::engineMade, &engineMade);
        QObject::connect(engine.get(), &ScriptStudyEngine::output, [this, study](const QString &text) {
            send(Kind::Output, m_request, study, studyhost::writeText(text));
        });
        QObject::connect(engine.get(), &ScriptStudyEngine::callbackStopped, [this, study](const QString &text) {
            if (m_held && m_heldStudy == study)
                m_heldSpent = true;
            send(Kind::CallbackStopped, m_request, study, studyhost::writeText(text));
        });
        engine->setOrderSink([this, study](const ScriptOrderCall &call) { return askProgram(study, call); });
        QObject::connect(engine.get(), &ScriptStudyEngine::finished, [this, study](const ScriptStudyResult &result) {
            // A run's callbacks share its time: its result waits for them (sendHeldResult).
            if (result.ran) {
                m_held = true;
                m_heldStudy = study;
                m_heldResult = result;
                m_heldSpent = false;
                return;
            }
            sendResult(study, result);
        });
        ScriptStudyEngine *made = engine.get();
        m_engines[study] = std::move(engine);
        const ScriptStudyDescription description = made->load(load);
        send(Kind::Described, frame.request, study, studyhost::writeDescription(description));
    }

    void readFile(const studyhost::Frame &frame)
    {
        studyhost::ReadRequest request;
        if (!studyhost::decode<studyhost::message::Read>(frame, &request))
            return;
        const QString &program = request.program;
        const QString &filePath = request.filePath;
        const int timeLimitMs = request.timeLimitMs;
        StudyFileReading reading;
        {
            ScriptStudyEngine engine(false);
            QObject::connect(&engine, &ScriptStudyEngine::engineMade, &engineMade);
            ScriptStudyLoad load;
            load.program = program;
            load.filePath = filePath;
            load.timeLimitMs = timeLimitMs;
            reading.description = engine.load(load, [&reading](const ScriptTimeLimit &limit, const QJSValue &obj) {
                readDialogParts(limit, obj, &reading);
            });
            // What the top level left for later runs before the engine goes, as it would have.
            drain();
            g_engine = nullptr;
        }
        if (reading.description.interrupted) {
            // An endless script defines nothing the dialog can trust.
            reading.outcome = StudyFileReading::Stopped;
            reading.reason = QStringLiteral("it did not finish within %1 s").arg(timeLimitMs / 1000.0);
            reading.help.clear();
            reading.parameters.clear();
            reading.outputNames.clear();
        } else {
            reading.outcome = StudyFileReading::Read;
        }
        send(Kind::Reading, frame.request, 0, studyhost::writeReading(reading));
    }

    // Delivers what the request left posted (promise callbacks, the guard's bookkeeping,
    // deferred deletes) and what those post in turn, until nothing is left. A chain that never
    // ends keeps the host here until the program's watchdog ends it.
    void drain()
    {
        for (;;) {
            const quint64 before = m_counter.count;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (m_counter.count == before)
                return;
        }
    }

    void sendResult(quint64 study, const ScriptStudyResult &result)
    {
        QByteArray body = studyhost::writeResult(result);
        if (quint32(body.size()) > studyhost::kMaxFrameBytes - 64) {
            // More than the program takes in one answer: it gets the reason instead.
            ScriptStudyResult refused;
            refused.ran = result.ran;
            refused.evaluation = result.evaluation;
            refused.execNs = result.execNs;
            refused.errorText = QStringLiteral("Error: the result is too large to show");
            refused.valueIsError = result.evaluation;
            refused.value = refused.errorText;
            body = studyhost::writeResult(refused);
        }
        send(Kind::Finished, m_request, study, body);
    }

    // A run whose callbacks (promise reactions, handlers of the tables it was handed) spent the
    // time it had left ran past its limit as surely as an endless exec: its result says so, and
    // the program stops the study rather than let it cost every tick a whole limit.
    void sendHeldResult()
    {
        if (!m_held)
            return;
        m_held = false;
        ScriptStudyResult result = m_heldResult;
        m_heldResult = ScriptStudyResult();
        if (m_heldSpent && !result.interrupted) {
            result.interrupted = true;
            result.errorText.clear();
            result.rows.clear();
        }
        sendResult(m_heldStudy, result);
    }

    void send(Kind kind, quint64 request, quint64 study, const QByteArray &body = QByteArray())
    {
        send(studyhost::frame(kind, request, study, body));
    }

    void send(const QByteArray &whole)
    {
        const char *data = whole.constData();
        qint64 left = whole.size();
        while (left > 0) {
            const ssize_t n = ::write(m_out, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(0); // the program is gone
            data += n;
            left -= n;
        }
    }

    const int m_in;
    const int m_out;
    EventCounter m_counter;
    studyhost::FrameDecoder m_decoder;
    QByteArray m_chunk = QByteArray(64 * 1024, Qt::Uninitialized);
    std::deque<studyhost::Frame> m_queued; // requests read while an order call waited
    std::map<quint64, std::unique_ptr<ScriptStudyEngine>> m_engines;
    std::map<quint64, TACandles> m_bars; // each study's bars as its last run had them
    quint64 m_request = 0;
    // The result of the run being handled, until what it queued has run.
    bool m_held = false;
    quint64 m_heldStudy = 0;
    ScriptStudyResult m_heldResult;
    bool m_heldSpent = false; // its callbacks were stopped at the limit
};

} // namespace

int runStudyHost(int argc, char **argv, StudyEnginePreparer prepare)
{
    g_prepare = std::move(prepare);
    std::set_new_handler(&outOfMemory);
    std::set_terminate(&terminated);
    // The answers go out on a copy of the standard output; what a library prints goes to the
    // standard error, where it cannot break a frame.
    const int out = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Pipes of a megabyte rather than 64 KB: a chart's bars, or a result, then pass in a few
    // writes, not in dozens of turns of the program's event loop.
    ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1024 * 1024);
    ::fcntl(out, F_SETPIPE_SZ, 1024 * 1024);
    // Pens and fonts need a GUI application; nothing is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    installInterrupt();
    StudyHostServer server(STDIN_FILENO, out);
    return server.exec();
}
