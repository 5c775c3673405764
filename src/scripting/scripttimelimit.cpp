#include "scripting/scripttimelimit.h"

#include <QHash>
#include <QJSEngine>
#include <QSettings>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "scripting/scriptvalueconverter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The one thread that interrupts engines whose limit has passed. Entries are armed and
// disarmed by the limits' threads and looked at by the watch, all under one lock; an entry
// stays until its limit disarms it, so the watch never touches an engine after that.
class ScriptWatch
{
public:
    static ScriptWatch &instance()
    {
        static ScriptWatch watch;
        return watch;
    }

    quint64 arm(QJSEngine *engine, int milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const quint64 token = ++m_lastToken;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        m_entries.emplace(token, Entry{deadline, engine, false});
        // Woken only for a deadline before the one it waits for: limits are armed for every
        // guarded callback, and waking the watch for each cost a switch of threads each on
        // a machine of one core.
        if (deadline < m_waitingUntil) {
            m_waitingUntil = deadline;
            m_wake.notify_one();
        }
        return token;
    }

    // Whether the limit had passed.
    bool disarm(quint64 token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_entries.find(token);
        if (entry == m_entries.end())
            return false;
        const bool fired = entry->second.fired;
        m_entries.erase(entry);
        return fired;
    }

    bool fired(quint64 token) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_entries.find(token);
        return entry != m_entries.end() && entry->second.fired;
    }

private:
    struct Entry
    {
        Clock::time_point deadline;
        QJSEngine *engine;
        bool fired;
    };

    ScriptWatch() : m_thread([this] { watch(); }) {}
    ~ScriptWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto &item : m_entries) {
                Entry &entry = item.second;
                if (entry.fired)
                    continue;
                if (entry.deadline <= now) {
                    entry.fired = true;
                    // setInterrupted is the engine's one call meant for another thread.
                    entry.engine->setInterrupted(true);
                } else {
                    next = std::min(next, entry.deadline);
                }
            }
            m_waitingUntil = next;
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<quint64, Entry> m_entries;
    quint64 m_lastToken = 0;
    // The deadline the watch waits for (max: none).
    Clock::time_point m_waitingUntil = Clock::time_point::max();
    bool m_stopping = false;
    // Last: started once everything it uses is there.
    std::thread m_thread;
};

// The outermost limit living for each engine of this thread. An engine is used on one thread
// only, so the limits of one engine never meet in two threads.
thread_local QHash<const QJSEngine *, const ScriptTimeLimit *> t_running;
// The engines of this thread that run no script, and why.
thread_local QHash<const QJSEngine *, QString> t_refused;

} // namespace

ScriptTimeLimit::ScriptTimeLimit(QJSEngine *engine, int milliseconds)
    : m_engine(engine)
    , m_outer(t_running.value(engine, nullptr))
    , m_milliseconds(milliseconds)
{
    if (m_outer)
        return;
    m_account = QSharedPointer<ScriptRunAccount>::create();
    m_account->limitNs = qint64(milliseconds) * 1000000;
    start(milliseconds);
}

ScriptTimeLimit::ScriptTimeLimit(QJSEngine *engine, const QSharedPointer<ScriptRunAccount> &account)
    : m_engine(engine)
    , m_outer(t_running.value(engine, nullptr))
    , m_account(account)
{
    // Rounded up: a run given what is left is not given nothing for a part of a millisecond.
    m_milliseconds = int(qMin<qint64>((account->remainingNs() + 999999) / 1000000, std::numeric_limits<int>::max()));
    if (m_outer) {
        m_account.reset();
        return;
    }
    start(m_milliseconds);
}

void ScriptTimeLimit::start(int milliseconds)
{
    QJSEngine *engine = m_engine;
    m_startedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    t_running.insert(engine, this);
    m_watch = ScriptWatch::instance().arm(engine, milliseconds);
    if (!t_refused.isEmpty()) {
        const auto refused = t_refused.constFind(engine);
        if (refused != t_refused.constEnd()) {
            m_refused = true;
            engine->throwError(*refused);
        }
    }
}

ScriptTimeLimit::~ScriptTimeLimit()
{
    if (m_outer)
        return;
    t_running.remove(m_engine);
    const bool expired = ScriptWatch::instance().disarm(m_watch);
    const qint64 nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    m_account->spentNs += nowNs - m_startedNs;
    if (expired || m_refused)
        m_account->spent = true;
    // The engine may run other code after this script; it must not start interrupted.
    m_engine->setInterrupted(false);
    // Code stopped outside a script run (a getter read by a conversion, a Proxy's trap) leaves
    // its exception pending on the engine, and the next evaluation would give it back as its
    // own result without running. Evaluating nothing takes it.
    if (expired || m_refused)
        m_engine->evaluate(QString());
}

void ScriptTimeLimit::refuseRuns(const QJSEngine *engine, const QString &reason)
{
    t_refused.insert(engine, reason);
}

void ScriptTimeLimit::allowRuns(const QJSEngine *engine)
{
    t_refused.remove(engine);
}

bool ScriptTimeLimit::expired() const
{
    if (m_outer)
        return m_outer->expired();
    return ScriptWatch::instance().fired(m_watch);
}

bool ScriptTimeLimit::running(const QJSEngine *engine)
{
    return t_running.contains(engine);
}

QSharedPointer<ScriptRunAccount> ScriptTimeLimit::account() const
{
    return m_outer ? m_outer->account() : m_account;
}

QSharedPointer<ScriptRunAccount> ScriptTimeLimit::currentAccount(const QJSEngine *engine)
{
    const ScriptTimeLimit *running = t_running.value(engine, nullptr);
    return running ? running->account() : QSharedPointer<ScriptRunAccount>();
}

void ScriptTimeLimit::setTag(const QVariant &tag)
{
    account()->tag = tag;
}

QVariant ScriptTimeLimit::currentTag(const QJSEngine *engine)
{
    const QSharedPointer<ScriptRunAccount> account = currentAccount(engine);
    return account ? account->tag : QVariant();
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

QVariant ScriptTimeLimit::variant(const QJSValue &value, QString *refusal) const
{
    if (refusal)
        refusal->clear();
    if (expired())
        return QVariant();
    const QVariant variant = readScriptValue(m_engine, value, refusal);
    if (expired()) {
        if (refusal)
            refusal->clear();
        return QVariant();
    }
    return variant;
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
