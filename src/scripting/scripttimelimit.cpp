#include "scripting/scripttimelimit.h"

#include <QJSEngine>
#include <QSettings>

#include <QHash>

#include <chrono>

namespace {

// The outermost limit living for each engine of this thread. An engine is used on one thread
// only, so the limits of one engine never meet in two threads.
thread_local QHash<const QJSEngine *, const ScriptTimeLimit *> t_running;

} // namespace

ScriptTimeLimit::ScriptTimeLimit(QJSEngine *engine, int milliseconds)
    : m_engine(engine)
    , m_outer(t_running.value(engine, nullptr))
    , m_milliseconds(milliseconds)
{
    if (m_outer)
        return;
    t_running.insert(engine, this);
    m_watch = std::thread([this, milliseconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_done.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_finished; }))
            return;
        m_expired = true;
        // setInterrupted is the engine's one call meant for another thread.
        m_engine->setInterrupted(true);
    });
}

ScriptTimeLimit::~ScriptTimeLimit()
{
    if (m_outer)
        return;
    t_running.remove(m_engine);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_watch.join();
    // The engine may run other code after this script; it must not start interrupted.
    m_engine->setInterrupted(false);
    // Code stopped outside a script run (a getter read by a conversion, a Proxy's trap) leaves
    // its exception pending on the engine, and the next evaluation would give it back as its
    // own result without running. Evaluating nothing takes it.
    if (m_expired)
        m_engine->evaluate(QString());
}

bool ScriptTimeLimit::expired() const
{
    if (m_outer)
        return m_outer->expired();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expired;
}

int ScriptTimeLimit::milliseconds() const
{
    return m_outer ? m_outer->milliseconds() : m_milliseconds;
}

QString ScriptTimeLimit::text(const QJSValue &value) const
{
    if (expired())
        return QString();
    const QString text = value.toString();
    return expired() ? QString() : text;
}

QVariant ScriptTimeLimit::variant(const QJSValue &value) const
{
    if (expired())
        return QVariant();
    const QVariant variant = value.toVariant();
    return expired() ? QVariant() : variant;
}

bool scriptInterrupted(const QObject *scriptObject)
{
    const QJSEngine *engine = qjsEngine(scriptObject);
    return engine && engine->isInterrupted();
}

int scriptRunTimeLimitMs(const QString &settingsFile)
{
    constexpr double DefaultSeconds = kDefaultScriptRunTimeLimitMs / 1000.0;
    // An hour is more than any script of a desktop session should block the program for.
    constexpr double LongestSeconds = 3600.0;
    const QSettings settings(settingsFile, QSettings::IniFormat);
    bool ok = false;
    double seconds = settings.value(QStringLiteral("scripting/timeLimitSeconds")).toDouble(&ok);
    if (!ok || !(seconds > 0.0))
        seconds = DefaultSeconds;
    return qMax(1, int(qMin(seconds, LongestSeconds) * 1000.0));
}
