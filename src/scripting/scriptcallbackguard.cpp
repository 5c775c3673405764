#include "scripting/scriptcallbackguard.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "scripting/scripttimelimit.h"

namespace {

// Installed once per engine, before user code. It keeps the built-ins it uses from the start:
// the guarded functions run where no limit is yet, and a script that replaced a built-in later
// must not get its code run there. Nothing of it is reachable from a script but the guarded
// connect, disconnect, then and Promise, so no script gets at the engine's own ones again.
const char *const kInstaller = R"JS(
(function (guard) {
    'use strict';
    var apply = Reflect.apply;
    var construct = Reflect.construct;
    var defineProperty = Object.defineProperty;
    var ownProperty = Object.getOwnPropertyDescriptor;
    var weakMapGet = WeakMap.prototype.get;
    var weakMapSet = WeakMap.prototype.set;
    var ErrorType = Error;
    var nativeConnect = Function.prototype.connect;
    var nativeDisconnect = Function.prototype.disconnect;
    var NativePromise = Promise;
    var nativeThen = NativePromise.prototype.then;
    var SignalHandler = 0, PromiseCallback = 1, Thenable = 2;

    // The name for the message, read without running a getter.
    function nameOf(fn) {
        var name = ownProperty(fn, 'name');
        return name !== undefined && typeof name.value === 'string' ? name.value : '';
    }

    // Calls fn under the limit: {ok, value} as it returned or threw, undefined when stopped.
    function guarded(kind, name, entry, fn, self, args, tameResult) {
        return guard.run(function () {
            try {
                var value = apply(fn, self, args);
                return { ok: true, value: tameResult ? tame(value) : value };
            } catch (error) {
                return { ok: false, value: error };
            }
        }, kind, name, entry);
    }

    // A value with a then function, handed to a promise, has that function called by the
    // engine later: it is handed over as a value whose then calls it under the limit. The then
    // is read once, here, as resolving a promise reads it.
    function tame(value) {
        if ((typeof value !== 'object' || value === null) && typeof value !== 'function')
            return value;
        var then = value.then;
        if (typeof then !== 'function')
            return value;
        var name = nameOf(then);
        return {
            then: function (resolve, reject) {
                var outcome = guarded(Thenable, name, null, then, value, [resolve, reject], false);
                if (outcome === undefined)
                    return apply(reject, undefined, [new ErrorType('Script interrupted')]);
                // A throwing then rejects the promise, unless it settled it first (the engine's
                // resolving functions take only their first call). Not thrown on: the engine's
                // own handling of a then that throws crashes it.
                if (!outcome.ok)
                    return apply(reject, undefined, [outcome.value]);
                return outcome.value;
            }
        };
    }

    function promiseCallback(fn, name) {
        return function (value) {
            var outcome = guarded(PromiseCallback, name, null, fn, undefined, [value], true);
            if (outcome === undefined)
                throw new ErrorType('Script interrupted');
            if (!outcome.ok)
                throw outcome.value;
            return outcome.value;
        };
    }

    // A missing fulfilment callback passes the value on; it goes through the guard too, since
    // the value may have been given a then function since it was resolved.
    function passOn(value) {
        return value;
    }

    function then(onFulfilled, onRejected) {
        var fulfilled = typeof onFulfilled === 'function' ? promiseCallback(onFulfilled, nameOf(onFulfilled))
                                                          : promiseCallback(passOn, '');
        var rejected = typeof onRejected === 'function' ? promiseCallback(onRejected, nameOf(onRejected))
                                                        : undefined;
        return apply(nativeThen, this, [fulfilled, rejected]);
    }

    function GuardedPromise(executor) {
        if (new.target === undefined)
            return apply(NativePromise, this, [executor]);
        var guardedExecutor = typeof executor !== 'function' ? executor : function (resolve, reject) {
            var tamedResolve = function (value) {
                var tamed;
                try {
                    tamed = tame(value);
                } catch (error) {
                    return apply(reject, undefined, [error]);
                }
                return apply(resolve, undefined, [tamed]);
            };
            return apply(executor, this, [tamedResolve, reject]);
        };
        return construct(NativePromise, [guardedExecutor], new.target);
    }
    GuardedPromise.prototype = NativePromise.prototype;
    defineProperty(GuardedPromise, 'name', { value: 'Promise', configurable: true });
    // The engine's statics make their promises with the constructor they are called on, this
    // one, whose executor tames what they resolve with.
    ['resolve', 'reject', 'all', 'race'].forEach(function (key) {
        defineProperty(GuardedPromise, key, { value: NativePromise[key], writable: true, configurable: true });
    });
    defineProperty(GuardedPromise, Symbol.species, { get: function () { return this; }, configurable: true });
    defineProperty(NativePromise.prototype, 'constructor',
                   { value: GuardedPromise, writable: true, configurable: true });
    defineProperty(NativePromise.prototype, 'then', { value: then, writable: false, configurable: false });

    // One guarded function per script function: disconnect finds what connect connected.
    var handlers = new WeakMap();

    function drop(entry) {
        for (var c = entry.connections; c !== null; c = c.next) {
            try {
                apply(nativeDisconnect, c.signal, c.withThis ? [c.thisObject, entry.handler] : [entry.handler]);
            } catch (error) {
                // The object of the signal is gone, and its connections with it.
            }
        }
        entry.connections = null;
    }

    function entryOf(fn) {
        var entry = apply(weakMapGet, handlers, [fn]);
        if (entry !== undefined && !entry.dead)
            return entry;
        // A function stopped once may be connected again by a later run.
        var name = nameOf(fn);
        var made = { dead: false, connections: null, handler: null };
        made.handler = function () {
            if (made.dead) {
                drop(made);
                return undefined;
            }
            var outcome = guarded(SignalHandler, name, made, fn, this, arguments, false);
            if (outcome === undefined || made.dead) {
                drop(made);
                return undefined;
            }
            if (!outcome.ok)
                throw outcome.value;
            return outcome.value;
        };
        apply(weakMapSet, handlers, [fn, made]);
        return made;
    }

    function connect() {
        var withThis = arguments.length >= 2;
        var target = withThis ? arguments[1] : arguments[0];
        if (typeof target !== 'function')
            return apply(nativeConnect, this, arguments);
        var entry = entryOf(target);
        var result = apply(nativeConnect, this, withThis ? [arguments[0], entry.handler] : [entry.handler]);
        entry.connections = { signal: this, thisObject: arguments[0], withThis: withThis, next: entry.connections };
        return result;
    }

    function disconnect() {
        var withThis = arguments.length >= 2;
        var target = withThis ? arguments[1] : arguments[0];
        var entry = typeof target === 'function' ? apply(weakMapGet, handlers, [target]) : undefined;
        if (entry === undefined)
            return apply(nativeDisconnect, this, arguments);
        return apply(nativeDisconnect, this, withThis ? [arguments[0], entry.handler] : [entry.handler]);
    }

    defineProperty(Function.prototype, 'connect', { value: connect, writable: false, configurable: false });
    defineProperty(Function.prototype, 'disconnect', { value: disconnect, writable: false, configurable: false });
    return GuardedPromise;
})
)JS";

} // namespace

ScriptCallbackGuard::ScriptCallbackGuard(QJSEngine *engine, int timeLimitMs)
    : QObject(engine)
    , m_engine(engine)
    , m_timeLimitMs(timeLimitMs)
{
}

ScriptCallbackGuard *ScriptCallbackGuard::install(QJSEngine *engine, int timeLimitMs)
{
    auto *guard = new ScriptCallbackGuard(engine, timeLimitMs);
    QQmlEngine::setObjectOwnership(guard, QQmlEngine::CppOwnership);
    QJSValue installer = engine->evaluate(QString::fromUtf8(kInstaller), QString(), 1);
    const QJSValue promise = installer.call({engine->newQObject(guard)});
    Q_ASSERT_X(promise.isCallable(), "ScriptCallbackGuard::install", qPrintable(promise.toString()));
    engine->globalObject().setProperty(QStringLiteral("Promise"), promise);
    return guard;
}

QJSValue ScriptCallbackGuard::run(QJSValue job, int kind, const QString &name, QJSValue entry)
{
    ScriptTimeLimit limit(m_engine, m_timeLimitMs);
    // An outer run already stopped: nothing more of it runs, and nothing is put down to this.
    if (limit.expired())
        return QJSValue();
    ++m_depth;
    QJSValue result = job.call();
    --m_depth;
    const bool stopped = limit.expired();
    if (stopped && !m_blamed) {
        m_blamed = true;
        if (entry.isObject())
            entry.setProperty(QStringLiteral("dead"), true);
        emit callbackInterrupted(stopMessage(kind, name, limit.milliseconds()));
    }
    if (m_depth == 0)
        m_blamed = false;
    return stopped ? QJSValue() : result;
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
