#include "scripting/scriptcallbackguard.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QMutex>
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
    var isExtensible = Object.isExtensible;
    var NativeMap = Map;
    var mapGet = Map.prototype.get;
    var mapSet = Map.prototype.set;
    var mapHas = Map.prototype.has;
    var mapDelete = Map.prototype.delete;
    var NativeSymbol = Symbol;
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
    var reflect = Reflect;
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

    function isObject(value) {
        return (typeof value === 'object' && value !== null) || typeof value === 'function';
    }

    // The engine's WeakMap and WeakSet lose track of their keys after a garbage collection and
    // end the program in a later lookup, and its Map searches its keys one by one. What the
    // guard knows of an object is therefore kept on the object itself, under keys of its own
    // that no script is handed: it lives as long as the object, and is found at once.
    var promiseMark = NativeSymbol('promise');
    var slotMark = NativeSymbol('guard');
    var weakMark = NativeSymbol('weak');
    var proxyQuery = NativeSymbol('proxy');
    var collectionMark = NativeSymbol('collection');

    function isGuardKey(key) {
        return key === proxyQuery || key === weakMark || key === slotMark || key === promiseMark
            || key === collectionMark;
    }

    // What a guard key of an object holds is read with the engine's getOwnPropertyDescriptor,
    // which runs no script code but a Proxy's trap. Every Proxy a script can make is made here,
    // with a handler of the guard's whose trap answers a guard key itself, with the state the
    // guard keeps for that Proxy: a Proxy's own traps never see those keys, and what it says
    // can be trusted. A revoked Proxy answers nothing and throws.
    var asked = null;
    var ownFound;
    var Revoked = { revoked: true };

    // The guard's state of a Proxy made here (Revoked for a revoked one), or null for any other
    // object, whose own data value under key is left in ownFound.
    function probe(value, key) {
        asked = null;
        ownFound = undefined;
        var found;
        try {
            found = ownProperty(value, key);
        } catch (error) {
            // The engine's own check of the trap's answer may throw after it was given.
            var state = asked;
            asked = null;
            return state !== null ? state : Revoked;
        }
        if (asked !== null) {
            var answered = asked;
            asked = null;
            return answered;
        }
        if (found !== undefined && apply(hasOwn, found, ['value']))
            ownFound = found.value;
        return null;
    }

    function isProxy(value) {
        return isObject(value) && probe(value, proxyQuery) !== null;
    }

    function newState(slot) {
        return { slot: slot, weak: null, entry: undefined };
    }

    // Puts value under key on obj for good: false when obj takes or keeps no such property (a
    // frozen, sealed or non-extensible object, some objects of the program).
    function stamp(obj, key, value) {
        try {
            defineProperty(obj, key, { value: value, writable: false, enumerable: false, configurable: false });
        } catch (error) {
            return false;
        }
        return probe(obj, key) === null && ownFound === value;
    }

    // The traps of every Proxy a script makes: the script's handler's, read at each call as the
    // engine reads them, or the engine's default where it has none.
    var trapNames = ['getPrototypeOf', 'setPrototypeOf', 'isExtensible', 'preventExtensions',
                     'getOwnPropertyDescriptor', 'defineProperty', 'has', 'get', 'set', 'deleteProperty',
                     'ownKeys', 'apply', 'construct'];
    var traps = create(null);
    function forwarding(name) {
        var fallback = reflect[name];
        return function () {
            var handler = this.handler;
            var trap = handler[name];
            if (trap === undefined || trap === null)
                return apply(fallback, undefined, arguments);
            return apply(trap, handler, arguments);
        };
    }
    for (var t = 0; t < trapNames.length; ++t)
        traps[trapNames[t]] = forwarding(trapNames[t]);
    var forwardDescriptor = traps.getOwnPropertyDescriptor;
    traps.getOwnPropertyDescriptor = function (target, key) {
        if (isGuardKey(key)) {
            asked = this.state;
            return undefined;
        }
        return apply(forwardDescriptor, this, arguments);
    };

    function guardedHandler(handler) {
        var made = create(traps);
        made.handler = handler;
        made.state = newState(false);
        return made;
    }

    function GuardedProxy(target, handler) {
        // Called without new: the engine's own TypeError.
        if (new.target === undefined)
            return apply(NativeProxy, undefined, [target, handler]);
        // The engine's own checks of target and handler, and its errors.
        construct(NativeProxy, [target, handler]);
        return construct(NativeProxy, [target, guardedHandler(handler)]);
    }
    defineProperty(GuardedProxy, 'name', { value: 'Proxy', configurable: true });
    defineProperty(GuardedProxy, 'revocable', {
        value: function revocable(target, handler) {
            apply(nativeRevocable, NativeProxy, [target, handler]);
            return apply(nativeRevocable, NativeProxy, [target, guardedHandler(handler)]);
        },
        writable: false,
        configurable: false
    });
    defineProperty(global, 'Proxy', { value: GuardedProxy, writable: false, configurable: false });

    // The guard's state of a function connected to a signal holds what it connected: a script
    // that could put a state of its own there would have its function connected unguarded.
    // It is kept in a slot no script can make: a Proxy of the guard's whose trap answers the
    // state, put under slotMark. A function that takes no slot (one of the program's, a
    // revoked Proxy) has its state here for the engine's life; Object.freeze and the like give
    // a function its slot first.
    var unslotted = new NativeMap();

    function makeSlot(state) {
        return new NativeProxy(create(null), {
            getOwnPropertyDescriptor: function (target, key) {
                if (key === proxyQuery)
                    asked = state;
                return undefined;
            }
        });
    }

    function stateOf(fn, make) {
        var state = probe(fn, slotMark);
        if (state !== null && state !== Revoked)
            return state;
        if (state === null) {
            var slot = ownFound;
            if (slot !== undefined) {
                var held = isObject(slot) ? probe(slot, proxyQuery) : null;
                if (held !== null && held !== Revoked && held.slot === true)
                    return held;
            } else if (make) {
                var made = newState(true);
                if (stamp(fn, slotMark, makeSlot(made)))
                    return made;
            }
        }
        var kept = apply(mapGet, unslotted, [fn]);
        if (kept === undefined && make) {
            kept = newState(false);
            apply(mapSet, unslotted, [fn, kept]);
        }
        return kept === undefined ? null : kept;
    }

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
    // reachable), which marks it for good as it is made: the one way to tell a promise without
    // running script code. A script may copy the mark onto an object of its own; its catch is
    // then called as a promise's would be, in the caller's limit.
    function isPromise(value) {
        return typeof value === 'object' && value !== null && probe(value, promiseMark) === null && ownFound === true;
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
        defineProperty(made, promiseMark, { value: true, writable: false, enumerable: false, configurable: false });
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

    // One guarded function per script function, in its state: disconnect finds what connect
    // connected.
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
        var state = stateOf(fn, true);
        var entry = state.entry;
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
        state.entry = made;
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
        var state = typeof target === 'function' ? stateOf(target, false) : null;
        var entry = state !== null ? state.entry : undefined;
        if (entry === undefined)
            return apply(nativeDisconnect, this, arguments);
        return apply(nativeDisconnect, this, withThis ? [arguments[0], entry.handler] : [entry.handler]);
    }

    // A script's own WeakMap and WeakSet: the engine's would end the program as the guard's
    // did. These keep what they hold on the key object, in a table of its own under weakMark
    // (one entry per collection): a value lives as long as its key does, however long the
    // collection lives, and each lookup is one reading of the key. A key that takes no table
    // (a frozen, sealed or non-extensible object that Object.freeze and the like did not give
    // one first, a revoked Proxy) is held by the collection, as a Map holds it, until it is
    // deleted or the collection goes.
    var nextCollection = 0;

    // The key's table, made when make is true; null when it has none and may take one (see
    // the collection's own keys then) or takes none.
    function weakTable(key, make) {
        var state = probe(key, weakMark);
        if (state === Revoked)
            return null;
        if (state !== null) {
            if (state.weak === null && make)
                state.weak = create(null);
            return state.weak;
        }
        if (ownFound !== undefined)
            return isObject(ownFound) ? ownFound : null;
        if (!make)
            return null;
        var table = create(null);
        return stamp(key, weakMark, table) ? table : null;
    }

    function collectionOf(self, kind, method) {
        var record = isObject(self) && probe(self, collectionMark) === null ? ownFound : undefined;
        if (record === undefined || !isObject(record) || record.kind !== kind)
            throw new TypeErrorType(kind + '.prototype.' + method + ' called on an object that is not a ' + kind);
        return record;
    }

    function weakGet(record, key) {
        var table = weakTable(key, false);
        if (table !== null)
            return table[record.id];
        return record.held === null ? undefined : apply(mapGet, record.held, [key]);
    }

    function weakHas(record, key) {
        var table = weakTable(key, false);
        if (table !== null)
            return record.id in table;
        return record.held !== null && apply(mapHas, record.held, [key]);
    }

    function weakSet(record, key, value) {
        var table = weakTable(key, true);
        if (table !== null) {
            table[record.id] = value;
            return;
        }
        if (record.held === null)
            record.held = new NativeMap();
        apply(mapSet, record.held, [key, value]);
    }

    function weakDelete(record, key) {
        var table = weakTable(key, false);
        if (table !== null) {
            if (!(record.id in table))
                return false;
            delete table[record.id];
            return true;
        }
        return record.held !== null && apply(mapDelete, record.held, [key]);
    }

    function defineCollection(kind, adderName, methods, fill) {
        var Collection = function (entries) {
            if (new.target === undefined)
                throw new TypeErrorType('Constructor ' + kind + ' requires \'new\'');
            defineProperty(this, collectionMark, {
                value: { kind: kind, id: nextCollection++, held: null },
                writable: false,
                enumerable: false,
                configurable: false
            });
            if (entries === undefined || entries === null)
                return;
            var adder = this[adderName];
            if (typeof adder !== 'function')
                throw new TypeErrorType(kind + '.prototype.' + adderName + ' is not a function');
            for (var entry of entries)
                fill(this, adder, entry);
        };
        defineProperty(Collection, 'name', { value: kind, configurable: true });
        var prototype = Collection.prototype;
        for (var name in methods) {
            defineProperty(methods[name], 'name', { value: name, configurable: true });
            defineProperty(prototype, name, { value: methods[name], writable: true, enumerable: false, configurable: true });
        }
        defineProperty(prototype, Symbol.toStringTag, { value: kind, configurable: true });
        defineProperty(global, kind, { value: Collection, writable: true, enumerable: false, configurable: true });
    }

    defineCollection('WeakMap', 'set', {
        get: function (key) {
            var record = collectionOf(this, 'WeakMap', 'get');
            return isObject(key) ? weakGet(record, key) : undefined;
        },
        set: function (key, value) {
            var record = collectionOf(this, 'WeakMap', 'set');
            if (!isObject(key))
                throw new TypeErrorType('Invalid value used as weak map key');
            weakSet(record, key, value);
            return this;
        },
        has: function (key) {
            var record = collectionOf(this, 'WeakMap', 'has');
            return isObject(key) && weakHas(record, key);
        },
        delete: function (key) {
            var record = collectionOf(this, 'WeakMap', 'delete');
            return isObject(key) && weakDelete(record, key);
        }
    }, function (map, adder, entry) {
        if (!isObject(entry))
            throw new TypeErrorType('Iterator value ' + toText(entry) + ' is not an entry object');
        apply(adder, map, [entry[0], entry[1]]);
    });

    defineCollection('WeakSet', 'add', {
        add: function (value) {
            var record = collectionOf(this, 'WeakSet', 'add');
            if (!isObject(value))
                throw new TypeErrorType('Invalid value used in weak set');
            weakSet(record, value, true);
            return this;
        },
        has: function (value) {
            var record = collectionOf(this, 'WeakSet', 'has');
            return isObject(value) && weakHas(record, value);
        },
        delete: function (value) {
            var record = collectionOf(this, 'WeakSet', 'delete');
            return isObject(value) && weakDelete(record, value);
        }
    }, function (set, adder, value) {
        apply(adder, set, [value]);
    });

    // An object about to take no more properties is given its table and, a function, its slot
    // first, so that it is held weakly as any other.
    function prepare(value) {
        if (!isObject(value) || probe(value, weakMark) !== null || !isExtensible(value))
            return;
        if (ownFound === undefined)
            stamp(value, weakMark, create(null));
        if (typeof value === 'function')
            stateOf(value, true);
    }
    [[Object, 'freeze'], [Object, 'seal'], [Object, 'preventExtensions'], [Reflect, 'preventExtensions']]
        .forEach(function (place) {
            var native = place[0][place[1]];
            var preparing = function (value) {
                prepare(value);
                return apply(native, place[0], arguments);
            };
            defineProperty(preparing, 'name', { value: place[1], configurable: true });
            defineProperty(place[0], place[1], { value: preparing, writable: true, enumerable: false, configurable: true });
        });

    defineProperty(Function.prototype, 'connect', { value: connect, writable: false, configurable: false });
    defineProperty(Function.prototype, 'disconnect', { value: disconnect, writable: false, configurable: false });
    return { promise: GuardedPromise, dropCollected: dropCollected };
})
)JS";

// The installer the next installs use instead of kInstaller, for a test that makes one fail.
QMutex g_installerMutex;
QString g_installerForTesting;

QString installerSource()
{
    QMutexLocker lock(&g_installerMutex);
    return g_installerForTesting.isNull() ? QString::fromUtf8(kInstaller) : g_installerForTesting;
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
    QJSValue installer = engine->evaluate(installerSource(), QString(), 1);
    QString failure;
    if (installer.isError() || !installer.isCallable()) {
        failure = installer.isError() ? installer.toString() : tr("the installer is not a function");
    } else {
        const QJSValue installed = installer.call({engine->newQObject(guard), engine->globalObject()});
        const QJSValue promise = installed.property(QStringLiteral("promise"));
        guard->m_dropCollected = installed.property(QStringLiteral("dropCollected"));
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

bool ScriptCallbackGuard::collectsConnection()
{
    if (m_collecting)
        ++m_collected;
    return m_collecting;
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

QJSValue ScriptCallbackGuard::run(QJSValue job, int kind, const QString &name, QJSValue entry)
{
    // A guard that was installed only in part calls nothing.
    if (!m_failure.isNull())
        return QJSValue();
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
