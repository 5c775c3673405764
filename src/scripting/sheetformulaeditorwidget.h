#pragma once

// The "Sheet Formula" editor of a spreadsheet window: the sheet script, JavaScript that runs
// in the sheet's engine so that formulas can call the functions it defines. Evaluating runs
// it and ends with "Thumbs up." in the output pane, or with the error that stopped it.

#include <QWidget>

class QAction;
class QJSEdit;
class QPlainTextEdit;
class Spreadsheet;

class SheetFormulaEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SheetFormulaEditorWidget(Spreadsheet *sheet, QWidget *parent = nullptr);

    QString text() const;
    // Sets the script and runs it at once, as a sheet file's script: the functions it connects
    // send no orders (evaluating it in the editor is the trader's run, whose functions may).
    void setText(const QString &text);
    // Sets the script without running it: a sheet whose file the user has not yet agreed to run.
    void loadText(const QString &text);

    QJSEdit *editor() const { return m_editor; }
    QPlainTextEdit *output() const { return m_output; }
    QAction *evaluateAction() const { return m_evaluateAction; }

public slots:
    void clearContents();

private slots:
    void evaluate();

private:
    void run(bool entered);

    Spreadsheet *m_sheet;
    QJSEdit *m_editor = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QAction *m_evaluateAction = nullptr;
};
