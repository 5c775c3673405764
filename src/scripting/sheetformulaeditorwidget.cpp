/*
 * Runs the sheet script in its sheet and shows the outcome in the output pane. setText and the
 * evaluate action both end in run(), as a file's script or as the trader's own; loadText and
 * clearContents change only the text.
 */
#include "scripting/sheetformulaeditorwidget.h"

#include <QAction>
#include <QPlainTextEdit>

#include "scripting/formulaeditorparts.h"
#include "scripting/qjsedit.h"
#include "scripting/spreadsheet.h"

SheetFormulaEditorWidget::SheetFormulaEditorWidget(Spreadsheet *sheet, QWidget *parent)
    : QWidget(parent), m_sheet(sheet)
{
    const FormulaEditorParts parts = makeFormulaEditorParts(this);
    m_evaluateAction = parts.evaluateAction;
    m_editor = parts.editor;
    m_output = parts.output;
    connect(m_evaluateAction, &QAction::triggered, this, &SheetFormulaEditorWidget::evaluate);
    layOutFormulaEditor(this, parts);
}

QString SheetFormulaEditorWidget::text() const
{
    return m_editor->toPlainText();
}

void SheetFormulaEditorWidget::setText(const QString &text)
{
    loadText(text);
    run(false);
}

void SheetFormulaEditorWidget::loadText(const QString &text)
{
    m_editor->setPlainText(text);
}

void SheetFormulaEditorWidget::clearContents()
{
    m_editor->clear();
}

void SheetFormulaEditorWidget::evaluate()
{
    run(true);
}

// The line break before the added text keeps a script that ends in a "//" comment from swallowing
// it.
void SheetFormulaEditorWidget::run(bool entered)
{
    // The last statement's value is the program's: the text below when the script ran to its end.
    const QString program = m_editor->toPlainText() + QStringLiteral("\n\"Thumbs up.\"");
    const Spreadsheet::Run run = entered ? m_sheet->runEntered(program) : m_sheet->run(program);
    // What the script defined may change any formula's value.
    m_sheet->reset();
    // Values are only marked stale here: a formula runs again when its cell is next asked, and
    // cells holding connections keep theirs.
    m_sheet->recalculate();
    m_output->setPlainText(run.interrupted ? tr("Script interrupted") : run.text);
}
