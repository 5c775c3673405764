/*
 * Edits the current cell's formula outside the grid. The text comes from the sheet through
 * setCurrentCell() and revert(), evaluate() shows its result in the output pane, and only apply()
 * stores it in the cell. Each change of the text also decides whether it is coloured as
 * JavaScript.
 */
#include "scripting/celleditorwidget.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>

#include "scripting/formulaeditorparts.h"
#include "scripting/qjsedit.h"
#include "scripting/qjshighlighter.h"
#include "scripting/spreadsheet.h"
#include "scripting/toolaction.h"

CellEditorWidget::CellEditorWidget(Spreadsheet *sheet, QWidget *parent) : QWidget(parent), m_sheet(sheet)
{
    const FormulaEditorParts parts = makeFormulaEditorParts(this);
    m_evaluateAction = parts.evaluateAction;
    m_editor = parts.editor;
    m_output = parts.output;
    connect(m_evaluateAction, &QAction::triggered, this, &CellEditorWidget::evaluate);
    m_revertAction = makeToolAction(tr("Revert"), QStringLiteral(":/icons/toolbar_cancel.svg"), this);
    connect(m_revertAction, &QAction::triggered, this, &CellEditorWidget::revert);
    m_applyAction = makeToolAction(tr("Apply"), QStringLiteral(":/icons/toolbar_ok.svg"), this);
    connect(m_applyAction, &QAction::triggered, this, &CellEditorWidget::apply);
    parts.toolBar->addSeparator();
    parts.toolBar->addAction(m_revertAction);
    parts.toolBar->addAction(m_applyAction);

    m_label = new QLabel(this);
    m_label->setMargin(4);
    layOutFormulaEditor(this, parts, m_label);

    connect(m_editor, &QPlainTextEdit::textChanged, this, &CellEditorWidget::checkIfJavascript);
    // An empty editor has sent no textChanged yet, while the highlighter starts switched on, so
    // the first check is made by hand.
    checkIfJavascript();
    setCurrentCell();
}

void CellEditorWidget::setCurrentCell()
{
    m_label->setText(tr("Cell: %1").arg(m_sheet->currentLocation()));
    // This replaces the whole editor text, edits not yet applied included.
    m_editor->setPlainText(m_sheet->currentFormula());
}

QString CellEditorWidget::preview(Spreadsheet *sheet, const QString &text)
{
    // A leading apostrophe marks plain text and is dropped: "'=1" shows "=1". A text starting with
    // "=" is run without it. Anything else is shown as a number with six significant digits if it
    // is one, so "1.23456789" gives "1.23457" and "abc" stays as it is.
    if (text.startsWith(QLatin1Char('\'')))
        return text.mid(1);
    if (text.startsWith(QLatin1Char('='))) {
        const Spreadsheet::Run run = sheet->preview(text.mid(1));
        return run.interrupted ? tr("Script interrupted") : run.text;
    }
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber ? QString::number(number, 'g', 6) : text;
}

void CellEditorWidget::evaluate()
{
    m_output->setPlainText(preview(m_sheet, m_editor->toPlainText()));
}

void CellEditorWidget::revert()
{
    m_editor->setPlainText(m_sheet->currentFormula());
}

void CellEditorWidget::apply()
{
    // Both are -1 while the sheet has no current cell.
    const int row = m_sheet->currentRow();
    const int column = m_sheet->currentColumn();
    if (row < 0 || column < 0)
        return;
    m_sheet->setFormulaAt(row, column, m_editor->toPlainText());
}

void CellEditorWidget::checkIfJavascript()
{
    QJSHighlighter *highlighter = m_editor->highlighter();
    const bool formula = m_editor->toPlainText().startsWith(QLatin1Char('='));
    // Rehighlighting goes over the whole document, so it is done only when the text becomes a
    // formula or stops being one, not at every keystroke.
    if (highlighter->isEnabled() == formula)
        return;
    highlighter->setEnabled(formula);
    highlighter->rehighlight();
}
