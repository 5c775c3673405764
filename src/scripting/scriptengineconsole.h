#pragma once

// The trading script console: an editor, an output pane and a script engine of its own. A
// script is the body of a function: Execute wraps the editor's text as the global function
// run, calls it and shows what it returns; debug(text) lines of the same run come first.
// Execute is offered only while the broker session is connected, since trading scripts act
// on the session. The engine lives as long as the console, so globals one run creates stay
// visible to the next.
//
// Scripts run synchronously on the GUI thread with no time limit, as the user's own code.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "marketdata/marketdatatypes.h"

class QAction;
class QFileSystemWatcher;
class QForexConnect;
class QJSEngine;
class QPlainTextEdit;
class QTextEdit;
class QToolBar;

class ScriptEngineConsole : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList account READ account)

public:
    explicit ScriptEngineConsole(QWidget *parent = nullptr);

    // Attaches the broker session; every creator calls it right after construction.
    void setForexConnect(QForexConnect *forexConnect);

    QStringList account() const;
    QSize sizeHint() const override { return QSize(800, 400); }

    QPlainTextEdit *editor() const { return m_editor; }
    QTextEdit *output() const { return m_output; }
    QAction *executeAction() const { return m_executeAction; }
    QString filePath() const { return m_filePath; }

    Q_INVOKABLE void debug(QString msg);

signals:
    void scriptOutput(QString);

public slots:
    void updateWindowTitle();

private slots:
    void tablesLoaded();
    void setConnectionStatus(cxdata::session::SessionState status);
    void newFile();
    void openFile(QString fileName);
    void openFile();
    void saveFile();
    void saveAsFile(QString fileName);
    void saveAsFile();
    void evaluate();
    void insertDemoSnippet();
    void insertDemoSnippetRateStop();
    void insertDemoSnippetPipStop();
    void slotScriptOutput(QString text);
    void setFilePath(QString filePath);
    void slotFileChanged();

private:
    void createActions();
    void watch(const QString &path);
    void insertExample(const QString &orderLines);
    static QString scriptsFolder();

    QPointer<QForexConnect> m_forexConnect;
    QJSEngine *m_engine = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QTextEdit *m_output = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_executeAction = nullptr;
    QAction *m_editorAction = nullptr;
    QAction *m_outputAction = nullptr;
    QString m_filePath;
    QFileSystemWatcher *m_watcher = nullptr;
};
