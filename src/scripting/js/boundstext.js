// Bounds on the built-ins that turn values into text. The engine's own join (and with it the
// text of an array, in String(a), a template or a + '') calls itself in C++ for every level of
// a nested array, and its string builders allocate whatever length they are asked for: a deep
// array or a huge repeat ended the program. These versions count the nesting and the length
// and throw a RangeError past the bounds; what they build is what the engine's would.

var RangeErrorType = RangeError;
var SyntaxErrorType = SyntaxError;
var nativeJoin = Array.prototype.join;
var arrayPush = Array.prototype.push;
var arrayPop = Array.prototype.pop;
var toObject = Object;
var numberOf = Number;
var isArray = Array.isArray;
var objectKeys = Object.keys;
var infinity = Infinity;
var floor = Math.floor;

// The longest text a built-in builds: 64 Mi characters (128 MB); an engine string past about
// a gigabyte ends the program as it is allocated.
var MaxTextLength = 67108864;
// The deepest nesting of arrays turned into text, and of values turned into JSON.
var MaxNesting = 1000;

function tooLong(what) {
    return new RangeErrorType(what + ' would be longer than ' + MaxTextLength + ' characters');
}

function tooDeep(what) {
    return new RangeErrorType(what + ' is nested more than ' + MaxNesting + ' levels deep');
}

// The engine's ToLength.
function lengthOf(value) {
    var n = numberOf(value);
    if (!(n > 0))
        return 0;
    if (n === infinity)
        return 9007199254740991;
    return floor(n);
}

// Replaces a built-in method, keeping its name, arity and attributes.
function replaceMethod(owner, name, fn, arity) {
    defineProperty(fn, 'name', { value: name, configurable: true });
    defineProperty(fn, 'length', { value: arity, configurable: true });
    defineProperty(owner, name, { value: fn, writable: true, enumerable: false, configurable: true });
}

// The text of an array is built here level by level, each with the arrays above it in hand:
// a cycle gives the empty text, as in the engines that handle it, and the nesting is bounded.
// What is being joined is known only to the calls under way, never kept beside them: the time
// limit cuts a run without unwinding it (not even a finally block's calls run then), and a
// list kept between calls would still hold the arrays of a cut join, whose text would then be
// empty for the rest of the engine's life. An element whose text a script's own code makes
// (its toString) starts a join of its own; that code calling back into the join above is
// ended by the engine's bound on calls within calls.
var toPrimitiveSymbol = Symbol.toPrimitive;
var setPrototypeOf = Object.setPrototypeOf;
var boundedJoin, boundedToString, boundedToLocaleString;

// Arrays shorter than this are joined here: the native join's call costs more than it saves.
var NativeJoinFrom = 32;

// Whether the text of item is what this file's join makes of it, with nothing of a script's
// in between: the engine would come back here through the toString (or toLocaleString) and the
// join an array inherits.
function joinsHere(item, locale) {
    if (!isArray(item))
        return false;
    if (locale)
        return item.toLocaleString === boundedToLocaleString;
    return item[toPrimitiveSymbol] === undefined && item.toString === boundedToString && item.join === boundedJoin;
}

// An array of its own that inherits nothing: no setter a script put on Array.prototype takes
// what is written to it, and no getter there fills a place left empty.
function ownList() {
    return setPrototypeOf([], null);
}

// The text of object, of length elements, with the arrays above it in hand.
function joinLevel(object, length, glue, locale, above) {
    for (var j = 0; j < above.length; ++j) {
        if (above[j] === object)
            return '';
    }
    if (above.length >= MaxNesting)
        throw tooDeep('An array turned into text');
    if (length > 0 && glue.length * (length - 1) > MaxTextLength)
        throw tooLong('The text of an array');
    // An array of numbers, texts and the like has no level below it: the program joins it
    // natively, the length bounded as it grows (undefined when an element is anything else,
    // undefined or a hole included).
    if (!locale && length >= NativeJoinFrom && isArray(object) && !isProxy(object)) {
        var flat = guard.flatJoin(object, glue);
        if (flat !== undefined)
            return flat;
    }
    above[above.length] = object;
    var parts = ownList();
    var total = 0;
    for (var i = 0; i < length; ++i) {
        var item = object[i];
        var text;
        if (item === undefined || item === null)
            text = '';
        else if (joinsHere(item, locale))
            text = joinLevel(item, lengthOf(item.length), ',', locale, above);
        else
            text = locale ? `${item.toLocaleString()}` : `${item}`;
        total += text.length;
        if (total > MaxTextLength)
            throw tooLong('The text of an array');
        parts[i] = text;
    }
    above.length -= 1;
    return apply(nativeJoin, parts, [glue]);
}

function joinWith(self, separator, locale) {
    if (self === undefined || self === null)
        throw new TypeErrorType('Array.prototype.join called on null or undefined');
    var object = toObject(self);
    var length = lengthOf(object.length);
    var glue = separator === undefined ? ',' : `${separator}`;
    return joinLevel(object, length, glue, locale, []);
}

boundedJoin = function (separator) {
    return joinWith(this, separator, false);
};
replaceMethod(Array.prototype, 'join', boundedJoin, 1);

var objectToString = Object.prototype.toString;
boundedToString = function () {
    var object = toObject(this);
    var join = object.join;
    if (typeof join !== 'function')
        return apply(objectToString, object, []);
    return apply(join, object, []);
};
replaceMethod(Array.prototype, 'toString', boundedToString, 0);

boundedToLocaleString = function () {
    return joinWith(this, ',', true);
};
replaceMethod(Array.prototype, 'toLocaleString', boundedToLocaleString, 0);

// The string builders: the length they would build is known before they build it.
var StringPrototype = String.prototype;
var nativeRepeat = StringPrototype.repeat;
var nativePadStart = StringPrototype.padStart;
var nativePadEnd = StringPrototype.padEnd;
var nativeConcat = StringPrototype.concat;

function thisText(self, method) {
    if (self === undefined || self === null)
        throw new TypeErrorType('String.prototype.' + method + ' called on null or undefined');
    return `${self}`;
}

replaceMethod(StringPrototype, 'repeat', function (count) {
    var text = thisText(this, 'repeat');
    var times = numberOf(count);
    if (times === times && times !== infinity && times > 0 && text.length * floor(times) > MaxTextLength)
        throw tooLong('The repeated text');
    return apply(nativeRepeat, text, [count]);
}, 1);

function padding(native, method) {
    return function (maxLength, fillString) {
        var text = thisText(this, method);
        if (lengthOf(maxLength) > MaxTextLength)
            throw tooLong('The padded text');
        return apply(native, text, arguments);
    };
}
replaceMethod(StringPrototype, 'padStart', padding(nativePadStart, 'padStart'), 1);
replaceMethod(StringPrototype, 'padEnd', padding(nativePadEnd, 'padEnd'), 1);

replaceMethod(StringPrototype, 'concat', function () {
    var text = thisText(this, 'concat');
    var total = text.length;
    var parts = [];
    for (var i = 0; i < arguments.length; ++i) {
        parts[i] = `${arguments[i]}`;
        total += parts[i].length;
        if (total > MaxTextLength)
            throw tooLong('The joined text');
    }
    return apply(nativeConcat, text, parts);
}, 1);
