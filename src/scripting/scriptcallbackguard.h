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
//   for those events and stay connected;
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
// keeps what it knows of an object on the object itself, and gives scripts a WeakMap and a
// WeakSet of its own that keep their values on the key objects the same way.
// A guarded call made while a run of the same engine is under way (a handler of a signal the
// script's own call emitted) shares that run's limit. Each stop is announced with the name of
// the function and the limit, for the window that runs the engine to show.
//
// Connections made while the guard collects are remembered, so that they can be dropped at
// once or handed over: a spreadsheet keeps what each cell's formula connected until the
// formula is entered again or the cell goes.

#include <QJSValue>
#include <QObject>
#include <QString>

class QJSEngine;

class ScriptCallbackGuard : public QObject
{
    Q_OBJECT

public:
    // What a guarded call is, for the message that tells of its stop.
    enum Kind { SignalHandler = 0, PromiseCallback = 1, Thenable = 2 };

    // Makes the guard of the engine (the engine is its parent) and installs the guarded
    // connect, disconnect, Promise, Proxy, WeakMap and WeakSet in it, before any user code
    // runs there.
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
    Q_INVOKABLE QJSValue run(QJSValue job, int kind, const QString &name, QJSValue entry);
    // The engine's part: whether the connection being made is collected.
    Q_INVOKABLE bool collectsConnection();

signals:
    // "Script interrupted: " and which function ran longer than the limit, and what became of it.
    void callbackInterrupted(const QString &message);

private:
    ScriptCallbackGuard(QJSEngine *engine, int timeLimitMs);
    QString stopMessage(int kind, const QString &name, int milliseconds) const;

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
    bool m_collecting = false;
    quint64 m_collected = 0;
    QJSValue m_dropCollected;
    QString m_failure;
};
