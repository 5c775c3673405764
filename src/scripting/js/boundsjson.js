// JSON.stringify of the engine calls itself in C++ for every level of the value, and its
// parse for every level of the text: a deep value or text ended the program. stringify is done
// here, as the engine does it, with the nesting and the length bounded; parse is handed only
// a text whose nesting is within the bound. The state of one stringify lives in that call's
// own closure: nothing of a call the time limit cut is left for the next.

var NativeJSON = JSON;
var nativeStringify = JSON.stringify;
var nativeParse = JSON.parse;
var numberValueOf = Number.prototype.valueOf;
var stringValueOf = String.prototype.valueOf;
var booleanValueOf = Boolean.prototype.valueOf;
var isFiniteNumber = isFinite;

// The value a Number, String or Boolean object wraps; the value itself for any other.
function unwrapped(value) {
    if (typeof value !== 'object' || value === null)
        return value;
    var kinds = [[numberValueOf, numberOf], [stringValueOf, function (v) { return `${v}`; }], [booleanValueOf, null]];
    for (var k = 0; k < kinds.length; ++k) {
        try {
            apply(kinds[k][0], value, []);
        } catch (error) {
            continue;
        }
        return kinds[k][1] === null ? apply(booleanValueOf, value, []) : kinds[k][1](value);
    }
    return value;
}

function quoted(text) {
    return apply(nativeStringify, NativeJSON, [text]);
}

function stringifier(replacer, gap) {
    var replacerFunction = typeof replacer === 'function' ? replacer : undefined;
    var propertyList;
    if (replacerFunction === undefined && isArray(replacer)) {
        propertyList = [];
        var seen = create(null);
        for (var i = 0, n = lengthOf(replacer.length); i < n; ++i) {
            var item = replacer[i];
            var key;
            if (typeof item === 'string')
                key = item;
            else if (typeof item === 'number')
                key = `${item}`;
            else if (typeof item === 'object' && item !== null && typeof unwrapped(item) !== 'object'
                     && typeof unwrapped(item) !== 'boolean')
                key = `${item}`;
            if (key !== undefined && !(key in seen)) {
                seen[key] = true;
                propertyList[propertyList.length] = key;
            }
        }
    }
    var stack = [];
    var indent = '';

    function enter(value) {
        for (var s = 0; s < stack.length; ++s) {
            if (stack[s] === value)
                throw new TypeErrorType('JSON.stringify cannot serialize cyclic structures.');
        }
        if (stack.length >= MaxNesting)
            throw tooDeep('A value turned into JSON');
        stack[stack.length] = value;
    }

    function wrap(partial, open, close, stepback) {
        if (partial.length === 0)
            return open + close;
        var total = 0;
        for (var p = 0; p < partial.length; ++p)
            total += partial[p].length + indent.length + 2;
        if (total > MaxTextLength)
            throw tooLong('The JSON text');
        if (gap === '')
            return open + apply(nativeJoin, partial, [',']) + close;
        return open + '\n' + indent + apply(nativeJoin, partial, [',\n' + indent]) + '\n' + stepback + close;
    }

    function serializeObject(value) {
        enter(value);
        var stepback = indent;
        indent += gap;
        var keys = propertyList !== undefined ? propertyList : objectKeys(value);
        var partial = [];
        for (var k = 0; k < keys.length; ++k) {
            var text = serialize(value, keys[k], value[keys[k]]);
            if (text !== undefined)
                partial[partial.length] = quoted(keys[k]) + (gap === '' ? ':' : ': ') + text;
        }
        var made = wrap(partial, '{', '}', stepback);
        stack.length -= 1;
        indent = stepback;
        return made;
    }

    function serializeArray(value) {
        enter(value);
        var stepback = indent;
        indent += gap;
        var partial = [];
        for (var i = 0, n = lengthOf(value.length); i < n; ++i) {
            var text = serialize(value, `${i}`, value[i]);
            partial[i] = text === undefined ? 'null' : text;
        }
        var made = wrap(partial, '[', ']', stepback);
        stack.length -= 1;
        indent = stepback;
        return made;
    }

    function serialize(holder, key, value) {
        if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
            var toJSON = value.toJSON;
            if (typeof toJSON === 'function')
                value = apply(toJSON, value, [key]);
        }
        if (replacerFunction !== undefined)
            value = apply(replacerFunction, holder, [key, value]);
        value = unwrapped(value);
        if (value === null)
            return 'null';
        if (value === true)
            return 'true';
        if (value === false)
            return 'false';
        if (typeof value === 'string')
            return quoted(value);
        if (typeof value === 'number')
            return isFiniteNumber(value) ? `${value}` : 'null';
        if (typeof value === 'object')
            return isArray(value) ? serializeArray(value) : serializeObject(value);
        return undefined;
    }

    return function (value) {
        var wrapper = {};
        wrapper[''] = value;
        return serialize(wrapper, '', value);
    };
}

function gapOf(space) {
    space = unwrapped(space);
    if (typeof space === 'number') {
        var count = space > 10 ? 10 : floor(space);
        var made = '';
        for (var i = 0; i < count; ++i)
            made += ' ';
        return made;
    }
    if (typeof space === 'string')
        return space.length > 10 ? space.substring(0, 10) : space;
    return '';
}

// Arrays shorter than this are turned into JSON here: the native call costs more than it saves.
var NativeJsonFrom = 32;

replaceMethod(NativeJSON, 'stringify', function (value, replacer, space) {
    var gap = gapOf(space);
    // An array of numbers, texts and the like has no level below it and nothing of a script's
    // to call (a primitive has no toJSON looked up): the program writes it natively, the length
    // bounded as it grows (undefined when an element is anything else, undefined or a hole
    // included, or a text it leaves to the engine's own quoting).
    if (typeof replacer !== 'function' && isArray(value) && lengthOf(value.length) >= NativeJsonFrom
        && !isProxy(value) && value.toJSON === undefined) {
        var flat = guard.flatJson(value, gap);
        if (flat !== undefined)
            return flat;
    }
    return stringifier(replacer, gap)(value);
}, 3);

// The deepest nesting of a JSON text is measured by the program natively (a walk over the text
// in script cost many times the parse itself).
replaceMethod(NativeJSON, 'parse', function (text, reviver) {
    var source = `${text}`;
    if (guard.jsonNesting(source) > MaxNesting)
        throw new SyntaxErrorType('JSON text nested more than ' + MaxNesting + ' levels deep');
    return apply(nativeParse, NativeJSON, [source, reviver]);
}, 2);
