// Promise callbacks and thenables under the limit: the guarded Promise and its then.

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
    // The engine calls it later, as a part of the run under way now.
    var account = guard.currentAccount();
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
            }, Thenable, name, null, account);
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
function reaction(callback, rejection, resultOf, account) {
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
        }, PromiseCallback, name, null, account);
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
    // A promise of the engine's prototype that names it there, as nearly every one does: the
    // prototype names the engine's Promise for the call. Defining and deleting an own property
    // on each promise instead gave each one a shape of its own, and the engine's cost per
    // promise grew with their number.
    if (!isProxy(promise) && ownProperty(promise, 'constructor') === undefined && namesGuardedPromise(promise)) {
        defineProperty(NativePrototype, 'constructor', { value: NativePromise });
        try {
            follows();
        } finally {
            defineProperty(NativePrototype, 'constructor', { value: GuardedPromise });
        }
        return;
    }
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
    // The callbacks are a part of the run under way: they share its time account.
    var account = guard.currentAccount();
    follow(this, reaction(onFulfilled, false, resultOf, account), reaction(onRejected, true, resultOf, account));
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
