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
    var self = (reason) => {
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

// Rejects with reason as safeReject(reject) would, making that function only for a promise.
function rejectSafely(reject, reason) {
    if (!isPromise(reason))
        return apply(reject, undefined, [reason]);
    return apply(safeReject(reject), undefined, [reason]);
}

// Resolves with value tamed first, in the caller's limit; rejections go through rejectSafely.
function resolveTaming(resolve, reject, value) {
    var tamed;
    try {
        tamed = tame(value);
    } catch (error) {
        return rejectSafely(reject, error);
    }
    // The engine reads the then of an object once more as it resolves with it, and
    // would call a function a getter answered only then from its queue: it is to find
    // what the reading above found, no function. A value for which that cannot be held
    // is not handed to it.
    if (tamed === value && ((typeof value === 'object' && value !== null) || typeof value === 'function')) {
        if (isProxy(value))
            return apply(reject, undefined, [new TypeErrorType(thenMayChange)]);
        var returned;
        if (withOwn(value, 'then', undefined, () => {
                returned = apply(resolve, undefined, [value]);
            }))
            return returned;
        if (thenCouldChange(value))
            return apply(reject, undefined, [new TypeErrorType(thenMayChange)]);
    }
    return apply(resolve, undefined, [tamed]);
}

// A resolve function that tames its value first, in its caller's limit.
function tamingResolve(resolve, reject) {
    return (value) => {
        return resolveTaming(resolve, reject, value);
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
        then: (resolve, reject) => {
            // The engine calls this from its queue, outside every run. Nothing is thrown
            // from here: the engine's own handling of a then that throws crashes it.
            var rejectSafely = safeReject(reject);
            var ran = guard.run(() => {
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
    made.promise = construct(C, [(resolve, reject) => {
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

// Runs a promise's callback for the engine: the callback, the reading of what it returned and
// the settling of the promise then returned all run under one limit. next says how that
// promise is settled: made by the guard (its engine's own functions, settled through
// resolveTaming and rejectSafely as the guarded Promise's executor hands them out), made by a
// constructor of the script's (its functions, called as they are; the reject function may be one
// the guarded Promise handed out, which runs no script code given an error), or not made at all
// (the then threw before it made its promise: nothing is called).
var NotMade = 0, MadeByGuard = 1, MadeByScript = 2, MadeByScriptGuardedReject = 3;

function settleNext(next, resolve, reject, rejection, value) {
    if (next >= MadeByScript)
        return settle(rejection ? reject : resolve, value);
    try {
        if (rejection)
            rejectSafely(reject, value);
        else
            resolveTaming(resolve, reject, value);
    } catch (error) {
        // The promise stays as the function left it.
    }
}

function react(fn, rejection, value, next, resolve, reject, account) {
    if (next === NotMade)
        return;
    var callback = typeof fn === 'function' ? fn : undefined;
    var ran = guard.run(() => {
        if (callback === undefined) {
            settleNext(next, resolve, reject, rejection, value);
            return true;
        }
        var outcome;
        try {
            outcome = apply(callback, undefined, [value]);
        } catch (error) {
            settleNext(next, resolve, reject, true, error);
            return true;
        }
        settleNext(next, resolve, reject, false, outcome);
        return true;
    }, PromiseCallback, callback === undefined ? '' : nameSource(callback), null, account);
    // A reject function of the script's own is not called outside the limit: its promise then
    // stays pending. The guard's, given an error, runs no script code.
    if (ran !== true && (next === MadeByGuard || next === MadeByScriptGuardedReject))
        apply(reject, undefined, [new ErrorType('Script interrupted')]);
}

// Whether the engine, reading the constructor of a promise it cannot shadow, finds the
// guarded Promise on the engine's prototype, as a plain value. The prototype's constructor is a
// data property for good (see below), so reading it runs no script code; asking for its
// descriptor instead made an object that the engine collects at a cost out of all proportion,
// once for every then.
function namesGuardedPromise(promise) {
    return prototypeOf(promise) === NativePrototype && NativePrototype.constructor === GuardedPromise;
}

var namingNative = descriptor({ value: NativePromise });
var namingGuarded = descriptor({ value: GuardedPromise });

// The engine's then makes the promise it returns with the constructor the promise names,
// and later calls the functions that constructor handed out, from its queue, outside every
// run. It is asked to follow the promise with the engine's own Promise named on the promise for
// that call: the promise it makes is nobody's, and what the engine calls later are the guard's
// reactions only. That constructor is the engine's own for a reason: the engine calls the
// functions it handed out without looking, and code of the guard's, interrupted at the limit
// before it handed any out, would have the engine call nothing there and end the program.
function follow(promise, onFulfilled, onRejected) {
    var follows = () => {
        apply(nativeThen, promise, [onFulfilled, onRejected]);
    };
    // A promise of the engine's prototype that names it there, as nearly every one does: the
    // prototype names the engine's Promise for the call. Defining and deleting an own property on each
    // promise instead gave each one a shape of its own, and the engine's cost per promise grew
    // with their number.
    if (!isProxy(promise) && ownProperty(promise, 'constructor') === undefined && namesGuardedPromise(promise)) {
        defineProperty(NativePrototype, 'constructor', namingNative);
        try {
            apply(nativeThen, promise, [onFulfilled, onRejected]);
        } finally {
            defineProperty(NativePrototype, 'constructor', namingGuarded);
        }
        return;
    }
    if (withOwn(promise, 'constructor', NativePromise, follows))
        return;
    if (ownProperty(promise, 'constructor') !== undefined || !namesGuardedPromise(promise))
        throw new TypeErrorType('then cannot follow a promise whose constructor cannot be replaced');
    follows();
}

// Marks a promise the guarded Promise made; without a prototype, so that nothing a script gives
// Object.prototype is read as a part of it.
var markOfPromise = descriptor({ value: true, writable: false, enumerable: false, configurable: false });

// What a then keeps while its callbacks wait is its own few variables, which the two functions
// handed to the engine share, and the promise it returns with that promise's two functions: the
// collector marks everything alive at each collection, and a run may leave many thousands of
// callbacks waiting. The functions made for each promise here are arrow functions: the engine
// gives every function of the other kind a prototype object of its own, which is marked too.
function then(onFulfilled, onRejected) {
    var next = NotMade, resolve, reject;
    // The callbacks are a part of the run under way: they share its time account.
    var account = guard.currentAccount();
    follow(this, (value) => {
        react(onFulfilled, false, value, next, resolve, reject, account);
    }, (reason) => {
        react(onRejected, true, reason, next, resolve, reject, account);
    });
    var C = this.constructor;
    if (C === GuardedPromise) {
        // The guarded Promise's own: made as its executor would make it, without the functions
        // that executor hands out, which settleNext stands in for.
        var made = construct(NativePromise, [(res, rej) => {
            resolve = res;
            reject = rej;
        }], GuardedPromise);
        defineProperty(made, promiseMark, markOfPromise);
        if (typeof resolve === 'function' && typeof reject === 'function')
            next = MadeByGuard;
        return made;
    }
    var capability = capabilityOf(C);
    resolve = capability.resolve;
    reject = capability.reject;
    next = capability.guardedReject ? MadeByScriptGuardedReject : MadeByScript;
    return capability.promise;
}

function GuardedPromise(executor) {
    if (new.target === undefined)
        return apply(NativePromise, this, [executor]);
    // Arrow functions, the reject and resolve functions handed out sharing one scope: the engine
    // makes many promises through here (a then's, its statics' on a value to tame).
    var guardedExecutor = typeof executor !== 'function' ? executor : (resolve, nativeReject) => {
        var reject = (reason) => rejectSafely(nativeReject, reason);
        var outer = handingReject;
        handingReject = reject;
        try {
            // Called as the engine calls an executor, with no this.
            return apply(executor, undefined, [(value) => resolveTaming(resolve, reject, value), reject]);
        } finally {
            handingReject = outer;
        }
    };
    var made = construct(NativePromise, [guardedExecutor], new.target);
    defineProperty(made, promiseMark, markOfPromise);
    return made;
}
GuardedPromise.prototype = NativePrototype;
defineProperty(GuardedPromise, 'name', { value: 'Promise', configurable: true });
// The engine's statics make their promises with the constructor they are called on, this
// one, whose executor tames what they resolve with.
['all', 'race'].forEach(function (key) {
    defineProperty(GuardedPromise, key, { value: NativePromise[key], writable: true, configurable: true });
});
// Promise.resolve of a primitive (nothing of it is read) and Promise.reject of a reason that is
// no promise (nothing of it is called), on the guarded Promise itself, need none of that: the
// engine's own Promise makes the promise, marked as the guarded Promise's. Running the executor
// and the functions it hands out made a dozen objects of the guard's for each such promise.
var nativeResolveStatic = NativePromise.resolve;
var nativeRejectStatic = NativePromise.reject;
function resolveStatic(value) {
    if (this !== GuardedPromise || isObject(value))
        return apply(nativeResolveStatic, this, [value]);
    var made = apply(nativeResolveStatic, NativePromise, [value]);
    defineProperty(made, promiseMark, markOfPromise);
    return made;
}
function rejectStatic(reason) {
    if (this !== GuardedPromise || isPromise(reason))
        return apply(nativeRejectStatic, this, [reason]);
    var made = apply(nativeRejectStatic, NativePromise, [reason]);
    defineProperty(made, promiseMark, markOfPromise);
    return made;
}
[['resolve', resolveStatic], ['reject', rejectStatic]].forEach(function (pair) {
    defineProperty(pair[1], 'name', { value: pair[0], configurable: true });
    defineProperty(GuardedPromise, pair[0], { value: pair[1], writable: true, configurable: true });
});
defineProperty(GuardedPromise, Symbol.species, { get: function () { return this; }, configurable: true });
// Writable, as the engine's own, but a data property for good: namesGuardedPromise reads it as one.
defineProperty(NativePrototype, 'constructor', { value: GuardedPromise, writable: true, configurable: false });
defineProperty(NativePrototype, 'then', { value: then, writable: false, configurable: false });
