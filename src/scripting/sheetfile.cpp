/*
 * Reads and writes a sheet's formulas and script as two UTF-8 files whose paths come from one
 * chosen path. read and write go through tabPath and jsPath for the names, through readText and
 * writeText for the bytes, and through parseFormulas and formatFormulas for the grid. write does
 * not look for formulas that would break the format: unstorableCells has to be asked first.
 */
#include "scripting/sheetfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "scripting/spreadsheet.h"

namespace sheetfile {

namespace {

bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Reading drops one byte-order mark; a text that starts with that character keeps it
    // through a second one.
    const QByteArray bytes = (text.startsWith(QChar(0xFEFF)) ? QString(QChar(0xFEFF)) + text : text).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool readText(const QString &path, QString *text)
{
    QFile file(path);
    // Opened without the Text flag, so "\r\n" arrives as it is and parseFormulas drops the "\r".
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The decoder drops a leading byte-order mark.
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

QString basePath(const QString &chosenPath)
{
    const QString suffix = QFileInfo(chosenPath).suffix();
    if (suffix.isEmpty())
        return chosenPath;
    // The extra 1 is the dot: "q.tab" loses 3 + 1 characters and leaves "q".
    return chosenPath.left(chosenPath.size() - suffix.size() - 1);
}

QString tabPath(const QString &chosenPath)
{
    return basePath(chosenPath) + QStringLiteral(".tab");
}

QString jsPath(const QString &chosenPath)
{
    return basePath(chosenPath) + QStringLiteral(".js");
}

QVector<QStringList> parseFormulas(const QString &text)
{
    QVector<QStringList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines past the grid are dropped. An empty text still gives one row with one empty field.
    for (int i = 0; i < lines.size() && i < Spreadsheet::RowCount; ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > Spreadsheet::ColumnCount)
            fields.erase(fields.begin() + Spreadsheet::ColumnCount, fields.end());
        rows << fields;
    }
    return rows;
}

QString formatFormulas(const QVector<QStringList> &rows)
{
    QStringList lines;
    for (int row = 0; row < Spreadsheet::RowCount; ++row) {
        // value() gives an empty entry past the end, so missing rows and short ones are filled up
        // to the full grid.
        const QStringList fields = rows.value(row);
        QStringList line;
        for (int column = 0; column < Spreadsheet::ColumnCount; ++column)
            line << fields.value(column);
        lines << line.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList unstorableCells(const QVector<QStringList> &rows)
{
    QStringList cells;
    for (int row = 0; row < qMin(rows.size(), Spreadsheet::RowCount); ++row) {
        const QStringList &fields = rows.at(row);
        for (int column = 0; column < qMin(fields.size(), Spreadsheet::ColumnCount); ++column) {
            const QString &formula = fields.at(column);
            // A carriage return counts as well: at the end of a row's last field, parseFormulas
            // would take it for part of the line end.
            if (formula.contains(QLatin1Char('\t')) || formula.contains(QLatin1Char('\n'))
                || formula.contains(QLatin1Char('\r')))
                cells << Spreadsheet::cellName(row, column);
        }
    }
    return cells;
}

bool read(const QString &chosenPath, Contents *contents)
{
    QString text;
    if (!readText(tabPath(chosenPath), &text))
        return false;
    contents->rows = parseFormulas(text);
    // Reached only once the formulas were read; a failure before that leaves contents untouched.
    contents->hasScript = readText(jsPath(chosenPath), &contents->script);
    if (!contents->hasScript)
        contents->script.clear();
    return true;
}

QStringList write(const QString &chosenPath, const QVector<QStringList> &rows, const QString &script)
{
    const QString tab = tabPath(chosenPath);
    if (!writeText(tab, formatFormulas(rows)))
        return {tab};
    const QString js = jsPath(chosenPath);
    // A failure here comes after the new ".tab" is in place, so the pair may then hold new
    // formulas beside an old script.
    if (!script.isEmpty() && !writeText(js, script))
        return {js};
    return {};
}

} // namespace sheetfile
