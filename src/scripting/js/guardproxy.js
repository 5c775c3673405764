// The guard's marks on objects, how it reads them without running a script's code, and the
// Proxy every script gets.

// The engine's WeakMap and WeakSet lose track of their keys after a garbage collection and
// end the program in a later lookup, and its Map searches its keys one by one. What the
// guard knows of an object is therefore kept on the object itself, under keys of its own
// that no script is handed: it lives as long as the object, and is found at once.
var promiseMark = NativeSymbol('promise');
var slotMark = NativeSymbol('guard');
var proxyQuery = NativeSymbol('proxy');

function isGuardKey(key) {
    return key === proxyQuery || key === slotMark || key === promiseMark;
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
    return { slot: slot, entry: undefined };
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

// Setting the prototype of a Proxy: the engine, once the Proxy's trap has set it, asks the
// target whether it is extensible and reads its prototype, and when the target is a Proxy
// whose answer breaks its own rules, that asking ends the program. The Proxy is asked the same
// first, here, where its error is an ordinary TypeError.
function checkPrototypeChange(obj) {
    if (!isProxy(obj))
        return;
    if (!isExtensible(obj))
        prototypeOf(obj);
}
var nativeSetPrototypeOf = Object.setPrototypeOf;
var nativeReflectSetPrototypeOf = Reflect.setPrototypeOf;
defineProperty(Object, 'setPrototypeOf', {
    value: function setPrototypeOf(obj, proto) {
        checkPrototypeChange(obj);
        return apply(nativeSetPrototypeOf, Object, arguments);
    },
    writable: true, enumerable: false, configurable: true
});
defineProperty(Reflect, 'setPrototypeOf', {
    value: function setPrototypeOf(obj, proto) {
        checkPrototypeChange(obj);
        return apply(nativeReflectSetPrototypeOf, Reflect, arguments);
    },
    writable: true, enumerable: false, configurable: true
});
var protoAccessor = ownProperty(Object.prototype, '__proto__');
if (protoAccessor !== undefined && typeof protoAccessor.set === 'function') {
    var nativeProtoSetter = protoAccessor.set;
    defineProperty(Object.prototype, '__proto__', {
        get: protoAccessor.get,
        set: function (proto) {
            checkPrototypeChange(this);
            return apply(nativeProtoSetter, this, [proto]);
        },
        enumerable: false, configurable: true
    });
}

// A Proxy asked to take no more properties gives its target, a function, its slot first, as
// Object.preventExtensions does.
var forwardPreventExtensions = traps.preventExtensions;
traps.preventExtensions = function (target) {
    prepare(target);
    return apply(forwardPreventExtensions, this, arguments);
};

// The guard's marks are its own: a script's reflection does not list them. A Proxy whose
// target carries one must still list it to the engine, which checks that every property the
// target cannot lose is listed: the trap adds it after the script's handler answered.
var nativeOwnSymbols = Object.getOwnPropertySymbols;
var nativeOwnDescriptors = Object.getOwnPropertyDescriptors;

function withoutGuardKeys(keys) {
    var kept = [];
    for (var i = 0; i < keys.length; ++i) {
        if (!isGuardKey(keys[i]))
            kept[kept.length] = keys[i];
    }
    return kept;
}

var forwardOwnKeys = traps.ownKeys;
traps.ownKeys = function (target) {
    var listed = apply(forwardOwnKeys, this, arguments);
    var marks = nativeOwnSymbols(target);
    var keys = null;
    for (var i = 0; i < marks.length; ++i) {
        if (!isGuardKey(marks[i]))
            continue;
        if (keys === null) {
            keys = [];
            for (var k = 0, n = lengthOf(listed.length); k < n; ++k)
                keys[k] = listed[k];
        }
        var present = false;
        for (var j = 0; j < keys.length && !present; ++j)
            present = keys[j] === marks[i];
        if (!present)
            keys[keys.length] = marks[i];
    }
    return keys === null ? listed : keys;
};

defineProperty(Object, 'getOwnPropertySymbols', {
    value: function getOwnPropertySymbols(obj) {
        return withoutGuardKeys(nativeOwnSymbols(obj));
    },
    writable: true, enumerable: false, configurable: true
});
defineProperty(Reflect, 'ownKeys', {
    value: function ownKeys(obj) {
        return withoutGuardKeys(nativeOwnKeys(obj));
    },
    writable: true, enumerable: false, configurable: true
});
defineProperty(Object, 'getOwnPropertyDescriptors', {
    value: function getOwnPropertyDescriptors(obj) {
        var all = nativeOwnDescriptors(obj);
        var marks = nativeOwnSymbols(all);
        for (var i = 0; i < marks.length; ++i) {
            if (isGuardKey(marks[i]))
                delete all[marks[i]];
        }
        return all;
    },
    writable: true, enumerable: false, configurable: true
});
