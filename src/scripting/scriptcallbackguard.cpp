#include "scripting/scriptcallbackguard.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QQmlEngine>

#include "scripting/scripttimelimit.h"

namespace {

// Installed once per engine, before user code. It keeps the built-ins it uses from the start:
// the guarded functions run where no limit is yet, and a script that replaced a built-in later
// must not get its code run there. Nothing of it is reachable from a script but the guarded
// connect, disconnect, then, Promise and Proxy, so no script gets at the engine's own ones again.
const char *const kInstaller = R"JS(
(function (guard, global) {
    'use strict';
    var apply = Reflect.apply;
    var construct = Reflect.construct;
    var defineProperty = Object.defineProperty;
    var ownProperty = Object.getOwnPropertyDescriptor;
    var prototypeOf = Object.getPrototypeOf;
    var create = Object.create;
    var hasOwn = Object.prototype.hasOwnProperty;
    var weakMapGet = WeakMap.prototype.get;
    var weakMapSet = WeakMap.prototype.set;
    var toText = String;
    var ErrorType = Error;
    var TypeErrorType = TypeError;
    var nativeConnect = Function.prototype.connect;
    var nativeDisconnect = Function.prototype.disconnect;
    var NativePromise = Promise;
    var NativePrototype = NativePromise.prototype;
    var nativeThen = NativePrototype.then;
    var NativeProxy = Proxy;
    var nativeRevocable = Proxy.revocable;
    var SignalHandler = 0, PromiseCallback = 1, Thenable = 2;

    // The name for the message, read without running a getter.
    function nameOf(fn) {
        var name = ownProperty(fn, 'name');
        return name !== undefined && typeof name.value === 'string' ? name.value : '';
    }

    // Settling a promise may run script code: a resolve function reads the then of its value, a
    // reject function given a promise calls its catch, and a constructor of the script's hands
    // out functions of its own. It is done only where a limit holds; what it throws is dropped,
    // as the engine's own settling throws nothing.
    function settle(fn, value) {
        try {
            apply(fn, undefined, [value]);
        } catch (error) {
            // The promise stays as the function left it.
        }
    }

    // A property descriptor without a prototype: one the script gave Object.prototype (a "get",
    // a "value") must not become part of it.
    var descriptorKeys = ['value', 'writable', 'get', 'set', 'enumerable', 'configurable'];
    function descriptor(from) {
        var made = create(null);
        for (var i = 0; i < descriptorKeys.length; ++i) {
            var key = descriptorKeys[i];
            if (apply(hasOwn, from, [key]))
                made[key] = from[key];
        }
        return made;
    }

    // Puts back what withOwn replaced.
    function restore(obj, key, own) {
        if (own === undefined)
            delete obj[key];
        else
            defineProperty(obj, key, descriptor(own));
    }

    // Calls fn while obj has an own data property key holding value, which is what the engine
    // then reads there: false when obj takes no such property (fn is not called then). Not for
    // a Proxy, whose traps say what they like.
    function withOwn(obj, key, value, fn) {
        var own = ownProperty(obj, key);
        try {
            defineProperty(obj, key, descriptor({ value: value, writable: true, configurable: true }));
        } catch (error) {
            return false;
        }
        // An object of the host's may take the definition without keeping it.
        var held = ownProperty(obj, key);
        if (held === undefined || !apply(hasOwn, held, ['value']) || held.value !== value) {
            restore(obj, key, own);
            return false;
        }
        try {
            fn();
        } finally {
            restore(obj, key, own);
        }
        return true;
    }

    // Every Proxy a script can make is made by the guarded Proxy or revocable (the engine's own
    // are not reachable), which put it here: a Proxy cannot be told otherwise.
    var proxies = new WeakMap();

    function isProxy(value) {
        return ((typeof value === 'object' && value !== null) || typeof value === 'function')
            && apply(weakMapGet, proxies, [value]) === true;
    }

    function GuardedProxy(target, handler) {
        // Called without new: the engine's own TypeError.
        if (new.target === undefined)
            return apply(NativeProxy, undefined, [target, handler]);
        var made = construct(NativeProxy, [target, handler]);
        apply(weakMapSet, proxies, [made, true]);
        return made;
    }
    defineProperty(GuardedProxy, 'name', { value: 'Proxy', configurable: true });
    defineProperty(GuardedProxy, 'revocable', {
        value: function revocable(target, handler) {
            var made = apply(nativeRevocable, NativeProxy, [target, handler]);
            apply(weakMapSet, proxies, [ownProperty(made, 'proxy').value, true]);
            return made;
        },
        writable: false,
        configurable: false
    });
    defineProperty(global, 'Proxy', { value: GuardedProxy, writable: false, configurable: false });

    // Whether the then the engine reads on an object it resolves with could be other than the
    // one read before, when the object cannot hold an own then for that reading: a Proxy's trap
    // or a then getter answers anew at every reading, a data property does not, and between the
    // two readings no script code runs.
    function thenCouldChange(obj) {
        for (; obj !== null; obj = prototypeOf(obj)) {
            if (isProxy(obj))
                return true;
            var found = ownProperty(obj, 'then');
            if (found !== undefined)
                return !apply(hasOwn, found, ['value']);
        }
        return false;
    }

    // Every promise a script can reach is made by the guarded Promise (the engine's own is not
    // reachable), which puts it here: the one way to tell a promise without running script code.
    var promises = new WeakMap();

    function isPromise(value) {
        return typeof value === 'object' && value !== null && apply(weakMapGet, promises, [value]) === true;
    }

    // The engine's reject function given a promise calls that promise's catch with itself, and
    // crashes the program when the catch is not a function: it is never given one. The catch is
    // called here, in the caller's limit, as the engine would.
    function safeReject(reject) {
        var self = function (reason) {
            if (!isPromise(reason))
                return apply(reject, undefined, [reason]);
            var handler = reason.catch;
            if (typeof handler !== 'function')
                return apply(reject, undefined, [new TypeErrorType('A promise given to reject has no catch function')]);
            return apply(handler, reason, [self]);
        };
        return self;
    }

    var thenMayChange = 'The then of a value given to a promise could change as the promise takes it '
        + '(a Proxy, or a then getter of an object that takes no property)';

    // A resolve function that tames its value first, in its caller's limit.
    function tamingResolve(resolve, reject) {
        return function (value) {
            var tamed;
            try {
                tamed = tame(value);
            } catch (error) {
                return apply(reject, undefined, [error]);
            }
            // The engine reads the then of an object once more as it resolves with it, and
            // would call a function a getter answered only then from its queue: it is to find
            // what the reading above found, no function. A value for which that cannot be held
            // is not handed to it.
            if (tamed === value && ((typeof value === 'object' && value !== null) || typeof value === 'function')) {
                if (isProxy(value))
                    return apply(reject, undefined, [new TypeErrorType(thenMayChange)]);
                var returned;
                if (withOwn(value, 'then', undefined, function () {
                        returned = apply(resolve, undefined, [value]);
                    }))
                    return returned;
                if (thenCouldChange(value))
                    return apply(reject, undefined, [new TypeErrorType(thenMayChange)]);
            }
            return apply(resolve, undefined, [tamed]);
        };
    }

    // A value with a then function, handed to a promise, has that function called by the
    // engine later: it is handed over as a value whose then calls it under the limit, with
    // resolve functions that tame in turn. The then is read once, here, as resolving a promise
    // reads it.
    function tame(value) {
        if ((typeof value !== 'object' || value === null) && typeof value !== 'function')
            return value;
        var then = value.then;
        if (typeof then !== 'function')
            return value;
        var name = nameOf(then);
        return {
            then: function (resolve, reject) {
                // The engine calls this from its queue, outside every run. Nothing is thrown
                // from here: the engine's own handling of a then that throws crashes it.
                var rejectSafely = safeReject(reject);
                var ran = guard.run(function () {
                    try {
                        apply(then, value, [tamingResolve(resolve, rejectSafely), rejectSafely]);
                    } catch (error) {
                        settle(rejectSafely, error);
                    }
                    return true;
                }, Thenable, name, null);
                // The engine's own reject function, given an error: no script code runs.
                if (ran !== true)
                    apply(reject, undefined, [new ErrorType('Script interrupted')]);
            }
        };
    }

    // The reject function that a guarded Promise's executor is handing out right now, so that a
    // promise's maker can tell it from a function of the script's.
    var handingReject = null;

    // The promise a then returns, made as the engine makes it: by the constructor the promise
    // names, which hands out the functions that settle it.
    function capabilityOf(C) {
        var made = { promise: undefined, resolve: undefined, reject: undefined, guardedReject: false };
        made.promise = construct(C, [function (resolve, reject) {
            if (made.resolve !== undefined || made.reject !== undefined)
                throw new TypeErrorType('A promise executor was called twice');
            made.resolve = resolve;
            made.reject = reject;
            made.guardedReject = reject !== undefined && reject === handingReject;
        }]);
        if (typeof made.resolve !== 'function' || typeof made.reject !== 'function')
            throw new TypeErrorType('A promise constructor handed out no resolve and reject functions');
        return made;
    }

    // What a promise's callback becomes for the engine: the callback, the reading of what it
    // returned and the settling of the promise then returned all run under one limit.
    function reaction(callback, rejection, resultOf) {
        var fn = typeof callback === 'function' ? callback : undefined;
        var name = fn === undefined ? '' : nameOf(fn);
        return function (value) {
            var result = resultOf();
            // The then that made this threw before it made its promise.
            if (result === null)
                return;
            var ran = guard.run(function () {
                if (fn === undefined) {
                    settle(rejection ? result.reject : result.resolve, value);
                    return true;
                }
                var outcome;
                try {
                    outcome = apply(fn, undefined, [value]);
                } catch (error) {
                    settle(result.reject, error);
                    return true;
                }
                settle(result.resolve, outcome);
                return true;
            }, PromiseCallback, name, null);
            // A reject function of the script's own is not called outside the limit: its
            // promise then stays pending. The guard's, given an error, runs no script code.
            if (ran !== true && result.guardedReject)
                apply(result.reject, undefined, [new ErrorType('Script interrupted')]);
        };
    }

    // Whether the engine, reading the constructor of a promise it cannot shadow, finds the
    // guarded Promise on the engine's prototype, as a plain value.
    function namesGuardedPromise(promise) {
        if (prototypeOf(promise) !== NativePrototype)
            return false;
        var found = ownProperty(NativePrototype, 'constructor');
        return found !== undefined && apply(hasOwn, found, ['value']) && found.value === GuardedPromise;
    }

    // The engine's then makes the promise it returns with the constructor the promise names,
    // and later calls the functions that constructor handed out, from its queue, outside every
    // run. It is asked to follow the promise with the engine's own Promise named on the
    // promise for that call: the promise it makes is nobody's, and what the engine calls later
    // are the guard's reactions only.
    function follow(promise, onFulfilled, onRejected) {
        var follows = function () {
            apply(nativeThen, promise, [onFulfilled, onRejected]);
        };
        if (withOwn(promise, 'constructor', NativePromise, follows))
            return;
        if (ownProperty(promise, 'constructor') !== undefined || !namesGuardedPromise(promise))
            throw new TypeErrorType('then cannot follow a promise whose constructor cannot be replaced');
        follows();
    }

    function then(onFulfilled, onRejected) {
        var result = null;
        var resultOf = function () {
            return result;
        };
        follow(this, reaction(onFulfilled, false, resultOf), reaction(onRejected, true, resultOf));
        result = capabilityOf(this.constructor);
        return result.promise;
    }

    function GuardedPromise(executor) {
        if (new.target === undefined)
            return apply(NativePromise, this, [executor]);
        var guardedExecutor = typeof executor !== 'function' ? executor : function (resolve, nativeReject) {
            var reject = safeReject(nativeReject);
            var outer = handingReject;
            handingReject = reject;
            try {
                return apply(executor, this, [tamingResolve(resolve, reject), reject]);
            } finally {
                handingReject = outer;
            }
        };
        var made = construct(NativePromise, [guardedExecutor], new.target);
        apply(weakMapSet, promises, [made, true]);
        return made;
    }
    GuardedPromise.prototype = NativePrototype;
    defineProperty(GuardedPromise, 'name', { value: 'Promise', configurable: true });
    // The engine's statics make their promises with the constructor they are called on, this
    // one, whose executor tames what they resolve with.
    ['resolve', 'reject', 'all', 'race'].forEach(function (key) {
        defineProperty(GuardedPromise, key, { value: NativePromise[key], writable: true, configurable: true });
    });
    defineProperty(GuardedPromise, Symbol.species, { get: function () { return this; }, configurable: true });
    defineProperty(NativePrototype, 'constructor', { value: GuardedPromise, writable: true, configurable: true });
    defineProperty(NativePrototype, 'then', { value: then, writable: false, configurable: false });

    // One guarded function per script function: disconnect finds what connect connected.
    var handlers = new WeakMap();
    // The connections made while the guard collects, for disconnectCollected.
    var collected = null;

    function release(connection) {
        if (!connection.live)
            return;
        connection.live = false;
        try {
            apply(nativeDisconnect, connection.signal,
                  connection.withThis ? [connection.thisObject, connection.handler] : [connection.handler]);
        } catch (error) {
            // The object of the signal is gone, and its connections with it.
        }
    }

    function drop(entry) {
        for (var c = entry.connections; c !== null; c = c.next)
            release(c);
        entry.connections = null;
    }

    // With keep, what was collected stays connected and the function returned disconnects it.
    function dropCollected(keep) {
        var list = collected;
        collected = null;
        var drop = function () {
            for (; list !== null; list = list.next)
                release(list.connection);
        };
        if (keep)
            return drop;
        drop();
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
            var self = this;
            var args = arguments;
            var outcome = guard.run(function () {
                try {
                    return { ok: true, value: apply(fn, self, args) };
                } catch (error) {
                    // The engine writes what a handler threw to the log as text, outside every
                    // run; the text is made here.
                    var text;
                    try {
                        text = toText(error);
                    } catch (inner) {
                        text = 'an exception';
                    }
                    return { ok: false, value: text };
                }
            }, SignalHandler, name, made);
            if (made.dead) {
                drop(made);
                return undefined;
            }
            // Not called: the limit of the event or of the run it came from was already spent.
            if (outcome === undefined)
                return undefined;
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
        var connection = { signal: this, thisObject: arguments[0], withThis: withThis, handler: entry.handler,
                           live: true, next: entry.connections };
        entry.connections = connection;
        if (guard.collectsConnection())
            collected = { connection: connection, next: collected };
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
    return { promise: GuardedPromise, dropCollected: dropCollected };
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
    const QJSValue installed = installer.call({engine->newQObject(guard), engine->globalObject()});
    const QJSValue promise = installed.property(QStringLiteral("promise"));
    Q_ASSERT_X(promise.isCallable(), "ScriptCallbackGuard::install", qPrintable(installed.toString()));
    guard->m_dropCollected = installed.property(QStringLiteral("dropCollected"));
    engine->globalObject().setProperty(QStringLiteral("Promise"), promise);
    return guard;
}

bool ScriptCallbackGuard::collectsConnection()
{
    if (m_collecting)
        ++m_collected;
    return m_collecting;
}

void ScriptCallbackGuard::disconnectCollected()
{
    // Only the engine's disconnect runs: no script code, so no limit.
    m_dropCollected.call();
}

QJSValue ScriptCallbackGuard::takeCollected()
{
    return m_dropCollected.call({QJSValue(true)});
}

QJSValue ScriptCallbackGuard::run(QJSValue job, int kind, const QString &name, QJSValue entry)
{
    // A handler called outside every run is called by an event: its handlers share what is left
    // of one limit until the program turns to its next events.
    const bool ofAnEvent = kind == SignalHandler && !ScriptTimeLimit::running(m_engine);
    const qint64 limitNs = qint64(m_timeLimitMs) * 1000000;
    int milliseconds = m_timeLimitMs;
    if (ofAnEvent) {
        if (!m_eventOpen) {
            m_eventOpen = true;
            m_eventSpentNs = 0;
            QMetaObject::invokeMethod(
                this, [this] { m_eventOpen = false; }, Qt::QueuedConnection);
        }
        // Spent: the handler is not called for this event and stays connected.
        if (m_eventSpentNs >= limitNs)
            return QJSValue();
        // Counted in nanoseconds: a thousand handlers of a tenth of a millisecond add up.
        milliseconds = int((limitNs - m_eventSpentNs + 999999) / 1000000);
    }
    QElapsedTimer clock;
    clock.start();
    ScriptTimeLimit limit(m_engine, milliseconds);
    // An outer run already stopped: nothing more of it runs, and nothing is put down to this.
    if (limit.expired())
        return QJSValue();
    ++m_depth;
    QJSValue result = job.call();
    --m_depth;
    const bool stopped = limit.expired();
    if (ofAnEvent)
        m_eventSpentNs = stopped ? limitNs : m_eventSpentNs + clock.nsecsElapsed();
    if (stopped && !m_blamed) {
        m_blamed = true;
        if (entry.isObject())
            entry.setProperty(QStringLiteral("dead"), true);
        emit callbackInterrupted(stopMessage(kind, name, ofAnEvent ? m_timeLimitMs : limit.milliseconds()));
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
