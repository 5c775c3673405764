// WeakMap and WeakSet are refused. The engine's own end the program in a lookup after a
// garbage collection, and a script's stand-in cannot hold its keys weakly without the engine's
// help: one kept its values on the keys, so a map gone kept them as long as the keys lived,
// and one that could not mark a key held it for good. A script keeps such values in a Map or
// a Set it drops when done, or in a property of an object of its own.
var weakRefusal = ' is not available in this program: the engine\'s own WeakMap and WeakSet end the program '
    + 'after a garbage collection, and no script version can hold its keys weakly. Use a Map or a Set (and drop '
    + 'it when done), or keep the value in a property of your own object.';

function refusedCollection(kind) {
    var refused = function () {
        throw new TypeErrorType(kind + weakRefusal);
    };
    defineProperty(refused, 'name', { value: kind, configurable: true });
    defineProperty(global, kind, { value: refused, writable: true, enumerable: false, configurable: true });
}
refusedCollection('WeakMap');
refusedCollection('WeakSet');

// A function about to take no more properties is given its slot first, so that the guard
// keeps what it knows of it on the function, as of any other.
function prepare(value) {
    if (typeof value === 'function' && !isProxy(value) && isExtensible(value))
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
