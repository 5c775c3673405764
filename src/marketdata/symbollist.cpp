#include "marketdata/symbollist.h"

namespace fx {

QStringList splitSymbolList(const QString &text)
{
    QStringList symbols;
    QString piece;
    auto flush = [&] {
        piece = piece.trimmed();
        if (!piece.isEmpty())
            symbols << piece;
        piece.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QLatin1Char('|')
            || c == QLatin1Char(','))
            flush();
        else
            piece += c;
    }
    flush();
    return symbols;
}

} // namespace fx
