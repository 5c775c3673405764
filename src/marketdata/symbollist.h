#pragma once

// Pasted or dropped text read as a list of symbols or of lines. The chart window, the order
// tickets and the watch list read drops with these, so a dragged selection of any table
// (tab-separated cells, one row per line) and a hand-written list read the same everywhere.

#include <QString>
#include <QStringList>

namespace fx {

// Splits at line breaks of any convention, tabs, "|" and ","; empty pieces are left out.
// Nothing is trimmed: "EUR/USD, GBP/USD" gives "EUR/USD" and " GBP/USD".
QStringList splitSymbolList(const QString &text);

// The non-empty lines of the text, whatever its line-break convention.
QStringList splitLines(const QString &text);

} // namespace fx
