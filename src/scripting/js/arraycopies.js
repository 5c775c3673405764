// The engine's built-ins that copy part of an array lose its holes, depending on how the
// engine happens to hold the array: slice of an array whose last places are holes stops at
// its last element (new Array(1000).slice(1) had no length at all), concat and the removed
// part of splice turn the holes of an array made with a length into places holding undefined,
// and concat puts an object that asks to be spread in the wrong places.
// Each is the engine's own, given its arguments already turned into numbers so that a
// script's valueOf runs once, with what it got wrong put right afterwards.

var nativeSlice = Array.prototype.slice;
var nativeArrayConcat = Array.prototype.concat;
var nativeSplice = Array.prototype.splice;
var nativeIncludes = Array.prototype.includes;
var ceil = Math.ceil;
var concatSpreadable = Symbol.isConcatSpreadable;

// The engine's ToIntegerOrInfinity of value, then as a place in an array of length: from the
// end when negative, within 0 and length.
function relativePlace(value, length) {
    var n = numberOf(value);
    n = n !== n ? 0 : n < 0 ? ceil(n) : floor(n);
    if (n < 0)
        return n + length < 0 ? 0 : n + length;
    return n < length ? n : length;
}

function arrayOf(self, method) {
    if (self === undefined || self === null)
        throw new TypeErrorType('Array.prototype.' + method + ' called on null or undefined');
    return toObject(self);
}

replaceMethod(Array.prototype, 'slice', function (start, end) {
    var object = arrayOf(this, 'slice');
    var length = lengthOf(object.length);
    var from = relativePlace(start, length);
    var to = end === undefined ? length : relativePlace(end, length);
    var made = apply(nativeSlice, object, [from, to]);
    // The engine leaves out the holes at the end of the part, length and all.
    var count = to > from ? to - from : 0;
    if (made.length < count)
        made.length = count;
    return made;
}, 2);

// Deletes from made, starting at place at, the places that are holes of source (count places).
// The engine's includes reads a hole as undefined: an array that holds no undefined has no
// hole, and is not looked at place by place.
function copyHoles(source, made, at, count) {
    if (!apply(nativeIncludes, source, [undefined]))
        return;
    for (var i = 0; i < count; ++i) {
        if (!(i in source))
            delete made[at + i];
    }
}

// Whether concat spreads item: an object that says so, or an array that does not say otherwise.
function spreads(item) {
    if (!isObject(item))
        return false;
    var says = item[concatSpreadable];
    return says !== undefined ? !!says : isArray(item);
}

// concat as the language has it, for what the engine spreads wrongly (an object that asks to be
// spread, an array that asks not to be).
function concatInScript(items) {
    var made = [];
    var at = 0;
    for (var i = 0; i < items.length; ++i) {
        var item = items[i];
        if (!spreads(item)) {
            made[at++] = item;
            continue;
        }
        var count = lengthOf(item.length);
        for (var k = 0; k < count; ++k) {
            if (k in item)
                made[at + k] = item[k];
        }
        at += count;
    }
    made.length = at;
    return made;
}

replaceMethod(Array.prototype, 'concat', function () {
    var items = [arrayOf(this, 'concat')];
    var plain = true;
    for (var i = 0; i < arguments.length; ++i)
        items[i + 1] = arguments[i];
    for (var j = 0; j < items.length && plain; ++j)
        plain = spreads(items[j]) === isArray(items[j]);
    if (!plain)
        return concatInScript(items);
    var made = apply(nativeArrayConcat, items[0], arguments);
    // Where each array went in made.
    var at = 0;
    for (var n = 0; n < items.length; ++n) {
        if (isArray(items[n])) {
            var count = lengthOf(items[n].length);
            copyHoles(items[n], made, at, count);
            at += count;
        } else {
            at += 1;
        }
    }
    if (made.length < at)
        made.length = at;
    return made;
}, 1);

replaceMethod(Array.prototype, 'splice', function (start, deleteCount) {
    var object = arrayOf(this, 'splice');
    if (arguments.length === 0)
        return apply(nativeSplice, object, []);
    var length = lengthOf(object.length);
    var from = relativePlace(start, length);
    var count = length - from;
    if (arguments.length > 1) {
        count = numberOf(deleteCount);
        count = count !== count || count < 0 ? 0 : floor(count);
        if (count > length - from)
            count = length - from;
    }
    // The holes of the removed part, seen before the engine moves anything.
    var holes = [];
    var holey = count > 0 && apply(nativeIncludes, object, [undefined]);
    for (var i = 0; holey && i < count; ++i) {
        if (!(from + i in object))
            holes[holes.length] = i;
    }
    var rest = [from, count];
    for (var a = 2; a < arguments.length; ++a)
        rest[a] = arguments[a];
    var removed = apply(nativeSplice, object, rest);
    for (var h = 0; h < holes.length; ++h)
        delete removed[holes[h]];
    if (removed.length < count)
        removed.length = count;
    return removed;
}, 2);
