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

// The arrays being joined now, outermost first: a cycle gives the empty text, as in the
// engines that handle it, and the nesting is bounded.
var joining = [];

function joinWith(self, separator, element) {
    var object = toObject(self);
    if (self === undefined || self === null)
        throw new TypeErrorType('Array.prototype.join called on null or undefined');
    var length = lengthOf(object.length);
    var glue = separator === undefined ? ',' : `${separator}`;
    for (var j = 0; j < joining.length; ++j) {
        if (joining[j] === object)
            return '';
    }
    if (joining.length >= MaxNesting)
        throw tooDeep('An array turned into text');
    if (length > 0 && glue.length * (length - 1) > MaxTextLength)
        throw tooLong('The text of an array');
    apply(arrayPush, joining, [object]);
    try {
        var parts = [];
        var total = 0;
        for (var i = 0; i < length; ++i) {
            var item = object[i];
            var text = item === undefined || item === null ? '' : element(item);
            total += text.length;
            if (total > MaxTextLength)
                throw tooLong('The text of an array');
            parts[i] = text;
        }
        return apply(nativeJoin, parts, [glue]);
    } finally {
        apply(arrayPop, joining, []);
    }
}

function elementText(item) {
    return `${item}`;
}

function elementLocaleText(item) {
    return `${item.toLocaleString()}`;
}

replaceMethod(Array.prototype, 'join', function (separator) {
    return joinWith(this, separator, elementText);
}, 1);

var objectToString = Object.prototype.toString;
replaceMethod(Array.prototype, 'toString', function () {
    var object = toObject(this);
    var join = object.join;
    if (typeof join !== 'function')
        return apply(objectToString, object, []);
    return apply(join, object, []);
}, 0);

replaceMethod(Array.prototype, 'toLocaleString', function () {
    return joinWith(this, ',', elementLocaleText);
}, 0);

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
