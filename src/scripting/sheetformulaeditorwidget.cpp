#include "scripting/sheetformulaeditorwidget.h"

#include <QAction>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "scripting/qjsedit.h"
#include "scripting/spreadsheet.h"
#include "scripting/toolaction.h"

SheetFormulaEditorWidget::SheetFormulaEditorWidget(Spreadsheet *sheet, QWidget *parent)
    : QWidget(parent), m_sheet(sheet)
{
    auto *toolBar = new QToolBar(this);
    m_evaluateAction = makeToolAction(tr("Evaluate"), QStringLiteral(":/icons/toolbar_run.svg"), this);
    m_evaluateAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_R));
    m_evaluateAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_evaluateAction, &QAction::triggered, this, &SheetFormulaEditorWidget::evaluate);
    toolBar->addAction(m_evaluateAction);
    addAction(m_evaluateAction);

    m_editor = new QJSEdit(this);
    m_output = new QPlainTextEdit(this);
    m_output->setReadOnly(true);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_output);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter);
}

QString SheetFormulaEditorWidget::text() const
{
    return m_editor->toPlainText();
}

void SheetFormulaEditorWidget::setText(const QString &text)
{
    loadText(text);
    evaluate();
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
    // The last statement's value is the program's: the text below when the script ran to its end.
    const Spreadsheet::Run run = m_sheet->run(m_editor->toPlainText() + QStringLiteral("\n\"Thumbs up.\""));
    // What the script defined may change any formula's value.
    m_sheet->reset();
    m_sheet->recalculate();
    m_output->setPlainText(run.interrupted ? tr("Script interrupted") : run.result.toString());
}
