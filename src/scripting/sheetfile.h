#pragma once

// The two files of a spreadsheet, named by one base path: "<base>.tab" holds the formulas,
// 52 lines of 26 tab-separated fields, and "<base>.js" the sheet script. Choosing q.tab, q.js
// or q addresses the same pair.
//
// Both are UTF-8 and written through QSaveFile, so a failed write leaves the old files whole.
// A formula holding a tab or a line break would shift every later field of the ".tab", so a
// sheet with such a formula is not written at all: the caller names those cells to the user.

#include <QString>
#include <QStringList>
#include <QVector>

namespace sheetfile {

// The chosen path without its suffix (the text after the file name's last dot).
QString basePath(const QString &chosenPath);
QString tabPath(const QString &chosenPath);
QString jsPath(const QString &chosenPath);

// The formulas of a ".tab" text: at most 52 lines of at most 26 fields; every field given
// is kept, empty ones included. A line ending in "\r\n" counts as ending in "\n".
QVector<QStringList> parseFormulas(const QString &text);
// The ".tab" text of a grid's formulas: 52 lines of 26 fields, no line end after the last.
QString formatFormulas(const QVector<QStringList> &rows);
// The names ("B3") of the cells whose formulas cannot be written into a ".tab" unchanged.
QStringList unstorableCells(const QVector<QStringList> &rows);

struct Contents
{
    QVector<QStringList> rows;
    QString script;
    bool hasScript = false;
};

// Reads the pair; false when the ".tab" cannot be read. A missing ".js" gives no script.
bool read(const QString &chosenPath, Contents *contents);
// Writes the ".tab", then the ".js" when the script is not empty (an existing ".js" is
// otherwise left alone). Returns the paths that could not be written; the ".tab" first.
QStringList write(const QString &chosenPath, const QVector<QStringList> &rows, const QString &script);

} // namespace sheetfile
