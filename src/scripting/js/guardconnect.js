// Signal handlers under the limit: the guarded connect and disconnect.

// The guard's state of a function connected to a signal holds what it connected: a script
// that could put a state of its own there would have its function connected unguarded.
// It is kept in a slot no script can make: a Proxy of the guard's whose trap answers the
// state, put under slotMark. Object.freeze and the like (and a Proxy's preventExtensions
// trap, for its target) give a function its slot first, and a revoked Proxy is not connected:
// a function that still takes no slot has its state here while it has connections.
var unslotted = new NativeMap();
var mapSize = ownProperty(NativeMap.prototype, 'size').get;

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
    if (state === Revoked) {
        if (make)
            throw new TypeErrorType('A revoked Proxy cannot be connected to a signal');
        return null;
    }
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
        kept.unslotted = fn;
        apply(mapSet, unslotted, [fn, kept]);
    }
    return kept === undefined ? null : kept;
}

// The program's methods (a table's, Orvane.debug) are made anew at each reading, so no state
// of the guard's is found on the one given to disconnect. Their entries are kept here while
// connected, and the engine itself says which one a disconnect means: it matches a method of
// the program by its object and method, as its own disconnect does, on a signal of the
// guard's that nothing emits.
var methodEntries = [];
var probeSignal = guard.sameMethodProbe;

function mayBeProgramMethod(fn) {
    return !isProxy(fn) && nativeOwnKeys(fn).length === 0;
}

function sameMethod(connected, given) {
    if (connected === given)
        return true;
    apply(nativeConnect, probeSignal, [connected]);
    apply(nativeDisconnect, probeSignal, [given]);
    if (!guard.probeConnected())
        return true;
    apply(nativeDisconnect, probeSignal, [connected]);
    return false;
}

function forgetMethodEntry(entry) {
    for (var i = 0; i < methodEntries.length; ++i) {
        if (methodEntries[i] === entry) {
            methodEntries[i] = methodEntries[methodEntries.length - 1];
            methodEntries.length -= 1;
            return;
        }
    }
}

// Drops the records of released connections; an entry none of whose connections is live any
// more keeps nothing of the guard's alive.
function settleEntry(entry) {
    var live = [];
    for (var c = entry.connections; c !== null; c = c.next) {
        if (c.live)
            live[live.length] = c;
    }
    entry.connections = null;
    for (var i = live.length - 1; i >= 0; --i) {
        live[i].next = entry.connections;
        entry.connections = live[i];
    }
    if (entry.connections !== null)
        return;
    if (entry.method)
        forgetMethodEntry(entry);
    if (entry.state.unslotted !== undefined) {
        apply(mapDelete, unslotted, [entry.state.unslotted]);
        entry.state.unslotted = undefined;
        entry.state.entry = undefined;
    }
}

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
    settleEntry(connection.entry);
}

function drop(entry) {
    for (var c = entry.connections; c !== null; c = c.next)
        release(c);
    entry.connections = null;
    settleEntry(entry);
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
    var made = { dead: false, connections: null, handler: null, state: state, method: false };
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
    made.fn = fn;
    state.entry = made;
    return made;
}

function connect() {
    var withThis = arguments.length >= 2;
    var target = withThis ? arguments[1] : arguments[0];
    if (typeof target !== 'function')
        return apply(nativeConnect, this, arguments);
    var method = mayBeProgramMethod(target);
    var entry = entryOf(target);
    var result;
    try {
        result = apply(nativeConnect, this, withThis ? [arguments[0], entry.handler] : [entry.handler]);
    } catch (error) {
        settleEntry(entry);
        throw error;
    }
    var connection = { signal: this, thisObject: arguments[0], withThis: withThis, handler: entry.handler,
                       live: true, entry: entry, next: entry.connections };
    entry.connections = connection;
    if (method && !entry.method) {
        entry.method = true;
        methodEntries[methodEntries.length] = entry;
    }
    if (guard.collectsConnection())
        collected = { connection: connection, next: collected };
    return result;
}

function disconnect() {
    var withThis = arguments.length >= 2;
    var target = withThis ? arguments[1] : arguments[0];
    var state = typeof target === 'function' ? stateOf(target, false) : null;
    var entry = state !== null ? state.entry : undefined;
    if (entry === undefined && typeof target === 'function' && mayBeProgramMethod(target)) {
        for (var i = 0; i < methodEntries.length; ++i) {
            if (sameMethod(methodEntries[i].fn, target)) {
                entry = methodEntries[i];
                break;
            }
        }
    }
    if (entry === undefined)
        return apply(nativeDisconnect, this, arguments);
    var result = apply(nativeDisconnect, this, withThis ? [arguments[0], entry.handler] : [entry.handler]);
    // The record of this connection: found by the signal's object when the script keeps it,
    // else the oldest one left (the program makes a signal's object anew at each reading too).
    var record = null;
    for (var c = entry.connections; c !== null; c = c.next) {
        if (c.live && c.withThis === withThis && (!withThis || c.thisObject === arguments[0])
            && (record === null || c.signal === this || record.signal !== this))
            record = c;
    }
    if (record !== null)
        record.live = false;
    settleEntry(entry);
    return result;
}

defineProperty(Function.prototype, 'connect', { value: connect, writable: false, configurable: false });
defineProperty(Function.prototype, 'disconnect', { value: disconnect, writable: false, configurable: false });

// For tests: the functions kept beside the functions themselves.
function heldCount() {
    return apply(mapSize, unslotted, []) + methodEntries.length;
}
