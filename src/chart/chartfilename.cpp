/*
 * Builds chart file names from text reduced to plain name parts.
 */
#include "chart/chartfilename.h"

namespace {
QString plainNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            continue;
        out.append(c);
    }
    // Counted after the separators are gone, so "../x" becomes "..x" and then "x"; ".." becomes
    // empty.
    int dots = 0;
    while (dots < out.size() && out.at(dots) == QLatin1Char('.'))
        ++dots;
    return out.mid(dots);
}
} // namespace

QString chartFileSymbolPart(const QString &symbol)
{
    return plainNamePart(symbol.toLower());
}

QString chartFileName(const QString &folder, const QString &prefix, const QString &symbol, const QString &interval)
{
    // One arg() call fills all places together, so a "%1" inside a symbol is not replaced.
    return QStringLiteral("%1/%2%3-%4.chart")
        .arg(folder, plainNamePart(prefix), chartFileSymbolPart(symbol), plainNamePart(interval));
}
