// A spreadsheet's file pair, which users send each other: the input is the ".tab" file, and
// what follows its first NUL byte, when there is one, the ".js" beside it. The pair is read
// into a grid as an opened sheet is before the user agrees to run it.
// Promises: the grid keeps its 52 x 26 cells; no formula and no sheet script runs; every cell
// shows its formula's plain value; a sheet that can be saved reads back the same.

#include <QFile>
#include <QJSEngine>

#include "fuzzcheck.h"
#include "scripting/sheetfile.h"
#include "scripting/spreadsheet.h"

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ORVANE_FUZZ_CHECK(file.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = orvaneFuzzScratchFolder();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf('\0');
    const QString chosen = folder + QStringLiteral("/sheet.tab");
    QFile::remove(folder + QStringLiteral("/sheet.js"));
    writeBytes(chosen, split < 0 ? input : input.left(split));
    if (split >= 0)
        writeBytes(folder + QStringLiteral("/sheet.js"), input.mid(split + 1));

    sheetfile::Contents contents;
    ORVANE_FUZZ_CHECK(sheetfile::read(chosen, &contents));
    ORVANE_FUZZ_CHECK(contents.hasScript == (split >= 0));
    ORVANE_FUZZ_CHECK(contents.rows.size() <= Spreadsheet::RowCount);
    for (const QStringList &fields : qAsConst(contents.rows))
        ORVANE_FUZZ_CHECK(fields.size() <= Spreadsheet::ColumnCount);

    Spreadsheet sheet;
    sheet.engine()->globalObject().setProperty(QStringLiteral("touched"), false);
    sheet.setFormulasEnabled(false);
    sheet.setFormulaRows(contents.rows);
    ORVANE_FUZZ_CHECK(sheet.rowCount() == Spreadsheet::RowCount);
    ORVANE_FUZZ_CHECK(sheet.columnCount() == Spreadsheet::ColumnCount);
    for (int row = 0; row < Spreadsheet::RowCount; ++row) {
        for (int column = 0; column < Spreadsheet::ColumnCount; ++column) {
            const QModelIndex index = sheet.model()->index(row, column);
            const QString shown = index.data(Qt::DisplayRole).toString();
            index.data(Qt::TextAlignmentRole);
            const QString formula = contents.rows.value(row).value(column);
            if (!sheet.cellAt(row, column))
                continue;
            ORVANE_FUZZ_CHECK(sheet.formulaAt(row, column) == formula);
            ORVANE_FUZZ_CHECK(shown == Cell::literalValue(formula).toString());
        }
    }
    ORVANE_FUZZ_CHECK(!sheet.engine()->globalObject().property(QStringLiteral("touched")).toBool());

    const QVector<QStringList> rows = sheet.formulaRows();
    if (!sheetfile::unstorableCells(rows).isEmpty())
        return 0;
    const QString saved = folder + QStringLiteral("/saved");
    ORVANE_FUZZ_CHECK(sheetfile::write(saved, rows, contents.script).isEmpty());
    sheetfile::Contents again;
    ORVANE_FUZZ_CHECK(sheetfile::read(saved, &again));
    Spreadsheet reread;
    reread.setFormulasEnabled(false);
    reread.setFormulaRows(again.rows);
    ORVANE_FUZZ_CHECK(reread.formulaRows() == rows);
    if (!contents.script.isEmpty())
        ORVANE_FUZZ_CHECK(again.script == contents.script);
    return 0;
}
