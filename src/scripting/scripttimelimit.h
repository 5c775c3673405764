#pragma once

// Scripts run on the GUI thread, and a script that never returns would freeze the program with
// no way out; when that happens while the program starts (reading the names of installed
// studies), it would freeze on every start. A time limit interrupts such a script: while a
// ScriptTimeLimit lives, the engine is interrupted once the limit has passed, and the script
// ends with an error value instead of hanging.
//
// Limits nest: one made while another one of the same engine lives on the same thread (a
// script's signal handler run while the script itself runs, a formula read by a handler) joins
// the outer one. The whole run keeps the outer run's time, the inner one ends with it, and
// only the outer one makes the engine usable again once it has passed.
//
// One watch thread serves every limit of the process: a limit is armed and disarmed under a
// lock, which costs microseconds where a thread of its own per limit cost a thread's start,
// and limits run often (every formula of a sheet, every tick of a study, every call of a
// script's signal handler).

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class QJSEngine;
class QJSValue;
class QObject;

// Whether the script that calls into a C++ object (through its engine) has been stopped: a
// value it passes once stopped was read by the interrupted engine and is no value of the
// script's (a number as 0, a text as "undefined"), so the object must not act on it.
bool scriptInterrupted(const QObject *scriptObject);

// The limit of every run of user code (console, sheet, formula editor), in milliseconds:
// "scripting/timeLimitSeconds" of settingsFile (the configuration folder's "config.ini"),
// kDefaultScriptRunTimeLimitMs when missing or not a positive number.
constexpr int kDefaultScriptRunTimeLimitMs = 5000;
int scriptRunTimeLimitMs(const QString &settingsFile);

// One time account per outermost run: the run and every callback it queued (a promise's, a
// thenable's), and the callbacks those queue, share its limit. The callbacks run later, from the
// event loop, each under what is left; once the account is spent none of them is called.
// A host may tag the account (a sheet: which cell's formula ran, and whether it was being
// entered), and code running now finds the tag of the run it belongs to.
struct ScriptRunAccount
{
    qint64 limitNs = 0;
    qint64 spentNs = 0;
    // Stopped at the limit, or used up: nothing more of the run is called.
    bool spent = false;
    // Whether that was said.
    bool told = false;
    QVariant tag;

    qint64 remainingNs() const { return spent ? 0 : qMax<qint64>(0, limitNs - spentNs); }
};

class ScriptTimeLimit
{
public:
    // A run with an account of its own; joined to the outer run when one of the engine lives.
    ScriptTimeLimit(QJSEngine *engine, int milliseconds);
    // A later part of the run whose account is given (a callback it queued), with what is left
    // of it; joined to the outer run when one of the engine lives.
    ScriptTimeLimit(QJSEngine *engine, const QSharedPointer<ScriptRunAccount> &account);
    ~ScriptTimeLimit();

    ScriptTimeLimit(const ScriptTimeLimit &) = delete;
    ScriptTimeLimit &operator=(const ScriptTimeLimit &) = delete;

    // True once the limit has passed and the script was interrupted.
    bool expired() const;
    // The limit in effect, the outer one's for a joined limit.
    int milliseconds() const;
    // Whether this limit joined an outer one.
    bool joined() const { return m_outer != nullptr; }
    // Whether a limit of the engine lives on this thread: a run of it is under way.
    static bool running(const QJSEngine *engine);
    // The account of this run (the outer run's for a joined limit).
    QSharedPointer<ScriptRunAccount> account() const;
    // The account of the run of engine under way on this thread, null when none is.
    static QSharedPointer<ScriptRunAccount> currentAccount(const QJSEngine *engine);
    // Tags this run's account; the tag of the run under way, invalid when none is.
    void setTag(const QVariant &tag);
    static QVariant currentTag(const QJSEngine *engine);
    // Runs of an engine that must run no script (its guard could not be installed): every
    // outermost limit made for it on this thread throws reason in the engine before the run
    // starts, so the run's first evaluation or call gives that error back and runs nothing,
    // and no script function exists for a later one to call. Undone by allowRuns.
    static void refuseRuns(const QJSEngine *engine, const QString &reason);
    static void allowRuns(const QJSEngine *engine);

    // A script value turned into C++ values. Turning an object into text or a variant runs its
    // script code (getters, toString, valueOf, a Proxy's traps), which may never end just as the
    // script may not: every such reading of a value on the C++ side goes through these, while
    // the limit lasts. Once the limit has passed, before or during the reading, the text is
    // null and the variant invalid, and expired() tells why. The variant is the one converter's
    // (scriptvalueconverter.h): a value it cannot read is invalid and *refusal says why.
    QString text(const QJSValue &value) const;
    QVariant variant(const QJSValue &value, QString *refusal = nullptr) const;

private:
    void start(int milliseconds);

    QJSEngine *m_engine;
    const ScriptTimeLimit *m_outer = nullptr;
    QSharedPointer<ScriptRunAccount> m_account;
    qint64 m_startedNs = 0;
    int m_milliseconds = 0;
    // This limit's entry with the watch thread (0 for a joined limit).
    quint64 m_watch = 0;
    bool m_refused = false;
};
