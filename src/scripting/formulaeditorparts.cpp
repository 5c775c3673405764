/*
 * Builds a formula editor in two steps, first the widgets and then their layout, so that the
 * caller can connect Evaluate, extend the toolbar and create a widget to go in between.
 */
#include "scripting/formulaeditorparts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "scripting/qjsedit.h"
#include "scripting/toolaction.h"

FormulaEditorParts makeFormulaEditorParts(QWidget *owner)
{
    FormulaEditorParts parts;
    parts.toolBar = new QToolBar(owner);
    parts.evaluateAction = makeToolAction(QCoreApplication::translate("FormulaEditor", "Evaluate"),
                                          QStringLiteral(":/icons/toolbar_run.svg"), owner);
    parts.evaluateAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_R));
    // A window-wide Ctrl+R would be ambiguous with two such editors in one window, and Qt would
    // then trigger neither.
    parts.evaluateAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    parts.toolBar->addAction(parts.evaluateAction);
    // The shortcut's reach is counted from the widgets that hold the action. On the toolbar alone,
    // Ctrl+R would not work from the text editor beside it.
    owner->addAction(parts.evaluateAction);

    parts.editor = new QJSEdit(owner);
    parts.output = new QPlainTextEdit(owner);
    parts.output->setReadOnly(true);
    parts.splitter = new QSplitter(Qt::Vertical, owner);
    parts.splitter->addWidget(parts.editor);
    parts.splitter->addWidget(parts.output);
    return parts;
}

void layOutFormulaEditor(QWidget *owner, const FormulaEditorParts &parts, QWidget *between)
{
    // Constructed with the owner as parent, the layout installs itself, so the owner must not have
    // one yet.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(parts.toolBar);
    if (between)
        layout->addWidget(between);
    layout->addWidget(parts.splitter);
}
