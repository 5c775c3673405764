#pragma once

// What the two formula editors of a spreadsheet window share: a toolbar starting with
// Evaluate (Ctrl+R wherever the focus is inside the editor), and a JavaScript editor above a
// read-only output pane in a vertical splitter, laid out without margins.

class QAction;
class QJSEdit;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QWidget;

struct FormulaEditorParts
{
    QToolBar *toolBar = nullptr;
    QAction *evaluateAction = nullptr;
    QJSEdit *editor = nullptr;
    QPlainTextEdit *output = nullptr;
    QSplitter *splitter = nullptr;
};

// The parts, children of owner; the owner connects Evaluate and may add to the toolbar.
FormulaEditorParts makeFormulaEditorParts(QWidget *owner);
// Toolbar, then the widget between (when given), then the splitter.
void layOutFormulaEditor(QWidget *owner, const FormulaEditorParts &parts, QWidget *between = nullptr);
