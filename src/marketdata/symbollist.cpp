/*
 * Cuts text at regular-expression matches and drops empty pieces, so text made of separators alone
 * gives an empty list.
 */
#include "marketdata/symbollist.h"

#include <QRegularExpression>

namespace fx {

QStringList splitSymbolList(const QString &text)
{
    // Static, so the pattern is built once and reused.
    static const QRegularExpression separators(QStringLiteral("(\\r\\n)|(\\n\\r)|\\r|\\n|\\t|\\||,"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("(\\r\\n)|(\\n\\r)|\\r|\\n"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

} // namespace fx
