#include "scripting/scriptbounds.h"

#include <QCoreApplication>
#include <QJSEngine>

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

QJSValue evaluateScript(QJSEngine *engine, const QString &program, const QString &fileName, int lineNumber)
{
    const QString refusal = scriptSourceRefusal(program);
    if (!refusal.isEmpty())
        return engine->newErrorObject(QJSValue::SyntaxError, refusal);
    return engine->evaluate(program, fileName, lineNumber);
}
