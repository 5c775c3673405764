/*
 * Reads spreadsheet cells for scripts by textual reference and runs script files in the sheet's
 * engine. value splits the text and sends each part to cellValue or rangeValues, which share
 * position for parsing and fetch through the sheet's referenceValue. The sheet is checked before
 * it is read, so once it is gone a cell gives an invalid QVariant and a range nothing.
 */
#include "scripting/scriptsheetobject.h"

#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>
#include <QStringList>

#include "scripting/scriptbounds.h"
#include "scripting/spreadsheet.h"

namespace {

// Column and row of a reference part, unchecked: the column is the upper-case first character
// less 'A', the row the rest read as a decimal integer (0 when it is none) less 1.
QPair<int, int> position(const QString &part)
{
    // "C4" gives column 2 and row 3, returned row first. Just one letter counts as the column:
    // "AA1" leaves "A1" as the row text, which is no number, so the row is -1.
    const int column = part.isEmpty() ? -1 : part.at(0).toUpper().unicode() - 'A';
    const int row = part.mid(1).toInt(nullptr, 10) - 1;
    return qMakePair(row, column);
}

} // namespace

ScriptSheetObject::ScriptSheetObject(Spreadsheet *sheet, QJSEngine *engine)
    : QObject(engine), m_sheet(sheet), m_engine(engine)
{
}

QVariant ScriptSheetObject::cellValue(const QString &ref) const
{
    if (ref.size() < 2 || !m_sheet)
        return QVariant();
    const auto at = position(ref);
    return m_sheet->referenceValue(at.first, at.second);
}

QVariantList ScriptSheetObject::rangeValues(const QString &ref) const
{
    QVariantList values;
    const QStringList ends = ref.split(QLatin1Char(':'));
    if (ends.size() != 2 || !m_sheet)
        return values;
    auto first = position(ends.at(0));
    auto last = position(ends.at(1));
    const auto clampRow = [](int row) { return qBound(0, row, Spreadsheet::RowCount - 1); };
    const auto clampColumn = [](int column) { return qBound(0, column, Spreadsheet::ColumnCount - 1); };
    // Ordering the corners first makes C4:A1 read the same twelve cells as A1:C4. Clamping then
    // lets a part without a row stand for the top one: B:B3 reads B1 to B3.
    const int top = clampRow(qMin(first.first, last.first));
    const int bottom = clampRow(qMax(first.first, last.first));
    const int left = clampColumn(qMin(first.second, last.second));
    const int right = clampColumn(qMax(first.second, last.second));
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column)
            values << m_sheet->referenceValue(row, column);
    }
    return values;
}

QVariant ScriptSheetObject::value(QString ref)
{
    static const QRegularExpression separators(QStringLiteral("[ |,]"));
    QVariantList values;
    for (const QString &part : ref.split(separators, Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(':'))) {
            // The range's values join the list one by one, not as a nested list: "A1:A3 B1" gives
            // four values.
            values << rangeValues(part);
        } else if (part.startsWith(QLatin1Char('-'))) {
            const QVariant v = cellValue(part.mid(1));
            // Only a double can be negated; other content leaves an invalid QVariant, which keeps
            // the later values in their places.
            values << (v.userType() == QMetaType::Double ? QVariant(-v.toDouble()) : QVariant());
        } else {
            values << cellValue(part);
        }
    }
    if (values.size() == 1)
        return values.constFirst();
    return values;
}

void ScriptSheetObject::require(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (text.isEmpty())
        return;
    // The file's text comes in by a door of its own: it is looked at as every evaluated text is.
    const QString refusal = scriptSourceRefusal(text);
    // The error is raised in the calling script, and none of the file runs.
    if (!refusal.isEmpty())
        m_engine->throwError(QJSValue::SyntaxError, refusal);
    else
        m_engine->evaluate(text, QString(), 1);
}
