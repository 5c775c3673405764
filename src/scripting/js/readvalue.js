// What the program reads of a script's object or array, for its one converter of script values
// (scriptvalueconverter.h): its own enumerable properties as [key, value, ...] or its elements,
// read with the built-ins the engine had when this was made. Whatever the reading throws (a
// getter, a revoked Proxy) is caught and told, so that no exception stays behind in the engine.
// A value of one of the program's value types (a point, a rectangle, as a method of the
// program returns it) is told as such, when it holds plain values only: the engine converts
// it whole. valueTypeSample is one such value, for the prototype they share.
(function (valueTypeSample) {
    'use strict';
    var isArray = Array.isArray;
    var keysOf = Object.keys;
    var prototypeOf = Object.getPrototypeOf;
    var toText = String;
    var numberOf = Number;
    var valueTypePrototype = valueTypeSample !== null && typeof valueTypeSample === 'object'
        ? prototypeOf(valueTypeSample) : undefined;
    return function read(value) {
        try {
            var items = [];
            if (valueTypePrototype !== undefined && valueTypePrototype !== Object.prototype
                && prototypeOf(value) === valueTypePrototype) {
                var plain = true;
                var names = keysOf(value);
                for (var n = 0; n < names.length && plain; ++n) {
                    var kind = typeof value[names[n]];
                    plain = kind === 'number' || kind === 'string' || kind === 'boolean';
                }
                if (plain)
                    return { valueType: true };
            }
            if (isArray(value)) {
                var length = numberOf(value.length);
                for (var i = 0; i < length; ++i)
                    items[i] = value[i];
                return { array: true, items: items };
            }
            var keys = keysOf(value);
            for (var k = 0; k < keys.length; ++k) {
                items[2 * k] = keys[k];
                items[2 * k + 1] = value[keys[k]];
            }
            return { array: false, items: items };
        } catch (error) {
            var text;
            try {
                text = toText(error);
            } catch (inner) {
                text = 'an exception';
            }
            return { error: text };
        }
    };
})
