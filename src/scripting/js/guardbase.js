// What every part of the guard shares: the built-ins it keeps from the start, so that a script
// that replaces one later never gets its code run by the guard, and small helpers.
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
var nativeOwnKeys = Reflect.ownKeys;
var SignalHandler = 0, PromiseCallback = 1, Thenable = 2;

// The name for the message, read without running a getter.
function nameOf(fn) {
    var name = ownProperty(fn, 'name');
    return name !== undefined && typeof name.value === 'string' ? name.value : '';
}

// What guard.run is given to name a function by: the function itself, whose name the guard reads
// (nameOf) only when it has a stop to say, or, for a Proxy, whose traps are the script's code,
// the name read now, in the caller's limit. Reading every callback's name as it was queued cost
// an object the engine collects dearly, for a name hardly ever said.
function nameSource(fn) {
    return isProxy(fn) ? nameOf(fn) : fn;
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
