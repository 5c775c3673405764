#include "scripting/scriptbounds.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <algorithm>

namespace {

QString tooDeep()
{
    return QCoreApplication::translate("ScriptBounds",
                                       "A regular expression nests its groups more than %1 levels deep.")
        .arg(kMaxRegExpNesting);
}

// The deepest nesting of groups in text from `from` up to `end`, or the first unescaped slash
// outside a character class (what ends a literal) or line end; *stop is where it stopped.
int groupNesting(const QString &text, int from, int end, bool stopAtSlash, int *stop)
{
    int depth = 0;
    int deepest = 0;
    bool inClass = false;
    int i = from;
    for (; i < end; ++i) {
        const ushort c = text.at(i).unicode();
        if (c == '\\') {
            ++i;
            continue;
        }
        if (stopAtSlash && (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || (c == '/' && !inClass)))
            break;
        if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '(') {
            deepest = qMax(deepest, ++depth);
        } else if (c == ')') {
            depth = qMax(0, depth - 1);
        }
    }
    if (stop)
        *stop = i;
    return deepest;
}

} // namespace

QString regExpPatternRefusal(const QString &pattern)
{
    // A pattern shorter than the bound twice cannot be nested past it.
    if (pattern.size() <= kMaxRegExpNesting)
        return QString();
    return groupNesting(pattern, 0, pattern.size(), false, nullptr) > kMaxRegExpNesting ? tooDeep() : QString();
}

QString scriptSourceRefusal(const QString &source)
{
    if (source.size() <= kMaxRegExpNesting)
        return QString();
    // A literal lies on one line, and one nested past the bound has more opening parentheses
    // there than the bound: only such lines are looked at closely. There every slash may start
    // a literal (a division, a comment or a slash in a string is looked at too), and the look
    // runs to the next slash outside a character class or the line's end.
    int lineStart = 0;
    while (lineStart < source.size()) {
        int lineEnd = lineStart;
        int opening = 0;
        bool slash = false;
        for (; lineEnd < source.size(); ++lineEnd) {
            const ushort c = source.at(lineEnd).unicode();
            if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029)
                break;
            opening += c == '(';
            slash = slash || c == '/';
        }
        if (slash && opening > kMaxRegExpNesting) {
            // Looks from many slashes behind an open class could each run to the line's end;
            // past a few passes over the line it is refused unlooked, as such a line is no
            // one's code.
            qint64 budget = qint64(lineEnd - lineStart) * 16;
            for (int i = source.indexOf(QLatin1Char('/'), lineStart); i >= 0 && i < lineEnd;
                 i = source.indexOf(QLatin1Char('/'), i + 1)) {
                int stop = 0;
                if (groupNesting(source, i + 1, lineEnd, true, &stop) > kMaxRegExpNesting)
                    return tooDeep();
                budget -= stop - i;
                if (budget < 0)
                    return tooDeep();
            }
        }
        lineStart = lineEnd + 1;
    }
    return QString();
}

namespace {

// An element read through QJSValue is undefined also when its getter threw (the read catches
// the exception): undefined, a hole included, is left to the script's way, which reads the
// element again and throws what the getter throws.

// Appends the text of a number, a text, a boolean or null as join makes it; false for anything
// else.
bool appendElementText(QString *text, const QJSValue &item)
{
    if (item.isNumber() || item.isString())
        *text += item.toString();
    else if (item.isBool())
        *text += item.toBool() ? QLatin1String("true") : QLatin1String("false");
    else if (!item.isNull())
        return false;
    return true;
}

// Appends the JSON of a number, a text, a boolean or null; false for anything else, and for a
// text whose quoting is not one of the short escapes.
bool appendElementJson(QString *json, const QJSValue &item)
{
    if (item.isNumber()) {
        const double number = item.toNumber();
        *json += qIsFinite(number) ? item.toString() : QStringLiteral("null");
    } else if (item.isBool()) {
        *json += item.toBool() ? QLatin1String("true") : QLatin1String("false");
    } else if (item.isNull()) {
        *json += QLatin1String("null");
    } else if (item.isString()) {
        const QString text = item.toString();
        *json += QLatin1Char('"');
        const auto plain = [](QChar c) {
            return c.unicode() >= 0x20 && c != QLatin1Char('"') && c != QLatin1Char('\\') && !c.isSurrogate();
        };
        // Most texts need no escape at all: taken whole.
        if (std::all_of(text.cbegin(), text.cend(), plain)) {
            *json += text;
            *json += QLatin1Char('"');
            return true;
        }
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u == '"' || u == '\\') {
                *json += QLatin1Char('\\');
                *json += c;
            } else if (u == '\n') {
                *json += QLatin1String("\\n");
            } else if (u == '\r') {
                *json += QLatin1String("\\r");
            } else if (u == '\t') {
                *json += QLatin1String("\\t");
            } else if (u < 0x20 || c.isSurrogate()) {
                return false;
            } else {
                *json += c;
            }
        }
        *json += QLatin1Char('"');
    } else {
        return false;
    }
    return true;
}

// The elements of array, each written by append, with glue between them and open and close
// around them.
template<typename Append>
QJSValue flatArray(QJSEngine *engine, const QJSValue &array, const QString &glue, const QString &open,
                   const QString &close, Append append)
{
    const double length = array.property(QStringLiteral("length")).toNumber();
    if (!(length >= 0) || length > kMaxBuiltInTextLength)
        return QJSValue();
    const quint32 count = quint32(length);
    QString text = open;
    text.reserve(int(qMin<qint64>(qint64(count) * 8 + 16, kMaxBuiltInTextLength)));
    for (quint32 i = 0; i < count; ++i) {
        // A getter on an element runs the script's code, which the limit may cut.
        if (engine->isInterrupted())
            return QJSValue();
        if (i > 0)
            text += glue;
        if (!append(&text, array.property(i)) || text.size() > kMaxBuiltInTextLength)
            return QJSValue();
    }
    text += close;
    return text.size() > kMaxBuiltInTextLength ? QJSValue() : QJSValue(text);
}

} // namespace

QJSValue flatArrayText(QJSEngine *engine, const QJSValue &array, const QString &glue)
{
    return flatArray(engine, array, glue, QString(), QString(), appendElementText);
}

QJSValue flatArrayJson(QJSEngine *engine, const QJSValue &array, const QString &gap)
{
    if (gap.isEmpty())
        return flatArray(engine, array, QStringLiteral(","), QStringLiteral("["), QStringLiteral("]"),
                         appendElementJson);
    // Indented as the engine indents the outermost array; an empty one stays "[]".
    if (array.property(QStringLiteral("length")).toNumber() == 0)
        return QStringLiteral("[]");
    return flatArray(engine, array, QStringLiteral(",\n") + gap, QStringLiteral("[\n") + gap,
                     QStringLiteral("\n]"), appendElementJson);
}

int jsonNesting(const QString &text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c < end; ++c) {
        const ushort u = c->unicode();
        if (inString) {
            if (u == '\\' && c + 1 < end)
                ++c;
            else if (u == '"')
                inString = false;
        } else if (u == '"') {
            inString = true;
        } else if (u == '[' || u == '{') {
            deepest = qMax(deepest, ++depth);
        } else if (u == ']' || u == '}') {
            --depth;
        }
    }
    return deepest;
}

QJSValue evaluateScript(QJSEngine *engine, const QString &program, const QString &fileName, int lineNumber)
{
    const QString refusal = scriptSourceRefusal(program);
    if (!refusal.isEmpty())
        return engine->newErrorObject(QJSValue::SyntaxError, refusal);
    return engine->evaluate(program, fileName, lineNumber);
}
