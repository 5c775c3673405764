#pragma once

// The one converter of the values the program reads from a script (a cell's result, a study's
// value, a parameter). The engine's own toVariant ends the program on a value holding a
// Symbol, calls itself in C++ for every level of a nested value, and leaves the exception of
// a value it cannot read (a revoked Proxy) pending, so that the next, unrelated evaluation
// fails with it. This walks the value itself: objects and arrays are read in script, their
// errors caught; the nesting is bounded, a value that contains itself is refused, and so is
// a Symbol or a value of a kind the program does not know, each with a text that says why.
// No exception is left behind in the engine.
//
// Reading an object runs its script code (getters, a Proxy's traps): it is done under a run's
// time limit (ScriptTimeLimit::variant).

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>

class QJSEngine;
class QJSValue;

// The deepest nesting of arrays and objects the program reads.
constexpr int kMaxReadNesting = 100;

// value as a variant (undefined: invalid; null: a null pointer; numbers, texts, booleans,
// dates, objects of the program as they are; arrays as lists; objects as maps of their own
// enumerable properties). One that cannot be read is an invalid variant, and *refusal (when
// given) says why; else *refusal is left empty.
QVariant readScriptValue(QJSEngine *engine, const QJSValue &value, QString *refusal = nullptr);

// An object of the program's that gives the reader a value of a value type, as the program's
// methods return them.
class ValueTypeSample : public QObject
{
    Q_OBJECT
public:
    ValueTypeSample();
    Q_INVOKABLE QPointF point() const;
};

// The script function that reads an object's own properties or an array's elements for the
// converter, made in engine with the built-ins it has now (a guard keeps the one it made
// before any user code ran).
QJSValue makeScriptValueReader(QJSEngine *engine);
