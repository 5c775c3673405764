#pragma once

// The trading script console: an editor, an output pane and a script engine of its own. A
// script is the body of a function: Execute wraps the editor's text as the global function
// run, calls it and shows what it returns; debug(text) lines of the same run come first.
// Execute is offered only while the broker session is connected (state 3), since trading
// scripts act on the session. The engine lives as long as the console, so globals one run
// creates stay visible to the next.
//
// Scripts run on the GUI thread; a run that outlasts the script time limit is interrupted and
// the output says "Script interrupted", so an endless loop cannot freeze the program. So is a
// function the script connected to a signal, or gave to a promise, when the engine calls it
// later: the output says which function was stopped (scriptcallbackguard.h).
// What the broker answers later to an order a script sent (a refusal, or a stop or limit it
// rejected after taking the order) is added to the output in red.
// Script files are UTF-8 and are replaced whole on saving: a failed write keeps the old file.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/facade/appservices.h"
#include "marketdata/marketdatatypes.h"

class QAction;
class QForexConnect;
class QJSEdit;
class QJSEngine;
class QMenu;
class QTextEdit;
class QToolBar;
class ScriptCallbackGuard;
class ScriptFile;

class ScriptEngineConsole : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList account READ account)

public:
    // Script files open and save in the "scripts" folder of the services' configuration
    // folder, whose "config.ini" gives the time limit of each run.
    explicit ScriptEngineConsole(const AppServices &services, QWidget *parent = nullptr);

    // Attaches the broker facade and makes the engine a trading engine ("Orvane", debug, and
    // "Order" with the tables once loaded); every creator calls it right after construction.
    void setForexConnect(QObject *forexConnect);

    // The account ids of the broker's accounts table while connected; ["Offline"] otherwise.
    QStringList account() const;
    QSize sizeHint() const override { return QSize(800, 400); }

    QJSEdit *editor() const { return m_editor; }
    QTextEdit *output() const { return m_output; }
    QJSEngine *engine() const { return m_engine; }
    QAction *executeAction() const { return m_executeAction; }
    QMenu *examplesMenu() const { return m_examplesMenu; }
    QString filePath() const;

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
    void showOrderNotice(const QString &text);
    void setFilePath(QString filePath);
    void slotFileChanged();

public:
    Q_INVOKABLE void debug(QString msg);

private:
    void createActions();
    void insertExample(const QString &orderLines);
    QString scriptsFolder() const;

    const AppServices m_services;
    QPointer<QForexConnect> m_forexConnect;
    // Execute waits for the session's tables: a script run before them finds no OfferTable.
    bool m_tablesReady = false;
    cxdata::session::SessionState m_sessionState = cxdata::session::SessionState::Disconnected;
    void updateExecute();
    QJSEngine *m_engine = nullptr;
    ScriptCallbackGuard *m_guard = nullptr;
    QJSEdit *m_editor = nullptr;
    QTextEdit *m_output = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_examplesMenu = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_executeAction = nullptr;
    QAction *m_editorAction = nullptr;
    QAction *m_outputAction = nullptr;
    ScriptFile *m_file = nullptr;
};
