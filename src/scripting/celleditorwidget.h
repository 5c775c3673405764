#pragma once

// The "Cell Formula" editor of a spreadsheet window: the current cell's formula in a
// JavaScript editor, a preview of its value in an output pane (errors included, which the
// grid shows only as "#INVALID"), and Revert and Apply. Only formulas, texts starting with
// "=", are coloured as JavaScript.

#include <QWidget>

class QAction;
class QJSEdit;
class QLabel;
class QPlainTextEdit;
class Spreadsheet;

class CellEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CellEditorWidget(Spreadsheet *sheet, QWidget *parent = nullptr);

    QJSEdit *editor() const { return m_editor; }
    QPlainTextEdit *output() const { return m_output; }
    QLabel *label() const { return m_label; }
    QAction *evaluateAction() const { return m_evaluateAction; }
    QAction *revertAction() const { return m_revertAction; }
    QAction *applyAction() const { return m_applyAction; }

    // What evaluating a formula text shows in the preview, without changing any cell.
    static QString preview(Spreadsheet *sheet, const QString &text);

public slots:
    void setCurrentCell();

private slots:
    void evaluate();
    void revert();
    void apply();
    void checkIfJavascript();

private:
    Spreadsheet *m_sheet;
    QLabel *m_label = nullptr;
    QJSEdit *m_editor = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QAction *m_evaluateAction = nullptr;
    QAction *m_revertAction = nullptr;
    QAction *m_applyAction = nullptr;
};
