#pragma once

// The three text formats the historical quotes export writes (our own CSV, a CSV that
// MetaTrader 4 imports and a NinjaTrader 7 text file) and the file names it proposes. Kept
// apart from the dialog so the rows can be checked without a download.
//
// Numbers are written so that they read back exactly and never in exponent form: the
// programs that import these files do not all take "1.5e+06", and six significant digits
// would cut a price such as 12345.67.

#include <QDateTime>
#include <QString>

#include "marketdata/tacandles.h"

class QTextStream;

namespace historicalquotes {

enum FileFormat {
    OwnCsv = 0,
    MetaTrader4Csv = 1,
    NinjaTrader7Text = 2,
};

struct RowOptions
{
    int format = OwnCsv;
    QString interval;             // interval code; "t1" writes tick rows
    QString dateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss"); // formats 0 and 1
    Qt::TimeSpec timeSpec = Qt::LocalTime;
};

// The shortest text that reads back as the same double, in plain notation with a point.
QString formatNumber(double value);

// Appends the rows of bars[highest] down to bars[lowest] (newest first), each ended by "\n".
// A bar whose row would need a NaN or infinite number has no row; returns how many were left
// out so.
int writeRows(const TACandles &bars, int highest, int lowest, const RowOptions &options, QTextStream &stream);

// One row, without its line end; empty when a number it needs is NaN or infinite.
QString formatRow(const TACandles &bars, int index, const RowOptions &options);

// The name offered in the save dialog for a download of symbol at interval on a side
// (0 bid, 1 ask) between first and last.
QString proposedFileName(int format, const QString &symbol, const QString &interval, int offerSide,
                         const QDateTime &first, const QDateTime &last);

// The file dialog's filter of a format.
QString fileFilter(int format);

// The text with every character removed that cannot stand in a file name on some platform
// (path separators, drive colons, wildcards, control characters).
QString withoutUnsafeFileNameCharacters(const QString &text);

} // namespace historicalquotes
