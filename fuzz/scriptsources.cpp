// The look at a script's text before an engine evaluates it, for regular expression literals
// nested too deep, and at a pattern before the engine compiles it (scriptbounds.h). Texts come
// from files and from what a user types.
// Promises: nothing throws or hangs; a pattern is refused only with more than the bound of
// opening parentheses, a text only with a line that has more; a pattern without a line end or
// a slash that is refused is refused as a literal too.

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
    return 0;
}
