#pragma once

// Pasted or dropped text read as a list of symbols.

#include <QString>
#include <QStringList>

namespace fx {

// Splits at line breaks, tabs, "|" and ","; each piece is trimmed and empty pieces are left out.
QStringList splitSymbolList(const QString &text);

} // namespace fx
