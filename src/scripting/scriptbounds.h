#pragma once

// The engine compiles a regular expression by calling itself in C++ for every level of nested
// groups, and a pattern tens of thousands of levels deep ended the program. Patterns and the
// texts an engine evaluates are looked at first: a pattern nested past the bound, or a text
// with a literal that could be one, is refused with a SyntaxError before the engine sees it.
// The scan of a text knows nothing of the language's grammar: on a line with enough parentheses
// to hold such a literal it looks at what follows every slash up to the next slash or the
// line's end, so no grammar can lead it past a literal.

#include <QString>

class QJSEngine;
class QJSValue;

// The deepest nesting of groups a pattern may have.
constexpr int kMaxRegExpNesting = 1000;

// Why pattern (the text between a literal's slashes, or a RegExp's source) is refused, or an
// empty text.
QString regExpPatternRefusal(const QString &pattern);
// Why the script source is refused (a regular expression literal in it nested too deep), or an
// empty text.
QString scriptSourceRefusal(const QString &source);

// The native halves of the bounded built-ins (the text and JSON of arrays, JSON.parse). The
// built-ins in script look at every element in turn and cost many times the engine's own; an
// array of numbers, texts, booleans and null has no level below it, and is done here at the
// engine's speed with the same length bound. Each answers undefined when the array holds
// anything else, undefined and holes included (the script's way is taken then), when the text
// would grow past the bound (the script's way throws its error), or when the engine is
// interrupted on the way.
constexpr int kMaxBuiltInTextLength = 64 * 1024 * 1024;
// The elements of array, as join(glue) turns them into text.
QJSValue flatArrayText(QJSEngine *engine, const QJSValue &array, const QString &glue);
// The JSON of array, as JSON.stringify(array, null, gap) writes it; a text that the engine
// quotes with escapes other than the short ones (a control character, a surrogate) is left to
// the script.
QJSValue flatArrayJson(QJSEngine *engine, const QJSValue &array, const QString &gap);
// The deepest nesting of arrays and objects in the JSON text, its strings skipped.
int jsonNesting(const QString &text);

// The one door through which a host evaluates a user's text: the engine's evaluate, or the
// SyntaxError of a refused text (nothing of it runs).
QJSValue evaluateScript(QJSEngine *engine, const QString &program, const QString &fileName = QString(),
                        int lineNumber = 1);
