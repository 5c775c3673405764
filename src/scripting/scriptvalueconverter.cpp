/*
 * Turns a script value into a QVariant by walking it in C++, while a script function made from
 * readvalue.js reads each object. readScriptValue picks that reader and hands it to a Walk;
 * Walk::read converts plain values itself and passes objects and arrays to readObject, which calls
 * the reader and goes back to read for each item returned. A refusal is kept in the walk, stops
 * the loops at every level and makes the whole result invalid.
 */
#include "scripting/scriptvalueconverter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ScriptValueConverter", text);
}

// Serves one conversion: its refusal is never cleared, so a second value needs a new Walk.
class Walk
{
public:
    explicit Walk(QJSValue reader) : m_reader(std::move(reader)) {}

    QVariant read(const QJSValue &value)
    {
        if (value.isUndefined())
            return QVariant();
        if (value.isNull())
            return QVariant::fromValue(nullptr);
        if (value.isBool() || value.isNumber() || value.isString())
            return value.toVariant();
        // The engine's own conversion of these reads no script code and cannot nest.
        if (value.isQObject() || value.isQMetaObject() || value.isVariant() || value.isDate() || value.isRegExp())
            return value.toVariant();
        // Functions are objects too, so this comes before the object test. It is no refusal: [1,
        // f, 3] still gives three elements, the middle one invalid.
        if (value.isCallable())
            return QVariant();
        if (!value.isObject()) {
            fail(tr("it holds a Symbol or a value of a kind the program cannot read"));
            return QVariant();
        }
        return readObject(value);
    }

    QString refusal() const { return m_refusal; }

private:
    void fail(const QString &why)
    {
        if (m_refusal.isEmpty())
            m_refusal = why;
    }

    QVariant readObject(const QJSValue &value)
    {
        // Holds the containers around this one: the outermost finds 0, the 100th level finds 99
        // and is read, the 101st finds 100 and is refused.
        if (m_ancestors.size() >= kMaxReadNesting) {
            fail(tr("it is nested more than %1 levels deep").arg(kMaxReadNesting));
            return QVariant();
        }
        // Only enclosing containers count, so [a, a] is read in full, with a read twice.
        for (const QJSValue &ancestor : qAsConst(m_ancestors)) {
            if (ancestor.strictlyEquals(value)) {
                fail(tr("it contains itself"));
                return QVariant();
            }
        }
        const QJSValue read = m_reader.call({value});
        // Stopped at the limit: the caller's limit tells.
        if (read.isError() || !read.isObject()) {
            fail(tr("its reading was stopped"));
            return QVariant();
        }
        const QJSValue error = read.property(QStringLiteral("error"));
        if (!error.isUndefined()) {
            fail(tr("it cannot be read (%1)").arg(error.toString()));
            return QVariant();
        }
        // One of the program's value types of plain values: the engine's conversion reads no
        // script code there and cannot nest.
        if (read.property(QStringLiteral("valueType")).toBool())
            return value.toVariant();
        const QJSValue items = read.property(QStringLiteral("items"));
        const quint32 count = items.property(QStringLiteral("length")).toUInt();
        m_ancestors.append(value);
        QVariant made;
        if (read.property(QStringLiteral("array")).toBool()) {
            QVariantList list;
            // The length comes from the script, so the space reserved up front is capped at
            // 1048576 elements; a longer list still grows as it is filled.
            list.reserve(int(qMin<quint32>(count, 1u << 20)));
            for (quint32 i = 0; i < count && m_refusal.isEmpty(); ++i)
                list.append(this->read(items.property(i)));
            made = list;
        } else {
            QVariantMap map;
            // Names and values alternate: a count of 4 gives pairs at 0 and 2. Testing i + 1
            // rather than count - 1 keeps a count of 0 from wrapping round.
            for (quint32 i = 0; i + 1 < count && m_refusal.isEmpty(); i += 2)
                map.insert(items.property(i).toString(), this->read(items.property(i + 1)));
            made = map;
        }
        m_ancestors.removeLast();
        return m_refusal.isEmpty() ? made : QVariant();
    }

    QJSValue m_reader;
    QVector<QJSValue> m_ancestors;
    QString m_refusal;
};

} // namespace

ValueTypeSample::ValueTypeSample() = default;

QPointF ValueTypeSample::point() const
{
    return {};
}

QJSValue makeScriptValueReader(QJSEngine *engine)
{
    const QJSValue factory =
        engine->evaluate(scriptResource(QStringLiteral("readvalue.js")), QStringLiteral("readvalue.js"), 1);
    // A value of the program's value types as a method gives it, for the prototype they share.
    // The engine must not delete the sample, which goes as this returns.
    ValueTypeSample sample;
    QQmlEngine::setObjectOwnership(&sample, QQmlEngine::CppOwnership);
    QJSValue wrapped = engine->newQObject(&sample);
    const QJSValue point = wrapped.property(QStringLiteral("point")).callWithInstance(wrapped);
    return QJSValue(factory).call({point});
}

QVariant readScriptValue(QJSEngine *engine, const QJSValue &value, QString *refusal)
{
    if (refusal)
        refusal->clear();
    // Plain values need no reader.
    const bool plain = !value.isObject() || value.isQObject() || value.isVariant() || value.isDate()
                       || value.isRegExp() || value.isCallable();
    QJSValue reader;
    if (!plain) {
        // Without a guard, or when its reader cannot be called, one is made now, from built-ins
        // that user code may already have changed.
        const auto *guard = engine->findChild<ScriptCallbackGuard *>(QString(), Qt::FindDirectChildrenOnly);
        reader = guard ? guard->valueReader() : QJSValue();
        if (!reader.isCallable())
            reader = makeScriptValueReader(engine);
    }
    // For a plain value the reader is left undefined, so each kind counted as plain above must be
    // answered by Walk::read before it gets to readObject.
    Walk walk(reader);
    QVariant made = walk.read(value);
    if (!walk.refusal().isEmpty()) {
        if (refusal)
            *refusal = walk.refusal();
        return QVariant();
    }
    return made;
}
