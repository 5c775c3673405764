#pragma once

// A script's code may run long after the script itself has returned: a function it connected to
// a signal of an object it was given (a table's dataChanged at the next price, rowsInserted,
// destroyed), a callback it gave to a promise, the then function of a value it resolved a
// promise with, or the functions a promise's constructor of its own handed out to settle the
// promise a then returns. The engine calls those from the event loop, outside every run's time
// limit, so one that never returned froze the program for good. The guard puts each of them
// under the script time limit, as every run is:
// - Function.prototype.connect and disconnect of the engine connect a guarded function in
//   place of the script's (one per function, so that disconnect finds what connect made); a
//   function stopped at the limit is disconnected from every signal it was connected to;
// - the handlers one event calls (each signal it emits calling every handler connected to it)
//   share one limit, with those of the events already waiting, until the program turns to the
//   events posted after the first of them started: once it is spent, the others are not called
//   for those events and stay connected, and that is said once, unless the stop of one of them
//   said it already;
// - Promise's then (and with it catch) hands the engine only callbacks of the guard's and has it
//   make the engine's own promise, whatever constructor the promise names; the callback, the
//   reading of what it returned and the settling of the promise then returns (made by the
//   promise's constructor, as the engine makes it) run under one limit;
// - every value a promise is resolved with that has a then function (through the executor,
//   Promise.resolve, all, race, a callback's result or a then's resolve function) is handed
//   over as a value whose then calls it guarded; one whose then the engine could find to be a
//   function as it reads it once more (a Proxy, a then getter of an object that cannot take an
//   own then of the guard's for that reading) rejects the promise instead.
// The engine's own WeakMap and WeakSet end the program after a garbage collection: the guard
// keeps what it knows of an object on the object itself, under marks a script's reflection
// does not list, and refuses WeakMap and WeakSet to scripts.
// A promise's callbacks are a part of the run that queued them: they share its time account
// (scripttimelimit.h), and once it is spent nothing more of that run is called.
// A guarded call made while a run of the same engine is under way (a handler of a signal the
// script's own call emitted) shares that run's limit. Each stop is announced with the name of
// the function and the limit, for the window that runs the engine to show.
//
// Connections made while the guard collects are remembered, so that they can be dropped at
// once or handed over: a spreadsheet keeps what each cell's formula connected until the
// formula is entered again or the cell goes.

#include <functional>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>

class QJSEngine;
struct ScriptRunAccount;

class ScriptCallbackGuard : public QObject
{
    Q_OBJECT

public:
    // What a guarded call is, for the message that tells of its stop.
    enum Kind { SignalHandler = 0, PromiseCallback = 1, Thenable = 2 };

    // Makes the guard of the engine (the engine is its parent) and installs the bounded
    // built-ins (scriptbounds.h) and the guarded connect, disconnect, Promise and Proxy in it,
    // and refuses WeakMap and WeakSet, before any user code runs there. Hosts call it through
    // setUpScriptEngine (scriptenginesetup.h).
    // When the install fails the guard is made all the same and says why (failure(), the
    // log), and the engine runs no script: every ScriptTimeLimit made for it hands the run
    // that error instead (ScriptTimeLimit::refuseRuns), which each window shows as a run's error.
    static ScriptCallbackGuard *install(QJSEngine *engine, int timeLimitMs);
    ~ScriptCallbackGuard() override;

    bool installed() const { return m_failure.isNull(); }
    QString failure() const { return m_failure; }
    // For tests: the installs that follow evaluate source in place of the guard's own script
    // (a null text puts it back).
    static void setInstallerForTesting(const QString &source);

    int timeLimit() const { return m_timeLimitMs; }
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

    // Whether connections made by a callback that a tagged run queued (scripttimelimit.h) are
    // collected, each callback's handed over by connectionsCollectedLater.
    void setCollectingLater(bool collecting) { m_collectLater = collecting; }
    // What the time account of a function called outside every run (connected, called by its
    // event) is tagged with, asked as it is called: a host may call such a function in a
    // version of its own (a sheet's held connections), and the callbacks it queues are then
    // known by that tag as well. An invalid tag tags nothing.
    void setEventTagger(std::function<QVariant()> tagger) { m_eventTagger = std::move(tagger); }
    // Whether connections made from now on are collected, and how many were in all.
    void setCollecting(bool collecting) { m_collecting = collecting; }
    bool isCollecting() const { return m_collecting; }
    quint64 collectedConnections() const { return m_collected; }
    // Disconnects every connection collected so far.
    void disconnectCollected();
    // Hands over the connections collected so far, still connected: calling the function it
    // returns disconnects them (only the engine's disconnect runs, no script code).
    QJSValue takeCollected();

    // The engine's part: calls job under the limit and returns what it returned, or undefined
    // when the limit passed or was spent before (a handler of an event whose handlers used it
    // up is not called); a stop is announced and, for a signal handler, entry's "dead" is set,
    // so its connections are dropped and the function is not called again.
    // A promise's callback or a thenable's then (account: what currentAccount gave when it was
    // queued) called outside every run is a part of the run that queued it, under what is left
    // of that run's account; once it is spent nothing more of the run is called, and that is
    // said once.
    // name: the function's name, or the function itself (one that is no Proxy), whose name is
    // read only when a stop is said.
    Q_INVOKABLE QJSValue run(QJSValue job, int kind, QJSValue name, QJSValue entry,
                             QJSValue account = QJSValue());
    // The engine's part: the time account of the run under way (null outside every run).
    Q_INVOKABLE QJSValue currentAccount();
    // The engine's part: whether the connection being made is collected.
    Q_INVOKABLE bool collectsConnection();
    // The engine's part: why a regular expression's pattern, or a text to evaluate, is refused
    // (scriptbounds.h), or an empty text.
    Q_INVOKABLE QString patternRefusal(const QString &pattern) const;
    Q_INVOKABLE QString sourceRefusal(const QString &source) const;
    // The engine's part: the native halves of the bounded join, JSON.stringify and JSON.parse
    // (scriptbounds.h).
    Q_INVOKABLE QJSValue flatJoin(const QJSValue &array, const QString &glue) const;
    Q_INVOKABLE QJSValue flatJson(const QJSValue &array, const QString &gap) const;
    Q_INVOKABLE int jsonNesting(const QString &text) const;

    // The engine's part: whether anything is connected to sameMethodProbe, by which the guard
    // asks the engine whether two of the program's methods are the same.
    Q_INVOKABLE bool probeConnected() const;
    // For tests: how many functions the guard keeps for their connections beside the functions
    // themselves (none, once their connections are gone).
    int heldFunctions() const;

    // The converter's reader of objects, made before any user code ran (scriptvalueconverter.h).
    QJSValue valueReader() const { return m_valueReader; }

signals:
    // Never emitted: see probeConnected.
    void sameMethodProbe();
    // "Script interrupted: " and which function ran longer than the limit, and what became of it.
    void callbackInterrupted(const QString &message);
    // A callback of the run tagged tag collected connections; takeCollected hands them over.
    void connectionsCollectedLater(const QVariant &tag);

private:
    ScriptCallbackGuard(QJSEngine *engine, int timeLimitMs);
    QString stopMessage(int kind, const QString &name, int milliseconds) const;
    QString spentMessage(int kind, const QString &name, int milliseconds) const;
    // Says once that a run's account is spent, or that the current event's handlers used its
    // limit, for a function that was not called for that reason.
    void sayRunSpent(ScriptRunAccount &account, int kind, const QString &name);
    void sayEventSpent(const QString &name);
    QString nameFrom(const QJSValue &name) const;

    QJSEngine *m_engine;
    int m_timeLimitMs;
    // Guarded calls inside each other, and whether the stop of the current outermost one was
    // already put down to an inner call: the innermost call running when the limit passed is
    // the one that ran away, the calls around it only end with it.
    int m_depth = 0;
    bool m_blamed = false;
    // The limit the handlers of the current event have used, while one is under way (until the
    // program turns to its next events).
    bool m_eventOpen = false;
    qint64 m_eventSpentNs = 0;
    // Whether a stop was said for the current event: it is said once.
    bool m_eventTold = false;
    bool m_collecting = false;
    bool m_collectLater = false;
    bool m_collectingLaterNow = false;
    std::function<QVariant()> m_eventTagger;
    quint64 m_collected = 0;
    QJSValue m_dropCollected;
    QJSValue m_valueReader;
    mutable QJSValue m_held;
    mutable QJSValue m_nameOf;
    // The handle of the last run's account given to the script, and that account.
    QJSValue m_accountHandle;
    const void *m_accountHandleOf = nullptr;
    QString m_failure;
};
