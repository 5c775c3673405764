// The look at a script's text before an engine evaluates it, for regular expression literals
// nested too deep, and at a pattern before the engine compiles it (scriptbounds.h). Texts come
// from files and from what a user types.
// The same texts as JSON handed to JSON.parse, whose nesting is measured before the engine
// parses it.
// Promises: nothing throws or hangs; a pattern is refused only with more than the bound of
// opening parentheses, a text only with a line that has more; a pattern without a line end or
// a slash that is refused is refused as a literal too. A JSON text's nesting is no more than
// its opening brackets and braces, and without a string in it, the deepest count of those
// opened and not yet closed.

#include <QString>

#include "fuzzcheck.h"
#include "scripting/scriptbounds.h"

namespace {

bool hasLineWithManyOpenings(const QString &text)
{
    int opening = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            opening = 0;
        else if (c == QLatin1Char('(') && ++opening > kMaxRegExpNesting)
            return true;
    }
    return false;
}

// The deepest count of brackets and braces opened and not closed, strings not looked at.
int openedAtMost(const QString &text)
{
    int depth = 0;
    int deepest = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('[') || c == QLatin1Char('{'))
            deepest = qMax(deepest, ++depth);
        else if (c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString pattern = regExpPatternRefusal(text);
    const QString source = scriptSourceRefusal(text);
    if (!pattern.isEmpty())
        ORVANE_FUZZ_CHECK(text.count(QLatin1Char('(')) > kMaxRegExpNesting);
    if (!source.isEmpty())
        ORVANE_FUZZ_CHECK(hasLineWithManyOpenings(text));
    const bool plainPattern = !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\n'))
                              && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(0x2028))
                              && !text.contains(QChar(0x2029)) && !text.contains(QLatin1Char('['));
    if (!pattern.isEmpty() && plainPattern)
        ORVANE_FUZZ_CHECK(!scriptSourceRefusal(QLatin1Char('/') + text + QLatin1Char('/')).isEmpty());
    const int nesting = jsonNesting(text);
    ORVANE_FUZZ_CHECK(nesting >= 0 && nesting <= text.count(QLatin1Char('[')) + text.count(QLatin1Char('{')));
    if (!text.contains(QLatin1Char('"')))
        ORVANE_FUZZ_CHECK(nesting == openedAtMost(text));
    return 0;
}
