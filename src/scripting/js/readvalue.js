// What the program reads of a script's object or array, for its one converter of script values
// (scriptvalueconverter.h): its own enumerable properties as [key, value, ...] or its elements,
// read with the built-ins the engine had when this was made. Whatever the reading throws (a
// getter, a revoked Proxy) is caught and told, so that no exception stays behind in the engine.
(function () {
    'use strict';
    var isArray = Array.isArray;
    var keysOf = Object.keys;
    var toText = String;
    var numberOf = Number;
    return function read(value) {
        try {
            var items = [];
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
})()
