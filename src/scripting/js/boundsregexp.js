// The engine compiles a regular expression by calling itself in C++ for every level of nested
// groups: a pattern with tens of thousands of them ended the program. Every pattern is looked
// at before the engine compiles it (RegExp, compile, and the texts match and search make into
// one), and so is every text the engine evaluates from a script (eval, Function and the
// generator's constructor), for literals, as the program looks at what it evaluates itself.

var NativeRegExp = RegExp;
var RegExpPrototype = NativeRegExp.prototype;
var nativeCompile = RegExpPrototype.compile;
var nativeExec = RegExpPrototype.exec;
var nativeMatch = StringPrototype.match;
var nativeSearch = StringPrototype.search;
var nativeMatchAll = StringPrototype.matchAll;
var matchSymbol = Symbol.match;
var nativeEval = eval;
var NativeFunction = Function;

function refuse(refusal) {
    if (refusal !== '')
        throw new SyntaxErrorType(refusal);
}

function checkPattern(source) {
    refuse(guard.patternRefusal(source));
}

function checkSource(source) {
    refuse(guard.sourceRefusal(source));
}

// Whether value is a regular expression the engine made, and so was looked at as it was made.
function isRegExp(value) {
    if (typeof value !== 'object' || value === null || value === RegExpPrototype)
        return false;
    try {
        // The getters of the engine's prototype throw for anything but a regular expression.
        apply(ownProperty(RegExpPrototype, 'flags').get, value, []);
        apply(ownProperty(RegExpPrototype, 'source').get, value, []);
    } catch (error) {
        return false;
    }
    return true;
}

// The pattern and flags the engine would compile for (pattern, flags), already looked at.
function patternArguments(pattern, flags) {
    if (isRegExp(pattern))
        return [pattern, flags];
    if (typeof pattern === 'object' && pattern !== null && pattern[matchSymbol]) {
        var source = `${pattern.source}`;
        checkPattern(source);
        return [source, flags === undefined ? `${pattern.flags}` : flags];
    }
    var text = pattern === undefined ? '' : `${pattern}`;
    checkPattern(text);
    return [text, flags];
}

var BoundedRegExp = function RegExp(pattern, flags) {
    if (new.target === undefined) {
        if (isRegExp(pattern) && flags === undefined && pattern.constructor === BoundedRegExp)
            return pattern;
        return construct(NativeRegExp, patternArguments(pattern, flags), BoundedRegExp);
    }
    return construct(NativeRegExp, patternArguments(pattern, flags), new.target);
};
var regExpStatics = reflect.ownKeys(NativeRegExp);
for (var r = 0; r < regExpStatics.length; ++r) {
    var staticKey = regExpStatics[r];
    if (staticKey !== 'prototype' && staticKey !== 'name' && staticKey !== 'length')
        defineProperty(BoundedRegExp, staticKey, ownProperty(NativeRegExp, staticKey));
}
defineProperty(BoundedRegExp, 'prototype', { value: RegExpPrototype, writable: false, enumerable: false, configurable: false });
defineProperty(BoundedRegExp, 'length', { value: 2, configurable: true });
defineProperty(RegExpPrototype, 'constructor', { value: BoundedRegExp, writable: true, enumerable: false, configurable: true });
defineProperty(global, 'RegExp', { value: BoundedRegExp, writable: true, enumerable: false, configurable: true });

if (typeof nativeCompile === 'function') {
    replaceMethod(RegExpPrototype, 'compile', function (pattern, flags) {
        return apply(nativeCompile, this, patternArguments(pattern, flags));
    }, 2);
}

// match and search make a regular expression of a pattern that is no object with a match
// method; the text is made first, so that the one looked at is the one compiled.
function patternMethod(native, name) {
    return function (regexp) {
        var text = thisText(this, name);
        if (regexp !== undefined && regexp !== null && (typeof regexp === 'object' || typeof regexp === 'function')
            && regexp[matchSymbol] !== undefined && regexp[matchSymbol] !== null)
            return apply(native, text, arguments);
        var pattern = regexp === undefined ? '' : `${regexp}`;
        checkPattern(pattern);
        var rest = [pattern];
        for (var i = 1; i < arguments.length; ++i)
            rest[i] = arguments[i];
        return apply(native, text, rest);
    };
}
replaceMethod(StringPrototype, 'match', patternMethod(nativeMatch, 'match'), 1);
replaceMethod(StringPrototype, 'search', patternMethod(nativeSearch, 'search'), 1);
if (typeof nativeMatchAll === 'function')
    replaceMethod(StringPrototype, 'matchAll', patternMethod(nativeMatchAll, 'matchAll'), 1);

// eval runs its text in the global scope: the engine treats a call as a direct eval only when
// it is its own eval function, and no script sees that one any more.
var boundedEval = function (source) {
    if (typeof source === 'string')
        checkSource(source);
    return nativeEval(source);
};
defineProperty(boundedEval, 'name', { value: 'eval', configurable: true });
defineProperty(global, 'eval', { value: boundedEval, writable: true, enumerable: false, configurable: true });

// A constructor that makes functions of texts: each text is made once, and the ones looked at
// are the ones compiled.
function boundedConstructor(Native, name) {
    var made = function () {
        var texts = [];
        for (var i = 0; i < arguments.length; ++i)
            texts[i] = `${arguments[i]}`;
        checkSource(apply(nativeJoin, texts, ['\n']));
        return construct(Native, texts, new.target === undefined ? Native : new.target);
    };
    defineProperty(made, 'name', { value: name, configurable: true });
    defineProperty(made, 'length', { value: 1, configurable: true });
    defineProperty(made, 'prototype', { value: Native.prototype, writable: false, enumerable: false, configurable: false });
    defineProperty(Native.prototype, 'constructor', { value: made, writable: false, enumerable: false, configurable: true });
    return made;
}
defineProperty(global, 'Function', { value: boundedConstructor(NativeFunction, 'Function'), writable: true,
                                     enumerable: false, configurable: true });
boundedConstructor(prototypeOf(function* () {}).constructor, 'GeneratorFunction');
