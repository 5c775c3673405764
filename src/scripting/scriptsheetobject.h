#pragma once

// The global "Sheet" of a spreadsheet's engine: cell values by reference for the script
// function `$`, and `require`, which runs a script file in the sheet's engine.
//
// A reference text is one or more parts split at blanks, "|" and ",": a cell (A1, z52), a
// negated cell (-A1) or a range (A1:C4, read row by row, left to right, clamped into the
// grid). No value gives an empty array, one value the value itself, more an array.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QJSEngine;
class Spreadsheet;

class ScriptSheetObject : public QObject
{
    Q_OBJECT

public:
    // The engine becomes the parent: the object lives exactly as long as the sheet's engine.
    ScriptSheetObject(Spreadsheet *sheet, QJSEngine *engine);

    Q_INVOKABLE QVariant value(QString ref);

public slots:
    void require(QString filePath);

private:
    QVariant cellValue(const QString &ref) const;
    QVariantList rangeValues(const QString &ref) const;

    QPointer<Spreadsheet> m_sheet;
    QJSEngine *m_engine;
};
