#pragma once

// The window of one spreadsheet: the grid on the left, and on the right the formula editors
// of the current cell and of the sheet script; a toolbar with New, Open, Save, Save As,
// Calculate and a switch that hides the editors.
//
// A sheet read from a file runs nothing, neither its ".js" nor its "=" formulas, until the
// user agrees once for that file: a sheet may come from anyone, and its JavaScript can read
// files and place orders. Until then the formulas show their text. Sheets the user wrote or
// already agreed to in this window open without asking again.
//
// What the broker answers later to an order the sheet's scripts sent (a refusal, or a stop or
// limit it rejected after taking the order) is said in red under the grid, until clicked.

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class CellEditorWidget;
class NoticeLabel;
struct AppServices;
class QAction;
class QTabWidget;
class SheetFormulaEditorWidget;
class Spreadsheet;

class QTASheetWidget : public QWidget
{
    Q_OBJECT

public:
    // The sheet's runs have the time limit of the services' "config.ini" as it is now.
    explicit QTASheetWidget(const AppServices &services, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(800, 550); }

    QString filePath() const { return m_filePath; }
    Spreadsheet *sheet() const { return m_sheet; }
    CellEditorWidget *cellEditor() const { return m_cellEditor; }
    SheetFormulaEditorWidget *sheetEditor() const { return m_sheetEditor; }
    QTabWidget *editorTabs() const { return m_tabs; }
    NoticeLabel *orderNotices() const { return m_orderNotices; }

    QAction *editorAction() const { return m_editorAction; }
    QAction *calculateAction() const { return m_calculateAction; }
    QAction *newAction() const { return m_newAction; }
    QAction *openAction() const { return m_openAction; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *saveAsAction() const { return m_saveAsAction; }

    // The open question whether the opened sheet may run, while the user has not answered.
    QMessageBox *runQuestion() const { return m_runQuestion; }

public slots:
    void updateWindowTitle();
    void newFile();
    void openFile();
    void saveFileAs();
    void saveFile();
    void writeCsv(QString fileName);
    void readCsv(QString filePath);
    // A broker's answer to one of the sheet's orders, kept until the user clicks it.
    void showOrderNotice(const QString &text);

public:
    // Gives the sheet's engine the application globals of the session (which may be null):
    // "Orvane", and "Order" with the tables once they are loaded; the broker's later answers
    // to the sheet's orders are said under the grid.
    void installGlobals(QObject *forexConnect);

private slots:
    void calculate();

private:
    void createActions();
    void askToRun();
    void allowRunning();
    void dropRunQuestion();
    void showWarning(const QString &text);
    static QString fileKey(const QString &chosenPath);

    QString m_filePath;
    Spreadsheet *m_sheet = nullptr;
    CellEditorWidget *m_cellEditor = nullptr;
    SheetFormulaEditorWidget *m_sheetEditor = nullptr;
    QTabWidget *m_tabs = nullptr;
    NoticeLabel *m_orderNotices = nullptr;
    QAction *m_editorAction = nullptr;
    QAction *m_calculateAction = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    // The files (by base path) whose sheets may run in this window.
    QSet<QString> m_allowedFiles;
    QPointer<QMessageBox> m_runQuestion;
};
