#include "scripting/scriptcallbackguard.h"

#include <QElapsedTimer>
#include <QJSValue>
#include <QJSEngine>
#include <QMetaMethod>
#include <QMutex>
#include <QQmlEngine>

#include "scripting/scriptbounds.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scripttimelimit.h"
#include "scripting/scriptvalueconverter.h"

#include <optional>
#include <utility>

namespace {

// What a script's then keeps of the run it was called in: that run's time account.
class AccountHandle : public QObject
{
public:
    explicit AccountHandle(QSharedPointer<ScriptRunAccount> account) : account(std::move(account)) {}
    const QSharedPointer<ScriptRunAccount> account;
};

// Installed once per engine, before user code. It keeps the built-ins it uses from the start:
// the guarded functions run where no limit is yet, and a script that replaced a built-in later
// must not get its code run there. Nothing of it is reachable from a script but the guarded
// connect, disconnect, then, Promise and Proxy, so no script gets at the engine's own ones again.
// Its parts, by topic, are the bodies of one function, so that they share what they keep.
// The bounds on the engine's built-ins come first, so that nothing of the guard's is bounded.
const char *const kGuardParts[] = {"guardbase.js",    "boundstext.js",  "boundsjson.js",   "boundsregexp.js",
                                   "boundssort.js",   "arraycopies.js", "guardproxy.js",   "guardconnect.js",
                                   "guardpromise.js", "guardweak.js"};

QString guardSource()
{
    QString source = QStringLiteral("(function (guard, global) {\n");
    for (const char *part : kGuardParts) {
        const QString text = scriptResource(QLatin1String(part));
        // A part missing from the build installs nothing rather than half a guard.
        if (text.isNull())
            return QString();
        source += text;
        source += QLatin1Char('\n');
    }
    source += QStringLiteral("return { promise: GuardedPromise, dropCollected: dropCollected, held: heldCount, nameOf: nameOf };\n})");
    return source;
}

// The installer the next installs use instead of the guard's own, for a test that makes one fail.
QMutex g_installerMutex;
QString g_installerForTesting;

QString installerSource()
{
    QMutexLocker lock(&g_installerMutex);
    return g_installerForTesting.isNull() ? guardSource() : g_installerForTesting;
}

} // namespace

ScriptCallbackGuard::ScriptCallbackGuard(QJSEngine *engine, int timeLimitMs)
    : QObject(engine)
    , m_engine(engine)
    , m_timeLimitMs(timeLimitMs)
{
}

ScriptCallbackGuard::~ScriptCallbackGuard()
{
    if (!m_failure.isNull())
        ScriptTimeLimit::allowRuns(m_engine);
}

ScriptCallbackGuard *ScriptCallbackGuard::install(QJSEngine *engine, int timeLimitMs)
{
    auto *guard = new ScriptCallbackGuard(engine, timeLimitMs);
    QQmlEngine::setObjectOwnership(guard, QQmlEngine::CppOwnership);
    // Made first: its built-ins are the engine's own.
    guard->m_valueReader = makeScriptValueReader(engine);
    QJSValue installer = engine->evaluate(installerSource(), QString(), 1);
    QString failure;
    if (installer.isError() || !installer.isCallable()) {
        failure = installer.isError() ? installer.toString() : tr("the installer is not a function");
    } else {
        const QJSValue installed = installer.call({engine->newQObject(guard), engine->globalObject()});
        const QJSValue promise = installed.property(QStringLiteral("promise"));
        guard->m_dropCollected = installed.property(QStringLiteral("dropCollected"));
        guard->m_held = installed.property(QStringLiteral("held"));
        guard->m_nameOf = installed.property(QStringLiteral("nameOf"));
        if (installed.isError())
            failure = installed.toString();
        else if (!promise.isCallable() || !guard->m_dropCollected.isCallable())
            failure = tr("the installer gave no Promise");
        else
            engine->globalObject().setProperty(QStringLiteral("Promise"), promise);
    }
    if (!failure.isNull()) {
        // Without the guard a script's later code would run with no limit and its weak
        // collections could end the program: the engine runs no script at all.
        guard->m_failure = tr("No script runs in this engine: its guard could not be installed (%1).").arg(failure);
        qCritical("%s", qPrintable(guard->m_failure));
        ScriptTimeLimit::refuseRuns(engine, guard->m_failure);
    }
    return guard;
}

void ScriptCallbackGuard::setInstallerForTesting(const QString &source)
{
    QMutexLocker lock(&g_installerMutex);
    g_installerForTesting = source;
}

QString ScriptCallbackGuard::patternRefusal(const QString &pattern) const
{
    return regExpPatternRefusal(pattern);
}

QString ScriptCallbackGuard::sourceRefusal(const QString &source) const
{
    return scriptSourceRefusal(source);
}

QJSValue ScriptCallbackGuard::flatJoin(const QJSValue &array, const QString &glue) const
{
    return flatArrayText(m_engine, array, glue);
}

QJSValue ScriptCallbackGuard::flatJson(const QJSValue &array, const QString &gap) const
{
    return flatArrayJson(m_engine, array, gap);
}

int ScriptCallbackGuard::jsonNesting(const QString &text) const
{
    return ::jsonNesting(text);
}

bool ScriptCallbackGuard::probeConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ScriptCallbackGuard::sameMethodProbe));
}

int ScriptCallbackGuard::heldFunctions() const
{
    return m_held.isCallable() ? m_held.call().toInt() : 0;
}

bool ScriptCallbackGuard::collectsConnection()
{
    const bool collects = m_collecting || m_collectingLaterNow;
    if (collects)
        ++m_collected;
    return collects;
}

void ScriptCallbackGuard::disconnectCollected()
{
    // Only the engine's disconnect runs: no script code, so no limit.
    if (m_failure.isNull())
        m_dropCollected.call();
}

QJSValue ScriptCallbackGuard::takeCollected()
{
    return m_dropCollected.call({QJSValue(true)});
}

QJSValue ScriptCallbackGuard::currentAccount()
{
    const QSharedPointer<ScriptRunAccount> account = ScriptTimeLimit::currentAccount(m_engine);
    if (!account)
        return QJSValue(QJSValue::NullValue);
    // One handle a run: every then of the run names the same. The handle held here keeps its
    // account, so the address cannot be another account's.
    if (m_accountHandleOf != account.data()) {
        m_accountHandle = m_engine->newQObject(new AccountHandle(account));
        m_accountHandleOf = account.data();
    }
    return m_accountHandle;
}

QJSValue ScriptCallbackGuard::run(QJSValue job, int kind, QJSValue name, QJSValue entry, QJSValue account)
{
    // A guard that was installed only in part calls nothing.
    if (!m_failure.isNull())
        return QJSValue();
    const bool later = !ScriptTimeLimit::running(m_engine);
    // A handler called outside every run is called by an event: its handlers share what is left
    // of one limit until the program turns to its next events.
    const bool ofAnEvent = kind == SignalHandler && later;
    // A callback called outside every run was queued by one: it is a part of that run, under
    // what is left of the run's account.
    QSharedPointer<ScriptRunAccount> runAccount;
    if (const auto *handle = dynamic_cast<const AccountHandle *>(account.toQObject()); handle && later && !ofAnEvent)
        runAccount = handle->account;
    const qint64 limitNs = qint64(m_timeLimitMs) * 1000000;
    int milliseconds = m_timeLimitMs;
    if (ofAnEvent) {
        if (!m_eventOpen) {
            m_eventOpen = true;
            m_eventSpentNs = 0;
            m_eventTold = false;
            QMetaObject::invokeMethod(
                this, [this] { m_eventOpen = false; }, Qt::QueuedConnection);
        }
        // Spent: the handler is not called for this event and stays connected.
        if (m_eventSpentNs >= limitNs) {
            sayEventSpent(nameFrom(name));
            return QJSValue();
        }
        // Counted in nanoseconds: a thousand handlers of a tenth of a millisecond add up.
        milliseconds = int((limitNs - m_eventSpentNs + 999999) / 1000000);
    }
    if (runAccount && runAccount->remainingNs() <= 0) {
        sayRunSpent(*runAccount, kind, nameFrom(name));
        return QJSValue();
    }
    QElapsedTimer clock;
    clock.start();
    std::optional<ScriptTimeLimit> limit;
    if (runAccount)
        limit.emplace(m_engine, runAccount);
    else
        limit.emplace(m_engine, milliseconds);
    // A run of its own, not a part of an outer one: the host may say whose it is.
    if (later && !runAccount && m_eventTagger) {
        const QVariant tag = m_eventTagger();
        if (tag.isValid())
            limit->setTag(tag);
    }
    // An outer run already stopped: nothing more of it runs, and its stop is the outer one's to say.
    if (limit->joined() && limit->expired())
        return QJSValue();
    // A limit of its own can pass before the call: what was left of the account or of the event
    // was a millisecond, and the thread was held off the processor longer than that (a loaded
    // machine, one core). That is the limit reached like any other, and it is said: passed over
    // in silence it ended an endless chain of callbacks as if the chain had finished, and the
    // run that made it was taken for a quick one.
    const bool passedBefore = limit->expired();
    // What a callback of a tagged run connects is the run's, and handed over as it ends.
    const bool collectsLater = runAccount && m_collectLater && runAccount->tag.isValid() && !m_collecting;
    const bool wasCollectingLater = std::exchange(m_collectingLaterNow, collectsLater || m_collectingLaterNow);
    const quint64 collectedBefore = m_collected;
    QJSValue result;
    if (!passedBefore) {
        ++m_depth;
        result = job.call();
        --m_depth;
    }
    m_collectingLaterNow = wasCollectingLater;
    const bool stopped = passedBefore || limit->expired();
    if (collectsLater && m_collected != collectedBefore)
        emit connectionsCollectedLater(runAccount->tag);
    if (ofAnEvent)
        m_eventSpentNs = stopped ? limitNs : m_eventSpentNs + clock.nsecsElapsed();
    const int limitMs = limit->milliseconds();
    // Ended before anything is said: the engine runs nothing while the limit holds it
    // interrupted, and naming the function may take the guard's script code (nameFrom).
    limit.reset();
    if (passedBefore) {
        // Nothing of it ran: it is not blamed for running long, its run or event had no time left.
        if (runAccount) {
            runAccount->spent = true;
            sayRunSpent(*runAccount, kind, nameFrom(name));
        } else if (ofAnEvent) {
            sayEventSpent(nameFrom(name));
        } else {
            emit callbackInterrupted(stopMessage(kind, nameFrom(name), limitMs));
        }
    } else if (stopped && !m_blamed) {
        m_blamed = true;
        if (entry.isObject())
            entry.setProperty(QStringLiteral("dead"), true);
        // The stop is what is said of the run: its later callbacks are not called, silently.
        if (runAccount)
            runAccount->told = true;
        if (ofAnEvent)
            m_eventTold = true;
        emit callbackInterrupted(stopMessage(kind, nameFrom(name),
                                             ofAnEvent    ? m_timeLimitMs
                                             : runAccount ? int(runAccount->limitNs / 1000000)
                                                          : limitMs));
    }
    if (m_depth == 0)
        m_blamed = false;
    return stopped ? QJSValue() : result;
}

QString ScriptCallbackGuard::nameFrom(const QJSValue &name) const
{
    if (!name.isCallable())
        return name.isString() ? name.toString() : QString();
    // A function that is no Proxy (nameSource): reading its own name runs no script code. An
    // engine still held by an outer run's stop runs nothing, and the function goes unnamed.
    if (!m_nameOf.isCallable() || m_engine->isInterrupted())
        return QString();
    const QJSValue read = m_nameOf.call({name});
    return read.isString() ? read.toString() : QString();
}

void ScriptCallbackGuard::sayRunSpent(ScriptRunAccount &account, int kind, const QString &name)
{
    account.spent = true;
    if (account.told)
        return;
    account.told = true;
    emit callbackInterrupted(spentMessage(kind, name, int(account.limitNs / 1000000)));
}

void ScriptCallbackGuard::sayEventSpent(const QString &name)
{
    // Once an event: its other handlers are passed over for the same reason.
    if (m_eventTold)
        return;
    m_eventTold = true;
    const QString seconds = QString::number(m_timeLimitMs / 1000.0);
    const QString function = name.isEmpty() ? tr("an anonymous function") : tr("the function %1").arg(name);
    emit callbackInterrupted(tr("Script interrupted: the functions connected to signals used the time limit of %1 s "
                                "together at one event; %2 was not called for it and stays connected.")
                                 .arg(seconds, function));
}

QString ScriptCallbackGuard::spentMessage(int kind, const QString &name, int milliseconds) const
{
    const QString seconds = QString::number(milliseconds / 1000.0);
    const QString function = kind == Thenable ? tr("the then function of a value given to a promise")
                             : name.isEmpty() ? tr("an anonymous function given to a promise")
                                              : tr("the function %1 given to a promise").arg(name);
    return tr("Script interrupted: the run that queued %1 had used its time limit of %2 s with the functions it "
              "queued; no further function of that run is called.")
        .arg(function, seconds);
}

QString ScriptCallbackGuard::stopMessage(int kind, const QString &name, int milliseconds) const
{
    const QString seconds = QString::number(milliseconds / 1000.0);
    QString what;
    if (kind == SignalHandler) {
        what = name.isEmpty() ? tr("An anonymous function connected to a signal ran longer than the time limit of "
                                   "%1 s and was disconnected.")
                                    .arg(seconds)
                              : tr("The function %1 connected to a signal ran longer than the time limit of %2 s "
                                   "and was disconnected.")
                                    .arg(name, seconds);
    } else if (kind == PromiseCallback) {
        what = name.isEmpty() ? tr("An anonymous function given to a promise ran longer than the time limit of "
                                   "%1 s and was stopped.")
                                    .arg(seconds)
                              : tr("The function %1 given to a promise ran longer than the time limit of %2 s "
                                   "and was stopped.")
                                    .arg(name, seconds);
    } else {
        // A then function is named "then" whatever the value it belongs to, which has no name.
        what = tr("The then function of a value given to a promise ran longer than the time limit of %1 s and "
                  "was stopped.")
                   .arg(seconds);
    }
    return tr("Script interrupted: %1").arg(what);
}
