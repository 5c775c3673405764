// The engine's sort runs in C++ without a look at the time limit: sorting a few hundred thousand
// values held the program for many seconds past it. This sort is a stable merge sort in
// script, which the limit interrupts like any loop; its order is the engine's (undefined
// values last, holes after them, the default order that of the values' texts).

// One merge of two sorted runs, a function of its own so that the engine compiles it once it
// has run a few times rather than interpreting the one loop of a sort's single call.
function mergeByKeys(from, fromKeys, to, toKeys, low, middle, high) {
    var left = low, right = middle, out = low;
    while (left < middle && right < high) {
        var at = fromKeys[right] < fromKeys[left] ? right++ : left++;
        to[out] = from[at];
        toKeys[out++] = fromKeys[at];
    }
    for (; left < middle; ++left, ++out) {
        to[out] = from[left];
        toKeys[out] = fromKeys[left];
    }
    for (; right < high; ++right, ++out) {
        to[out] = from[right];
        toKeys[out] = fromKeys[right];
    }
}

function mergeCompared(from, to, compare, low, middle, high) {
    var left = low, right = middle, out = low;
    while (left < middle && right < high)
        to[out++] = compare(from[left], from[right]) > 0 ? from[right++] : from[left++];
    for (; left < middle; ++left)
        to[out++] = from[left];
    for (; right < high; ++right)
        to[out++] = from[right];
}

// Sorted items: by their keys (texts) when keys is given, else by compare.
function mergeSorted(items, keys, compare) {
    var n = items.length;
    var from = items, fromKeys = keys, to = [], toKeys = keys === null ? null : [];
    for (var width = 1; width < n; width *= 2) {
        for (var low = 0; low < n; low += 2 * width) {
            var middle = low + width < n ? low + width : n;
            var high = low + 2 * width < n ? low + 2 * width : n;
            if (keys !== null)
                mergeByKeys(from, fromKeys, to, toKeys, low, middle, high);
            else
                mergeCompared(from, to, compare, low, middle, high);
        }
        var swap = from;
        from = to;
        to = swap;
        swap = fromKeys;
        fromKeys = toKeys;
        toKeys = swap;
    }
    return from;
}

replaceMethod(Array.prototype, 'sort', function (comparefn) {
    if (comparefn !== undefined && typeof comparefn !== 'function')
        throw new TypeErrorType('The comparison function of sort must be a function or undefined');
    if (this === undefined || this === null)
        throw new TypeErrorType('Array.prototype.sort called on null or undefined');
    var object = toObject(this);
    var length = lengthOf(object.length);
    var items = [];
    var count = 0;
    var undefinedCount = 0;
    for (var i = 0; i < length; ++i) {
        if (i in object) {
            var value = object[i];
            if (value === undefined)
                ++undefinedCount;
            else
                items[count++] = value;
        }
    }
    var keys = null;
    var compare;
    if (comparefn === undefined) {
        keys = [];
        for (var k = 0; k < count; ++k)
            keys[k] = `${items[k]}`;
    } else {
        // Called as a plain function: this is undefined in it, as in the engine's sort.
        compare = comparefn;
    }
    var sorted = mergeSorted(items, keys, compare);
    var at = 0;
    for (; at < count; ++at)
        object[at] = sorted[at];
    for (var u = 0; u < undefinedCount; ++u, ++at)
        object[at] = undefined;
    for (; at < length; ++at)
        delete object[at];
    return object;
}, 1);
