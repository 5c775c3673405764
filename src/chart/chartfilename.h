#pragma once

// The name of a chart's file inside a workspace folder: "<folder>/<prefix><symbol>-<interval>
// .chart", the symbol in lower case without "/" (EUR/USD at H1 with prefix 002 gives
// "002eurusd-H1.chart"). The prefix keeps the workspace's document order in name order.
//
// Symbol and interval come from feeds, drops and stored files, so they are cut down to a
// plain file name part: no path separators, drive colons, control characters or leading
// dots, and never "." or "..". Ordinary symbols and intervals pass unchanged.

#include <QString>

QString chartFileName(const QString &folder, const QString &prefix, const QString &symbol, const QString &interval);
// The symbol as the name keeps it.
QString chartFileSymbolPart(const QString &symbol);
